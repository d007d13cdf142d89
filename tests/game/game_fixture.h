#pragma once
// The whole game in-process: the real scene, driven by driver scripts, with
// its save in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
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
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("dalgona-game-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    engine::ResetAllSettings();
    ASSERT_EQ(engine::ApplySettingOverride("save.dir=" + dir_.string()), "");
    Start();
  }
  void TearDown() override {
    Stop();
    std::filesystem::remove_all(dir_);
    engine::ResetAllSettings();
  }
  // A fresh run of the game over the same save folder.
  void Start() {
    engine::SeedRandom(1);
    GameSystem::PlayCount = 0;
    tree_ = std::make_unique<engine::SceneTree>();
    scene_ = BuildFullScene(*tree_);
    // Adverts are the ad tests' business; here none is ever ready.
    AdHooks::ShowRewardAds = nullptr;
    AdHooks::ShowInterstitial = nullptr;
    // The result screens have tests of their own: here they only count, so
    // a finished stage leaves the play area free for the next one.
    GameSystem& g = *GameSystem::Instance();
    clear_ = &tree_->CreateNode("CountingClear").Add<CountingClear>();
    fail_ = &tree_->CreateNode("CountingFail").Add<CountingFail>();
    g.ClearPopup = clear_;
    g.FailPopup = fail_;
    driver_ = std::make_unique<engine::Driver>(*tree_, out_);
  }
  void Stop() {
    driver_.reset();
    tree_.reset();
  }
  // Runs script lines; returns the JSON lines they printed.
  std::vector<nlohmann::json> Run(const std::string& script) {
    out_.str("");
    std::istringstream in(script);
    EXPECT_EQ(driver_->Run(in, true), 0) << out_.str();
    std::vector<nlohmann::json> lines;
    std::istringstream printed(out_.str());
    for (std::string l; std::getline(printed, l);) lines.push_back(nlohmann::json::parse(l));
    return lines;
  }
  nlohmann::json Dump() { return driver_->Dump(); }
  GameSystem& Game() { return *GameSystem::Instance(); }
  engine::SceneTree& Tree() { return *tree_; }
  CountingClear* clear_ = nullptr;
  CountingFail* fail_ = nullptr;
  std::filesystem::path SaveDir() const { return dir_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::unique_ptr<engine::SceneTree> tree_;
  GameScene scene_;
  std::ostringstream out_;
  std::unique_ptr<engine::Driver> driver_;
};

