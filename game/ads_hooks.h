#pragma once
// The game's way to the ad mediator, which sits beside the screens. The app
// binds these when it builds the scene; unbound, no advert is ever ready.
#include <functional>

struct AdHooks {
  // Returns whether an advert was shown; `_act` runs once on the main loop
  // after the reward.
  static std::function<bool(std::function<void()>)> ShowRewardAds;
  static std::function<bool()> ShowInterstitial;
};

inline bool ShowRewardAds(std::function<void()> _act) {
  return AdHooks::ShowRewardAds ? AdHooks::ShowRewardAds(std::move(_act)) : false;
}
inline bool ShowInterstitial() { return AdHooks::ShowInterstitial ? AdHooks::ShowInterstitial() : false; }
