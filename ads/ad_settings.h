#pragma once
// Advert configuration. The identifiers below are test identifiers that
// serve no real adverts; a release build sets its own in settings.json.
#include <string>

#include "engine/settings.h"

namespace ads {

inline engine::Setting<std::string> kBannerUnit{"ads.banner_unit", "dalgona-test/banner-0001"};
inline engine::Setting<std::string> kRewardedUnit{"ads.rewarded_unit", "dalgona-test/rewarded-0001"};
inline engine::Setting<std::string> kInterstitialUnit{"ads.interstitial_unit", "dalgona-test/interstitial-0001"};
// The second service's game identifiers. Only the Android one is sent, on
// every platform; the iOS one is kept so both stores' values live together.
inline engine::Setting<std::string> kSecondGameIdAndroid{"ads.second_game_id_android", "1000001"};
inline engine::Setting<std::string> kSecondGameIdIos{"ads.second_game_id_ios", "1000002"};

// Desktop stand-ins (desktop_ads.h):
//   "ready"         adverts load and are watched to the end
//   "skip"          adverts load, are shown and closed early
//   "none"          nothing ever loads
//   "primary-none"  only the second service has adverts
inline engine::Setting<std::string> kMode{"ads.mode", "ready", {"ready", "skip", "none", "primary-none"}};
// How long a full-screen stand-in advert runs, and how long a load takes
// (seconds of real time; headless frames are 1/60 s). Bounded so that an
// advert always ends: a real one lasts seconds, a load well under a minute.
inline engine::Setting<double> kAdvertSeconds{"ads.advert_seconds", 5.0, 0.0, 600.0};
inline engine::Setting<double> kLoadSeconds{"ads.load_seconds", 0.1, 0.0, 60.0};

}  // namespace ads
