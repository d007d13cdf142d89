// Layout maths, presses through the hit test, and button handlers.
#include <gtest/gtest.h>

#include "engine/scene_tree.h"
#include "engine/render2d.h"
#include "engine/ui.h"

using namespace engine;

namespace {
// Drives the UI as a player would: nodes are built under one canvas, pointer events are queued in
// screen pixels, and a frame delivers them to whichever control the hit test finds. The layout
// tests skip the pointer and read screen rectangles straight from the components. Coordinates
// start at the bottom left of a 1080 x 1920 screen with y up. The camera test stands apart, with a
// tree of its own.
struct UiFixture : ::testing::Test {
  SceneTree tree;
  Node* canvas = nullptr;
  void SetUp() override {
    canvas = &tree.CreateNode("Canvas");
    canvas->Add<Canvas>();
    canvas->Add<UiRect>();
  }
  Node& MakeButton(const std::string& name, Vec2 pos, Vec2 size, Node* parent = nullptr) {
    Node& n = tree.CreateNode(name, parent ? parent : canvas);
    // The position is the button's centre, measured from the parent's lower-left corner: {100,
    // 100} with size {200, 200} covers 0 to 200 both ways.
    n.Add<UiRect>().Place({0, 0}, pos, size);
    n.Add<UiImage>();
    n.Add<Button>();
    return n;
  }
  // Queued events wait for the next frame, so press and release arrive in order within the one
  // frame run here.
  void Tap(Vec2 p) {
    tree.QueuePointer({PointerKind::Down, p, {}});
    tree.QueuePointer({PointerKind::Up, p, {}});
    tree.RunFrame(1.0 / 60);
  }
};
}  // namespace

TEST_F(UiFixture, RectFollowsAnchorsPivotAndOffsets) {
  Node& panel = tree.CreateNode("panel", canvas);
  auto& r = panel.Add<UiRect>();
  // Anchors along the whole bottom edge make the width relative to the parent: 1080 - 100 = 980,
  // centred by the pivot, so x is 540 - 490 = 50. The height has no anchor span to add to and is
  // simply 200.
  r.anchor_min = {0, 0};
  r.anchor_max = {1, 0};
  r.pivot = {0.5f, 0};
  r.size_delta = {-100, 200};
  r.anchored_position = {0, 50};
  Rect s = r.ScreenRect();
  EXPECT_FLOAT_EQ(s.x, 50);
  EXPECT_FLOAT_EQ(s.y, 50);
  EXPECT_FLOAT_EQ(s.w, 980);
  EXPECT_FLOAT_EQ(s.h, 200);
  // Moving the lower-left offset keeps the upper edge.
  r.SetOffsetMin({r.OffsetMin().x, 150});
  // The bottom rises from 50 to 150 while the top stays at 250, so the height shrinks to 100.
  s = r.ScreenRect();
  EXPECT_FLOAT_EQ(s.y, 150);
  EXPECT_FLOAT_EQ(s.y + s.h, 250);
  EXPECT_FLOAT_EQ(r.OffsetMin().y, 150);
}

TEST_F(UiFixture, NativeSizeIsTheSpritesPixelsWhateverTheAnchors) {
  // A point anchor, a full stretch and a stretch across only. Where the anchors stretch, the size
  // delta has to make up the difference from the parent: 37 pixels wide under a full stretch needs
  // 37 - 1080 = -1043.
  struct Case {
    Vec2 anchor_min, anchor_max, size_delta;
  } cases[] = {{{0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}}, {{0, 0}, {1, 1}, {-40, -60}}, {{0, 0.5f}, {1, 0.5f}, {0, 30}}};
  for (Case c : cases) {
    Node& n = tree.CreateNode("pic", canvas);
    auto& r = n.Add<UiRect>();
    r.anchor_min = c.anchor_min;
    r.anchor_max = c.anchor_max;
    r.size_delta = c.size_delta;
    auto& img = n.Add<UiImage>();
    img.sprite.image = std::make_shared<Image>(37, 21);
    img.SetNativeSize();
    Rect s = r.ScreenRect();
    EXPECT_FLOAT_EQ(s.w, 37) << c.size_delta.x;
    EXPECT_FLOAT_EQ(s.h, 21) << c.size_delta.y;
  }
}

TEST_F(UiFixture, TopmostControlTakesThePress) {
  int below = 0, above = 0;
  Node& b1 = MakeButton("Below", {100, 100}, {200, 200});
  Node& b2 = MakeButton("Above", {150, 150}, {200, 200});
  b1.Get<Button>()->AddListener([&] { ++below; });
  b2.Get<Button>()->AddListener([&] { ++above; });
  Tap({160, 160});  // both under it: the later sibling is on top
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  // An inactive control drops out of the hit test, so the same point now reaches the button below.
  b2.SetActive(false);
  Tap({160, 160});
  EXPECT_EQ(below, 1);
  // A plain image over a button blocks it.
  Node& cover = tree.CreateNode("Cover", canvas);
  // Created last, the cover is on top, and it takes the press although it has no handler.
  cover.Add<UiRect>().Fill();
  cover.Add<UiImage>();
  Tap({160, 160});
  EXPECT_EQ(below, 1);
}

