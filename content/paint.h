#pragma once
// Small painting helpers for the generated art. Coordinates are image
// pixels, y up; every shape is drawn with a one-pixel soft edge.
#include <algorithm>
#include <cstdint>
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
inline float Coverage(float sd) { return std::clamp(0.5f - sd, 0.f, 1.f); }

inline uint8_t ToByte(float v) { return (uint8_t)(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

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

void FillCircle(Image& img, Vec2 centre, float r, Color c);
void Ring(Image& img, Vec2 centre, float r, float width, Color c);
void FillRoundRect(Image& img, engine::Rect r, float radius, Color c);
void FillPolygon(Image& img, const Polygon& poly, Color c);
void Stroke(Image& img, Vec2 a, Vec2 b, float width, Color c);
void StrokePolyline(Image& img, const Polygon& pts, bool closed, float width, Color c);

// Distance from p to segment ab (inline: the art calls it per pixel and edge).
inline float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a, ap = p - a;
  float len2 = ab.x * ab.x + ab.y * ab.y;
  float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
  return (p - (a + ab * t)).Length();
}
// Even-odd inside test.
bool Inside(const Polygon& poly, Vec2 p);

// Deterministic value noise in 0..1 for texture.
float Noise(int x, int y, uint32_t seed);

}  // namespace content
