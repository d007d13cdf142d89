#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/full_scene.h"
#include "app/game_scene.h"
#include "content/art.h"
#include "content/sounds.h"
#include "content/stages.h"
#include "data/data_save_load.h"
#include "engine/app.h"
#include "engine/heap.h"

namespace {
// A stage that fails its checks is never played: the game does not start,
// and says which stage and why. The built-in stages were checked when the
// game was built; a stages file is checked now.
std::string StagesProblem() {
  try {
    content::Stages();
  } catch (const std::exception& e) {
    return std::string("the stages cannot be played: ") + e.what();
  }
  const std::string& file = *content::kStagesFile;
  if (file.empty()) return "";
  // Another count of stages would fit the player's record to it (progress
  // past the last stage dropped at the next save), so a stages file never
  // plays against the save folder the settings name: its save sits beside
  // it, or in a folder named for it inside the named one (the only place
  // the game may be allowed to write).
  const std::string own = std::filesystem::path(file).filename().string() + ".save";
  kSaveDir.Set(kSaveDir.Get().empty() ? file + ".save" : (std::filesystem::path(*kSaveDir) / own).string());
  std::fprintf(stderr, "dalgona: playing the %zu stages of %s; the save is kept in %s\n", content::Stages().stages.size(),
               file.c_str(), kSaveDir.Get().c_str());
  return "";
}
}  // namespace

int main(int argc, char** argv) {
  engine::SetUpHeap();
  return engine::RunApp(argc, argv,
                        {[](engine::SceneTree& tree) { BuildFullScene(tree); },
                         [] {
                           content::GameArt();
                           content::GameSounds();
                         },
                         StagesProblem});
}
