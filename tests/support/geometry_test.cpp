// Numbers and geometry, the canvas position, the closest object.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render2d.h"
#include "engine/ui.h"
#include "support/math_system.h"

namespace {
using engine::Vec2;
using engine::Vec3;

TEST(Geometry, Numbers) {
  // The sign is kept and the magnitude is raised to at least min, so -0.1 with a minimum of 0.5
  // gives -0.5. Zero of either sign counts as positive: -0.f gives 0.5.
  struct {
    float value, min, want;
  } abs_cases[] = {
      {-0.1f, 0.5f, -0.5f}, {0, 0.5f, 0.5f},   {-0.f, 0.5f, 0.5f}, {2, 0.5f, 2},
      {-2, 0.5f, -2},       {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f},
  };
  for (auto& c : abs_cases) EXPECT_EQ(MathSystem::GetMaxAbsValue(c.value, c.min), c.want) << c.value;
  // The result is twice base minus mirror: 5 and 3 give 10 - 3 = 7, and -1 and 2 give -2 - 2 = -4.
  struct {
    float base, mirror, want;
  } mirrors[] = {{5, 3, 7}, {3, 5, 1}, {4, 4, 4}, {-1, 2, -4}};
  for (auto& c : mirrors) EXPECT_EQ(MathSystem::GetMirrorPos(c.base, c.mirror), c.want) << c.base << " " << c.mirror;
  EXPECT_TRUE(MathSystem::CheckInter(2));
  EXPECT_TRUE(MathSystem::CheckInter(-3));
  EXPECT_FALSE(MathSystem::CheckInter(2.5f));
  EXPECT_FALSE(MathSystem::CheckInter(NAN));
  // The factor is not clamped to 0..1, so 1.5 runs past the end value to 15.
  EXPECT_EQ(MathSystem::Lerp(0, 10, 1.5f), 15);
  EXPECT_EQ(MathSystem::GetDistanc(1, 1, 4, 5), 5);
}

TEST(Geometry, AngleIsAlwaysInZeroTo360) {
  // Angles are in degrees, counterclockwise from +x. The last row guards the upper bound: its raw
  // angle is about -0.0000057, and adding 360 in float rounds to exactly 360, which must come back
  // as 0. Two equal points have no direction and give 0.
  struct {
    Vec2 to;
    float want;
  } cases[] = {
      {{1, 0}, 0},     {{0, 1}, 90},     {{-1, 0}, 180},    {{0, -1}, 270},   {{1, 1}, 45},
      {{-1, 1}, 135},  {{-1, -1}, 225},  {{1, -1}, 315},    {{0, 0}, 0},      {{1, -1e-7f}, 0},
  };
  for (auto& c : cases) {
    float a = MathSystem::GetAngle({0, 0}, c.to);
    EXPECT_GE(a, 0) << c.to.x << "," << c.to.y;
    EXPECT_LT(a, 360) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(a, c.want, 1e-3) << c.to.x << "," << c.to.y;
  }
  // The direction runs from the first point to the second: (4,4) - (5,5) is (-1,-1), hence 225.
  EXPECT_NEAR(MathSystem::GetAngle({5, 5}, {4, 4}), 225, 1e-3);

  Vec2 v = MathSystem::GetAngleVec(90);
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  Vec2 r = MathSystem::RotateVec({1, 0}, 90);
  EXPECT_NEAR(r.x, 0, 1e-6);
  EXPECT_NEAR(r.y, 1, 1e-6);
  // The second argument is the pivot. The offset (2,0) turned by 180 becomes (-2,0), and adding
  // (1,1) back gives (-1,1).
  Vec2 rc = MathSystem::RotateVec({3, 1}, {1, 1}, 180);
  EXPECT_NEAR(rc.x, -1, 1e-5);
  EXPECT_NEAR(rc.y, 1, 1e-5);
  // The last argument is the x to reach. Going from x 2 to x 0 at 45 degrees covers 2, so y goes
  // from 1 to 1 + 2 = 3, while z is carried over.
  Vec3 y = MathSystem::GetYPytha({2, 1, 3}, 45, 0);
  EXPECT_NEAR(y.x, 0, 1e-6);
  EXPECT_NEAR(y.y, 3, 1e-5);
  EXPECT_EQ(y.z, 3);
  // The same with the axes swapped: y goes from 3 to 1, a distance of 2, so x goes from 1 to 3.
  Vec3 x = MathSystem::GetXPytha({1, 3, 0}, 45, 1);
  EXPECT_NEAR(x.x, 3, 1e-5);
  EXPECT_EQ(x.y, 1);
}

TEST(Geometry, ClosestValueAndIndex) {
  const std::vector<float> list{1, 5, 9};
  // 3 lies 2 away from both 1 and 5, and 7 lies 2 away from both 5 and 9; these two rows pin the
  // tie rule. Values outside the list take the nearest end.
  struct {
    float data, want;
    int index;
  } cases[] = {{3, 1, 0}, {7, 5, 1}, {5, 5, 1}, {100, 9, 2}, {-50, 1, 0}};
  for (auto& c : cases) {
    int i = -1, j = -1;
    EXPECT_EQ(MathSystem::GetCloseData(list, c.data, i), c.want) << c.data;
    EXPECT_EQ(i, c.index) << c.data << " (ties keep the earliest)";
    float arr[] = {1, 5, 9};
    EXPECT_EQ(MathSystem::GetCloseData(std::span<const float>(arr), c.data, j), c.want) << c.data;
    EXPECT_EQ(j, c.index);
    EXPECT_EQ(MathSystem::GetCloseData(list, c.data), c.want);
  }
  // Starts at 9 so the check shows that an empty list resets the index to 0, not merely leaves it
  // alone.
  int i = 9;
  EXPECT_EQ(MathSystem::GetCloseData(std::vector<float>{}, 3, i), 0);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(MathSystem::GetCloseData(std::span<const float>{}, 3), 0);

  const std::vector<uint32_t> steps{10, 20, 30};
  // The index is that of the first step not below data, or the last step when data is past them
  // all. The flag is true when data has reached the step at that index: 15 stops at 20 with false,
  // 35 stays at 30 with true. An empty list gives -1 with true.
  struct {
    std::vector<uint32_t> list;
    uint32_t data;
    int index;
    bool max;
  } index_cases[] = {
      {steps, 15, 1, false}, {steps, 20, 1, true}, {steps, 35, 2, true},
      {steps, 0, 0, false},  {steps, 10, 0, true}, {{}, 5, -1, true},
  };
  for (auto& c : index_cases) {
    // Starts as the opposite of the expected flag, so a call that fails to write it is caught.
    bool max = !c.max;
    EXPECT_EQ(MathSystem::GetIndex(c.list, c.data, max), c.index) << c.data;
    EXPECT_EQ(max, c.max) << c.data;
    EXPECT_EQ(MathSystem::GetIndex(c.list, c.data), c.index) << c.data;
  }
}

TEST(Geometry, BoxesCirclesAndCones) {
  // Positions are centres. In the fourth row the box spans -2..2, so a size of 10 with its low
  // edge at -2 has its centre at 3. In the last row the box spans -1..3 and the item 4..14; moving
  // the high edge to 3 puts the centre at -2.
  struct {
    Vec2 pos, size, box_pos, box_size, want;
  } boxes[] = {
      {{0, 0}, {2, 2}, {0, 0}, {10, 10}, {0, 0}},     // inside: unchanged
      {{-5, 0}, {2, 2}, {0, 0}, {10, 10}, {-4, 0}},   // out at the low side
      {{0, 4.5f}, {2, 2}, {0, 0}, {10, 10}, {0, 4}},  // out at the high side
      {{0, 0}, {10, 10}, {0, 0}, {4, 4}, {3, 3}},     // larger: low edges meet
      {{9, 9}, {10, 10}, {1, 1}, {4, 4}, {-2, -2}},   // larger, past the high side only: high edges meet
  };
  for (auto& c : boxes) {
    Vec2 got = MathSystem::LimitBoxPos(c.pos, c.size, c.box_pos, c.box_size);
    EXPECT_EQ(got, c.want) << c.pos.x << "," << c.pos.y << " size " << c.size.x;
  }

  EXPECT_TRUE(MathSystem::CheckDotInCircle({3, 4}, {0, 0}, 5));  // the rim is inside
  EXPECT_FALSE(MathSystem::CheckDotInCircle({3, 4.01f}, {0, 0}, 5));
  EXPECT_TRUE(MathSystem::CheckInMouseObject({1, -2}, {0, 0}, {2, 4}));  // edges inside
  EXPECT_FALSE(MathSystem::CheckInMouseObject({1.01f, 0}, {0, 0}, {2, 4}));

  engine::SceneTree tree;
  engine::Node& n = tree.CreateNode("Rect");
  n.local_position = {10, 10, 0};
  auto& rect = n.Add<engine::UiRect>();
  rect.size_delta = {4, 2};  // x 8..12, y 9..11
  // The test takes the squared distance from the circle's centre to the nearest point of the
  // rectangle and needs it below the squared radius, so touching does not count, unlike the rim in
  // CheckDotInCircle. From (13,12) the nearest point is the corner (12,11), giving 1 + 1 = 2.
  struct {
    Vec2 circle;
    float radius;
    bool in;
    float d2;
  } circles[] = {
      {{13, 10}, 1, false, 1},         // touches the right edge
      {{13, 10}, 1.01f, true, 1},
      {{13, 12}, std::sqrt(2.f), false, 2},  // touches the corner
      {{13, 12}, 1.42f, true, 2},
      {{10, 10}, 0.1f, true, 0},       // centre inside
      {{10, 20}, 5, false, 81},
  };
  for (auto& c : circles) {
    // No squared distance is negative, so -1 exposes a call that leaves the output unwritten,
    // including when the answer is false.
    float d = -1;
    EXPECT_EQ(MathSystem::CheckRectangleInCircle(c.circle, c.radius, rect, d), c.in)
        << c.circle.x << "," << c.circle.y << " r " << c.radius;
    EXPECT_NEAR(d, c.d2, 1e-4);
    EXPECT_EQ(MathSystem::CheckRectangleInCircle(c.circle, c.radius, rect), c.in);
  }

  // The target must be nearer than 10, with exactly 10 already out, and within the angle around
  // +x, or -x for left. (5,2) is about 21.8 degrees off the axis, which passes for 30. With z 9
  // the distance is sqrt(25 + 81), about 10.3.
  struct {
    bool left;
    Vec3 target;
    bool in;
  } cones[] = {
      {false, {5, 0, 0}, true},   {false, {0, 5, 0}, false},  {false, {15, 0, 0}, false},
      {false, {5, 2, 0}, true},   {false, {5, -2, 0}, true},  {false, {10, 0, 0}, false},
      {false, {-5, 0, 0}, false}, {true, {-5, 0, 0}, true},   {true, {5, 0, 0}, false},
      {true, {-5, -2, 0}, true},  {false, {5, 0, 9}, false},  // too far through z
  };
  for (auto& c : cones)
    EXPECT_EQ(MathSystem::GetAngleTarget(c.left, 30, 10, {0, 0, 0}, c.target), c.in)
        << (c.left ? "left " : "right ") << c.target.x << "," << c.target.y << "," << c.target.z;
}

TEST(Geometry, GridContentHeight) {
  engine::GridLayout grid;
  // The fractions are dropped from cell height and spacing before they are added, so 100.7 and
  // 10.9 count as 100 and 10 and a further row adds 110. Seven items in three columns fill three
  // rows: 337.
  grid.cell_size = {50, 100.7f};
  grid.spacing = {0, 10.9f};
  grid.columns = 3;
  grid.padding = {0, 5};
  grid.padding_bottom = 7;
  struct {
    int count, columns, height;
  } cases[] = {{7, 3, 100 + 110 * 2 + 10 + 7}, {1, 3, 117}, {3, 3, 117}, {4, 3, 227}, {9, 0, 117}, {5, 1, 557}};
  // A column count of 0 must not divide by zero: nine items are then measured as one row, 117.
  for (auto& c : cases) {
    grid.columns = c.columns;
    EXPECT_EQ(MathSystem::GetLayoutGroupYSize(grid, c.count), c.height) << c.count << " in " << c.columns;
  }
}

class Marker : public engine::ComponentOf<Marker> {};

TEST(Geometry, ClosestObjectInEveryForm) {
  engine::SceneTree tree;
  // The returned pointer refers to a component held by its node, so it is good just as long as
  // that node lives.
  auto make = [&](const char* name, Vec3 p) {
    engine::Node& n = tree.CreateNode(name);
    n.local_position = p;
    return &n.Add<Marker>();
  };
  Marker* a = make("a", {1, 0, 0});
  Marker* b = make("b", {-1, 0, 0});  // as near as a: a comes first
  Marker* c = make("c", {3, 0, 0});
  Marker* far = make("far", {50, 0, 0});
  Vec3 origin{0, 0, 0};

  std::vector<Marker*> ptrs{c, a, b};
  EXPECT_EQ(MathSystem::GetCloseObject(origin, ptrs), a);
  EXPECT_EQ(MathSystem::GetCloseObject(origin, std::vector<Marker*>{}), nullptr);
  // Swapping the two nearest swaps the winner: list order settles a tie, not the order of
  // creation.
  EXPECT_EQ(MathSystem::GetCloseObject(origin, std::vector<Marker*>{b, a}), b);

  // The tie rule carries across nested lists: c is read first but is 3 away, then b comes before a
  // at the same distance of 1.
  std::vector<std::vector<Marker*>> lists{{c}, {b, a}};
  EXPECT_EQ(MathSystem::GetCloseObject(origin, std::span(lists)), b);

  std::map<int, std::vector<Marker*>> by_key{{2, {a}}, {1, {c, b}}};  // key order: 1 first
  EXPECT_EQ(MathSystem::GetCloseObject(origin, by_key), b);
  // The filter gets the origin and the candidate, and a rejected candidate does not compete.
  // Without b, the map search goes on to a under key 2.
  auto not_b = [&](Vec3, Marker* const& m) { return m != b; };
  EXPECT_EQ(MathSystem::GetCloseObject(origin, by_key, not_b), a);
  EXPECT_EQ(MathSystem::GetCloseObject(origin, ptrs, not_b), a);
  auto none = [](Vec3, Marker* const&) { return false; };
  EXPECT_EQ(MathSystem::GetCloseObject(origin, ptrs, none), nullptr);

  // Refs: a destroyed candidate is passed over.
  std::vector<engine::Ref<Marker>> refs{far, a, c};
  // From here on ptrs, lists and by_key hold a stale pointer to a, so the search uses refs alone.
  // Of the live ones, c at 3 beats far at 50.
  tree.Destroy(&a->node());
  tree.RunFrame(1 / 60.0);
  EXPECT_EQ(MathSystem::GetCloseObject(origin, refs).get(), c);
}

TEST(Geometry, CanvasPositionFollowsTheCurrentScene) {
  for (float cam_x : {0.f, 2.f}) {
    // A fresh scene each time: the cached camera and canvas of the last one are gone.
    engine::SceneTree tree;
    engine::Node& cam = tree.CreateNode("Main Camera");
    cam.local_position = {cam_x, 0, -10};
    cam.Add<engine::Camera>().size = 5;
    engine::Node& canvas = tree.CreateNode("Canvas");
    canvas.Add<engine::Canvas>();
    canvas.Add<engine::UiRect>();
    Vec2 centre = MathSystem::GetCanvasPos({cam_x, 0});
    EXPECT_NEAR(centre.x, 0, 1e-3) << cam_x;
    EXPECT_NEAR(centre.y, -engine::kScreenHeight / 2.f, 1e-3) << cam_x;
    // A camera of size 5 shows 5 units above its centre and 5 * 1080 / 1920 = 2.8125 to its right,
    // so this point is the view's top right corner. With an explicit size of 200 by 100 the result
    // is measured from the middle: (100, 50).
    Vec2 top_right = MathSystem::GetCanvasPos({cam_x + 5 * 1080.f / 1920, 5}, {200, 100});
    EXPECT_NEAR(top_right.x, 100, 1e-2);
    EXPECT_NEAR(top_right.y, 50, 1e-2);
  }
  // The call is handed no tree, so it has to notice that the current scene has neither camera nor
  // canvas and throw, not reuse a cached one.
  engine::SceneTree empty;
  EXPECT_THROW(MathSystem::GetCanvasPos({0, 0}), std::logic_error);
}

}  // namespace
