#pragma once
// The play scene in-process (flat pictures, no screens or adverts; Build::Whole
// for the whole game), driven by driver scripts, with its save in a fresh
// folder.
#include <gtest/gtest.h>

#include "game/ads_hooks.h"
#include "game/game_system.h"
#include "tests/common/game_session.h"

// Screens stand-ins that count what the game asks of them.
struct CountingClear : engine::ComponentOf<CountingClear, ClearPopupApi> {
  std::vector<int> opened;
  void Open(int stars) override { opened.push_back(stars); }
};
struct CountingFail : engine::ComponentOf<CountingFail, FailPopupApi> {
  int opened = 0;
  void Open() override { ++opened; }
};
struct CountingNewItem : engine::ComponentOf<CountingNewItem, NewItemPopupApi> {
  std::vector<std::string> opened;
  void OpenNeedle(int i) override { opened.push_back("needle " + std::to_string(i)); }
  void OpenPlate(int i) override { opened.push_back("plate " + std::to_string(i)); }
  void OpenTimer(int i) override { opened.push_back("timer " + std::to_string(i)); }
};

class GameFixture : public ::testing::Test {
 protected:
  explicit GameFixture(Build build = Build::Play) : build_(build), session_("game", build) {}
  void SetUp() override { Start(); }
  // A fresh run of the game over the same save folder.
  void Start() {
    session_.Start();
    if (build_ == Build::Whole) return;  // the game's own screens and adverts
    // Adverts are the ad tests' business; here none is ever ready.
    AdHooks::ShowRewardAds = nullptr;
    AdHooks::ShowInterstitial = nullptr;
    // The result screens have tests of their own: here they only count, so
    // a finished stage leaves the play area free for the next one.
    clear_ = &Tree().CreateNode("CountingClear").Add<CountingClear>();
    fail_ = &Tree().CreateNode("CountingFail").Add<CountingFail>();
    Game().ClearPopup = clear_;
    Game().FailPopup = fail_;
  }
  void Stop() { session_.Stop(); }
  std::vector<nlohmann::json> Run(const std::string& script) { return session_.Run(script); }
  nlohmann::json Dump() { return session_.Driver().Dump(); }
  GameSystem& Game() { return session_.Game(); }
  engine::SceneTree& Tree() { return session_.Tree(); }
  std::filesystem::path SaveDir() const { return session_.SaveDir(); }

  const Build build_;
  // Stand-ins for the result screens (null in the whole game).
  CountingClear* clear_ = nullptr;
  CountingFail* fail_ = nullptr;

 private:
  GameSession session_;
};
