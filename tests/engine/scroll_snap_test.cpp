// The paged scroll view through pointer events: drags, flicks, slop, clipping.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene_tree.h"
#include "engine/scroll_snap.h"
#include "engine/ui_build.h"

using namespace engine;

namespace {
constexpr double kFrame = 1.0 / 60;

// A 900 x 600 view in the middle of the screen over three pages, one
// 200 x 200 cell in the middle of each page.
struct SnapFixture : ::testing::Test {
  SceneTree tree;
  ScrollSnap* snap = nullptr;
  std::vector<int> presses = std::vector<int>(3);
  std::vector<int> changes;
  const Vec2 centre{540, 960};

  void SetUp() override {
    Node& canvas = tree.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiRect>();
    snap = &MakeScrollSnap(canvas, "Snap", {0, 0}, {900, 600}, 3);
    for (int i = 0; i < 3; ++i) {
      Button& b = MakeButton(snap->PageNode(i), "Cell", "Cell/" + std::to_string(i), "", {0, 0}, {200, 200},
                             Color::White());
      b.AddListener([this, i] { ++presses[i]; });
    }
    snap->on_page_changed = [this](int p) { changes.push_back(p); };
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) tree.RunFrame(kFrame);
  }
  void Down(Vec2 p) { tree.QueuePointer({PointerKind::Down, p, {}}); }
  void Move(Vec2 from, Vec2 d) { tree.QueuePointer({PointerKind::Move, from + d, d}); }
  void Up(Vec2 p) { tree.QueuePointer({PointerKind::Up, p, {}}); }
  // Down at the centre, `steps` moves of `step` one frame apart, a pause, release.
  void Swipe(Vec2 step, int steps, int pause_frames) {
    Vec2 at = centre;
    Down(at);
    Frames(1);
    for (int i = 0; i < steps; ++i) {
      Move(at, step);
      at += step;
      Frames(1);
    }
    Frames(pause_frames);
    Up(at);
    Frames(1);
  }
};
}  // namespace

TEST_F(SnapFixture, ReleaseSettlesOnTheNearestPageOrFlicksToTheNext) {
  struct Case {
    const char* what;
    float step;  // x per frame; a finger moving left shows later pages
    int steps, pause;
    int start_page, page;
  };
  const Case cases[] = {
      {"slow, under half a page: back", -40, 10, 10, 0, 0},
      {"slow, over half a page: next", -50, 10, 10, 0, 1},
      {"slow, over half back: previous", 50, 10, 10, 1, 0},
      {"quick flick, a fifth of a page: next", -60, 3, 0, 0, 1},
      {"quick flick back: previous", 60, 3, 0, 2, 1},
      {"flick held still before release: no flick", -60, 3, 12, 0, 0},
      {"flick past the last page: stays", -60, 3, 0, 2, 2},
      {"drag past the first page: stays", 80, 10, 10, 0, 0},
      {"slow, one and two thirds pages: two on", -50, 30, 10, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snap->GoToPage(c.start_page, false);
    changes.clear();
    Swipe({c.step, 0}, c.steps, c.pause);
    EXPECT_EQ(snap->CurrentPage(), c.page);
    EXPECT_EQ(changes, c.page == c.start_page ? std::vector<int>{} : std::vector<int>{c.page});
    Frames(20);
    EXPECT_FALSE(snap->Settling());
    EXPECT_FLOAT_EQ(snap->Offset(), c.page * 900.f);
    EXPECT_EQ(presses, std::vector<int>(3));  // a scroll presses nothing
  }
}

TEST_F(SnapFixture, TheContentFollowsTheFingerOneToOneThenEasesInAQuarterSecond) {
  Down(centre);
  Frames(1);
  Move(centre, {-100, 0});
  Frames(1);
  Move(centre + Vec2{-100, 0}, {-150, 0});
  Frames(1);
  EXPECT_FLOAT_EQ(snap->Offset(), 250);
  Frames(10);
  Up(centre + Vec2{-250, 0});
  Frames(1);
  // Settling back to page 0: eased, done after 0.25 s (15 frames), not before.
  std::vector<float> path;
  for (int i = 0; i < 16; ++i) {
    path.push_back(snap->Offset());
    Frames(1);
  }
  for (size_t i = 1; i < path.size(); ++i) EXPECT_LE(path[i], path[i - 1]);
  EXPECT_GT(path[13], 0);
  EXPECT_FLOAT_EQ(path[15], 0);
  // Ease-out: the first frame covers more than the last.
  EXPECT_GT(path[0] - path[1], path[13] - path[14]);
}

TEST_F(SnapFixture, AShortWigglePressesTheCellALongerDragDoesNot) {
  struct Case {
    Vec2 move;
    int pressed;
  };
  // Slow moves, the finger still for a while before it lifts.
  for (Case c : {Case{{10, 8}, 1}, Case{{0, -20}, 1}, Case{{-40, 0}, 0}, Case{{0, 40}, 0}}) {
    SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.y);
    presses = std::vector<int>(3);
    Down(centre);
    Frames(1);
    Move(centre, c.move);
    Frames(12);
    Up(centre + c.move);
    Frames(30);
    EXPECT_EQ(presses[0], c.pressed);
    EXPECT_EQ(snap->CurrentPage(), 0);
  }
}

TEST_F(SnapFixture, GoToPageMovesReportsAndNotifiesOnce) {
  snap->GoToPage(2);
  EXPECT_EQ(snap->CurrentPage(), 2);
  EXPECT_TRUE(snap->Settling());
  Frames(20);
  EXPECT_FLOAT_EQ(snap->Offset(), 1800);
  snap->GoToPage(2);
  snap->GoToPage(9, false);  // clamped to the last page
  snap->GoToPage(-1, false);
  EXPECT_EQ(changes, (std::vector<int>{2, 0}));
  EXPECT_FLOAT_EQ(snap->Offset(), 0);
  // Hidden, it moves at once even when asked to animate.
  snap->node().SetActive(false);
  snap->GoToPage(1);
  EXPECT_FALSE(snap->Settling());
  EXPECT_FLOAT_EQ(snap->Offset(), 900);
}

TEST_F(SnapFixture, OnlyTheShownPageCanBePressed) {
  // Page 1's cell sits 900 to the right, off the view; a press there misses it.
  Down(centre + Vec2{900, 0});
  Up(centre + Vec2{900, 0});
  Frames(1);
  Down(centre);
  Up(centre);
  Frames(1);
  EXPECT_EQ(presses, (std::vector<int>{1, 0, 0}));
  snap->GoToPage(1, false);
  Frames(1);
  Down(centre);
  Up(centre);
  Frames(1);
  EXPECT_EQ(presses, (std::vector<int>{1, 1, 0}));
}
