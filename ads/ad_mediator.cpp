#include "ads/ad_mediator.h"

#include <cmath>

#include "ads/ad_settings.h"
#include "engine/log.h"
#include "engine/scene_tree.h"

namespace {
engine::Ref<AdmobManager> instance;
// A reward action belongs to the one show of a rewarded advert it was given
// for: it runs only when that advert pays, and is dropped when that advert
// ends without paying. Shows are numbered from 1 on the main loop; 0 is none.
struct PendingReward {
  std::function<void()> act;
  uint64_t show = 0;
};
PendingReward EndAdAction;  // main loop only
std::atomic<uint64_t> g_shows{0};
// The latest show that paid its reward, and the latest that ended (closed,
// skipped or failed to show). Set from any thread; only ever raised, so a
// late event of an older advert cannot hide a newer one.
std::atomic<uint64_t> g_earned_show{0};
std::atomic<uint64_t> g_ended_show{0};
void Raise(std::atomic<uint64_t>& to, uint64_t show) {
  uint64_t seen = to.load();
  while (show > seen && !to.compare_exchange_weak(seen, show)) {
  }
}
// The show the current primary rewarded advert is on (one slot per advert
// object, read by its event handlers), and the second service's.
using ShowSlot = std::shared_ptr<std::atomic<uint64_t>>;
ShowSlot rewardedShow = std::make_shared<std::atomic<uint64_t>>(0);
std::atomic<uint64_t> g_second_rewarded_show{0};

std::shared_ptr<ads::RewardedAd> rewardedAd;
std::shared_ptr<ads::InterstitialAd> interstitialAd;

// Closed events that arrived off the main loop, run by the next frame.
std::atomic<bool> g_reload_rewarded{false};
std::atomic<bool> g_reload_interstitial{false};
std::atomic<std::thread::id> g_main_thread{};

int g_actions_run = 0;
int g_interstitials_shown = 0;
}  // namespace

std::atomic<bool> AdmobManager::RewardAct{false};

// The component as the second service's listener. It only reaches statics,
// so a call that lands after the component is gone is harmless.
class AdmobManager::SecondListener : public ads::SecondAdListener {
 public:
  void OnReady(const std::string& p) override { HandleSecondAdReady(p); }
  void OnError(const std::string& m) override { HandleSecondAdError(m); }
  void OnStarted(const std::string& p) override { HandleSecondAdStarted(p); }
  void OnFinished(const std::string& p, ads::ShowResult r) override { HandleSecondAdFinished(p, r); }
};

AdmobManager::AdmobManager() : listener_(std::make_shared<SecondListener>()) {}

AdmobManager::AdmobManager(const AdmobManager& other)
    : ComponentOf(other),
      canvasScaler(other.canvasScaler),
      rects(other.rects),
      listener_(std::make_shared<SecondListener>()) {}

AdmobManager::~AdmobManager() {
  if (auto* second = ads::Second()) second->RemoveListener(listener_);
}

bool AdmobManager::OnMainLoop() { return std::this_thread::get_id() == g_main_thread.load(); }

AdmobManager* AdmobManager::Instance() {
  if (AdmobManager* m = instance.get()) return m;
  engine::SceneTree* tree = engine::SceneTree::Current();
  if (!tree) return nullptr;
  AdmobManager* found = tree->FindComponent<AdmobManager>();
  if (found) instance = found;
  return found;
}

void AdmobManager::Created() {
  // The first copy is the one kept for the app's life (our one scene is
  // never unloaded); a later copy is not registered.
  if (!instance) {
    instance = this;
    g_main_thread = std::this_thread::get_id();
  }
}

void AdmobManager::Start() {
  ads::SecondAdService* second = ads::Second();
  ads::PrimaryAdNetwork* primary = ads::Primary();
  if (!second && !primary) engine::Log("ads: no ad services; adverts are off");
  if (second) {
    second->AddListener(listener_);
    second->Initialize(*ads::kSecondGameIdAndroid);
  }
  if (primary) primary->Initialize([] {});
  RequestBanner();
  LoadRewardAds();
  LoadInterstitial();
}

void AdmobManager::Update() {
  if (banner_events_->opened.exchange(false)) HandleOnAdOpened();
  if (banner_events_->closed.exchange(false)) HandleOnAdClosed();
  if (g_reload_rewarded.exchange(false)) LoadRewardAds();
  if (g_reload_interstitial.exchange(false)) LoadInterstitial();
  // Cleared before the action runs: a reward landing meanwhile is kept for
  // the next frame instead of being wiped by a late store.
  if (RewardAct.exchange(false)) RewardAction();
  // The service reports the reward before the close, so a close seen here
  // comes after any reward of the same show, which ran above.
  if (EndAdAction.show != 0 && g_ended_show.load() >= EndAdAction.show && g_earned_show.load() != EndAdAction.show)
    EndAdAction = {};
}

