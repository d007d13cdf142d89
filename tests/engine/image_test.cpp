// Pictures painted when first drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/image.h"
#include "engine/input.h"
#include "engine/renderer.h"

using namespace engine;

namespace {
ImagePtr Counted(int& paints) {
  return Image::PaintedWhenDrawn(8, 6, [&paints](Image& img) {
    ++paints;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint8_t* p = img.Pixel(x, y);
        p[0] = 200, p[1] = (uint8_t)(x * 30), p[2] = 10, p[3] = 255;
      }
  });
}

TEST(PaintedWhenDrawn, IsPaintedOnceAtTheFirstDrawAndShowsItsPixels) {
  int paints = 0;
  ImagePtr img = Counted(paints);
  EXPECT_TRUE(img->Pending());
  EXPECT_TRUE(img->rgba.empty()) << "no pixels held before it is shown";
  EXPECT_EQ(paints, 0);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_TRUE(s);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
  ASSERT_TRUE(sdl);
  {
    Renderer r(sdl);
    for (int frame = 0; frame < 2; ++frame) r.DrawImage(*img, {0, kScreenHeight - 6.f, 8, 6}, Color::White());
    SDL_RenderPresent(sdl);
  }
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(img->Pending());
  const uint8_t* top_left = (const uint8_t*)s->pixels + 3 * 4;  // x = 3 of the top row
  EXPECT_EQ(top_left[0], 200);
  EXPECT_EQ(top_left[1], 90);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(s);
}

TEST(PaintedWhenDrawn, ACopyHasThePixels) {
  int paints = 0;
  ImagePtr img = Counted(paints);
  Image copy(*img);
  EXPECT_EQ(paints, 1);
  ASSERT_EQ(copy.rgba.size(), 8u * 6 * 4);
  EXPECT_EQ(copy.Pixel(5, 2)[1], 150);
  Image assigned;
  int more = 0;
  assigned = *Counted(more);
  EXPECT_EQ(more, 1);
  EXPECT_FALSE(assigned.Pending());
  EXPECT_EQ(assigned.Pixel(2, 0)[1], 60);
}
}  // namespace
