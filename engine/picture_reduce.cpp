#include "engine/picture_reduce.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// For each reduced pixel along one axis, the source pixels it covers and how much.
struct Tap {
  int from, count;
  std::vector<float> weight;
  float span;  // the weights' sum: the part of a source pixel's width it covers
};
std::vector<Tap> Taps(int src, int dst, int d0, int d1) {
  const double step = (double)src / dst;
  std::vector<Tap> taps;
  for (int d = d0; d < d1; ++d) {
    const double a = d * step, b = std::min((double)src, (d + 1) * step);
    Tap t{(int)std::floor(a), 0, {}, 0};
    for (int s = t.from; s < src && s < b; ++s) t.weight.push_back((float)(std::min(b, s + 1.0) - std::max(a, (double)s)));
    t.count = (int)t.weight.size();
    for (float w : t.weight) t.span += w;
    taps.push_back(std::move(t));
  }
  return taps;
}
}  // namespace

std::vector<uint8_t> ReducePicture(const Image& src, int w, int h, IntRect r) {
  r = r.Clamped(w, h);
  std::vector<uint8_t> out((size_t)std::max(0, r.Width()) * std::max(0, r.Height()) * 4);
  if (r.Empty() || src.width <= 0 || src.height <= 0) return out;
  const std::vector<Tap> xs = Taps(src.width, w, r.x0, r.x1), ys = Taps(src.height, h, r.y0, r.y1);
  const int cols = r.Width();
  // Along x first, each source row the part needs once: colour weighted by
  // coverage, and the coverage, per new column.
  const int row0 = ys.front().from, row1 = ys.back().from + ys.back().count;
  std::vector<float> across((size_t)(row1 - row0) * cols * 4);
  for (int sy = row0; sy < row1; ++sy) {
    float* o = &across[(size_t)(sy - row0) * cols * 4];
    for (const Tap& tx : xs) {
      const uint8_t* p = src.Pixel(tx.from, sy);
      float c0 = 0, c1 = 0, c2 = 0, a = 0;
      for (int i = 0; i < tx.count; ++i, p += 4) {
        const float wa = p[3] * tx.weight[i];
        c0 += p[0] * wa, c1 += p[1] * wa, c2 += p[2] * wa, a += wa;
      }
      o[0] = c0, o[1] = c1, o[2] = c2, o[3] = a;
      o += 4;
    }
  }
  // Then along y, and back to straight colour over the area covered.
  std::vector<float> sum((size_t)cols * 4);
  auto byte = [](float v) { return (uint8_t)(std::clamp(v, 0.f, 255.f) + 0.5f); };
  uint8_t* o = out.data();
  for (const Tap& ty : ys) {
    std::fill(sum.begin(), sum.end(), 0.f);
    for (int j = 0; j < ty.count; ++j) {
      const float wy = ty.weight[j];
      const float* a = &across[(size_t)(ty.from + j - row0) * cols * 4];
      for (int i = 0; i < cols * 4; ++i) sum[i] += a[i] * wy;
    }
    for (int x = 0; x < cols; ++x, o += 4) {
      const float* s = &sum[(size_t)x * 4];
      const float area = ty.span * xs[x].span;
      if (s[3] > 0)
        for (int k = 0; k < 3; ++k) o[k] = byte(s[k] / s[3]);
      else o[0] = o[1] = o[2] = 0;
      o[3] = area > 0 ? byte(s[3] / area) : 0;
    }
  }
  return out;
}

std::vector<uint8_t> SamplePicture(const Image& src, int w, int h) {
  std::vector<uint8_t> out((size_t)std::max(0, w) * std::max(0, h) * 4);
  if (w <= 0 || h <= 0 || src.width <= 0 || src.height <= 0) return out;
  uint8_t* o = out.data();
  for (int y = 0; y < h; ++y) {
    const int sy = std::min(src.height - 1, (int)((y + 0.5) * src.height / h));
    for (int x = 0; x < w; ++x, o += 4) {
      const int sx = std::min(src.width - 1, (int)((x + 0.5) * src.width / w));
      std::copy_n(src.Pixel(sx, sy), 4, o);
    }
  }
  return out;
}

IntRect ReducedPart(const Image& src, int w, int h, IntRect changed) {
  changed = changed.Clamped(src.width, src.height);
  if (changed.Empty()) return {};
  auto lo = [](int v, int from, int to) { return (int)std::floor((double)v * to / from); };
  auto hi = [](int v, int from, int to) { return (int)std::ceil((double)v * to / from); };
  return IntRect{lo(changed.x0, src.width, w), lo(changed.y0, src.height, h), hi(changed.x1, src.width, w),
                 hi(changed.y1, src.height, h)}
      .Clamped(w, h);
}

}  // namespace engine
