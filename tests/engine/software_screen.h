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

// The window's own surface as the software window draws it: half the
// game's size (540 x 960) unless told, RGB.
struct WindowSurface {
  SDL_Surface* s;
  SDL_Renderer* r;
  explicit WindowSurface(int w = 540, int h = 960)
      : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888)), r(s ? SDL_CreateSoftwareRenderer(s) : nullptr) {
    if (r) SDL_RenderSetLogicalSize(r, kScreenWidth, kScreenHeight);
  }
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;
  ~WindowSurface() {
    if (r) SDL_DestroyRenderer(r);
    if (s) SDL_FreeSurface(s);
  }
  uint32_t At(int x, int y) const { return ((const uint32_t*)((const uint8_t*)s->pixels + (size_t)y * s->pitch))[x] & 0xffffff; }
};

// How many pixels two surfaces of one size differ in.
inline int DifferentPixels(const WindowSurface& a, const WindowSurface& b) {
  int n = 0;
  for (int y = 0; y < a.s->h; ++y)
    for (int x = 0; x < a.s->w; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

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
