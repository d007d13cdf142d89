#include "app/full_scene.h"
#include "app/game_scene.h"
#include "content/art.h"
#include "content/sounds.h"
#include "engine/app.h"

int main(int argc, char** argv) {
  return engine::RunApp(argc, argv, {[](engine::SceneTree& tree) { BuildFullScene(tree); },
                                     [] {
                                       content::GameArt();
                                       content::GameSounds();
                                     }});
}
