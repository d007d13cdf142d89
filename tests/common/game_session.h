#pragma once
// The whole game in-process for tests: the real scene, a driver over it, and
// the save in a fresh folder that outlives restarts of the game.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "game/game_system.h"

class GameSession {
 public:
  explicit GameSession(const std::string& name) {
    dir_ = std::filesystem::temp_directory_path() /
           ("dalgona-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    engine::ResetAllSettings();
    EXPECT_EQ(engine::ApplySettingOverride("save.dir=" + dir_.string()), "");
  }
  ~GameSession() {
    Stop();
    std::filesystem::remove_all(dir_);
    engine::ResetAllSettings();
  }
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // A fresh run of the game over the same save folder.
  void Start() {
    engine::SeedRandom(1);
    GameSystem::PlayCount = 0;
    tree_ = std::make_unique<engine::SceneTree>();
    scene_ = BuildFullScene(*tree_);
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

  engine::SceneTree& Tree() { return *tree_; }
  engine::Driver& Driver() { return *driver_; }
  GameSystem& Game() { return *GameSystem::Instance(); }
  const std::filesystem::path& SaveDir() const { return dir_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::unique_ptr<engine::SceneTree> tree_;
  GameScene scene_;
  std::ostringstream out_;
  std::unique_ptr<engine::Driver> driver_;
};
