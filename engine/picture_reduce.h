#pragma once
// A picture made smaller by averaging the area under each new pixel: what a
// picture shown smaller than it was made is uploaded as, so the screen copies
// it pixel for pixel instead of filtering it down at every frame.
#include <vector>

#include "engine/image.h"
#include "engine/math.h"

namespace engine {

// The part `r` of `src` reduced to w x h (each no bigger than src's), as
// rows of straight-alpha RGBA, r's width a row, bottom row first like an
// Image. Colour is averaged weighted by alpha, so clear pixels lend none.
// The second form writes into `out` (resized), so a caller that keeps it
// reuses its memory.
std::vector<uint8_t> ReducePicture(const Image& src, int w, int h, IntRect r);
void ReducePicture(const Image& src, int w, int h, IntRect r, std::vector<uint8_t>& out);
// The same into `out`, which holds r's pixels (r clamped to w x h): rows of
// r's width, r's bottom row first. Any thread may reduce its own rows.
void ReducePicture(const Image& src, int w, int h, IntRect r, uint8_t* out);

// `src` at w x h by taking the source pixel under each new pixel's centre:
// a quick stand-in for ReducePicture, in the same layout.
std::vector<uint8_t> SamplePicture(const Image& src, int w, int h);
void SamplePicture(const Image& src, int w, int h, std::vector<uint8_t>& out);

// The reduced pixels that hold anything of `changed` (pixels of src).
IntRect ReducedPart(const Image& src, int w, int h, IntRect changed);

}  // namespace engine
