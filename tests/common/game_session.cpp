/*
 * Whole goes to BuildFullScene without `art`; the other builds register the driver, then build a
 * quiet scene, whose game and popups the extra screens need.
 */
#include "tests/common/game_session.h"

#include "app/full_scene.h"
#include "app/screens_dump.h"
#include "content/sounds.h"
#include "screens/screens.h"

GameScene BuildSessionScene(engine::SceneTree& tree, Build build, const content::Art& art) {
  if (build == Build::Whole) return BuildFullScene(tree);
  RegisterGameDriver();
  GameScene scene = BuildGameScene(tree, art, content::QuietSounds());
  if (build == Build::PlayScreens) {
    RegisterScreensDump();
    BuildScreens(*scene.game, *scene.popups, art, content::QuietSounds());
  }
  return scene;
}
