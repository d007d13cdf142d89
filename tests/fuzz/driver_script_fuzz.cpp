// A driver script run against the whole game. Building the scene takes far
// longer than a short script, so one scene serves every input: each input
// starts with the pointer up, adverts ready and stage 0 loaded, but other
// state (the record, open screens) carries over. A crash is reproduced by
// running the inputs before it too, or often alone.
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
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render2d.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"

namespace {
std::unique_ptr<engine::SceneTree> g_tree;
std::string g_dir;

// The same frame count as a few seconds of play, so one input stays short.
constexpr long long kFramesPerInput = 600;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = std::filesystem::temp_directory_path() / ("dalgona-fuzz-driver-" + std::to_string(::getpid()));
  std::filesystem::remove_all(g_dir);
  engine::ApplySettingOverride("save.dir=" + g_dir);
  engine::ApplySettingOverride("ads.advert_seconds=0.5");
  engine::SeedRandom(1);
  g_tree = std::make_unique<engine::SceneTree>();
  BuildFullScene(*g_tree);
  std::atexit([] {
    g_tree.reset();
    std::filesystem::remove_all(g_dir);
  });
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
  std::ostringstream out;
  engine::Driver d(*g_tree, out);
  ads::kMode.Set("ready");
  d.Execute({0, "release", {}});
  d.Execute({0, "stage", {"0"}});
  d.SetFrameBudget(kFramesPerInput);
  std::istringstream in(script);
  d.Run(in, true);
  d.Execute({0, "release", {}});
  d.RunFrames(1);  // the release lands
  engine::TakeLogLines();
  engine::TakePlayedSounds();
  return 0;
}
