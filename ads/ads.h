#pragma once
// What the app calls to have adverts.
//
//   ads::RegisterAdDriverCommands();          // before the driver runs a script
//   AdmobManager& m = ads::CreateAdServices(tree);
//   m.rects = {...};                          // the UI areas lifted above the banner
//
// Other screens only call AdmobManager::ShowRewardAds / ShowInterstitial.
#include "ads/ad_mediator.h"
#include "ads/desktop_ads.h"

namespace engine {
class SceneTree;
}

namespace ads {

// The headless driver's command `ads ready|skip|none|primary-none` (sets
// "ads.mode") and the dump fields:
//   Rewarded       reward actions the mediator has run
//   Interstitials  interstitial adverts shown (either service)
//   Banner         {"shown": the bar is on screen, "height_dp": the
//                  mediator's banner height, "offset": the lift it last
//                  applied to its rectangles (0 after hideBanner)}
//   Advert         the full-screen card on screen, or null:
//                  {"service", "kind", "placement", "seconds_left"}
void RegisterAdDriverCommands();

// The desktop stand-ins installed as both services, and the mediator on a
// node "AdmobManager" in the loaded scene. Returns the mediator.
AdmobManager& CreateAdServices(engine::SceneTree& tree);

}  // namespace ads
