// Service callbacks from other threads reach the game only on the main loop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fakes.h"

using fakes::MediatorFixture;

TEST_F(MediatorFixture, OffThreadHandlersWaitForTheNextFrame) {
  engine::Node& canvas = tree.CreateNode("Canvas");
  canvas.Add<engine::Canvas>();
  canvas.Add<engine::UiRect>();
  auto& rect = tree.CreateNode("Bottom", &canvas).Add<engine::UiRect>();
  rect.Fill();
  m->rects = {&rect};
  Begin();
  m->hideBanner();
  engine::TakeLogLines();
  const auto main_id = std::this_thread::get_id();
  primary->created_on.clear();

  std::thread service([&] {
    primary->banners.back()->on_opening();
    primary->rewarded.back()->on_closed();
    primary->interstitials.back()->on_closed();
  });
  service.join();
  EXPECT_EQ(rect.OffsetMin().y, 0);
  EXPECT_EQ(primary->rewarded.size(), 1u);
  EXPECT_EQ(primary->interstitials.size(), 1u);
  EXPECT_TRUE(engine::TakeLogLines().empty());

  Frame();
  EXPECT_EQ(rect.OffsetMin().y, 150);
  EXPECT_EQ(primary->rewarded.size(), 2u);
  EXPECT_EQ(primary->interstitials.size(), 2u);
  EXPECT_EQ(primary->created_on, (std::vector<std::thread::id>{main_id, main_id}));
  EXPECT_EQ(engine::TakeLogLines(), std::vector<std::string>{"HandleAdOpened event received"});
}

// Rewards raised by a service thread at arbitrary moments while the main
// loop runs frames, handing a fresh action over before each one. In each
// window of two frames the service raises one reward as soon as the window
// opens, so it lands anywhere in the window's first frame or around it;
// the main loop waits for it at the window's end (so the service cannot
// fall behind) but not before. Every reward must pay exactly one action,
// and no action may run twice or off the main loop.
TEST_F(MediatorFixture, RewardsFromAnotherThreadPayOncePerRewardOnTheMainLoop) {
  Begin();
  auto ad = primary->rewarded.back();
  ad->loaded = true;
  constexpr int kWindows = 1500;
  std::atomic<int> frames_done{0};
  std::atomic<int> raised{0};

  std::thread service([&] {
    for (int w = 1; w <= kWindows; ++w) {
      while (frames_done.load() < 2 * w - 1) std::this_thread::yield();
      ad->on_user_earned_reward({"gem", 1});
      raised = w;
    }
  });

  std::vector<int> runs(2 * kWindows + 1, 0);
  std::vector<std::thread::id> ran_on;
  auto action = [&](int i) {
    return [&runs, &ran_on, i] {
      ++runs[i];
      ran_on.push_back(std::this_thread::get_id());
    };
  };
  for (int i = 0; i < 2 * kWindows; ++i) {
    AdmobManager::ShowRewardAds(action(i));
    Frame();
    frames_done = i + 1;
    if (i % 2 == 1)
      while (raised.load() < (i + 1) / 2) std::this_thread::yield();
  }
  service.join();
  // One more frame for the last reward if it landed after the last step.
  AdmobManager::ShowRewardAds(action(2 * kWindows));
  Frame();

  int total = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_LE(runs[i], 1) << "action " << i;
    total += runs[i];
  }
  EXPECT_EQ(total, kWindows);
  for (auto id : ran_on) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_FALSE(AdmobManager::RewardAct);
}
