#include "carving/kernels/brush_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "carving/kernels/solid.h"

namespace carving::kernels {

namespace {

// Texel coordinates are 16.16 fixed point so that a row's span and samples
// come from one exact integer line per row.
constexpr int kFix = 16;
constexpr int64_t kOne = int64_t{1} << kFix;
constexpr uint64_t kFull = 255u * 65536u;  // brush alpha x strength at its largest

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b, r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The x for which lo <= t0 + d*x < hi, intersected into [x0, x1).
void NarrowSpan(int64_t t0, int64_t d, int64_t lo, int64_t hi, int64_t& x0, int64_t& x1) {
  if (d == 0) {
    if (t0 < lo || t0 >= hi) x1 = x0;
    return;
  }
  int64_t a, b;  // inclusive bounds
  if (d > 0) {
    a = CeilDiv(lo - t0, d);
    b = FloorDiv(hi - 1 - t0, d);
  } else {
    a = CeilDiv(hi - 1 - t0, d);
    b = FloorDiv(lo - t0, d);
  }
  x0 = std::max(x0, a);
  x1 = std::min(x1, b + 1);
}

// Eight RGBA8 pixels, all of alpha 0.
constexpr int kSkip = 8;
inline bool ClearBlock(const uint8_t* rgba) {
  uint64_t w[4];
  std::memcpy(w, rgba, sizeof w);
  return ((w[0] | w[1] | w[2] | w[3]) & 0xFF000000FF000000ull) == 0;
}

// A brush's alpha with a one-texel clamped border, so bilinear taps never
// branch, and for each tap cell whether any of its four texels is non-zero,
// so empty parts of a brush (most of a crack) are skipped with one load.
struct BrushPlane {
  const engine::Image* image = nullptr;
  uint64_t uid = 0, version = 0;
  const uint8_t* data = nullptr;
  int width = 0, height = 0;
  std::vector<uint8_t> alpha, any;
};

bool Samples(const BrushPlane& p, const engine::Image& brush) {
  return p.image == &brush && p.uid == brush.uid && p.version == brush.version && p.data == brush.rgba.data() &&
         p.width == brush.width && p.height == brush.height;
}

std::shared_ptr<const BrushPlane> SamplePlane(const engine::Image& brush) {
  auto made = std::make_shared<BrushPlane>();
  BrushPlane& p = *made;
  p.image = &brush;
  p.uid = brush.uid;
  p.version = brush.version;
  p.data = brush.rgba.data();
  p.width = brush.width;
  p.height = brush.height;
  const int pw = brush.width + 2, ph = brush.height + 2;
  p.alpha.resize((size_t)pw * ph);
  for (int j = 0; j < ph; ++j) {
    const uint8_t* row = brush.Pixel(0, std::clamp(j - 1, 0, brush.height - 1)) + 3;
    uint8_t* out = &p.alpha[(size_t)j * pw];
    out[0] = row[0];
    for (int i = 0; i < brush.width; ++i) out[i + 1] = row[4 * i];
    out[pw - 1] = row[4 * (brush.width - 1)];
  }
  p.any.assign((size_t)pw * ph, 0);
  for (int j = 0; j + 1 < ph; ++j)
    for (int i = 0; i + 1 < pw; ++i) {
      const uint8_t* t = &p.alpha[(size_t)j * pw + i];
      p.any[(size_t)j * pw + i] = (t[0] | t[1] | t[pw] | t[pw + 1]) != 0;
    }
  return made;
}

// A few brushes are in use at a time (needle, crack); each one's plane is
// kept until its pixels are marked changed, for every thread: the crack's
// layers are cut on three, and a plane made ahead serves them all.
std::shared_ptr<const BrushPlane> Plane(const engine::Image& brush) {
  static std::mutex mutex;
  static std::shared_ptr<const BrushPlane> kept[4];
  static int next = 0;
  {
    std::lock_guard lock(mutex);
    for (const auto& p : kept)
      if (p && Samples(*p, brush)) return p;
  }
  std::shared_ptr<const BrushPlane> made = SamplePlane(brush);  // outside the lock: a crack's is 0.5-1 ms
  std::lock_guard lock(mutex);
  kept[next] = made;
  next = (next + 1) % 4;
  return made;
}

// One row's pixels under the brush: where, what they hold, what each pass
// keeps of it (out of kFull).
struct RowScratch {
  std::vector<int> at;
  std::vector<uint32_t> now, keep;
  void Fit(int width) {
    if ((int)at.size() >= width) return;
    at.resize((size_t)width);
    now.resize((size_t)width);
    keep.resize((size_t)width);
  }
};

}  // namespace

engine::Affine2 StampPlacement(engine::Vec2 centre, engine::Vec2 size, float degrees) {
  // Centre the unit square on the origin, then scale, turn and move.
  engine::Affine2 to_centre{1, 0, 0, 1, -0.5f, -0.5f};
  return engine::Affine2::TRS(centre, degrees, size) * to_centre;
}

engine::Affine2 SlicePlacement(engine::Vec2 start, engine::Vec2 end, float thickness) {
  const engine::Vec2 along = end - start;
  const float len = along.Length();
  if (len <= 0.f) return {0, 0, 0, 0, start.x, start.y};
  const engine::Vec2 across = engine::Vec2{-along.y, along.x} * (thickness / len);
  // p = start + u * along + (v - 0.5) * across
  return {along.x, along.y, across.x, across.y, start.x - 0.5f * across.x, start.y - 0.5f * across.y};
}

CutResult CutWithBrush(engine::Image& layer, const engine::Image& brush, const engine::Affine2& m, float strength,
                       int times) {
  CutResult out;
  if (times < 1 || layer.width <= 0 || layer.height <= 0 || brush.width <= 0 || brush.height <= 0) return out;
  strength = std::clamp(strength, 0.f, 1.f);
  const uint64_t s16 = (uint64_t)std::lround(strength * 65536.0);
  if (s16 == 0) return out;

  // Inverse in double: layer pixel -> brush uv.
  // A sliver under a millionth of a pixel covers no centre worth cutting.
  const double det = (double)m.a * m.d - (double)m.b * m.c;
  if (!std::isfinite(det) || !std::isfinite(m.tx) || !std::isfinite(m.ty) || !(std::fabs(det) > 1e-6)) return out;
  const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
  const double itx = -(ia * m.tx + ic * m.ty), ity = -(ib * m.tx + id * m.ty);
  // u = ia*px + ic*py + itx ; v = ib*px + id*py + ity ; texel = uv*size - 0.5
  const double bw = brush.width, bh = brush.height;
  const int64_t dtx = std::llround(ia * bw * kOne), dty = std::llround(ib * bh * kOne);
  const int64_t lo = -kOne / 2;
  const int64_t hi_x = (int64_t)brush.width * kOne - kOne / 2, hi_y = (int64_t)brush.height * kOne - kOne / 2;

  // Rows the placed square can reach.
  double ymin = 1e30, ymax = -1e30;
  for (engine::Vec2 c : {engine::Vec2{0, 0}, engine::Vec2{1, 0}, engine::Vec2{0, 1}, engine::Vec2{1, 1}}) {
    const double py = (double)m.b * c.x + (double)m.d * c.y + m.ty;
    ymin = std::min(ymin, py);
    ymax = std::max(ymax, py);
  }
  const int row0 = (int)std::clamp(std::floor(ymin) - 1, 0.0, (double)layer.height);
  const int row1 = (int)std::clamp(std::ceil(ymax) + 1, 0.0, (double)layer.height);

  const std::shared_ptr<const BrushPlane> brush_plane = Plane(brush);
  const uint8_t* plane = brush_plane->alpha.data();
  const uint8_t* any = brush_plane->any.data();
  const int pw = brush.width + 2;
  thread_local RowScratch row;
  row.Fit(layer.width);

  for (int y = row0; y < row1; ++y) {
    const double cy = y + 0.5;
    const int64_t tx0 = std::llround(((ia * 0.5 + ic * cy + itx) * bw - 0.5) * kOne);
    const int64_t ty0 = std::llround(((ib * 0.5 + id * cy + ity) * bh - 0.5) * kOne);
    int64_t xa = 0, xb = layer.width;
    NarrowSpan(tx0, dtx, lo, hi_x, xa, xb);
    NarrowSpan(ty0, dty, lo, hi_y, xa, xb);
    if (xa >= xb) continue;

    uint8_t* px = layer.Pixel(0, y) + 3;  // alpha bytes, stride 4
    // First the row's pixels under the brush and what each keeps, then the
    // passes over all of them at once: one pixel's passes wait on each
    // other, the row's pixels do not.
    int n = 0;
    int64_t tx = tx0 + dtx * xa, ty = ty0 + dty * xa;
    for (int64_t x = xa; x < xb; ++x, tx += dtx, ty += dty) {
      const uint8_t old = px[4 * x];
      if (old == 0) {
        // A clear stretch of the layer (most of it: each layer is one part
        // of the candy) is passed over eight pixels at a time.
        while (x + 1 + kSkip <= xb && ClearBlock(px - 3 + 4 * (x + 1))) {
          x += kSkip;
          tx += dtx * kSkip;
          ty += dty * kSkip;
        }
        continue;
      }
      const size_t tap = (size_t)(((ty >> kFix) + 1) * pw + (tx >> kFix) + 1);  // padded indices
      if (!any[tap]) continue;
      const uint32_t fx = (uint32_t)(tx >> 8) & 255u, fy = (uint32_t)(ty >> 8) & 255u;
      const uint8_t* t = plane + tap;
      const uint32_t bottom = t[0] * (256 - fx) + t[1] * fx;
      const uint32_t top = t[pw] * (256 - fx) + t[pw + 1] * fx;
      const uint64_t val = (uint64_t)bottom * (256 - fy) + (uint64_t)top * fy;  // 0..kFull
      if (val == 0) continue;
      const uint64_t cut = (val * s16) >> 16;
      row.at[n] = (int)x;
      row.now[n] = old;
      row.keep[n] = (uint32_t)(kFull - cut);
      ++n;
    }
    // Each pass cuts what the one before left, as separate cuts would:
    // now * keep / kFull, rounded. In 32 bits (255 * kFull + kFull / 2 fits),
    // and / kFull as / 65536 then / 255, exact for these numbers. 0 and a
    // value a pass leaves as it is stay so, so every pixel takes every pass.
    for (int k = 0; k < times; ++k)
      for (int i = 0; i < n; ++i) {
        const uint32_t u = row.now[i] * row.keep[i] + (uint32_t)(kFull / 2);
        row.now[i] = ((u >> 16) * 0x8081u) >> 23;
      }
    int changed0 = INT32_MAX, changed1 = -1, cleared0 = INT32_MAX, cleared1 = -1;
    for (int i = 0; i < n; ++i) {
      const int x = row.at[i];
      const uint8_t old = px[4 * x], now = (uint8_t)row.now[i];
      if (now == old) continue;
      px[4 * x] = now;
      changed0 = std::min(changed0, x);
      changed1 = x;
      if (IsSolid(old) && !IsSolid(now)) {
        ++out.solid_lost;
        cleared0 = std::min(cleared0, x);
        cleared1 = x;
      }
    }
    if (changed1 >= 0) out.changed.Include({changed0, y, changed1 + 1, y + 1});
    if (cleared1 >= 0) out.cleared.Include({cleared0, y, cleared1 + 1, y + 1});
  }
  return out;
}

void PrepareBrush(const engine::Image& brush) {
  if (brush.width > 0 && brush.height > 0) Plane(brush);
}

CutResult StampCut(engine::Image& layer, const engine::Image& brush, engine::Vec2 centre, engine::Vec2 size,
                   float degrees, engine::Color colour) {
  return CutWithBrush(layer, brush, StampPlacement(centre, size, degrees), colour.a);
}

CutResult SliceCut(engine::Image& layer, const engine::Image& brush, engine::Vec2 start, engine::Vec2 end,
                   float thickness, engine::Color colour) {
  return CutWithBrush(layer, brush, SlicePlacement(start, end, thickness), colour.a);
}

}  // namespace carving::kernels
