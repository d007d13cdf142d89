// What the window's own renderer shows (a GL one under a virtual display):
// opaque pictures and fills cover, and what is not opaque, or is tinted
// see-through, blends, through pictures made smaller and drawn again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/app.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/window.h"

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

namespace {
// Runs `at` at the game's first step, before anything is drawn.
class AtFirstStep : public ComponentOf<AtFirstStep> {
 public:
  std::function<void()> at;
  void Update() override {
    if (at) std::exchange(at, nullptr)();
  }
};

bool HasGl() {
  GlWindow w;
  SDL_RendererInfo info{};
  return w.r && SDL_GetRendererInfo(w.r, &info) == 0 && std::string(info.name) != "software";
}
}  // namespace

// The window paints what its first frame shows while it opens, and only
// that; the drawing it warms its GL up with never shows.
TEST(WindowStart, PaintsWhatTheFirstFrameShowsWhileItOpensAndShowsNoneOfItsWarmUp) {
  if (!HasGl()) GTEST_SKIP() << "no GL renderer here (run it under a virtual display)";
  SceneTree tree;
  Node& cam = tree.CreateNode("Camera");
  cam.local_position = {0, 0, -10};
  cam.Add<Camera>().background = {0, 0, 1, 1};
  struct Picture {
    const char* what;
    Color colour;
    bool shown;
    std::atomic<int> paints{0};
    ImagePtr image;
  };
  Picture pictures[] = {
      {"a sprite", {1, 0, 0, 1}, true},
      {"a hidden sprite", {0, 1, 0, 1}, false},
      {"a screen's picture", {1, 1, 0, 1}, true},
      {"a hidden screen's picture", {0, 1, 1, 1}, false},
  };
  for (Picture& p : pictures)
    p.image = Image::PaintedWhenDrawn(64, 64, [&p](Image& img) {
      ++p.paints;
      img = Image(64, 64, p.colour);
    });
  Node& sprite = tree.CreateNode("Sprite");
  sprite.Add<SpriteRenderer>().sprite.image = pictures[0].image;
  Node& hidden = tree.CreateNode("Hidden");
  hidden.Add<SpriteRenderer>().sprite.image = pictures[1].image;
  hidden.Get<SpriteRenderer>()->enabled = false;
  Node& canvas = tree.CreateNode("Canvas");
  canvas.Add<Canvas>();
  canvas.Add<UiRect>().Fill();
  for (int i : {2, 3}) {
    Node& n = tree.CreateNode(pictures[i].what, &canvas);
    n.Add<UiRect>().Place({0.25f, 0.25f}, {0, 0}, {200, 200});
    n.Add<UiImage>().sprite.image = pictures[i].image;
    n.Get<UiImage>()->enabled = pictures[i].shown;
  }
  bool checked = false;
  tree.CreateNode("Check").Add<AtFirstStep>().at = [&] {
    checked = true;
    for (const Picture& p : pictures)
      EXPECT_EQ(p.image->Pending(), !p.shown) << p.what << " at the first step";
  };
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound device wanted
  AppOptions opt;
  opt.quit_after_frames = 1;
  opt.screenshot_at_exit =
      (std::filesystem::temp_directory_path() / ("window-start-" + std::to_string(::getpid()) + ".png")).string();
  // 1: no window opened (a virtual display taken by another test's); what
  // is tested here comes after that.
  const int status = RunWindow(tree, opt);
  if (status == 1) GTEST_SKIP() << "the window could not open here";
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(checked);
  for (const Picture& p : pictures) EXPECT_EQ(p.paints.load(), p.shown ? 1 : 0) << p.what;
  Image shot;
  ASSERT_TRUE(LoadPng(opt.screenshot_at_exit, shot));
  std::filesystem::remove(opt.screenshot_at_exit);
  // Output pixels, row 0 at the bottom: the window is the game's screen at half size.
  auto at = [&shot](int x, int y) {
    const uint8_t* p = shot.Pixel(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  ExpectNear(at(shot.width / 2, shot.height / 2), {255, 0, 0}, "the sprite");
  ExpectNear(at(shot.width / 4, shot.height / 4), {255, 255, 0}, "the screen's picture");
  // Where the warm-up drew, before the first frame.
  for (int x : {0, 2, 4})
    for (int y : {shot.height - 1, shot.height - 3})
      ExpectNear(at(x, y), {0, 0, 255}, "the top left corner");
}
