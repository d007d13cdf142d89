// A driver script run against the whole game. Each input plays a new game
// from a fresh save: a screen left open or a record changed by an earlier
// input would stop a seed short of the screens it is for (a popup over the
// menu buttons), and a crash is reproduced by its input alone.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "data/data_manager.h"
#include "tests/fuzz/whole_game.h"

namespace {
// Enough for four clears and the chest room they open (about 2900 frames:
// the items sit off the line, so picking each up is a stroke of its own), so
// a seed can reach every screen; an input asking for more stops here.
constexpr long long kFramesPerInput = 3200;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpGame("driver");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script = fuzz::WithoutScreenshots(std::string((const char*)data, size));
  DataManager::FlushSaves();
  std::filesystem::remove_all(fuzz::g_game_dir);
  fuzz::PlayNewGame(kFramesPerInput, [&](engine::Driver& d) {
    std::istringstream in(script);
    d.Run(in, true);
  });
  return 0;
}
