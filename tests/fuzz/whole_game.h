#pragma once
// What the targets that play the whole game share: a save folder of their
// own, short adverts, a new game for every input, and no screenshots.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "ads/ad_settings.h"
#include "app/full_scene.h"
#include "app/game_scene.h"
#include "data/data_manager.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "game/game_system.h"

namespace fuzz {

inline std::string g_game_dir;

// For LLVMFuzzerInitialize: the save goes to a fresh folder named after the
// target, removed at exit.
inline void SetUpGame(const std::string& target) {
  g_game_dir = std::filesystem::temp_directory_path() / ("dalgona-fuzz-" + target + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(g_game_dir);
  engine::ApplySettingOverride("save.dir=" + g_game_dir);
  engine::ApplySettingOverride("ads.advert_seconds=0.5");
  std::atexit([] { std::filesystem::remove_all(g_game_dir); });
}

// Screenshots would write files wherever the input says: those lines are
// blanked (keeping the line numbers), found by the driver's own parser.
inline std::string WithoutScreenshots(const std::string& text) {
  std::istringstream lines(text);
  std::string script, line;
  int number = 0;
  while (std::getline(lines, line)) {
    engine::ScriptLine parsed;
    std::string error;
    if (engine::Driver::ParseLine(line, ++number, parsed, error) && parsed.command == "screenshot") line.clear();
    script += line + "\n";
  }
  return script;
}

// A new game (the controller loads whatever save is on disk), driven by
// `play` for at most `frames` frames; the pointer is released at the end and
// every save reaches the disk.
inline void PlayNewGame(long long frames, const std::function<void(engine::Driver&)>& play) {
  engine::SeedRandom(1);
  GameSystem::PlayCount = 0;
  ads::kMode.Set("ready");
  {
    engine::SceneTree tree;
    BuildFullScene(tree);
    std::ostringstream out;
    engine::Driver d(tree, out);
    d.SetFrameBudget(frames);
    play(d);
    d.Execute({0, "release", {}});
    d.RunFrames(1);  // the release lands
  }
  DataManager::FlushSaves();
  engine::TakeLogLines();
  engine::TakePlayedSounds();
}

// Runs driver lines; a malformed one stops them, as on standard input.
inline void Play(engine::Driver& d, const std::string& script) {
  std::istringstream in(script);
  d.Run(in, false);
}

}  // namespace fuzz