TEST_F(UiFixture, RemoveAllThenAddReplacesHandlers) {
  Node& b = MakeButton("B", {100, 100}, {100, 100});
  auto* btn = b.Get<Button>();
  std::vector<int> calls;
  btn->AddListener([&] { calls.push_back(1); });
  btn->RemoveAllListeners();
  // The handler clears the list it is being called from, so the button must cope with its
  // listeners changing during a press.
  btn->AddListener([&] {
    calls.push_back(2);
    // Rebinding from inside a handler takes effect on the next press.
    btn->RemoveAllListeners();
    btn->AddListener([&] { calls.push_back(3); });
  });
  Tap({110, 110});
  Tap({110, 110});
  // A 1 would mean the removed handler still ran; a 3 straight after the first 2 in a single tap
  // would mean the new one ran too early.
  EXPECT_EQ(calls, (std::vector<int>{2, 3}));
}

TEST_F(UiFixture, ReleaseOutsideTheButtonIsNoPress) {
  Node& b = MakeButton("B", {100, 100}, {100, 100});
  int n = 0;
  b.Get<Button>()->AddListener([&] { ++n; });
  // The button covers 50 to 150 both ways, so the press starts on it and ends well outside. Both
  // ends must be on the button to count.
  tree.QueuePointer({PointerKind::Down, {110, 110}, {}});
  tree.QueuePointer({PointerKind::Up, {600, 600}, {}});
  tree.RunFrame(1.0 / 60);
  EXPECT_EQ(n, 0);
}

TEST_F(UiFixture, PointerAreaGetsPressDragRelease) {
  Node& area = tree.CreateNode("Play", canvas);
  area.Add<UiRect>().Fill();
  // No image is added: the area receives the pointer by itself.
  auto& pa = area.Add<PointerArea>();
  std::vector<std::string> seen;
  pa.on_down = [&](const PointerEvent&) { seen.push_back("down"); };
  pa.on_drag = [&](const PointerEvent& e) { seen.push_back("drag " + std::to_string((int)e.delta.x)); };
  pa.on_up = [&](const PointerEvent&) { seen.push_back("up"); };
  tree.QueuePointer({PointerKind::Down, {500, 500}, {}});
  tree.QueuePointer({PointerKind::Move, {530, 500}, {30, 0}});
  tree.QueuePointer({PointerKind::Up, {530, 500}, {}});
  tree.RunFrame(1.0 / 60);
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "drag 30", "up"}));
}

TEST_F(UiFixture, GridLaysOutShownChildrenFromTheTopLeft) {
  Node& grid = tree.CreateNode("Grid", canvas);
  grid.Add<UiRect>().Place({0, 0}, {500, 500}, {400, 300});  // spans 300..700 x 350..650
  auto& g = grid.Add<GridLayout>();
  g.cell_size = {100, 100};
  g.spacing = {10, 20};
  g.columns = 3;
  std::vector<Node*> cells;
  for (int i = 0; i < 5; ++i) {
    Node& c = tree.CreateNode("c" + std::to_string(i), &grid);
    c.Add<UiRect>();
    cells.push_back(&c);
  }
  cells[1]->SetActive(false);  // hidden cells take no place
  // Placement depends on which children are active, so this comes after the hiding.
  g.Apply();
  auto at = [](Node* n) { return n->Get<UiRect>()->ScreenRect(); };
  EXPECT_FLOAT_EQ(at(cells[0]).x, 300);
  EXPECT_FLOAT_EQ(at(cells[0]).y + 100, 650);
  // Columns are 100 + 10 = 110 apart and rows 100 + 20 = 120. With the second cell hidden, the
  // third moves into its place at 300 + 110, and the fifth wraps to the next row.
  EXPECT_FLOAT_EQ(at(cells[2]).x, 410);
  EXPECT_FLOAT_EQ(at(cells[3]).x, 520);
  EXPECT_FLOAT_EQ(at(cells[4]).x, 300);  // second row
  EXPECT_FLOAT_EQ(at(cells[4]).y + 100, 650 - 120);
}

TEST(Camera, ProjectsBetweenWorldAndScreen) {
  SceneTree tree;
  Node& n = tree.CreateNode("cam");
  n.local_position = {1, 2, -10};
  auto& cam = n.Add<Camera>();
  cam.size = 5;  // 10 units over 1920 pixels
  Vec2 centre = cam.WorldToScreen({1, 2, 0});
  EXPECT_FLOAT_EQ(centre.x, 540);
  EXPECT_FLOAT_EQ(centre.y, 960);
  // Five units above the camera is half the view height: 960 + 5 * 192 = 1920, the top edge.
  Vec2 up = cam.WorldToScreen({1, 7, 0});
  EXPECT_FLOAT_EQ(up.y, 1920);
  // One unit right and half a unit down from the centre, at 192 pixels a unit, gives 1 + 1 = 2 and
  // 2 - 0.5 = 1.5.
  Vec3 back = cam.ScreenToWorld({540 + 192, 960 - 96}, 0);
  EXPECT_NEAR(back.x, 2, 1e-4);
  EXPECT_NEAR(back.y, 1.5, 1e-4);
  EXPECT_FLOAT_EQ(cam.PixelsPerWorldUnit(), 192);
}
