#include <cstdio>
#include <exception>

#include "app/full_scene.h"
#include "app/game_scene.h"
#include "content/art.h"
#include "content/sounds.h"
#include "content/stages.h"
#include "engine/app.h"

int main(int argc, char** argv) {
  // A stage that fails its checks is never played: the game stops here and
  // names it.
  try {
    content::Stages();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dalgona: the stages cannot be played: %s\n", e.what());
    return 1;
  }
  return engine::RunApp(argc, argv, {[](engine::SceneTree& tree) { BuildFullScene(tree); },
                                     [] {
                                       content::GameArt();
                                       content::GameSounds();
                                     }});
}
