#include "content/paint.h"

#include <algorithm>
#include <cmath>

namespace content {

void Blend(Image& img, int x, int y, Color c, float a) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height || a <= 0) return;
  BlendPixel(img.Pixel(x, y), c, a);
}

namespace {
engine::IntRect Around(Vec2 lo, Vec2 hi, float pad) {
  return {(int)std::floor(lo.x - pad), (int)std::floor(lo.y - pad), (int)std::ceil(hi.x + pad) + 1,
          (int)std::ceil(hi.y + pad) + 1};
}
}  // namespace

void FillCircle(Image& img, Vec2 c, float r, Color col) {
  PaintSdf(img, Around(c, c, r + 1), col, [&](Vec2 p) { return (p - c).Length() - r; });
}

void Ring(Image& img, Vec2 c, float r, float w, Color col) {
  PaintSdf(img, Around(c, c, r + w + 1), col, [&](Vec2 p) { return std::abs((p - c).Length() - r) - w / 2; });
}

void FillRoundRect(Image& img, engine::Rect r, float rad, Color col) {
  Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
  Vec2 half{r.w / 2 - rad, r.h / 2 - rad};
  PaintSdf(img, Around({r.x, r.y}, {r.x + r.w, r.y + r.h}, 1), col, [&](Vec2 p) {
    Vec2 d{std::abs(p.x - centre.x) - half.x, std::abs(p.y - centre.y) - half.y};
    Vec2 o{std::max(d.x, 0.f), std::max(d.y, 0.f)};
    return o.Length() + std::min(std::max(d.x, d.y), 0.f) - rad;
  });
}

bool Inside(const Polygon& poly, Vec2 p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 &a = poly[i], &b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

void FillPolygon(Image& img, const Polygon& poly, Color col) {
  if (poly.size() < 3) return;
  Vec2 lo = poly[0], hi = poly[0];
  for (Vec2 v : poly) lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)}, hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
  PaintSdf(img, Around(lo, hi, 1), col, [&](Vec2 p) {
    float d = 1e9f;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) d = std::min(d, SegmentDistance(p, poly[j], poly[i]));
    return Inside(poly, p) ? -d : d;
  });
}

void Stroke(Image& img, Vec2 a, Vec2 b, float w, Color col) {
  Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
  PaintSdf(img, Around(lo, hi, w + 1), col, [&](Vec2 p) { return SegmentDistance(p, a, b) - w / 2; });
}

void StrokePolyline(Image& img, const Polygon& pts, bool closed, float w, Color col) {
  if (pts.size() < 2) return;
  Vec2 lo = pts[0], hi = pts[0];
  for (Vec2 v : pts) lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)}, hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
  size_t n = closed ? pts.size() : pts.size() - 1;
  PaintSdf(img, Around(lo, hi, w + 1), col, [&](Vec2 p) {
    float d = 1e9f;
    for (size_t i = 0; i < n; ++i) d = std::min(d, SegmentDistance(p, pts[i], pts[(i + 1) % pts.size()]));
    return d - w / 2;
  });
}

float Noise(int x, int y, uint32_t seed) {
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return (float)((h ^ (h >> 16)) & 0xffff) / 65535.f;
}

}  // namespace content
