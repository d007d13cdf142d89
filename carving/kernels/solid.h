#pragma once
// What "solid" means on a layer mask, and counting it.
// Masks are engine::Image (RGBA8, row 0 at the bottom); only alpha matters.
#include <cstdint>

#include "engine/image.h"

namespace carving::kernels {

// A pixel is solid when its alpha is at least this (the alpha's top bit).
inline constexpr uint8_t kSolidAlpha = 128;
constexpr bool IsSolid(uint8_t alpha) { return alpha >= kSolidAlpha; }

// Solid pixels in the whole mask, or in `rect` (clamped to the mask).
int CountSolid(const engine::Image& mask);
int CountSolid(const engine::Image& mask, engine::IntRect rect);

// Solidity of `count` consecutive RGBA8 pixels starting at `rgba`: bit i of
// words[i / 64] is set when pixel i is solid; bits past `count` are cleared.
// `words` must hold (count + 63) / 64 entries.
void SolidBits(const uint8_t* rgba, int count, uint64_t* words);

}  // namespace carving::kernels
