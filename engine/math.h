#pragma once
// Plain value types shared by every layer. Units: world units for scene
// positions, degrees for rotations, pixels for images and screen points.
#include <algorithm>
#include <cmath>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

// Signed distance from p to the rectangle round `centre`, `half` its half
// size, with corners rounded by `radius` (negative inside).
inline float RoundRectDistance(Vec2 p, Vec2 centre, Vec2 half, float radius) {
  Vec2 d{std::abs(p.x - centre.x) - (half.x - radius), std::abs(p.y - centre.y) - (half.y - radius)};
  Vec2 o{std::max(d.x, 0.f), std::max(d.y, 0.f)};
  return o.Length() + std::min(std::max(d.x, d.y), 0.f) - radius;
}

// RGBA in 0..1; multiplies the colours it tints.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
};

// Axis-aligned rectangle, min inclusive, max exclusive for pixels.
struct IntRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  constexpr bool Empty() const { return x1 <= x0 || y1 <= y0; }
  constexpr int Width() const { return x1 - x0; }
  constexpr int Height() const { return y1 - y0; }
  constexpr long long Area() const { return Empty() ? 0 : (long long)Width() * Height(); }
  constexpr void Include(const IntRect& o) {
    if (o.Empty()) return;
    if (Empty()) { *this = o; return; }
    x0 = std::min(x0, o.x0); y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1); y1 = std::max(y1, o.y1);
  }
  constexpr IntRect Clamped(int w, int h) const {
    return {std::clamp(x0, 0, w), std::clamp(y0, 0, h), std::clamp(x1, 0, w), std::clamp(y1, 0, h)};
  }
  constexpr bool operator==(const IntRect&) const = default;
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x, y: lower-left corner
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

// 2D affine transform: p' = M p + t. Rotation is about the view (z) axis.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1;  // [a c; b d]
  float tx = 0, ty = 0;
  static Affine2 TRS(Vec2 t, float deg, Vec2 s) {
    float r = deg * 3.14159265358979f / 180.f;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
  }
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float Determinant() const { return a * d - b * c; }
  Affine2 Inverse() const {
    float det = Determinant();
    if (det == 0) return {};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
};

}  // namespace engine
