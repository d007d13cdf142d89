#include "engine/picture_reduce.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// For each reduced pixel along one axis, the source pixels it covers and how much.
struct Tap {
  int from, count;
  std::vector<float> weight;
};
std::vector<Tap> Taps(int src, int dst, int d0, int d1) {
  const double step = (double)src / dst;
  std::vector<Tap> taps;
  for (int d = d0; d < d1; ++d) {
    const double a = d * step, b = std::min((double)src, (d + 1) * step);
    Tap t{(int)std::floor(a), 0, {}};
    for (int s = t.from; s < src && s < b; ++s) t.weight.push_back((float)(std::min(b, s + 1.0) - std::max(a, (double)s)));
    t.count = (int)t.weight.size();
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
  uint8_t* o = out.data();
  for (const Tap& ty : ys)
    for (const Tap& tx : xs) {
      float c[3] = {0, 0, 0}, alpha = 0, area = 0;
      for (int j = 0; j < ty.count; ++j)
        for (int i = 0; i < tx.count; ++i) {
          const float wgt = ty.weight[j] * tx.weight[i];
          const uint8_t* p = src.Pixel(tx.from + i, ty.from + j);
          const float a = p[3] * wgt;
          c[0] += p[0] * a, c[1] += p[1] * a, c[2] += p[2] * a;
          alpha += a;
          area += wgt;
        }
      for (int k = 0; k < 3; ++k) o[k] = alpha > 0 ? (uint8_t)std::lround(std::clamp(c[k] / alpha, 0.f, 255.f)) : 0;
      o[3] = area > 0 ? (uint8_t)std::lround(std::clamp(alpha / area, 0.f, 255.f)) : 0;
      o += 4;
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
