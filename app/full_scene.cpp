#include "app/full_scene.h"

#include "ads/ads.h"
#include "app/game_scene.h"
#include "app/screens_dump.h"
#include "engine/scene_tree.h"
#include "game/ads_hooks.h"
#include "screens/screens.h"

GameScene BuildFullScene(engine::SceneTree& tree) {
  RegisterGameDriver();
  RegisterScreensDump();
  ads::RegisterAdDriverCommands();
  GameScene scene = BuildGameScene(tree);
  BuildScreens(*scene.game, *scene.popups);
  AdmobManager& ads = ads::CreateAdServices(tree);
  ads.rects = {scene.hud->Get<engine::UiRect>()};  // the play screen stays above the banner
  AdHooks::ShowRewardAds = &AdmobManager::ShowRewardAds;
  AdHooks::ShowInterstitial = &AdmobManager::ShowInterstitial;
  return scene;
}
