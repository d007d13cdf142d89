// What the window's own renderer shows (a GL one under a virtual display):
// opaque pictures and fills cover, and what is not opaque, or is tinted
// see-through, blends, through pictures made smaller and drawn again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "engine/image.h"
#include "engine/input.h"
#include "engine/renderer.h"

using namespace engine;

namespace {
struct GlWindow {
  SDL_Window* win = nullptr;
  SDL_Renderer* r = nullptr;
  GlWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    win = SDL_CreateWindow("draw test", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
    if (win) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (r) SDL_RenderSetLogicalSize(r, kScreenWidth, kScreenHeight);
  }
  ~GlWindow() {
    if (r) SDL_DestroyRenderer(r);
    if (win) SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The output pixel under the game's screen point (x, y up), as RGB.
  std::array<int, 3> At(int x, int y) {
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_Rect px{x / 2, (kScreenHeight - 1 - y) / 2, 1, 1};
    uint8_t rgba[4] = {};
    SDL_RenderReadPixels(r, &px, SDL_PIXELFORMAT_ABGR8888, rgba, 4);
    SDL_RenderSetLogicalSize(r, kScreenWidth, kScreenHeight);
    return {rgba[0], rgba[1], rgba[2]};
  }
};

void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3) << what << ", channel " << k;
}
}  // namespace

TEST(WindowDraw, OpaqueDrawsCoverAndSeeThroughOnesBlend) {
  GlWindow w;
  SDL_RendererInfo info{};
  if (!w.r || SDL_GetRendererInfo(w.r, &info) != 0 || std::string(info.name) == "software")
    GTEST_SKIP() << "no GL renderer here (run it under a virtual display)";
  Renderer renderer(w.r);
  // Red and opaque; green at half alpha; both big enough to be made smaller.
  Image red(400, 400, {1, 0, 0, 1}), green(400, 400, {0, 1, 0, 0.5f});
  for (int frame = 0; frame < 2; ++frame) {  // the second draws from textures already made
    SDL_SetRenderDrawColor(w.r, 0, 0, 255, 255);
    SDL_RenderClear(w.r);
    renderer.DrawImage(red, {100, 100, 300, 300}, Color::White());
    renderer.DrawImage(green, {200, 200, 300, 300}, Color::White());  // half over the red
    renderer.DrawImage(red, {600, 100, 300, 300}, {1, 1, 1, 0.5f});   // opaque, tinted see-through
    renderer.FillRect({100, 1000, 300, 300}, {1, 1, 1, 1});
    renderer.FillRect({200, 1100, 300, 300}, {0, 0, 0, 0.5f});
    SDL_RenderFlush(w.r);
    ExpectNear(w.At(150, 150), {255, 0, 0}, "an opaque picture");
    ExpectNear(w.At(300, 300), {128, 128, 0}, "a half-clear picture over it");
    ExpectNear(w.At(450, 450), {0, 128, 128}, "a half-clear picture over the clear");
    ExpectNear(w.At(700, 200), {128, 0, 128}, "an opaque picture tinted half-clear");
    ExpectNear(w.At(150, 1050), {255, 255, 255}, "an opaque fill");
    ExpectNear(w.At(300, 1200), {128, 128, 128}, "a half-clear fill over it");
    SDL_RenderPresent(w.r);
  }
}
