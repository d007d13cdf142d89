#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/full_scene.h"
#include "app/game_scene.h"
#include "content/art.h"
#include "content/sounds.h"
#include "content/stages.h"
#include "engine/app.h"

int main(int argc, char** argv) {
  // A stage that fails its checks stops the game, named: here, or in the
  // browser for the costliest checks, just after its first frame.
  try {
    content::Stages();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dalgona: the stages cannot be played: %s\n", e.what());
    return 1;
  }
  engine::GameHooks hooks{[](engine::SceneTree& tree) { BuildFullScene(tree); },
                          [] {
                            content::GameArt();
                            content::GameSounds();
                          }};
  // What reading the stages left for later (the browser's first frame
  // comes before the costliest checks).
  hooks.after_first_frame = [] {
    try {
      return content::CheckNextBuiltInStage();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("the stages cannot be played: ") + e.what());
    }
  };
  return engine::RunApp(argc, argv, hooks);
}
