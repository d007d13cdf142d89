// Drawing into a surface that keeps its pixels (the window's own, with
// SDL's software renderer): a frame draws only where it differs from the
// one on screen, and the screen then holds exactly what drawing the whole
// frame afresh gives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render2d.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "engine/ui_build.h"
#include "engine/window_drawing.h"
#include "software_screen.h"

using namespace engine;

namespace {

// A surface of w x h pixels showing the game's screen, as the window does
// (540 x 960: half its size; wider: letterboxed).
struct Surface : WindowSurface {
  Surface(int w, int h) : WindowSurface(w, h) {}
  void Fill(uint32_t rgb) {
    // A clip left in place would keep the fill from reaching the whole surface.
    SDL_SetClipRect(s, nullptr);  // the renderer leaves its last clip on the surface
    SDL_FillRect(s, nullptr, rgb);
  }
};

// Pixels (x, y, first colour, second) where two surfaces differ: at most a few, for the message.
std::string Differences(const Surface& a, const Surface& b, int* count) {
  // All differing pixels are counted but only the first four described, so two quite different
  // surfaces do not fill the message with up to two million entries.
  std::string shown;
  *count = 0;
  for (int y = 0; y < a.s->h; ++y)
    for (int x = 0; x < a.s->w; ++x)
      if (a.At(x, y) != b.At(x, y) && ++*count <= 4) {
        char line[80];
        std::snprintf(line, sizeof line, " (%d,%d) %06x vs %06x", x, y, a.At(x, y), b.At(x, y));
        shown += line;
      }
  return shown;
}

// A world sprite, a backdrop, a card with a picture and a label, a bar
// showing part of its picture, a masked strip with a picture in it, a
// turned picture and a small badge on top.
struct Scene {
  // The pointers below lead into this tree and are good only as long as the scene.
  SceneTree tree;
  Camera* cam = nullptr;
  SpriteRenderer* sprite = nullptr;
  Node* card = nullptr;
  UiImage* card_image = nullptr;
  UiImage* bar = nullptr;
  Text* label = nullptr;
  Node* badge = nullptr;
  Node* mask = nullptr;
  Node* turned = nullptr;
  Scene() {
    Node& cam_node = tree.CreateNode("Camera");
    cam_node.local_position = {0, 0, -10};
    cam = &cam_node.Add<Camera>();
    sprite = &tree.CreateNode("Sprite").Add<SpriteRenderer>();
    // 120 x 90 pixels at 30 pixels per unit make a sprite of 4 x 3 world units.
    sprite->sprite.image = Pattern(120, 90, 1, false);
    sprite->sprite.pixels_per_unit = 30;
    Node& canvas = tree.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiRect>().Fill();
    // The backdrop is the canvas's first picture and covers all of 1080 x 1920, so wherever
    // another picture moves away, the backdrop has to be drawn again there.
    Picture(canvas, "Backdrop", Sprite{Pattern(270, 480, 2, false)}, {0, 0}, {1080, 1920}).preserve_aspect = false;
    card = &Area(canvas, "Card", {0, 200}, {700, 900});
    card_image = &Picture(*card, Sprite{Pattern(300, 386, 3, false)});
    card_image->preserve_aspect = false;
    label = &Label(*card, "Title", "STILL", 90, {0, 300}, {600, 120});
    bar = &Picture(canvas, "Bar", Sprite{Pattern(200, 20, 5, true)}, {0, -500}, {400, 40});
    bar->preserve_aspect = false;
    bar->filled = true;
    bar->fill_amount = 0.6f;
    // The odd size is halved to 150.5 x 78.5 pixels on the small surface, so the clip's edges
    // cannot all fall on whole pixels.
    mask = &Area(canvas, "Mask", {-200, -700}, {301, 157});
    mask->Add<RectMask>();
    // At 400 x 400 the picture reaches past the mask on all four sides, also after the change that
    // moves it by 13. Only its content within the clip changes then, not the outline seen.
    Picture(*mask, "Inside", Sprite{Pattern(100, 100, 6, false)}, {0, 0}, {400, 400}).preserve_aspect = false;
    turned = &Picture(canvas, "Turned", Sprite{Pattern(60, 30, 7, false)}, {300, -750}, {120, 60}).node();
    // Tilted edges do not follow the pixel rows, so what is redrawn has to take in the corners as
    // they stand before and after a turn.
    turned->local_rotation = 30;
    // Created last, the badge is drawn over its siblings until the change of order puts it first,
    // behind the backdrop.
    badge = &Picture(canvas, "Badge", Sprite{Pattern(40, 40, 4, true)}, {300, -600}, {80, 80}).node();
    tree.RunFrame(1 / 60.0);
  }
};

struct Change {
  const char* what;
  // Only edits the scene; the caller runs a frame afterwards, before drawing.
  std::function<void(Scene&)> apply;
  bool partial;  // drawn in parts, not whole
};

// Changes the first byte of the pixels by 128, so they surely differ; x1 and y1 are exclusive, and
// a second call would undo the first. The picture keeps its image and its place, so MarkChanged is
// what tells that its content is new.
void Flip(Image& img, IntRect r) {
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) img.Pixel(x, y)[0] ^= 0x80;
  img.MarkChanged(r);
}

