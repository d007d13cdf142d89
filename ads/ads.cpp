#include "ads/ads.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "ads/ad_settings.h"
#include "engine/driver.h"
#include "engine/scene_tree.h"

namespace ads {
namespace {
// Nearest multiple of `unit`: 4.9833 with 0.01 gives 498.33, then 498, then about 4.98.
double Round(double v, double unit) { return std::round(v / unit) * unit; }
}  // namespace

void RegisterAdDriverCommands() {
  engine::Driver::AddCommand(
      "ads",
      [](const std::vector<std::string>& a) -> std::string {
        if (a.size() == 1 && (a[0] == "ready" || a[0] == "skip" || a[0] == "none" || a[0] == "primary-none"))
          return {};
        return "usage: ads ready|skip|none|primary-none";
      },
      [](engine::Driver&, const std::vector<std::string>& a) { kMode.Set(a[0]); });

  engine::Driver::AddDumpField("Rewarded", [] { return nlohmann::json(AdmobManager::RewardActionsRun()); });
  engine::Driver::AddDumpField("Interstitials", [] { return nlohmann::json(AdmobManager::InterstitialsShown()); });
  engine::Driver::AddDumpField("Banner", [] {
    DesktopAds* stand_in = CurrentDesktopAds();
    AdmobManager* m = AdmobManager::Instance();
    nlohmann::json j;
    j["shown"] = stand_in && stand_in->primary->BannerShown();
    j["height_dp"] = AdmobManager::CalculateBannerHeight();
    // Null without a mediator, which tells that apart from a lift of 0.
    j["offset"] = m ? nlohmann::json(Round(m->AppliedOffset(), 1e-4)) : nlohmann::json(nullptr);
    return j;
  });
  engine::Driver::AddDumpField("Advert", [] {
    DesktopAds* stand_in = CurrentDesktopAds();
    auto card = stand_in ? stand_in->cards->Shown() : std::nullopt;
    if (!card) return nlohmann::json(nullptr);
    nlohmann::json j{{"service", card->service}, {"kind", card->kind}, {"seconds_left", Round(card->seconds_left, 0.01)}};
    if (!card->placement.empty()) j["placement"] = card->placement;
    return j;
  });
}

AdmobManager& CreateAdServices(engine::SceneTree& tree) {
  // Services first: the mediator adds its listener to the second one only in Start, so it must be
  // installed by then.
  InstallDesktopAdServices(tree);
  return tree.CreateNode("AdmobManager").Add<AdmobManager>();
}

}  // namespace ads
