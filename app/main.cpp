#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <exception>

#include "app/full_scene.h"
#include "app/game_scene.h"
#include "content/art.h"
#include "content/sounds.h"
#include "content/stages.h"
#include "engine/app.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // One heap for every thread: the painters' pictures are freed on the main
  // thread, and an arena per painter keeps what they freed (about a tenth
  // of the game's memory).
  mallopt(M_ARENA_MAX, 1);
#endif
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
