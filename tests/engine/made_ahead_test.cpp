// A hidden screen that a press may show next is made ahead while it waits:
// its pictures painted beside the frames, their textures and its labels
// made after them. Opened, it must show exactly what it shows made in its
// own frame, whether the making ahead finished or not.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_build.h"
#include "software_screen.h"

using namespace engine;

namespace {

// A painter of a pattern, slowed by `ms` (so a test can open the screen
// while it is still at work).
std::function<void(Image&)> Painter(int seed, int ms) {
  return [seed, ms](Image& img) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const ImagePtr p = Pattern(img.width, img.height, seed, false);
    img.rgba = p->rgba;
  };
}

// A play screen with the opener, and a hidden card it opens: a big picture
// shown smaller, one shown bigger, a repaintable one also shown on the play
// screen at the same size (so on a screen already), a label, and a masked
// strip with a repaintable picture of its own.
struct Scene {
  SceneTree tree;
  Node* opener = nullptr;
  Node* card = nullptr;
  ShownSoon* soon = nullptr;
  std::vector<ImagePtr> pictures;  // the card's, painted when drawn
  explicit Scene(int paint_ms = 0) {
    tree.CreateNode("Camera").Add<Camera>();
    Node& canvas = tree.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiRect>().Fill();
    const ImagePtr shared = Image::Repaintable(90, 60, Painter(4, 0));
    Picture(canvas, "Badge", Sprite{shared}, {-300, 700}, {180, 120}).preserve_aspect = false;
    opener = &Area(canvas, "Opener", {0, -800}, {300, 120});
    Picture(*opener, "Face", Sprite{Pattern(60, 24, 5, true)}, {0, 0}, {300, 120}).preserve_aspect = false;

    card = &Area(canvas, "Card", {0, 100}, {900, 1400});
    soon = &card->Add<ShownSoon>();
    soon->opener = opener;
    pictures = {Image::PaintedWhenDrawn(700, 900, Painter(1, paint_ms)),
                Image::PaintedWhenDrawn(180, 120, Painter(2, paint_ms)),
                Image::Repaintable(200, 200, Painter(3, paint_ms)), shared};
    Picture(*card, "Back", Sprite{pictures[0]}, {0, 0}, {900, 1400}).preserve_aspect = false;
    Picture(*card, "Icon", Sprite{pictures[1]}, {0, 400}, {360, 240}).preserve_aspect = false;
    Picture(*card, "Shared", Sprite{shared}, {300, 400}, {180, 120}).preserve_aspect = false;
    Label(*card, "Title", "MADE AHEAD", 80, {0, 600}, {800, 110});
    Node& strip = Area(*card, "Strip", {0, -300}, {500, 220});
    strip.Add<RectMask>();
    Picture(strip, "Inside", Sprite{pictures[2]}, {120, 0}, {400, 400}).preserve_aspect = false;
    card->SetActive(false);
    tree.RunFrame(1 / 60.0);
  }
  void Open() { card->SetActive(true); }
};

// Frames of the window while the card waits, each followed by its making ahead.
void WaitingFrames(Scene& scene, Renderer& r, int frames) {
  for (int i = 0; i < frames; ++i) {
    scene.tree.RunFrame(1 / 60.0);
    r.DrawScene(scene.tree);
    r.MakeAhead(scene.tree, 3);
  }
}

// The window over a surface, its first frame of the scene drawn; and a
// second surface for what a fresh renderer draws.
struct Window {
  WindowSurface kept, fresh;
  Renderer r{kept.r};
  explicit Window(Scene& scene) {
    r.DrawOnlyChanges(true);
    r.DrawScene(scene.tree);
  }
};

// The opened card as a renderer that never made anything ahead draws it.
void DrawnInItsFrame(Scene& scene, WindowSurface& out) {
  Renderer r(out.r);
  r.DrawOnlyChanges(true);
  r.DrawScene(scene.tree);
}
}  // namespace

