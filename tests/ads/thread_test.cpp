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
// loop runs frames. Each window shows the advert with a fresh action; the
// service raises that show's reward as soon as it sees the show, so the
// reward lands anywhere in a frame or between frames, and a close follows
// it. Every reward must pay its own action exactly once, on the main loop.
TEST_F(MediatorFixture, RewardsFromAnotherThreadPayTheirOwnActionOnceOnTheMainLoop) {
  Begin();
  constexpr int kWindows = 1500;
  std::atomic<int> shown{0};
  std::atomic<int> raised{0};
  std::vector<std::shared_ptr<fakes::Rewarded>> shown_ads(kWindows + 1);

  std::thread service([&] {
    for (int w = 1; w <= kWindows; ++w) {
      while (shown.load() < w) std::this_thread::yield();
      shown_ads[w]->on_user_earned_reward({"gem", 1});
      raised = w;
    }
  });

  std::vector<int> runs(kWindows + 1, 0);
  std::vector<std::thread::id> ran_on;
  for (int w = 1; w <= kWindows; ++w) {
    auto ad = primary->rewarded.back();
    ad->loaded = true;
    shown_ads[w] = ad;
    ASSERT_TRUE(AdmobManager::ShowRewardAds([&runs, &ran_on, w] {
      ++runs[w];
      ran_on.push_back(std::this_thread::get_id());
    }));
    shown = w;
    while (raised.load() < w) Frame();
    Frame();  // the reward landed during or after the last one
    ad->on_closed();  // a fresh advert is asked for at once
    Frame();
    ASSERT_EQ(runs[w], 1) << "window " << w;
  }
  service.join();
  Frame();
  int total = 0;
  for (int r : runs) total += r;
  EXPECT_EQ(total, kWindows);
  for (auto id : ran_on) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_FALSE(AdmobManager::RewardAct);
}
