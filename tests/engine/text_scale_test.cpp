// Labels are rendered at the output's own pixels: a window half the game's
// size renders a quarter of the texels, in the same place.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_build.h"

using namespace engine;

namespace {
// The game's screen shown at `scale` of its size, as a window shows it.
struct ScaledScreen {
  int w, h;
  SDL_Surface* s;
  SDL_Renderer* r;
  explicit ScaledScreen(float scale)
      : w((int)(kScreenWidth * scale)), h((int)(kScreenHeight * scale)),
        s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888)),
        r(s ? SDL_CreateSoftwareRenderer(s) : nullptr) {
    if (r) SDL_RenderSetLogicalSize(r, kScreenWidth, kScreenHeight);
  }
  ~ScaledScreen() {
    if (r) SDL_DestroyRenderer(r);
    if (s) SDL_FreeSurface(s);
  }
  // Bounds of the pixels that are not black, in the game's screen pixels (y up).
  Rect Inked() const {
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = (const uint8_t*)s->pixels + (size_t)y * s->pitch + x * 4;
        if (p[0] + p[1] + p[2] == 0) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    const float k = (float)kScreenWidth / w;
    return {x0 * k, (h - 1 - y1) * k, (x1 - x0 + 1) * k, (y1 - y0 + 1) * k};
  }
};

struct Drawn {
  double texels;
  Rect inked;
};
Drawn DrawLabel(float scale) {
  ScaledScreen screen(scale);
  EXPECT_TRUE(screen.r) << SDL_GetError();
  SceneTree tree;
  Node& cam = tree.CreateNode("Camera");
  cam.local_position = {0, 0, -10};
  cam.Add<Camera>().background = Color::Black();
  Node& canvas = tree.CreateNode("Canvas");
  canvas.Add<Canvas>();
  canvas.Add<UiRect>().Fill();
  Label(canvas, "Title", "CARVE 123", 80, {0, 0}, {600, 120});
  tree.RunFrame(1 / 60.0);
  Renderer renderer(screen.r);
  renderer.DrawScene(tree);
  SDL_RenderPresent(screen.r);
  return {renderer.Counts().uploaded_px, screen.Inked()};
}
}  // namespace

TEST(TextScale, AWindowHalfTheSizeRendersAQuarterOfTheTexelsInTheSamePlace) {
  const Drawn full = DrawLabel(1), half = DrawLabel(0.5f);
  ASSERT_GT(full.texels, 0);
  EXPECT_NEAR(half.texels / full.texels, 0.25, 0.05);
  // The ink lands where it does at full size, to a few game pixels.
  EXPECT_NEAR(half.inked.x, full.inked.x, 6);
  EXPECT_NEAR(half.inked.y, full.inked.y, 6);
  EXPECT_NEAR(half.inked.w, full.inked.w, 12);
  EXPECT_NEAR(half.inked.h, full.inked.h, 8);
  EXPECT_GT(full.inked.w, 300) << "the label was drawn";
}
