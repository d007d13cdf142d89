// One walk of the UI: a press lands exactly where the drawing shows a control,
// under a RectMask too, and the driver lists what a press can reach.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/driver.h"
#include "engine/renderer.h"
#include "engine/scene_tree.h"
#include "engine/ui.h"
#include "engine/ui_walk.h"
#include "engine/write_flush.h"

using namespace engine;

namespace {
// A green button over the whole screen; over it a mask whose edges fall
// between pixels, holding a red button that pokes out past its top and right.
struct MaskedButton : ::testing::Test {
  SceneTree tree;
  Node* canvas = nullptr;
  Node* back = nullptr;
  Node* mask = nullptr;
  Node* red = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;

  static constexpr Vec2 kMaskCorner{200.25f, 300.75f};
  // Places `n` by its centre in screen pixels.
  void PlaceAt(Node& n, Vec2 centre, Vec2 size) {
    const Vec2 corner = n.Parent() == mask ? kMaskCorner : Vec2{0, 0};
    n.Get<UiRect>()->Place({0, 0}, {centre.x - corner.x, centre.y - corner.y}, size);
  }
  Node& AddButton(const std::string& name, Node& parent, Vec2 centre, Vec2 size, Color c) {
    Node& n = tree.CreateNode(name, &parent);
    n.Add<UiRect>();
    PlaceAt(n, centre, size);
    n.Add<Button>().path = name;
    n.Add<UiImage>().color = c;
    return n;
  }
  void SetUp() override {
    canvas = &tree.CreateNode("Canvas");
    canvas->Add<Canvas>();
    canvas->Add<UiRect>().Fill();
    back = &AddButton("Back", *canvas, {kScreenWidth / 2.f, kScreenHeight / 2.f},
                      {(float)kScreenWidth, (float)kScreenHeight}, {0, 1, 0, 1});
    mask = &tree.CreateNode("Mask", canvas);
    // x 200.25 - 600.25, y 300.75 - 800.75: whole pixels 200 - 599 and 301 - 800.
    mask->Add<UiRect>().Place({0, 0}, {400.25f, 550.75f}, {400, 500});
    mask->Add<RectMask>();
    red = &AddButton("Mask/Red", *mask, {575, 800}, {250, 200}, {1, 0, 0, 1});  // x 450 - 700, y 700 - 900
    surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
  }
  // The drawn colour of the pixel holding screen point p (origin bottom-left, y up).
  const uint8_t* DrawnAt(Vec2 p) {
    const int x = (int)std::floor(p.x), row = kScreenHeight - 1 - (int)std::floor(p.y);
    return (const uint8_t*)surface->pixels + (size_t)row * surface->pitch + (size_t)x * 4;
  }
};
}  // namespace

TEST_F(MaskedButton, PressLandsWhereTheDrawingShowsIt) {
  Renderer r(sdl);
  r.DrawScene(tree);
  SDL_RenderPresent(sdl);
  struct Case {
    const char* where;
    Vec2 p;
    bool on_red;
  } cases[] = {
      {"inside both", {500, 750}, true},
      {"on the button's left edge", {450, 750}, true},
      {"just left of the button, inside the mask", {449.9f, 750}, false},
      {"last pixel column of the mask", {599.9f, 750}, true},
      {"on the mask's right edge, inside the button's own rect", {600, 750}, false},
      {"past the mask's drawn right edge", {600.2f, 750}, false},
      {"last pixel row of the mask", {500, 800.9f}, true},
      {"on the mask's top edge", {500, 801}, false},
      {"above the mask, inside the button's own rect", {500, 850}, false},
      {"outside both", {900, 1500}, false},
  };
  for (const Case& c : cases) {
    const uint8_t* px = DrawnAt(c.p);
    const bool drawn_red = px[0] > 200 && px[1] < 50;
    const bool drawn_green = px[1] > 200 && px[0] < 50;
    EXPECT_EQ(drawn_red, c.on_red) << c.where;
    EXPECT_EQ(drawn_green, !c.on_red) << c.where;
    EXPECT_EQ(tree.HitTest(c.p), c.on_red ? red : back) << c.where;
  }
}

TEST_F(MaskedButton, WalkGoesInDrawOrderWithTheMasksClip) {
  // A canvas sorted below comes first though it was made later.
  Node& under = tree.CreateNode("Under");
  under.Add<Canvas>().sort_order = -1;
  under.Add<UiRect>().Fill();
  std::vector<std::string> order;
  std::vector<Rect> clips;
  VisitUi(tree, [&](const UiStep& s) {
    order.push_back(s.node.name);
    if (s.clipped) clips.push_back(s.clip);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"Under", "Canvas", "Back", "Mask", "Mask/Red"}));
  ASSERT_EQ(clips.size(), 1u);  // only what is inside the mask
  EXPECT_EQ(clips[0].x, 200);
  EXPECT_EQ(clips[0].y, 301);
  EXPECT_EQ(clips[0].w, 400);
  EXPECT_EQ(clips[0].h, 500);
}

TEST_F(MaskedButton, DriverListsAndTapsOnlyWhatCanBeSeen) {
  std::ostringstream out;
  Driver driver(tree, out);
  auto listed = [&] {
    auto c = driver.Controls();
    return std::find(c.begin(), c.end(), "Mask/Red") != c.end();
  };
  int presses = 0;
  red->Get<Button>()->AddListener([&] { ++presses; });
  struct Case {
    const char* where;
    Vec2 centre;
    bool pressable;
  } cases[] = {
      {"half out of the mask", {575, 800}, true},
      {"its middle masked off, an edge still seen", {700, 750}, true},
      {"wholly outside the mask", {900, 750}, false},
  };
  for (const Case& c : cases) {
    PlaceAt(*red, c.centre, {250, 200});
    EXPECT_EQ(listed(), c.pressable) << c.where;
    std::string why;
    EXPECT_EQ(driver.FindPressable("Mask/Red", &why) != nullptr, c.pressable) << c.where << ": " << why;
    const int before = presses;
    driver.Execute({1, "tap", {"Mask/Red"}});
    EXPECT_EQ(presses - before, c.pressable ? 1 : 0) << c.where;
  }
}

namespace {
// Notes, at each Update, whether a write's outcome waits for a flush.
struct FlushWatch : ComponentOf<FlushWatch> {
  std::vector<bool> seen;
  void Update() override { seen.push_back(OutcomesAtFlushOnly()); }
};
}  // namespace

TEST(DriverFrames, OnlyTheFramesTheDriverRunsWaitForAFlush) {
  SceneTree tree;
  auto& watch = tree.CreateNode("Watch").Add<FlushWatch>();
  std::ostringstream out;
  {
    Driver driver(tree, out);
    tree.RunFrame(1.0 / 60);  // the window's or the browser's own frame
    driver.RunFrames(2);
    // A window script's frames are the window's own.
    driver.SetFrameStep([&](double dt) {
      tree.RunFrame(dt);
      return true;
    });
    driver.RunFrames(1);
  }
  tree.RunFrame(1.0 / 60);  // after the driver is gone
  EXPECT_EQ(watch.seen, (std::vector<bool>{false, true, true, false, false}));
}
