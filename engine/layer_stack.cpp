#include "engine/layer_stack.h"

#include <algorithm>

namespace engine {

void FlattenLayers(const std::vector<const Image*>& layers, Image& out, IntRect r) {
  r = r.Clamped(out.width, out.height);
  const int n = (int)layers.size();
  if (r.Empty() || n == 0) return;
  // Each layer's row at the rect's left edge.
  std::vector<const uint8_t*> rows(n);
  // For each pixel of a row, the highest layer opaque there (kNone: none),
  // found a layer at a time in straight passes with no branch a pixel.
  constexpr uint8_t kNone = 255;
  std::vector<uint8_t> top((size_t)r.Width());
  for (int y = r.y0; y < r.y1; ++y) {
    for (int k = 0; k < n; ++k) rows[k] = layers[k]->Pixel(r.x0, y);
    uint8_t* __restrict highest = top.data();
    std::fill(highest, highest + r.Width(), kNone);
    for (int k = 0; k < n && k < kNone; ++k) {
      const uint8_t* __restrict alpha = rows[k] + 3;
      for (int x = 0; x < r.Width(); ++x) highest[x] = alpha[(size_t)x * 4] == 255 ? (uint8_t)k : highest[x];
    }
    uint8_t* d = out.Pixel(r.x0, y);
    for (int x = r.x0; x < r.x1; ++x, d += 4) {
      const size_t at = (size_t)(x - r.x0) * 4;
      // The highest opaque pixel hides everything under it.
      const int first = highest[x - r.x0] == kNone ? 0 : highest[x - r.x0];
      if (rows[first][at + 3] == 255) {
        // Opaque: the layers' colour itself, each blended on in 8 bits as a
        // software screen rounds, so the flattened pixel is the same.
        const uint8_t* s = rows[first] + at;
        int c0 = s[0], c1 = s[1], c2 = s[2];
        for (int k = first + 1; k < n; ++k) {
          const uint8_t* t = rows[k] + at;
          const int a = t[3];
          if (a == 0) continue;
          auto blend = [a](int over, int under) {
            unsigned v = (unsigned)((over - under) * a + ((under << 8) - under)) & 0xffff;
            v += 1;
            v += v >> 8;
            return (int)((v >> 8) & 0xff);
          };
          c0 = blend(t[0], c0), c1 = blend(t[1], c1), c2 = blend(t[2], c2);
        }
        d[0] = (uint8_t)c0, d[1] = (uint8_t)c1, d[2] = (uint8_t)c2, d[3] = 255;
        continue;
      }
      // Premultiplied colour and coverage, blended bottom up.
      float pr = 0, pg = 0, pb = 0, pa = 0;
      for (int k = first; k < n; ++k) {
        const uint8_t* s = rows[k] + at;
        if (s[3] == 0) continue;
        const float a = s[3] / 255.f, keep = 1 - a;
        pr = s[0] * a + pr * keep;
        pg = s[1] * a + pg * keep;
        pb = s[2] * a + pb * keep;
        pa = a + pa * keep;
      }
      if (pa <= 0) {
        d[0] = d[1] = d[2] = d[3] = 0;
        continue;
      }
      // Rounded half up, as lround does for these (never negative) values.
      auto byte = [](float v) { return (uint8_t)(std::clamp((double)v, 0.0, 255.0) + 0.5); };
      d[0] = byte(pr / pa);
      d[1] = byte(pg / pa);
      d[2] = byte(pb / pa);
      d[3] = byte(pa * 255);
    }
  }
}

}  // namespace engine
