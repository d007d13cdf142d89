#include "engine/layer_stack.h"

#include <cmath>

namespace engine {

void FlattenLayers(const std::vector<const Image*>& layers, Image& out, IntRect r) {
  r = r.Clamped(out.width, out.height);
  const int n = (int)layers.size();
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      // The highest opaque pixel hides everything under it.
      int first = 0;
      for (int k = n - 1; k >= 0; --k)
        if (layers[k]->Alpha(x, y) == 255) {
          first = k;
          break;
        }
      uint8_t* d = out.Pixel(x, y);
      if (layers[first]->Alpha(x, y) == 255) {
        // Opaque: the layers' colour itself, each blended on in 8 bits as a
        // software screen rounds, so the flattened pixel is the same.
        const uint8_t* s = layers[first]->Pixel(x, y);
        int c[3] = {s[0], s[1], s[2]};
        for (int k = first + 1; k < n; ++k) {
          const uint8_t* t = layers[k]->Pixel(x, y);
          if (t[3] == 0) continue;
          for (int ch = 0; ch < 3; ++ch) {
            unsigned v = (unsigned)((t[ch] - c[ch]) * t[3] + ((c[ch] << 8) - c[ch])) & 0xffff;
            v += 1;
            v += v >> 8;
            c[ch] = (int)((v >> 8) & 0xff);
          }
        }
        d[0] = (uint8_t)c[0], d[1] = (uint8_t)c[1], d[2] = (uint8_t)c[2], d[3] = 255;
        continue;
      }
      // Premultiplied colour and coverage, blended bottom up.
      float pr = 0, pg = 0, pb = 0, pa = 0;
      for (int k = first; k < n; ++k) {
        const uint8_t* s = layers[k]->Pixel(x, y);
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
      auto byte = [](float v) { return (uint8_t)std::lround(std::clamp(v, 0.f, 255.f)); };
      d[0] = byte(pr / pa);
      d[1] = byte(pg / pa);
      d[2] = byte(pb / pa);
      d[3] = byte(pa * 255);
    }
  }
}

}  // namespace engine
