#include "engine/picture_reduce.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// For the new pixels d0..d1 along one axis: the source pixels each covers and
// how much. Every new pixel gets the same number of taps (the most any
// needs; zero weights pad the rest), so the inner loops run a fixed count.
struct Axis {
  int taps = 1;
  std::vector<int> from;      // each new pixel's first tap
  std::vector<float> weight;  // `taps` a new pixel
  std::vector<float> span;    // the weights' sum: the part of a source pixel's width it covers
};
Axis MakeAxis(int src, int dst, int d0, int d1) {
  const double step = (double)src / dst;
  Axis ax;
  ax.taps = 1;
  for (int d = d0; d < d1; ++d) {
    const double a = d * step, b = std::min((double)src, (d + 1) * step);
    ax.taps = std::max(ax.taps, (int)std::ceil(b) - (int)std::floor(a));
  }
  ax.taps = std::min(ax.taps, src);
  for (int d = d0; d < d1; ++d) {
    const double a = d * step, b = std::min((double)src, (d + 1) * step);
    const int first = (int)std::floor(a);
    // Near the far edge the taps start earlier, so none reads past it.
    const int from = std::min(first, src - ax.taps);
    ax.from.push_back(from);
    float span = 0;
    for (int s = from; s < from + ax.taps; ++s) {
      const float w = s >= first && s < b ? (float)(std::min(b, s + 1.0) - std::max(a, (double)s)) : 0.f;
      ax.weight.push_back(w);
      span += w;
    }
    ax.span.push_back(span);
  }
  return ax;
}

// One source row averaged along x: colour times alpha times weight, and
// alpha times weight, for each new column. The row is premultiplied once
// into `pm` (its pixels from xs.from[0] on), then each column sums its taps.
void Across(const Image& src, int row, const Axis& xs, float* __restrict pm, float* __restrict o) {
  const int s0 = xs.from.front(), s1 = xs.from.back() + xs.taps;
  const uint8_t* p = src.Pixel(s0, row);
  for (int s = s0; s < s1; ++s, p += 4, pm += 4) {
    const float a = p[3];
    pm[0] = p[0] * a, pm[1] = p[1] * a, pm[2] = p[2] * a, pm[3] = a;
  }
  pm -= (size_t)(s1 - s0) * 4;
  const float* w = xs.weight.data();
  const int taps = xs.taps;
  for (size_t x = 0; x < xs.from.size(); ++x, o += 4, w += taps) {
    const float* q = pm + (size_t)(xs.from[x] - s0) * 4;
    float c[4] = {0, 0, 0, 0};
    for (int i = 0; i < taps; ++i, q += 4)
      for (int k = 0; k < 4; ++k) c[k] += q[k] * w[i];
    for (int k = 0; k < 4; ++k) o[k] = c[k];
  }
}

// Scratch rows, kept between calls: a frame reduces a picture or two.
thread_local std::vector<float> t_rows, t_sum, t_line;
}  // namespace

void ReducePicture(const Image& src, int w, int h, IntRect r, std::vector<uint8_t>& out) {
  r = r.Clamped(w, h);
  out.resize((size_t)std::max(0, r.Width()) * std::max(0, r.Height()) * 4);
  if (r.Empty() || src.width <= 0 || src.height <= 0) return;
  const Axis xs = MakeAxis(src.width, w, r.x0, r.x1), ys = MakeAxis(src.height, h, r.y0, r.y1);
  const size_t row_floats = (size_t)r.Width() * 4;
  // Each source row is averaged along x once: the rows a new row needs stay
  // in a ring, as the next new row shares at most its last ones.
  const int ring = ys.taps + 1;
  t_rows.resize(row_floats * ring);
  t_sum.resize(row_floats);
  t_line.resize((size_t)(xs.from.back() + xs.taps - xs.from.front()) * 4);
  int held[8];
  std::vector<int> held_more;
  int* holds = ring <= 8 ? held : (held_more.assign(ring, -1), held_more.data());
  std::fill(holds, holds + ring, -1);
  auto byte = [](float v) { return (uint8_t)(std::clamp(v, 0.f, 255.f) + 0.5f); };
  uint8_t* o = out.data();
  for (int y = 0; y < r.Height(); ++y) {
    const float* wy = &ys.weight[(size_t)y * ys.taps];
    float* sum = t_sum.data();
    std::fill(sum, sum + row_floats, 0.f);
    for (int j = 0; j < ys.taps; ++j) {
      const int row = ys.from[y] + j;
      float* across = &t_rows[row_floats * (size_t)(row % ring)];
      if (holds[row % ring] != row) {
        Across(src, row, xs, t_line.data(), across);
        holds[row % ring] = row;
      }
      const float k = wy[j];
      if (k == 0) continue;
      for (size_t i = 0; i < row_floats; ++i) sum[i] += across[i] * k;
    }
    // Back to straight colour over the area covered.
    for (int x = 0; x < r.Width(); ++x, o += 4) {
      const float* s = sum + (size_t)x * 4;
      const float area = ys.span[y] * xs.span[x];
      if (s[3] > 0) {
        const float inv = 1 / s[3];
        for (int c = 0; c < 3; ++c) o[c] = byte(s[c] * inv);
      } else {
        o[0] = o[1] = o[2] = 0;
      }
      o[3] = area > 0 ? byte(s[3] / area) : 0;
    }
  }
}

std::vector<uint8_t> ReducePicture(const Image& src, int w, int h, IntRect r) {
  std::vector<uint8_t> out;
  ReducePicture(src, w, h, r, out);
  return out;
}

void SamplePicture(const Image& src, int w, int h, std::vector<uint8_t>& out) {
  out.resize((size_t)std::max(0, w) * std::max(0, h) * 4);
  if (w <= 0 || h <= 0 || src.width <= 0 || src.height <= 0) return;
  uint8_t* o = out.data();
  for (int y = 0; y < h; ++y) {
    const int sy = std::min(src.height - 1, (int)((y + 0.5) * src.height / h));
    for (int x = 0; x < w; ++x, o += 4) {
      const int sx = std::min(src.width - 1, (int)((x + 0.5) * src.width / w));
      std::copy_n(src.Pixel(sx, sy), 4, o);
    }
  }
}

std::vector<uint8_t> SamplePicture(const Image& src, int w, int h) {
  std::vector<uint8_t> out;
  SamplePicture(src, w, h, out);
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
