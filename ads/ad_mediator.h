#pragma once
// The one place the game shows adverts through. It drives the primary ad
// network (banner, rewarded, interstitial) and falls back to the second ad
// service for rewarded and interstitial adverts. Callers use the two static
// operations:
//
//   AdmobManager::ShowRewardAds([=] { GameSystem::Instance()->AddGem(50); });
//   AdmobManager::ShowInterstitial();
//
// A reward action runs at most once, on the main loop, at the first frame
// after the reward was earned (never inside the service's event), and only
// for the advert it was given to: it is dropped when that advert closes
// without the reward or fails to show, when no advert was ready, or when a
// later ShowRewardAds replaces it. Another advert's reward, or an
// interstitial watched to the end, never runs it.
//
// Ad services may call back on any thread. The reward crosses over through
// the atomic RewardAct; the other handlers that touch game state (the
// banner's opening handler moves UI rectangles, the closed handlers request
// new adverts) hand themselves over to the per-frame step the same way when
// they are called off the main loop. The banner's closed handler only logs,
// but waits too so the two banner log lines keep their order.
//
// The scene holds one, created with the scene and never destroyed (or use
// ads::CreateAdServices in ads.h):
//
//   auto& ads = tree.CreateNode("AdmobManager").Add<AdmobManager>();
//   ads.rects = {&bottomBar, &shopPanel};  // lifted above the banner
//
// The services it talks to are installed with ads::SetAdServices before the
// scene's first frame (the desktop stand-ins: ads::InstallDesktopAdServices).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/ad_services.h"
#include "engine/node.h"
#include "engine/ui.h"

class AdmobManager : public engine::ComponentOf<AdmobManager> {
 public:
  AdmobManager();
  AdmobManager(const AdmobManager& other);  // copies what the scene set up, nothing live
  ~AdmobManager() override;

  // The registered instance; when none is registered or it is gone, the
  // first AdmobManager among the loaded scene objects, registered now.
  static AdmobManager* Instance();

  engine::Ref<engine::Canvas> canvasScaler;  // set up with the scene; nothing reads it
  std::vector<engine::Ref<engine::UiRect>> rects;  // bottom edges lifted above the banner

  // A reward was earned and its action has yet to run.
  static std::atomic<bool> RewardAct;

  // Returns false when no advert of either service was ready; then nothing
  // is shown and `_act` is dropped.
  static bool ShowRewardAds(std::function<void()> _act);
  static bool ShowInterstitial();

  void hideBanner();
  // The banner's height in UI units, and in dp (32, 50 or 90).
  static float DPToPixel();
  static int CalculateBannerHeight();

  void RequestBanner();
  static void LoadRewardAds();
  static void LoadInterstitial();
  static void RewardAction();

  static std::string Get_RewardAds_UnitIDByType();
  static std::string Get_InterstitialAds_UnitIDByType();

  // Primary network: banner.
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  // Primary network: rewarded advert.
  static void HandleRewardedAdLoaded();
  static void HandleRewardedAdFailedToLoad(const ads::AdError& error);
  static void HandleRewardedAdOpening();
  static void HandleRewardedAdFailedToShow(const ads::AdError& error);
  static void HandleUserEarnedReward(const ads::Reward& reward);
  static void HandleRewardedAdClosed();
  // Primary network: interstitial.
  static void HandleOnAdLoaded();
  static void HandleOnAdFailedToLoad(const ads::AdError& error);
  static void HandleOnAdOpenedInter();
  static void HandleOnAdClosedInter();
  // Second service.
  static void HandleSecondAdReady(const std::string& placement);
  static void HandleSecondAdError(const std::string& message);
  static void HandleSecondAdStarted(const std::string& placement);
  static void HandleSecondAdFinished(const std::string& placement, ads::ShowResult result);

  static constexpr const char* kRewardedPlacement = "Rewarded_Android";
  static constexpr const char* kInterstitialPlacement = "Interstitial_Android";

  void Created() override;
  void Start() override;
  void Update() override;  // the hand-over step
  void RemapRefs(const engine::RefRemapper& map) override;

  // For the driver's dump: the lift last applied to `rects` (0 before any
  // and after hideBanner), reward actions run, interstitials shown.
  float AppliedOffset() const { return applied_offset_; }
  static int RewardActionsRun();
  static int InterstitialsShown();

  // Forgets every static (registered instance, pending action, adverts,
  // counters). Tests only.
  static void ResetForTest();

 private:
  class SecondListener;
  void LiftRects(float y);
  static bool OnMainLoop();

  std::shared_ptr<ads::BannerView> bannerView;
  std::shared_ptr<SecondListener> listener_;
  // Banner events that arrived off the main loop, for the next frame. The
  // closed one waits too, so the two log lines keep their order.
  struct BannerHandOver {
    std::atomic<bool> opened{false};
    std::atomic<bool> closed{false};
  };
  std::shared_ptr<BannerHandOver> banner_events_ = std::make_shared<BannerHandOver>();
  float applied_offset_ = 0;
};
