#pragma once
// Compares a picture with the one it should be, pixel by pixel, for the
// gallery check: a pixel differs when one of its channels is off by more
// than the tolerance (rounding noise stays under it; a recoloured button does
// not).
#include "engine/image.h"

namespace engine {

struct PictureDiff {
  bool same_size = true;
  long long differing = 0;  // pixels off by more than the tolerance
  int worst = 0;            // largest channel difference seen (0-255)
  IntRect box;              // around the differing pixels (empty when none)
  // The wanted picture, faded to grey, with each differing pixel in magenta.
  Image marked;
  bool Same() const { return same_size && differing == 0; }
};

PictureDiff ComparePictures(const Image& want, const Image& got, int tolerance);

}  // namespace engine
