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

// One source row premultiplied: colour times alpha, and alpha, for its
// pixels s0..s1.
void Premultiply(const Image& src, int row, int s0, int s1, float* __restrict pm) {
  const uint8_t* p = src.Pixel(s0, row);
  for (int s = s0; s < s1; ++s, p += 4, pm += 4) {
    const float a = p[3];
    pm[0] = p[0] * a, pm[1] = p[1] * a, pm[2] = p[2] * a, pm[3] = a;
  }
}

// Each new column's taps of one row already averaged down: colour times
// alpha, and alpha, summed by weight. A fixed count of taps lets the sums
// stay in registers.
template <int kTaps>
void Across(const float* __restrict row, const Axis& xs, int s0, float* __restrict o) {
  const float* w = xs.weight.data();
  const int taps = kTaps > 0 ? kTaps : xs.taps;
  const size_t n = xs.from.size();
  for (size_t x = 0; x < n; ++x, o += 4, w += taps) {
    const float* q = row + (size_t)(xs.from[x] - s0) * 4;
    float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    for (int i = 0; i < taps; ++i, q += 4) {
      const float k = w[i];
      c0 += q[0] * k, c1 += q[1] * k, c2 += q[2] * k, c3 += q[3] * k;
    }
    o[0] = c0, o[1] = c1, o[2] = c2, o[3] = c3;
  }
}
using AcrossFn = void (*)(const float*, const Axis&, int, float*);
AcrossFn AcrossFor(int taps) {
  switch (taps) {
    case 1: return Across<1>;
    case 2: return Across<2>;
    case 3: return Across<3>;
    case 4: return Across<4>;
    default: return Across<0>;
  }
}

// Scratch rows, kept between calls: a frame reduces a picture or two.
thread_local std::vector<float> t_rows, t_down, t_line, t_scale;
}  // namespace

void ReducePicture(const Image& src, int w, int h, IntRect r, std::vector<uint8_t>& out) {
  r = r.Clamped(w, h);
  out.resize((size_t)std::max(0, r.Width()) * std::max(0, r.Height()) * 4);
  ReducePicture(src, w, h, r, out.data());
}

void ReducePicture(const Image& src, int w, int h, IntRect r, uint8_t* out) {
  r = r.Clamped(w, h);
  if (r.Empty() || src.width <= 0 || src.height <= 0) return;
  const Axis xs = MakeAxis(src.width, w, r.x0, r.x1), ys = MakeAxis(src.height, h, r.y0, r.y1);
  // Down first, then across: each new row sums its source rows (premultiplied
  // once each, kept in a ring, as the next new row shares at most its last
  // ones) in one straight pass over them, then sums each column's taps.
  const int s0 = xs.from.front(), s1 = xs.from.back() + xs.taps;
  const size_t src_floats = (size_t)(s1 - s0) * 4;
  const int ring = ys.taps + 1;
  t_rows.resize(src_floats * ring);
  t_down.resize(src_floats);
  t_line.resize((size_t)r.Width() * 4);
  t_scale.resize((size_t)r.Width() * 4);
  int held[8];
  std::vector<int> held_more;
  int* holds = ring <= 8 ? held : (held_more.assign(ring, -1), held_more.data());
  std::fill(holds, holds + ring, -1);
  const AcrossFn across = AcrossFor(xs.taps);
  uint8_t* o = out;
  for (int y = 0; y < r.Height(); ++y) {
    const float* wy = &ys.weight[(size_t)y * ys.taps];
    float* __restrict down = t_down.data();
    bool first = true;
    for (int j = 0; j < ys.taps; ++j) {
      const float k = wy[j];
      if (k == 0) continue;
      const int row = ys.from[y] + j;
      float* pm = &t_rows[src_floats * (size_t)(row % ring)];
      if (holds[row % ring] != row) {
        Premultiply(src, row, s0, s1, pm);
        holds[row % ring] = row;
      }
      const float* __restrict p = pm;
      if (first) {
        for (size_t i = 0; i < src_floats; ++i) down[i] = p[i] * k;
        first = false;
      } else {
        for (size_t i = 0; i < src_floats; ++i) down[i] += p[i] * k;
      }
    }
    if (first) std::fill(down, down + src_floats, 0.f);
    float* __restrict line = t_line.data();
    across(down, xs, s0, line);
    // Back to straight colour over the area covered, in straight passes over
    // the row with no branch a pixel. Sums are never negative, and a zero
    // alpha comes with zero colour: the tiny bias then divides 0 by itself.
    const int n = r.Width();
    float* __restrict scale = t_scale.data();
    const float span_y = ys.span[y];
    for (int x = 0; x < n; ++x) {
      const float inv = 1 / (line[x * 4 + 3] + 1e-30f);
      scale[x * 4 + 0] = scale[x * 4 + 1] = scale[x * 4 + 2] = inv;
      scale[x * 4 + 3] = 1 / (span_y * xs.span[x] + 1e-30f);
    }
    for (int i = 0; i < n * 4; ++i) {
      const int v = (int)(line[i] * scale[i] + 0.5f);  // rounded half up
      o[i] = (uint8_t)(v < 255 ? v : 255);
    }
    o += (size_t)n * 4;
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
