#pragma once
// The software renderer over a game-sized surface, as the headless
// screenshot draws, for tests that compare what two ways of drawing show.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/image.h"
#include "engine/input.h"

namespace engine {

struct SoftwareScreen {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
  SoftwareScreen() = default;
  SoftwareScreen(const SoftwareScreen&) = delete;
  SoftwareScreen& operator=(const SoftwareScreen&) = delete;
  ~SoftwareScreen() {
    if (r) SDL_DestroyRenderer(r);
    if (s) SDL_FreeSurface(s);
  }
  const uint8_t* At(int x, int y) const { return (const uint8_t*)s->pixels + (size_t)y * s->pitch + x * 4; }
};

// Colour and alpha that vary over the picture, so a misplaced or stale texel shows.
inline ImagePtr Pattern(int w, int h, int seed, bool opaque) {
  auto img = std::make_shared<Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img->Pixel(x, y);
      p[0] = (uint8_t)(x * 3 + seed * 40);
      p[1] = (uint8_t)(y * 2 + seed * 70);
      p[2] = (uint8_t)((x ^ y) + seed);
      p[3] = opaque ? 255 : (uint8_t)((x + y * 3 + seed * 50) % 256);
    }
  return img;
}

// The biggest difference of any colour channel between two screens.
inline int MaxDifference(const SoftwareScreen& a, const SoftwareScreen& b) {
  int worst = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.At(x, y)[c] - b.At(x, y)[c]));
  return worst;
}

}  // namespace engine
