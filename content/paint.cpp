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
  auto sd = [&](Vec2 p) { return (p - c).Length() - r; };
  engine::IntRect b = Around(c, c, r + 1);
  if (col.a < 1) return PaintSdf(img, b, col, sd);
  // Pixels a pixel or more inside the edge are plainly the colour whatever
  // lies under them (the opaque case of BlendPixel): a row's run of them is
  // copied; the rim is painted as any shape, and nothing past it (coverage is
  // nil half a pixel out). Most of a plate is inside.
  b = b.Clamped(img.width, img.height);
  const uint8_t fill[4] = {ToByte(col.r), ToByte(col.g), ToByte(col.b), 255};
  const float inner = r - 1.5f, outer = r + 1.5f;
  for (int y = b.y0; y < b.y1; ++y) {
    const float dy = y + 0.5f - c.y;
    if (std::abs(dy) >= outer) continue;
    const float out_half = std::sqrt(outer * outer - dy * dy);
    const int rim0 = std::max(b.x0, (int)std::floor(c.x - out_half - 0.5f) - 1);
    const int rim1 = std::min(b.x1, (int)std::ceil(c.x + out_half - 0.5f) + 2);
    int x0 = rim1, x1 = rim1;  // the run inside: [x0, x1)
    if (inner > 0 && std::abs(dy) < inner) {
      const float half = std::sqrt(inner * inner - dy * dy);
      x0 = std::max(rim0, (int)std::ceil(c.x - half - 0.5f));
      x1 = std::min(rim1, (int)std::floor(c.x + half - 0.5f) + 1);
    }
    PaintRowAroundRun(img, y, rim0, x0, x1, rim1, col, fill, sd);
  }
}

void Ring(Image& img, Vec2 c, float r, float w, Color col) {
  auto sd = [&](Vec2 p) { return std::abs((p - c).Length() - r) - w / 2; };
  const engine::IntRect b = Around(c, c, r + w + 1).Clamped(img.width, img.height);
  // Only the band paints (coverage is nil half a pixel out): each row works
  // out its one or two runs across the band, with a pixel to spare each side.
  const float outer = r + w / 2 + 1.5f, inner = r - w / 2 - 1.5f;
  for (int y = b.y0; y < b.y1; ++y) {
    const float dy = std::abs(y + 0.5f - c.y);
    if (dy >= outer) continue;
    const float out_half = std::sqrt(outer * outer - dy * dy);
    const float in_half = inner > 0 && dy < inner ? std::sqrt(inner * inner - dy * dy) : 0;
    const int left0 = std::max(b.x0, (int)std::floor(c.x - out_half - 0.5f) - 1);
    const int left1 = std::min(b.x1, (int)std::ceil(c.x - in_half - 0.5f) + 1);
    const int right0 = std::max(b.x0, (int)std::floor(c.x + in_half - 0.5f) - 1);
    const int right1 = std::min(b.x1, (int)std::ceil(c.x + out_half - 0.5f) + 2);
    if (left1 >= right0) {  // the runs meet: paint them as one, each pixel once
      PaintSdf(img, {left0, y, right1, y + 1}, col, sd);
      continue;
    }
    PaintSdf(img, {left0, y, left1, y + 1}, col, sd);
    PaintSdf(img, {right0, y, right1, y + 1}, col, sd);
  }
}

void FillRoundRect(Image& img, engine::Rect r, float rad, Color col) {
  const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2}, half{r.w / 2, r.h / 2};
  auto sd = [&](Vec2 p) { return engine::RoundRectDistance(p, centre, half, rad); };
  const engine::IntRect b = Around({r.x, r.y}, {r.x + r.w, r.y + r.h}, 1).Clamped(img.width, img.height);
  if (col.a < 1 || rad < 1.5f) return PaintSdf(img, b, col, sd);
  // As a filled circle: between the rounded corners, a row's pixels more
  // than a pixel and a half inside the sides are the plain colour.
  const uint8_t fill[4] = {ToByte(col.r), ToByte(col.g), ToByte(col.b), 255};
  const float run_half = half.x - 1.5f;
  for (int y = b.y0; y < b.y1; ++y) {
    int x0 = b.x1, x1 = b.x1;
    if (std::abs(y + 0.5f - centre.y) <= half.y - rad) {
      x0 = std::max(b.x0, (int)std::ceil(centre.x - run_half - 0.5f));
      x1 = std::min(b.x1, (int)std::floor(centre.x + run_half - 0.5f) + 1);
    }
    PaintRowAroundRun(img, y, b.x0, x0, x1, b.x1, col, fill, sd);
  }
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