// The callers build a new Scene for each entry, so the changes do not add up. Two tests look for
// the name "nothing" by its text, so renaming that entry would alter what they expect. The
// background is the one change not drawn in parts, as it shows across the whole screen.
std::vector<Change> Changes() {
  return {
      {"nothing", [](Scene&) {}, true},
      {"a moved draw", [](Scene& s) { s.badge->Get<UiRect>()->anchored_position += {37, 11}; }, true},
      {"a card moved", [](Scene& s) { s.card->Get<UiRect>()->anchored_position.x += 7; }, true},
      {"a picture updated in place, its place the same", [](Scene& s) { Flip(*s.card_image->sprite.image, {20, 100, 200, 140}); }, true},
      {"the world sprite's pixels, in place", [](Scene& s) { Flip(*s.sprite->sprite.image, {60, 45, 61, 46}); }, true},
      {"a draw removed", [](Scene& s) { s.badge->SetActive(false); }, true},
      {"a clip changed", [](Scene& s) { s.mask->Get<UiRect>()->size_delta = {251, 133}; }, true},
      {"a clipped picture moved", [](Scene& s) { s.mask->Children()[0]->Get<UiRect>()->anchored_position.x += 13; }, true},
      {"a bar filled further", [](Scene& s) { s.bar->fill_amount = 0.75f; }, true},
      {"a tint", [](Scene& s) { s.card_image->color = {1, 0.5f, 0.5f, 0.8f}; }, true},
      {"a label's text", [](Scene& s) { s.label->text = "MOVED"; }, true},
      {"a turned picture turned further", [](Scene& s) { s.turned->local_rotation = 41; }, true},
      {"the world's sprite moved", [](Scene& s) { s.sprite->node().local_position.x += 0.37f; }, true},
      {"a draw's order", [](Scene& s) { s.badge->SetSiblingIndex(0); }, true},
      {"the background", [](Scene& s) { s.cam->background = {0.3f, 0.5f, 0.2f, 1}; }, false},
  };
}

// Rects that overlap are counted twice, so the sum is never less than the surface really covered.
double Area(const std::vector<SDL_Rect>& rects) {
  double a = 0;
  for (const SDL_Rect& r : rects) a += (double)r.w * r.h;
  return a;
}

// Right and lower edges are exclusive: a rect at x 0 with width 40 holds 0 to 39.
bool Inside(const std::vector<SDL_Rect>& rects, int x, int y) {
  for (const SDL_Rect& r : rects)
    if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return true;
  return false;
}

// The scene as a renderer that has not drawn before draws it, whole.
void DrawAfresh(Scene& scene, Surface& out) {
  // A new renderer has no earlier frame to compare with, so it has to paint the whole surface,
  // which also covers what the last call left there. The check on ChangedWhole guards this;
  // without it the picture would be no reference.
  Renderer afresh(out.r);
  afresh.DrawOnlyChanges(true);
  afresh.DrawScene(scene.tree);
  EXPECT_TRUE(afresh.ChangedWhole());
}
}  // namespace

