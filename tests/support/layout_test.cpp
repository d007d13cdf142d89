// Where the layout puts the small behaviours, in the real game.
#include <gtest/gtest.h>

#include <cmath>

#include "screens/new_item_popup.h"
#include "tests/common/game_session.h"

namespace {

TEST(Layout, FingerHintSwingsUntilTheFirstPress) {
  GameSession s("finger-hint");
  s.Start();
  s.Run("frames 2");
  engine::Node* finger = s.Tree().FindByName("FingerHint");
  ASSERT_NE(finger, nullptr) << "shown while the stage waits for its first press";
  float x0 = finger->Get<engine::UiRect>()->anchored_position.x;
  s.Run("frames 30");
  float x1 = finger->Get<engine::UiRect>()->anchored_position.x;
  EXPECT_LT(x1, x0 - 50) << "it swings (left first)";
  s.Run("seconds 3");
  // The swing turns at 150 either side. It may overshoot by at most one step, 200 / 60 or about
  // 3.33, and the last term absorbs float error.
  EXPECT_LE(std::fabs(finger->Get<engine::UiRect>()->anchored_position.x), 150 + 200 / 60.f + 1e-3);
  // The node is looked up again by name, since the old pointer may no longer be used once the hint
  // is gone.
  s.Run("press\nframes 2");
  EXPECT_EQ(s.Tree().FindByName("FingerHint"), nullptr) << "hidden once play starts";
}

TEST(Layout, GiftNeedleRocksOnTheNewItemCard) {
  GameSession s("gift-rock");
  s.Start();
  s.Run("frames 2");
  s.Game().NewItemPopup->OpenNeedle(1);
  auto* popup = s.Tree().FindComponent<NewItemPopup>();
  ASSERT_NE(popup, nullptr);
  engine::Node& needle = popup->Needle->node();
  // The extremes are gathered frame by frame over 200 frames, so a rock that stops short of 8
  // degrees on either side, or passes it by more than 0.05, fails.
  float lo = 0, hi = 0;
  for (int i = 0; i < 200; ++i) {
    s.Run("frames 1");
    lo = std::min(lo, needle.local_rotation);
    hi = std::max(hi, needle.local_rotation);
  }
  EXPECT_NEAR(lo, -8, 0.05);
  EXPECT_NEAR(hi, 8, 0.05);
}

}  // namespace
