#pragma once
// The game in-process for tests: the real scene (or the part of it a test
// needs), a driver over it, and the save in a fresh folder that outlives
// restarts of the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "content/art.h"
#include "engine/driver.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "engine/write_flush.h"
#include "game/game_system.h"

// How much of the game a session builds. The parts are the game's own; only
// the pictures are flat stand-ins and the sounds silent (making the real
// ones is much of the start-up time in a Debug build).
enum class Build {
  Play,         // the play scene: controller, needle, countdown, HUD, candy templates
  PlayScreens,  // and the result and reward screens
  Whole,        // the whole game as the executable runs it: real art and sound, adverts
};

// Builds that much of the game into `tree` (game_session.cpp, which keeps
// the screens' names out of the tests).
GameScene BuildSessionScene(engine::SceneTree& tree, Build build, const content::Art& art);

class GameSession {
 public:
  explicit GameSession(const std::string& name, Build build = Build::Whole) : build_(build) {
    dir_ = std::filesystem::temp_directory_path() /
           ("dalgona-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    engine::ResetAllSettings();
    EXPECT_EQ(engine::ApplySettingOverride("save.dir=" + dir_.string()), "");
  }
  ~GameSession() {
    Stop();
    // A folder that will not go is no reason to end the tests.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    engine::ResetAllSettings();
  }
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // A fresh run of the game over the same save folder.
  void Start() {
    engine::SeedRandom(1);
    GameSystem::PlayCount = 0;
    tree_ = std::make_unique<engine::SceneTree>();
    scene_ = BuildSessionScene(*tree_, build_, Art());
    driver_ = std::make_unique<engine::Driver>(*tree_, out_);
  }
  // The game goes, its saves on disk first (the folder may be removed next).
  void Stop() {
    driver_.reset();
    if (tree_) engine::FlushWrites();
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
  // The pictures the session's scene was built with.
  const content::Art& Art() const {
    static const content::Art flat = content::FlatArt();
    return build_ == Build::Whole ? content::GameArt() : flat;
  }
  const std::filesystem::path& SaveDir() const { return dir_; }

 private:
  static inline int counter_ = 0;
  Build build_;
  std::filesystem::path dir_;
  std::unique_ptr<engine::SceneTree> tree_;
  GameScene scene_;
  std::ostringstream out_;
  std::unique_ptr<engine::Driver> driver_;
};