void AdmobManager::RemapRefs(const engine::RefRemapper& map) {
  map(canvasScaler);
  map(rects);
}

void AdmobManager::RewardAction() {
  // Only the advert the action was given for pays it; a reward of any
  // other show leaves it be.
  if (!EndAdAction.act || g_earned_show.load() != EndAdAction.show) return;
  // Taken out first, so an action that asks for another advert keeps the
  // new one pending, and an action that throws is not run again.
  std::function<void()> act = std::move(EndAdAction.act);
  EndAdAction = {};
  ++g_actions_run;
  act();
}

bool AdmobManager::ShowRewardAds(std::function<void()> _act) {
  // Replaces any action still pending: its advert can no longer pay it.
  EndAdAction = {std::move(_act), ++g_shows};
  if (rewardedAd && rewardedAd->IsLoaded()) {
    rewardedShow->store(EndAdAction.show);
    rewardedAd->Show();
    return true;
  }
  LoadRewardAds();
  ads::SecondAdService* second = ads::Second();
  if (second && second->IsReady(kRewardedPlacement)) {
    g_second_rewarded_show = EndAdAction.show;
    second->Show(kRewardedPlacement);
    return true;
  }
  EndAdAction = {};  // nothing shown: nothing can pay it later
  return false;
}

bool AdmobManager::ShowInterstitial() {
  if (interstitialAd) {
    if (interstitialAd->IsLoaded()) {
      interstitialAd->Show();
      ++g_interstitials_shown;
      return true;
    }
    LoadInterstitial();
  }
  ads::SecondAdService* second = ads::Second();
  if (second && second->IsReady(kInterstitialPlacement)) {
    second->Show(kInterstitialPlacement);
    ++g_interstitials_shown;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- banner

int AdmobManager::CalculateBannerHeight() {
  const engine::ScreenInfo& screen = engine::Screen();
  // Round half to even (the default rounding mode): 2.5 -> 2, 3.5 -> 4.
  int s = (int)std::nearbyint(screen.dpi / 160.0f);
  if (screen.height <= 400 * s) return 32;
  if (screen.height > 720 * s) return 90;
  return 50;
}

float AdmobManager::DPToPixel() {
  const engine::ScreenInfo& screen = engine::Screen();
  // Single precision, left to right: the UI layout was tuned to this value.
  return screen.dpi * 1920.0f / (float)screen.height / 160.0f * (float)CalculateBannerHeight() * 1080.0f /
         (float)screen.width;
}

void AdmobManager::LiftRects(float y) {
  for (auto& r : rects)
    if (engine::UiRect* rect = r.get()) rect->SetOffsetMin({rect->OffsetMin().x, y});
  applied_offset_ = y;
}

void AdmobManager::RequestBanner() {
  if (ads::PrimaryAdNetwork* primary = ads::Primary()) {
    bannerView = primary->CreateBanner(*ads::kBannerUnit, ads::BannerSize::FullWidth, ads::BannerPosition::Bottom);
    // The banner calls back when the network says, maybe after the manager is gone.
    engine::Ref<AdmobManager> self = this;
    auto later = banner_events_;
    bannerView->on_opening = [self, later] {
      if (!OnMainLoop()) {
        later->opened = true;
        return;
      }
      if (AdmobManager* m = self.get()) m->HandleOnAdOpened();
    };
    bannerView->on_closed = [self, later] {
      if (!OnMainLoop()) {
        later->closed = true;
        return;
      }
      if (AdmobManager* m = self.get()) m->HandleOnAdClosed();
    };
  }
  ads::AdRequest request;
  // Lifted now, before the banner loads, and kept whether or not it shows.
  LiftRects(DPToPixel());
  if (bannerView) bannerView->LoadAd(request);
}

void AdmobManager::hideBanner() {
  if (bannerView) bannerView->Hide();
  LiftRects(0);
}

void AdmobManager::HandleOnAdOpened() {
  LiftRects(DPToPixel());
  engine::Log("HandleAdOpened event received");
}

void AdmobManager::HandleOnAdClosed() { engine::Log("HandleAdClosed event received"); }

// ---------------------------------------------------------------- rewarded

void AdmobManager::LoadRewardAds() {
  ads::PrimaryAdNetwork* primary = ads::Primary();
  if (!primary) return;
  auto ad = primary->CreateRewardedAd(Get_RewardAds_UnitIDByType());
  ShowSlot show = std::make_shared<std::atomic<uint64_t>>(0);
  ad->on_loaded = [] { HandleRewardedAdLoaded(); };
  ad->on_failed_to_load = [](const ads::AdError& e) { HandleRewardedAdFailedToLoad(e); };
  ad->on_opening = [] { HandleRewardedAdOpening(); };
  ad->on_failed_to_show = [show](const ads::AdError& e) {
    Raise(g_ended_show, show->load());
    HandleRewardedAdFailedToShow(e);
  };
  ad->on_user_earned_reward = [show](const ads::Reward& r) {
    Raise(g_earned_show, show->load());  // before the flag, so the frame step sees whose reward it is
    HandleUserEarnedReward(r);
  };
  ad->on_closed = [show] {
    Raise(g_ended_show, show->load());
    HandleRewardedAdClosed();
  };
  rewardedAd = ad;
  rewardedShow = show;
  ad->LoadAd(ads::AdRequest{});
}

// A failed load is not retried until the next show asks for a new advert.
void AdmobManager::HandleRewardedAdLoaded() {}
void AdmobManager::HandleRewardedAdFailedToLoad(const ads::AdError&) {}
void AdmobManager::HandleRewardedAdOpening() {}
void AdmobManager::HandleRewardedAdFailedToShow(const ads::AdError&) {}

void AdmobManager::HandleUserEarnedReward(const ads::Reward&) { RewardAct = true; }

void AdmobManager::HandleRewardedAdClosed() {
  if (!OnMainLoop()) {
    g_reload_rewarded = true;
    return;
  }
  LoadRewardAds();
}

// ---------------------------------------------------------------- interstitial

void AdmobManager::LoadInterstitial() {
  ads::PrimaryAdNetwork* primary = ads::Primary();
  if (!primary) return;
  auto ad = primary->CreateInterstitialAd(Get_InterstitialAds_UnitIDByType());
  ad->on_loaded = [] { HandleOnAdLoaded(); };
  ad->on_failed_to_load = [](const ads::AdError& e) { HandleOnAdFailedToLoad(e); };
  ad->on_opening = [] { HandleOnAdOpenedInter(); };
  ad->on_closed = [] { HandleOnAdClosedInter(); };
  interstitialAd = ad;
  ad->LoadAd(ads::AdRequest{});
}

void AdmobManager::HandleOnAdLoaded() {}
void AdmobManager::HandleOnAdFailedToLoad(const ads::AdError&) {}
void AdmobManager::HandleOnAdOpenedInter() {}

void AdmobManager::HandleOnAdClosedInter() {
  if (!OnMainLoop()) {
    g_reload_interstitial = true;
    return;
  }
  LoadInterstitial();
}

// ---------------------------------------------------------------- second service

void AdmobManager::HandleSecondAdReady(const std::string&) {}
void AdmobManager::HandleSecondAdError(const std::string&) {}
void AdmobManager::HandleSecondAdStarted(const std::string&) {}

// Only the rewarded placement pays, and only the action it was shown for;
// an interstitial watched to the end pays nothing.
void AdmobManager::HandleSecondAdFinished(const std::string& placement, ads::ShowResult result) {
  if (placement != kRewardedPlacement) return;
  uint64_t show = g_second_rewarded_show.load();
  if (result != ads::ShowResult::Finished) {
    Raise(g_ended_show, show);
    return;
  }
  Raise(g_earned_show, show);
  Raise(g_ended_show, show);
  RewardAct = true;
}

// ---------------------------------------------------------------- the rest

std::string AdmobManager::Get_RewardAds_UnitIDByType() { return *ads::kRewardedUnit; }
std::string AdmobManager::Get_InterstitialAds_UnitIDByType() { return *ads::kInterstitialUnit; }

int AdmobManager::RewardActionsRun() { return g_actions_run; }
int AdmobManager::InterstitialsShown() { return g_interstitials_shown; }

void AdmobManager::ResetForTest() {
  instance = {};
  EndAdAction = {};
  g_shows = 0;
  g_earned_show = 0;
  g_ended_show = 0;
  rewardedShow = std::make_shared<std::atomic<uint64_t>>(0);
  g_second_rewarded_show = 0;
  RewardAct = false;
  rewardedAd.reset();
  interstitialAd.reset();
  g_reload_rewarded = false;
  g_reload_interstitial = false;
  g_main_thread = std::thread::id{};
  g_actions_run = 0;
  g_interstitials_shown = 0;
}
