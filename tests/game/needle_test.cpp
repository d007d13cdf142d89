// The needle's press state, sinking and rising, cuts and haptic pulses, on a
// small scene with one destructible layer.
#include <gtest/gtest.h>

#include "carving/destructible_layer.h"
#include "carving/needle.h"
#include "engine/haptics.h"
#include "engine/platform.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"

using namespace engine;

namespace {
struct NeedleScene : ::testing::Test {
  SceneTree tree;
  Needle* needle = nullptr;
  DestructibleLayer* layer = nullptr;
  void SetUp() override {
    Node& slab = tree.CreateNode("Slab");
    auto& sr = slab.Add<SpriteRenderer>();
    sr.sprite.image = std::make_shared<Image>(400, 400, Color::White());
    sr.sprite.pixels_per_unit = 100;  // 4 x 4 world units around the origin
    layer = &slab.Add<DestructibleLayer>();
    Node& n = tree.CreateNode("Needle");
    needle = &n.Add<Needle>();
    Node& lift = tree.CreateNode("NeedleObj", &n);
    needle->NeedleObj = &lift;
    needle->PointObj = &tree.CreateNode("Tip", &lift);
    needle->ClickSize = {0.2f, 0.2f};
    needle->CutThickness = 0.2f;
    needle->DownSpeed = 10;
    needle->ClickSprite = std::make_shared<Image>(8, 8, Color::White());
    needle->Setting();
    DesktopHaptics().pulses = 0;
  }
  void TearDown() override { SetPlatformForTest(Platform::Desktop); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) tree.RunFrame(1.0 / 60);
  }
  void FixedSteps(int n) {
    for (int i = 0; i < n; ++i) needle->FixedUpdate();
  }
  void MoveTo(Vec2 p) {
    float k = (float)Time::kFixedStep * needle->MoveSpeed * 0.5f;
    Vec2 at = needle->node().WorldPosition().xy();
    needle->MoveMouse({PointerKind::Move, {}, (p - at) / k});
  }
};
}  // namespace

TEST_F(NeedleScene, SinksRisesAndCutsOnlyWhenDown) {
  EXPECT_FLOAT_EQ(needle->Height(), 2.5f);
  needle->MouseDown({});
  EXPECT_EQ(needle->DownState(), 1);
  FixedSteps(5);  // 5 * 0.02 * 10 = 1 unit down
  EXPECT_NEAR(needle->Height(), 1.5f, 1e-4);
  needle->MouseUp({});  // a tap shorter than the sinking time cuts nothing
  FixedSteps(2);
  EXPECT_NEAR(needle->Height(), 1.9f, 1e-4);  // rises from where it was
  EXPECT_EQ(layer->CurrentSolidCount(), layer->OriginalSolidCount());
  FixedSteps(20);
  EXPECT_FLOAT_EQ(needle->Height(), 2.5f);

  needle->MouseDown({});
  FixedSteps(13);  // reaches 0 on the 13th step: no cut on that step
  EXPECT_LE(needle->Height(), 0.f);
  EXPECT_EQ(layer->CurrentSolidCount(), layer->OriginalSolidCount());
  FixedSteps(1);  // first contact: a stamp, no line
  EXPECT_EQ(needle->DownState(), 2);
  int after_stamp = layer->CurrentSolidCount();
  EXPECT_LT(after_stamp, layer->OriginalSolidCount());
  EXPECT_LE(layer->ModifiedRect().Width(), 22);  // one 20 px stamp
  MoveTo({1, 0});
  FixedSteps(1);  // a line from the last contact point
  EXPECT_GE(layer->ModifiedRect().Width(), 100);
}

TEST_F(NeedleScene, SecondPressBeforeContactCutsFromTheOldContactPoint) {
  MoveTo({-1, -1});
  needle->MouseDown({});
  FixedSteps(15);  // down, one contact at (-1, -1)
  EXPECT_EQ(needle->LastContact(), (Vec2{-1, -1}));
  needle->MouseUp({});
  FixedSteps(30);
  layer->Refresh();
  MoveTo({1, 1});
  needle->MouseDown({});
  needle->MouseDown({});  // a second finger
  EXPECT_EQ(needle->DownState(), 2);
  FixedSteps(14);
  // The very first contact of this press already cut the long line.
  IntRect r = layer->ModifiedRect();
  EXPECT_GE(r.Width(), 200);
  EXPECT_GE(r.Height(), 200);
}

