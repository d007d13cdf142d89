#pragma once
// Small painting helpers for the generated art. Coordinates are image
// pixels, y up; every shape is drawn with a one-pixel soft edge.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

namespace content {

using engine::Color;
using engine::Image;
using engine::ImagePtr;
using engine::Vec2;
using Polygon = std::vector<Vec2>;

// Coverage 0..1 from a signed distance (negative inside).
// (Written out rather than std::clamp: these run per pixel, and a Debug
// build calls every std:: helper.)
inline float Coverage(float sd) {
  const float v = 0.5f - sd;
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

inline uint8_t ToByte(float v) { return (uint8_t)((v < 0 ? 0 : v > 1 ? 1 : v) * 255.f + 0.5f); }

// Blends `c` with coverage `a` over the RGBA pixel at `p`.
inline void BlendPixel(uint8_t* p, Color c, float a) {
  float sa = c.a * a;
  if (sa >= 1) {  // opaque: most pixels of a shape
    p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = 255;
    return;
  }
  float da = p[3] / 255.f;
  float oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  auto mix = [&](float s, uint8_t d) { return (s * sa + d / 255.f * da * (1 - sa)) / oa; };
  p[0] = ToByte(mix(c.r, p[0]));
  p[1] = ToByte(mix(c.g, p[1]));
  p[2] = ToByte(mix(c.b, p[2]));
  p[3] = ToByte(oa);
}

// Writes one RGBA pixel `count` times from `p` on: copies of what is already
// written, doubling, so a long run costs a few calls even unoptimised.
inline void FillPixels(uint8_t* p, int count, const uint8_t rgba[4]) {
  if (count <= 0) return;
  std::memcpy(p, rgba, 4);
  for (size_t done = 4, total = (size_t)count * 4; done < total;) {
    const size_t n = std::min(done, total - done);
    std::memcpy(p + done, p, n);
    done += n;
  }
}

// Blends `c` over the pixel with coverage `a`; outside the image nothing.
void Blend(Image& img, int x, int y, Color c, float a);

// Paints every pixel where `sd(centre)` < 0.5, within `bounds`. A template,
// so the distance is worked out inline: it runs for every pixel of the art.
template <class SignedDistance>
void PaintSdf(Image& img, engine::IntRect b, Color c, const SignedDistance& sd) {
  b = b.Clamped(img.width, img.height);
  for (int y = b.y0; y < b.y1; ++y) {
    uint8_t* p = img.Pixel(b.x0, y);
    for (int x = b.x0; x < b.x1; ++x, p += 4) {
      float a = Coverage(sd(Vec2{x + 0.5f, y + 0.5f}));
      if (a > 0) BlendPixel(p, c, a);
    }
  }
}

// Row `y` from `from` to `to`: the run [run0, run1) set to the opaque `fill`
// (the shape's plain inside), the rest painted as PaintSdf does.
template <class SignedDistance>
void PaintRowAroundRun(Image& img, int y, int from, int run0, int run1, int to, Color c, const uint8_t fill[4],
                       const SignedDistance& sd) {
  if (run1 <= run0) return PaintSdf(img, {from, y, to, y + 1}, c, sd);
  PaintSdf(img, {from, y, run0, y + 1}, c, sd);
  FillPixels(img.Pixel(run0, y), run1 - run0, fill);
  PaintSdf(img, {run1, y, to, y + 1}, c, sd);
}

void FillCircle(Image& img, Vec2 centre, float r, Color c);
void Ring(Image& img, Vec2 centre, float r, float width, Color c);
void FillRoundRect(Image& img, engine::Rect r, float radius, Color c);
void FillPolygon(Image& img, const Polygon& poly, Color c);
void Stroke(Image& img, Vec2 a, Vec2 b, float width, Color c);
void StrokePolyline(Image& img, const Polygon& pts, bool closed, float width, Color c);

// Distance from p to segment ab, squared (inline: the art calls it per pixel
// and edge). Plain float arithmetic, so a Debug build runs it at a fair speed
// too.
inline float SegmentDistanceSquared(Vec2 p, Vec2 a, Vec2 b) {
  const float abx = b.x - a.x, aby = b.y - a.y;
  const float len2 = abx * abx + aby * aby;
  float t = 0;
  if (len2 > 0) {
    t = ((p.x - a.x) * abx + (p.y - a.y) * aby) / len2;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
  }
  const float dx = p.x - (a.x + abx * t), dy = p.y - (a.y + aby * t);
  return dx * dx + dy * dy;
}
inline float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) { return std::sqrt(SegmentDistanceSquared(p, a, b)); }
// Even-odd inside test.
bool Inside(const Polygon& poly, Vec2 p);

// Deterministic value noise in 0..1 for texture.
float Noise(int x, int y, uint32_t seed);

}  // namespace content
