#include "app/full_scene.h"

#include "ads/ads.h"
#include "app/decorations.h"
#include "app/game_scene.h"
#include "app/screens_dump.h"
#include "content/art.h"
#include "content/layer_cache.h"
#include "content/sounds.h"
#include "content/stages.h"
#include "engine/aside.h"
#include "engine/scene_tree.h"
#include "game/ads_hooks.h"
#include "screens/screens.h"

GameScene BuildFullScene(engine::SceneTree& tree) {
  RegisterGameDriver();
  RegisterScreensDump();
  ads::RegisterAdDriverCommands();
  // The sounds and the candy's discs are made while the art is.
  auto sounds_made = engine::StartAside([] { return &content::GameSounds(); });
  auto discs_made = engine::StartAside([] { content::PaintCandyDiscs(content::Stages()); });
  const content::Art& art = content::GameArt();
  discs_made.get();
  const content::Sounds& sounds = *sounds_made.get();
  GameScene scene = BuildGameScene(tree, art, sounds);
  BuildScreens(*scene.game, *scene.popups, art, sounds);
  AddDecorations(tree, scene);
  AdmobManager& ads = ads::CreateAdServices(tree);
  ads.rects = {scene.hud->Get<engine::UiRect>()};  // the play screen stays above the banner
  ads.canvasScaler = scene.canvas->Get<engine::Canvas>();
  AdHooks::ShowRewardAds = &AdmobManager::ShowRewardAds;
  AdHooks::ShowInterstitial = &AdmobManager::ShowInterstitial;
  // The first stage's pictures, painted meanwhile, are ready before the
  // first frame, so no frame waits for a painter (the browser paints them
  // when they are asked for).
  content::WaitForLayersAhead();
  return scene;
}
