// The small scene behaviours: the swinging rect, the rocking object, the camera fit.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/log.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "support/move_animation.h"
#include "support/otrho_cam.h"
#include "support/rotation.h"

namespace {

// A scene with one rect and the animation that moves it. The pointers refer to parts of the tree,
// so they are good only as long as the Swing itself.
struct Swing {
  engine::SceneTree tree;
  engine::UiRect* rect;
  MoveAnimation* move;
  Swing(int x, int speed, float start_x) {
    engine::Node& n = tree.CreateNode("Hint");
    rect = &n.Add<engine::UiRect>();
    rect->anchored_position = {start_x, 40};
    move = &n.Add<MoveAnimation>();
    move->X = x;
    move->Speed = speed;
    // The animation is told which rect to move; being on the same node is not relied on here.
    move->rect = rect;
  }
  float Step() {
    // At speed 10 a frame of 0.1 s moves the rect by 1, which makes the expected positions whole
    // numbers.
    tree.RunFrame(0.1);
    return rect->anchored_position.x;
  }
};

TEST(Behaviours, MoveAnimationTurnsPastItsBounds) {
  // Movement starts to the left and turns only once the position is beyond the bound, not on it.
  // With bound 2 the rect passes -2, reaches -3, then comes back -2, -1 and so on up to 3.
  // Starting at 5 it is already heading inwards, so it does not turn until -3.
  struct {
    const char* name;
    int x, speed;
    float start;
    std::vector<float> xs;  // after each 0.1 s frame
  } cases[] = {
      {"ZeroBoundTurnsAtEachCrossing", 0, 10, 0, {-1, 0, 1, 0, -1, 0, 1}},
      {"ZeroSpeedStays", 50, 0, 7, {7, 7, 7, 7}},
      {"Bounds", 2, 10, 0, {-1, -2, -3, -2, -1, 0, 1, 2, 3, 2}},
      {"StartsBeyondHighBound", 2, 10, 5, {4, 3, 2, 1, 0, -1, -2, -3, -2}},
  };
  for (auto& c : cases) {
    Swing s(c.x, c.speed, c.start);
    for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_NEAR(s.Step(), c.xs[i], 1e-4) << c.name << " frame " << i;
    EXPECT_EQ(s.rect->anchored_position.y, 40) << c.name;
  }
  Swing still(0, 0, 0);
  for (int i = 0; i < 5; ++i) {
    still.Step();
    EXPECT_FALSE(still.move->MovingRight()) << "speed 0 never turns";
  }
  // Hidden, it keeps its place and direction.
  Swing paused(2, 10, 0);
  paused.Step();
  paused.rect->node().SetActive(false);
  // Had these hidden frames counted, the rect would have gone from -1 through -2, -3, -2, -1 to 0,
  // and the next step would give 1 instead of -2.
  for (int i = 0; i < 5; ++i) paused.Step();
  paused.rect->node().SetActive(true);
  EXPECT_NEAR(paused.Step(), -2, 1e-4);
}

struct Rock {
  engine::SceneTree tree;
  engine::Node* node;
  Rotation* rot;
  Rock(float angle, float speed) {
    node = &tree.CreateNode("Prize");
    rot = &node->Add<Rotation>();
    rot->Angle = angle;
    rot->Speed = speed;
  }
};

TEST(Behaviours, RotationSwingsBetweenItsAngles) {
  Rock r(30, 2);
  std::vector<double> at_ends;  // times at which an end is reached
  std::vector<float> end_angles;
  float lo = 0, hi = 0;
  bool was_at_end = false;
  for (int i = 0; i < 200; ++i) {
    r.tree.RunFrame(0.02);
    float a = r.node->local_rotation;
    lo = std::min(lo, a);
    hi = std::max(hi, a);
    if (i == 0) {
      EXPECT_LT(a, 0) << "the first swing is toward -Angle";
    }
    // True at either end, within a small tolerance for rounding.
    bool at_end = std::fabs(std::fabs(a) - 30) < 1e-3;
    // Only the arrival is recorded, so an end that lasts several frames counts once.
    if (at_end && !was_at_end) {
      // Time is taken from the fixed steps run so far, not from the frames, so the tolerance below
      // is one fixed step.
      at_ends.push_back(r.tree.FixedStepCount() * engine::Time::kFixedStep);
      end_angles.push_back(a);
    }
    was_at_end = at_end;
  }
  EXPECT_NEAR(lo, -30, 1e-3);
  EXPECT_NEAR(hi, 30, 1e-3);
  // The 200 frames cover 4 s, room for ends at 0.25, 0.75 and on to 3.75. This stops the test
  // before at_ends[0] is read from an empty list.
  ASSERT_GE(at_ends.size(), 5u);
  // -Angle a quarter second in, then half a second per swing, each within a step.
  const double step = engine::Time::kFixedStep + 1e-9;
  EXPECT_NEAR(at_ends[0], 0.25, step);
  for (size_t k = 0; k < at_ends.size(); ++k) {
    if (k > 0) {
      EXPECT_NEAR(at_ends[k] - at_ends[k - 1], 0.5, step) << "swing " << k;
    }
    EXPECT_NEAR(end_angles[k], k % 2 == 0 ? -30 : 30, 1e-3) << "end " << k;
  }

  // With no angle to swing through, the rotation stays 0 and only Progress can show that the
  // behaviour is running.
  Rock flat(0, 2);
  float first = 0;
  for (int i = 0; i < 30; ++i) {
    flat.tree.RunFrame(0.02);
    EXPECT_EQ(flat.node->local_rotation, 0);
    if (i == 0) first = flat.rot->Progress();
  }
  EXPECT_NE(flat.rot->Progress(), first) << "time still swings";

  // Wide angles still swing through 0, not round the back.
  Rock wide(170, 1);
  float nearest_zero = 180;
  for (int i = 0; i < 60; ++i) {
    wide.tree.RunFrame(0.02);
    nearest_zero = std::min(nearest_zero, std::fabs(wide.node->local_rotation));
    ASSERT_LE(std::fabs(wide.node->local_rotation), 170 + 1e-3);
  }
  EXPECT_LT(nearest_zero, 40);
}

TEST(Behaviours, OtrhoCamFitsTheScreenOnce) {
  struct {
    int w, h;
    float size;
  } cases[] = {{1080, 1920, 5 * 1920 / 1080.f}, {1920, 1080, 5}, {800, 800, 5}, {720, 1600, 5 * 1600 / 720.f}};
  // The screen is shared by the whole program, so it is put back after the loop. The checks
  // between are EXPECTs, which do not leave the test early and skip that.
  engine::ScreenInfo saved = engine::Screen();
  // A screen at least as wide as it is high gets 5; a taller one gets 5 times height over width,
  // so 720x1600 gives about 11.11.
  for (auto& c : cases) {
    engine::Screen().width = c.w;
    engine::Screen().height = c.h;
    engine::SceneTree tree;
    engine::Node& n = tree.CreateNode("Main Camera");
    auto& cam = n.Add<engine::Camera>();
    // A size that no case expects, so a camera left untouched fails.
    cam.size = 1;
    n.Add<OtrhoCam>();
    tree.RunFrame(1 / 60.0);
    EXPECT_NEAR(cam.size, c.size, 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(OtrhoCam::SizeFor(c.w, c.h), c.size, 1e-4);
    // Following this change would give the first case 5 * 1920 / 100 = 96.
    engine::Screen().width = 100;  // later changes are not followed
    tree.RunFrame(1 / 60.0);
    EXPECT_NEAR(cam.size, c.size, 1e-4);
  }
  engine::Screen() = saved;
  EXPECT_NEAR(OtrhoCam::SizeFor(1080, 1920), 8.889f, 1e-3);

  engine::SceneTree no_camera;
  no_camera.CreateNode("Fit").Add<OtrhoCam>();
  // Empties the log of earlier lines, so the comparison sees just what this frame wrote.
  engine::TakeLogLines();
  no_camera.RunFrame(1 / 60.0);
  EXPECT_EQ(engine::TakeLogLines(), std::vector<std::string>{"OtrhoCam: no camera to fit"});
}

}  // namespace