TEST(DrawOnlyChanges, AFrameDrawnInPartsEqualsTheSameFrameDrawnWhole) {
  // Half size, letterboxed and full size. The shape matches the screen when w x 1920 equals h x
  // 1080: 540 x 1920 and 960 x 1080 are both 1036800, while 600 x 1920 is 1152000.
  for (const auto& [w, h] : {std::pair{540, 960}, std::pair{600, 960}, std::pair{1080, 1920}}) {
    for (const Change& c : Changes()) {
      const std::string what = std::string(c.what) + " at " + std::to_string(w) + "x" + std::to_string(h);
      Scene scene;
      // One renderer draws on kept from frame to frame, so its pixels build up from parts; fresh
      // is painted whole for each comparison.
      Surface kept(w, h), fresh(w, h);
      ASSERT_TRUE(kept.r && fresh.r) << SDL_GetError();
      Renderer renderer(kept.r);
      renderer.DrawOnlyChanges(true);
      EXPECT_TRUE(renderer.DrawScene(scene.tree)) << what << ": the first frame";
      EXPECT_TRUE(renderer.ChangedWhole()) << what << ": the first frame is drawn whole";
      scene.tree.RunFrame(1 / 60.0);
      // DrawScene returns false when it had nothing to draw. The frame was run without an edit, so
      // merely running the tree must not count as a change.
      EXPECT_FALSE(renderer.DrawScene(scene.tree)) << what << ": a still frame draws nothing";
      EXPECT_TRUE(renderer.ChangedRects().empty()) << what;
      // The change is made in the first of three frames. The two after it catch parts that were
      // drawn right once but then go stale or are wrongly drawn again.
      for (int frame = 0; frame < 3; ++frame) {
        if (frame == 0) c.apply(scene);
        scene.tree.RunFrame(1 / 60.0);
        renderer.DrawScene(scene.tree);
        if (frame == 0) {
          // Letterboxed, every frame is drawn whole.
          const bool partial = c.partial && w * kScreenHeight == h * kScreenWidth;
          if (std::string(c.what) == "nothing") EXPECT_TRUE(renderer.ChangedRects().empty()) << what;
          else EXPECT_EQ(renderer.ChangedWhole(), !partial) << what;
          if (partial) {
            // Redrawing nearly everything would also give equal pixels, so the area is held below
            // half the surface.
            EXPECT_LT(Area(renderer.ChangedRects()), 0.5 * w * h) << what;
          }
        }
        DrawAfresh(scene, fresh);
        int count = 0;
        const std::string shown = Differences(kept, fresh, &count);
        // The pixels must be equal with no tolerance, since an edge drawn in parts has to come out
        // as it does in a whole frame.
        EXPECT_EQ(count, 0) << what << ", frame " << frame << " after the change:" << shown;
      }
    }
  }
}

TEST(DrawOnlyChanges, APartDrawnTouchesOnlyItsRects) {
  for (const Change& c : Changes()) {
    // A change drawn whole has the entire surface as its area, which leaves no outside to check.
    if (!c.partial) continue;
    Scene scene;
    Surface kept(540, 960);
    ASSERT_TRUE(kept.r) << SDL_GetError();
    Renderer renderer(kept.r);
    renderer.DrawOnlyChanges(true);
    renderer.DrawScene(scene.tree);
    c.apply(scene);
    scene.tree.RunFrame(1 / 60.0);
    constexpr uint32_t kSentinel = 0xff00ff;
    // Painted behind the renderer's back: it still takes its last frame to be on the surface, so
    // it draws only the change, and the sentinel survives wherever it does not write.
    kept.Fill(kSentinel);
    renderer.DrawScene(scene.tree);
    const std::vector<SDL_Rect>& rects = renderer.ChangedRects();
    EXPECT_EQ(rects.empty(), std::string(c.what) == "nothing") << c.what;
    int outside = 0, unpainted = 0;
    for (int y = 0; y < kept.s->h; ++y)
      for (int x = 0; x < kept.s->w; ++x) {
        const bool in = Inside(rects, x, y), sentinel = kept.At(x, y) == kSentinel;
        // Outside the rects a pixel must still be the sentinel, inside it must not be. A drawn
        // pixel of exactly that colour would count as unpainted, so the scene's pictures must not
        // produce it.
        outside += !in && !sentinel;
        unpainted += in && sentinel;
      }
    EXPECT_EQ(outside, 0) << c.what << ": pixels written outside the rects";
    EXPECT_EQ(unpainted, 0) << c.what << ": pixels of the rects left as they were";
  }
}

