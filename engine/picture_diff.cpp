/*
 * Measures how far two pictures differ and paints a marked copy in one pass; pictures of unequal
 * size return early with an unpainted copy and no counts.
 */
#include "engine/picture_diff.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

PictureDiff ComparePictures(const Image& want, const Image& got, int tolerance) {
  PictureDiff d;
  d.marked = Image(want.width, want.height);
  if (want.width != got.width || want.height != got.height) {
    d.same_size = false;
    return d;
  }
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const uint8_t* a = want.Pixel(x, y);
      const uint8_t* b = got.Pixel(x, y);
      int off = 0;
      for (int c = 0; c < 4; ++c) off = std::max(off, std::abs((int)a[c] - (int)b[c]));
      d.worst = std::max(d.worst, off);
      uint8_t* m = d.marked.Pixel(x, y);
      if (off > tolerance) {
        ++d.differing;
        // Boxes exclude their far edge, so pixel (3, 5) adds 3..4 by 5..6.
        d.box.Include({x, y, x + 1, y + 1});
        m[0] = 255, m[1] = 0, m[2] = 255;
      } else {
        // Faded so the marks stand out, bright enough to see where they are.
        const uint8_t grey = (uint8_t)(160 + (a[0] * 30 + a[1] * 59 + a[2] * 11) / 100 * 95 / 255);
        // Black fades to 160 and white to 160 + 95 = 255.
        m[0] = m[1] = m[2] = grey;
      }
      m[3] = 255;
    }
  return d;
}

}  // namespace engine
