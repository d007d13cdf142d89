#pragma once
// The play scene and its screens in-process (flat pictures, no advert
// services; Build::Whole for the whole game), driven by driver scripts, its
// save in a fresh folder, and adverts from a stand-in the test controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/full_scene.h"
#include "app/game_scene.h"
#include "engine/driver.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "game/ads_hooks.h"
#include "game/game_system.h"
#include "screens/chest_room.h"
#include "screens/clear_popup.h"
#include "screens/fail_popup.h"
#include "screens/new_item_popup.h"
#include "tests/common/game_session.h"

// Adverts as the mediator hands them over: a shown advert keeps the latest
// reward action; `reward` (a driver command) earns it, and the action runs
// at the next frame's per-frame step, once.
struct FakeAds {
  bool ready = true;
  int rewarded_shown = 0;
  int interstitials = 0;
  int rewards_run = 0;
  std::function<void()> pending;
  bool earned = false;

  static FakeAds*& Current() {
    static FakeAds* current = nullptr;
    return current;
  }
  void Bind() {
    Current() = this;
    AdHooks::ShowRewardAds = [this](std::function<void()> act) {
      if (!ready) return false;
      ++rewarded_shown;
      pending = std::move(act);
      return true;
    };
    AdHooks::ShowInterstitial = [this] {
      if (!ready) return false;
      ++interstitials;
      return true;
    };
  }
};

class FakeAdsRunner : public engine::ComponentOf<FakeAdsRunner> {
 public:
  void Update() override {
    FakeAds* ads = FakeAds::Current();
    if (!ads || !ads->earned) return;
    ads->earned = false;
    auto act = std::move(ads->pending);
    ads->pending = nullptr;
    if (act) {
      ++ads->rewards_run;
      act();
    }
  }
};

class ScreensFixture : public ::testing::Test {
 protected:
  explicit ScreensFixture(Build build = Build::PlayScreens) : session_("screens", build) {}
  void SetUp() override {
    session_.Start();
    // The app binds the real mediator; these tests bring their own adverts.
    ads_.Bind();
    Tree().CreateNode("FakeAds").Add<FakeAdsRunner>();
    engine::Driver::AddCommand(
        "reward", [](const std::vector<std::string>& a) { return a.empty() ? "" : "usage: reward"; },
        [](engine::Driver&, const std::vector<std::string>&) {
          if (FakeAds* ads = FakeAds::Current()) ads->earned = true;
        });
    Run("frames 1");  // the scene starts
  }
  void TearDown() override {
    session_.Stop();
    AdHooks::ShowRewardAds = nullptr;
    AdHooks::ShowInterstitial = nullptr;
    FakeAds::Current() = nullptr;
  }

  std::vector<nlohmann::json> Run(const std::string& script) { return session_.Run(script); }
  nlohmann::json Dump() { return Run("dump").at(0); }
  // Taps a control and says whether it was pressed.
  bool Tap(const std::string& path) {
    auto out = Run("tap " + path);
    return out.empty();  // a tap that cannot press prints why
  }
  std::string WhyNot(const std::string& path) {
    std::string why;
    return Driver().FindPressable(path, &why) ? "" : why;
  }
  // Frames until `what` first appears in the dump's Shown list (-1: never within `limit`).
  int FramesUntilShown(const std::string& what, int limit = 600) {
    for (int i = 0; i <= limit; ++i) {
      if (IsShown(what)) return i;
      Driver().RunFrames(1);
    }
    return -1;
  }
  bool IsShown(const std::string& what) {
    auto shown = engine::ShownScreensAndControls(Tree());
    return std::find(shown.begin(), shown.end(), what) != shown.end();
  }

  GameSystem& Game() { return session_.Game(); }
  PlayerData& Record() { return Game().Data; }
  template <class T>
  T& Screen() {
    T* s = Tree().FindComponent<T>(true);
    EXPECT_NE(s, nullptr);
    return *s;
  }

  FakeAds& Ads() { return ads_; }
  const content::Art& Art() const { return session_.Art(); }
  std::filesystem::path SaveDir() const { return session_.SaveDir(); }
  engine::SceneTree& Tree() { return session_.Tree(); }
  engine::Driver& Driver() { return session_.Driver(); }

 private:
  GameSession session_;
  FakeAds ads_;
};

inline int Count(const nlohmann::json& list, const std::string& what) {
  return (int)std::count(list.begin(), list.end(), what);
}
inline bool Has(const nlohmann::json& list, const std::string& what) { return Count(list, what) > 0; }
