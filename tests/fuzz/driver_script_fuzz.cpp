// A driver script run against the whole game. Each input plays a new game
// from a fresh save: a screen left open or a record changed by an earlier
// input would stop a seed short of the screens it is for (a popup over the
// menu buttons), and a crash is reproduced by its input alone.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "ads/ad_settings.h"
#include "app/full_scene.h"
#include "app/game_scene.h"
#include "data/data_manager.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"
#include "game/game_system.h"

namespace {
std::string g_dir;

// Enough for three clears and the chest room they open (about 2000
// frames), so a seed can reach every screen; an input asking for more stops here.
constexpr long long kFramesPerInput = 2400;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = std::filesystem::temp_directory_path() / ("dalgona-fuzz-driver-" + std::to_string(::getpid()));
  std::filesystem::remove_all(g_dir);
  engine::ApplySettingOverride("save.dir=" + g_dir);
  engine::ApplySettingOverride("ads.advert_seconds=0.5");
  std::atexit([] { std::filesystem::remove_all(g_dir); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Screenshots would write files wherever the input says: those lines are
  // blanked (keeping the line numbers), found by the driver's own parser.
  std::istringstream lines(std::string((const char*)data, size));
  std::string script, line;
  int number = 0;
  while (std::getline(lines, line)) {
    engine::ScriptLine parsed;
    std::string error;
    if (engine::Driver::ParseLine(line, ++number, parsed, error) && parsed.command == "screenshot") line.clear();
    script += line + "\n";
  }
  DataManager::FlushSaves();
  std::filesystem::remove_all(g_dir);
  engine::SeedRandom(1);
  GameSystem::PlayCount = 0;
  ads::kMode.Set("ready");
  {
    engine::SceneTree tree;
    BuildFullScene(tree);
    std::ostringstream out;
    engine::Driver d(tree, out);
    d.SetFrameBudget(kFramesPerInput);
    std::istringstream in(script);
    d.Run(in, true);
    d.Execute({0, "release", {}});
    d.RunFrames(1);  // the release lands
  }
  DataManager::FlushSaves();
  engine::TakeLogLines();
  engine::TakePlayedSounds();
  return 0;
}