TEST_F(NeedleScene, DragMovesEvenWhenRaisedAndBeyondTheCandy) {
  float k = (float)Time::kFixedStep * needle->MoveSpeed * 0.5f;
  needle->MoveMouse({PointerKind::Move, {}, {1000, -500}});
  EXPECT_NEAR(needle->node().WorldPosition().x, 1000 * k, 1e-4);
  EXPECT_NEAR(needle->node().WorldPosition().y, -500 * k, 1e-4);
  EXPECT_FLOAT_EQ(needle->Height(), 2.5f);
}

TEST_F(NeedleScene, HapticPulseEveryFifthOfASecondOfContact) {
  SetPlatformForTest(Platform::Android);
  needle->MouseDown({});
  FixedSteps(13);
  EXPECT_EQ(DesktopHaptics().pulses, 0);
  FixedSteps(100);  // two seconds of contact
  int pulses = DesktopHaptics().pulses;
  EXPECT_GE(pulses, 9);
  EXPECT_LE(pulses, 10);
  EXPECT_EQ(DesktopHaptics().last, "vibrate 20ms 20");
  // Releasing forgets the gathered time; sinking steps keep it.
  needle->MouseUp({});
  FixedSteps(1);
  needle->MouseDown({});
  FixedSteps(1 + 9);  // one step up, one down to 0, then 9 contact steps
  EXPECT_EQ(DesktopHaptics().pulses, pulses);

  SetPlatformForTest(Platform::IOS);
  DesktopHaptics().ios_version = 12;
  FixedSteps(11);
  EXPECT_EQ(DesktopHaptics().last, "soft impact");
  DesktopHaptics().ios_version = 17;
  FixedSteps(11);
  EXPECT_EQ(DesktopHaptics().last, "transient 0.25 0.25");
  SetPlatformForTest(Platform::Desktop);
  int before = DesktopHaptics().pulses;
  FixedSteps(30);
  EXPECT_EQ(DesktopHaptics().pulses, before);  // no haptics on the desktop
}

TEST_F(NeedleScene, TargetRingClosesOnTheTipAsTheNeedleSinks) {
  Node& ring_node = tree.CreateNode("Target", &needle->node());
  auto& ring = ring_node.Add<SpriteRenderer>();
  needle->Target = &ring;
  MoveTo({0.7f, -0.4f});
  needle->Update();
  EXPECT_FLOAT_EQ(ring_node.local_scale.x, 1.f);  // raised: full size
  needle->MouseDown({});
  FixedSteps(5);  // 1.5 units up: 60 % raised
  needle->Update();
  const float half = Needle::TargetDownScale + (1 - Needle::TargetDownScale) * 0.6f;
  EXPECT_NEAR(ring_node.local_scale.x, half, 1e-4);
  float alpha_high = ring.color.a;
  FixedSteps(10);
  ASSERT_TRUE(needle->GetNeedleTouchFlag());
  needle->Update();
  EXPECT_FLOAT_EQ(ring_node.local_scale.x, Needle::TargetDownScale);
  EXPECT_GT(ring.color.a, alpha_high);
  // Down, the tip is where the ring sits.
  Vec3 tip = needle->PointObj->WorldPosition(), at = ring_node.WorldPosition();
  EXPECT_NEAR(tip.x, at.x, 1e-5);
  EXPECT_NEAR(tip.y, at.y, 1e-5);
  EXPECT_NEAR(at.x, 0.7f, 1e-4);
  needle->MouseUp({});
  FixedSteps(30);
  needle->Update();
  EXPECT_FLOAT_EQ(ring_node.local_scale.x, 1.f);  // back up, open again
}