TEST(DrawOnlyChanges, AMovedBadgeDrawsLittleMoreThanItsOldAndNewPlace) {
  Scene scene;
  Surface kept(540, 960);
  ASSERT_TRUE(kept.r) << SDL_GetError();
  Renderer renderer(kept.r);
  renderer.DrawOnlyChanges(true);
  renderer.DrawScene(scene.tree);
  // 200 screen units are 100 output pixels, more than the badge's 40, so the old and the new place
  // do not touch.
  scene.badge->Get<UiRect>()->anchored_position.x += 200;
  scene.tree.RunFrame(1 / 60.0);
  renderer.DrawScene(scene.tree);
  // Two 40 x 40 output squares (80 screen pixels at half size), a pixel out each way.
  EXPECT_GE(Area(renderer.ChangedRects()), 2 * 40 * 40);
  // 44 leaves two pixels on each side of the 40, one more than the pixel out needs.
  EXPECT_LE(Area(renderer.ChangedRects()), 2 * 44 * 44);
  // One rect around both places would be at least 140 x 40, or 5600 pixels, against the 3872
  // allowed above.
  EXPECT_EQ(renderer.ChangedRects().size(), 2u);
}

TEST(DrawOnlyChanges, PicturesAtTheirOwnSizeShowAsTheHeadlessPictures) {
  // Top row first on their way up, and a part of one (a bar) the same part.
  Scene scene;
  // What is scaled or turned is switched off, and so is the label. The pictures left are given the
  // size of their images, such as 300 x 386 for the card, on a surface as large as the screen. One
  // image pixel then lands on one output pixel, and the two ways of drawing can be compared
  // exactly.
  scene.sprite->node().SetActive(false);
  scene.tree.FindByName("Backdrop")->SetActive(false);
  scene.turned->SetActive(false);
  scene.label->node().SetActive(false);
  scene.card->Get<UiRect>()->size_delta = {300, 386};
  scene.bar->node().Get<UiRect>()->size_delta = {200, 20};
  scene.mask->SetActive(false);
  scene.badge->Get<UiRect>()->size_delta = {40, 40};
  scene.tree.RunFrame(1 / 60.0);
  Surface top_first(kScreenWidth, kScreenHeight), headless(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(top_first.r && headless.r) << SDL_GetError();
  // Both renderers draw their first frame; only the first is set to draw changes, so any
  // difference comes from that mode.
  Renderer changes(top_first.r), plain(headless.r);
  changes.DrawOnlyChanges(true);
  changes.DrawScene(scene.tree);
  plain.DrawScene(scene.tree);
  int count = 0;
  const std::string shown = Differences(top_first, headless, &count);
  EXPECT_EQ(count, 0) << shown;
}

TEST(WindowDrawing, TheSettingAndTheMachinePickTheWay) {
  const GlFacts gpu;  // a GPU on a display that offers it
  GlFacts no_dri = gpu;
  no_dri.x11 = true;
  no_dri.display_renders = false;
  GlFacts no_device = gpu;
  no_device.gpu_device = false;
  GlFacts llvmpipe = gpu;
  // llvmpipe is Mesa's renderer on the processor, so GL through it would use no GPU.
  llvmpipe.gallium_driver = "llvmpipe";
  GlFacts told = gpu;
  told.libgl_always_software = "1";
  GlFacts told_not = gpu;
  told_not.libgl_always_software = "0";
  GlFacts wayland = gpu;
  wayland.display_renders = false;  // not asked there: only an X display is
  // With "auto" one fact against the GPU is enough for software. With "gl" or "software" the
  // setting wins whatever the facts say, as in the last three rows.
  struct Case {
    const char* setting;
    GlFacts facts;
    WindowDrawing want;
  } cases[] = {
      {"auto", gpu, WindowDrawing::kGl},
      {"auto", no_dri, WindowDrawing::kSoftware},
      {"auto", no_device, WindowDrawing::kSoftware},
      {"auto", llvmpipe, WindowDrawing::kSoftware},
      {"auto", told, WindowDrawing::kSoftware},
      {"auto", told_not, WindowDrawing::kGl},
      {"auto", wayland, WindowDrawing::kGl},
      {"gl", no_dri, WindowDrawing::kGl},
      {"gl", llvmpipe, WindowDrawing::kGl},
      {"software", gpu, WindowDrawing::kSoftware},
  };
  for (const Case& c : cases) EXPECT_EQ(PickWindowDrawing(c.setting, c.facts), c.want) << c.setting;
  // LIBGL_ALWAYS_SOFTWARE is a boolean to Mesa: "no" keeps the GPU.
  const struct {
    const char* value;
    WindowDrawing want;
  } told_cases[] = {{"1", WindowDrawing::kSoftware},   {"true", WindowDrawing::kSoftware},
                    {"YES", WindowDrawing::kSoftware}, {"y", WindowDrawing::kSoftware},
                    {"0", WindowDrawing::kGl},         {"false", WindowDrawing::kGl},
                    {"FALSE", WindowDrawing::kGl},     {"no", WindowDrawing::kGl},
                    {"n", WindowDrawing::kGl},         {"", WindowDrawing::kGl}};
  for (const auto& c : told_cases) {
    GlFacts f = gpu;
    f.libgl_always_software = c.value;
    EXPECT_EQ(PickWindowDrawing("auto", f), c.want) << "LIBGL_ALWAYS_SOFTWARE=" << c.value;
  }
  EXPECT_NE(DescribeWindowDrawing("auto", no_dri).find("software"), std::string::npos);
  EXPECT_NE(DescribeWindowDrawing("auto", gpu).find("GL"), std::string::npos);
}

TEST(WindowDrawing, TheSettingTakesItsThreeWordsAndRefusesOthers) {
  ResetAllSettings();
  EXPECT_EQ(WindowDrawingSetting(), "auto");
  // "auto" comes last because it is already in force at the start; in this order each step is a
  // real change.
  for (const char* ok : {"software", "gl", "auto"}) {
    EXPECT_EQ(ApplySettingOverride(std::string("window.drawing=") + ok), "") << ok;
    EXPECT_EQ(WindowDrawingSetting(), ok);
  }
  // The value before the refusal is not the default, so falling back to "auto" would show in the
  // check below.
  ApplySettingOverride("window.drawing=gl");
  const std::string refused = ApplySettingOverride("window.drawing=opengl");
  EXPECT_NE(refused.find("\"window.drawing\""), std::string::npos) << refused;
  EXPECT_NE(refused.find("one of \"auto\", \"software\", \"gl\""), std::string::npos) << refused;
  EXPECT_EQ(WindowDrawingSetting(), "gl") << "a refused value changes nothing";
  // Without this reset "gl" would still be in force, and the refused file could not be seen to
  // leave the default.
  ResetAllSettings();
  const std::vector<std::string> problems = LoadSettingsText(R"({"window": {"drawing": "fast"}})", "settings.json");
  ASSERT_EQ(problems.size(), 1u);
  // A refused value in a file is reported as falling back to the default, and the next line checks
  // that it did.
  EXPECT_NE(problems[0].find("using its default"), std::string::npos) << problems[0];
  EXPECT_EQ(WindowDrawingSetting(), "auto");
  EXPECT_TRUE(LoadSettingsText(R"({"window": {"drawing": "software"}})", "settings.json").empty());
  EXPECT_EQ(WindowDrawingSetting(), "software");
  // This test has no fixture to clean up after it, so it puts the shared settings back itself.
  ResetAllSettings();
}