TEST(MadeAhead, AScreenMadeAheadShowsWhatItShowsMadeInItsOwnFrameAndMakesNothingThen) {
  Scene scene;
  scene.soon->ready = true;
  ASSERT_TRUE(WindowSurface().r) << SDL_GetError();
  Window w(scene);
  auto& [kept, fresh, r] = w;
  // Every frame of the wait the pictures' painting beside may have moved on.
  for (int i = 0; i < 2000 && scene.soon->made_frame == 0; ++i) {
    WaitingFrames(scene, r, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(scene.soon->made_frame, 0u) << "the card was never found all made";
  DrawnInItsFrame(scene, fresh);
  EXPECT_EQ(DifferentPixels(kept, fresh), 0) << "making ahead drew nothing of the hidden card";
  for (const ImagePtr& p : scene.pictures) EXPECT_EQ(p->AheadState(), Image::Ahead::None) << "its pixels taken";

  scene.Open();
  scene.tree.RunFrame(1 / 60.0);
  r.DrawScene(scene.tree);
  EXPECT_EQ(r.Counts().uploaded_px, 0) << "the opened card's frame sent nothing up: all made ahead";
  DrawnInItsFrame(scene, fresh);
  EXPECT_EQ(DifferentPixels(kept, fresh), 0);
}

TEST(MadeAhead, AScreenOpenedWhileItsPicturesArePaintingShowsThemWhole) {
  // Opened after one, two or no frames of waiting: its slow painters still at work.
  for (int waited : {0, 1, 2}) {
    Scene scene(60);
    scene.soon->ready = true;
    ASSERT_TRUE(WindowSurface().r) << SDL_GetError();
    Window w(scene);
    auto& [kept, fresh, r] = w;
    r.MakeAhead(scene.tree, 3);
    WaitingFrames(scene, r, waited);
    if (waited > 0) {
      int painting = 0;
      for (const ImagePtr& p : scene.pictures) painting += p->AheadState() == Image::Ahead::Painting;
      EXPECT_GT(painting, 0) << waited << " frames: some painting beside when opened";
    }
    scene.Open();
    scene.tree.RunFrame(1 / 60.0);
    r.DrawScene(scene.tree);
    DrawnInItsFrame(scene, fresh);
    EXPECT_EQ(DifferentPixels(kept, fresh), 0) << "opened after " << waited << " frames of waiting";
  }
}

TEST(MadeAhead, NothingIsMadeForAScreenThatIsNotDue) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> set;
  };
  const Case cases[] = {
      {"not ready", [](Scene&) {}},
      {"its opener hidden", [](Scene& s) { s.soon->ready = true, s.opener->SetActive(false); }},
      {"already shown", [](Scene& s) { s.soon->ready = true, s.Open(); }},
  };
  for (const Case& c : cases) {
    Scene scene;
    c.set(scene);
    WindowSurface out;
    ASSERT_TRUE(out.r) << SDL_GetError();
    Renderer r(out.r);
    r.DrawOnlyChanges(true);
    const bool shown = scene.card->ActiveSelf();
    WaitingFrames(scene, r, 5);
    // Shown, the frame painted its pictures itself; else they are left as they were.
    for (size_t i = 0; i + 1 < scene.pictures.size(); ++i) {
      EXPECT_EQ(scene.pictures[i]->AheadState(), Image::Ahead::None) << c.what << ", picture " << i;
      if (!shown) {
        EXPECT_TRUE(scene.pictures[i]->Pending()) << c.what << ", picture " << i;
      }
    }
    EXPECT_EQ(scene.soon->made_frame, 0u) << c.what;
  }
}

TEST(MadeAhead, AScreenNeverOpenedLetsItsPicturesGo) {
  std::vector<std::weak_ptr<Image>> gone;
  {
    Scene scene(20);
    scene.soon->ready = true;
    WindowSurface out;
    ASSERT_TRUE(out.r) << SDL_GetError();
    Renderer r(out.r);
    r.DrawOnlyChanges(true);
    WaitingFrames(scene, r, 2);
    int started = 0;
    for (const ImagePtr& p : scene.pictures) {
      started += p->AheadState() != Image::Ahead::None;
      gone.push_back(p);
    }
    EXPECT_GT(started, 0) << "painting beside when the scene ends";
  }
  for (size_t i = 0; i < gone.size(); ++i) EXPECT_TRUE(gone[i].expired()) << "picture " << i << " is still held";
}

TEST(MadeAhead, ScreensShownSoonKeepWhatTheyMadeThoughItIsMoreThanTheIdleTexturesKept) {
  // Three waiting cards, each a whole screen's picture at its shown size:
  // together more than the textures kept idle, so only being held by their
  // screens keeps them made between the walks that keep them.
  SceneTree tree;
  tree.CreateNode("Camera").Add<Camera>();
  Node& canvas = tree.CreateNode("Canvas");
  canvas.Add<Canvas>();
  canvas.Add<UiRect>().Fill();
  Node& opener = Area(canvas, "Opener", {0, -800}, {300, 120});
  Picture(opener, "Face", Sprite{Pattern(60, 24, 5, true)}, {0, 0}, {300, 120}).preserve_aspect = false;
  std::vector<ShownSoon*> soon;
  for (int i = 0; i < 3; ++i) {
    Node& card = Area(canvas, "Card" + std::to_string(i), {0, 0}, {(float)kScreenWidth, (float)kScreenHeight});
    ShownSoon& s = card.Add<ShownSoon>();
    s.opener = &opener;
    s.ready = true;
    soon.push_back(&s);
    Picture(card, "Back", Sprite{Image::PaintedWhenDrawn(540, 960, Painter(10 + i, 0))}, {0, 0},
            {(float)kScreenWidth, (float)kScreenHeight})
        .preserve_aspect = false;
    card.SetActive(false);
  }
  tree.RunFrame(1 / 60.0);
  WindowSurface out;
  ASSERT_TRUE(out.r) << SDL_GetError();
  Renderer r(out.r);
  r.DrawOnlyChanges(true);
  auto frame = [&] {
    tree.RunFrame(1 / 60.0);
    r.DrawScene(tree);
    r.MakeAhead(tree, 3);
    return r.Counts().uploaded_px;
  };
  auto all_made = [&] {
    for (ShownSoon* s : soon)
      if (s->made_frame == 0) return false;
    return true;
  };
  for (int i = 0; i < 2000 && !all_made(); ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(all_made()) << "the cards were never found all made";
  double again = 0;
  for (int i = 0; i < 200; ++i) again += frame();  // several walks of each
  EXPECT_EQ(again, 0) << "texels made again for screens already made";
  for (ShownSoon* s : soon) EXPECT_NE(s->made_frame, 0u);
}
