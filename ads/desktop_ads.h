#pragma once
// Desktop and headless stand-ins for both ad services.
//
// A full-screen advert is a card drawn over the game (an engine::Overlay)
// with a countdown and a close control in the top-right corner. Watching to
// the end earns the reward; closing early does not. While a card shows the
// game is paused (SceneTree::paused), as it is on a phone, and set back when
// it closes. How adverts behave follows the setting "ads.mode" (see
// ad_settings.h); it applies at once: in "none" and "primary-none" adverts
// already loaded report not loaded and the banner bar goes away.
//
// The banner is a UI bar along the bottom edge, on its own canvas above the
// game's; it takes presses only inside itself. A press on it opens the
// advertiser's page (a card, with the banner's opening and closed events).
//
// Timing runs on the overlay's Tick, which the scene tree calls at the start
// of every frame, paused or not: loads take "ads.load_seconds"; a card
// counts down "ads.advert_seconds" and then closes by itself, watched to the
// end (in "skip" it closes one frame after it opens). So a headless script
// only needs `frames` or `seconds`; in the window the close control ends it
// early. Events come out in that Tick, never inside the call that caused
// them: the primary network's loaded, failed, opening and closed events on
// the main loop; the reward, the banner's events and all of the second
// service's notifications from a worker thread. The Tick waits for that
// thread, so a headless run repeats exactly.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_services.h"
#include "engine/node.h"
#include "engine/scene_tree.h"

namespace ads {

class StandInAdvert;

class DesktopAds final : public engine::Overlay,
                         public PrimaryAdNetwork,
                         public SecondAdService,
                         public std::enable_shared_from_this<DesktopAds> {
 public:
  // What a card on screen is, for the driver's dump and tests.
  struct CardInfo {
    std::string service;    // "primary", "second" or "banner"
    std::string kind;       // "rewarded", "interstitial" or "page"
    std::string placement;  // second service only
    double seconds_left = 0;
  };

  explicit DesktopAds(engine::SceneTree& tree);
  ~DesktopAds() override;
  DesktopAds(const DesktopAds&) = delete;
  DesktopAds& operator=(const DesktopAds&) = delete;

  // Leaves the scene tree (its overlay list, the pause) and stops serving.
  void Detach();

  std::optional<CardInfo> Card() const;
  bool BannerShown() const;
  // A press released on the banner bar: opens the advertiser's page.
  void PressBanner();
  // Every card opened so far, as "service kind[ placement]".
  const std::vector<std::string>& History() const { return history_; }

  // engine::Overlay
  void Tick(double real_dt) override;
  bool HandlePointer(const engine::PointerEvent& e) override;
  void Draw(engine::Renderer& r) override;
  bool Visible() const override { return card_.has_value(); }
  bool CoversSoon() const override { return !queue_.empty(); }

  // PrimaryAdNetwork
  void Initialize(std::function<void()> on_complete) override;
  std::shared_ptr<BannerView> CreateBanner(const std::string& unit_id, BannerSize size,
                                           BannerPosition position) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& unit_id) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& unit_id) override;

  // SecondAdService
  void Initialize(const std::string& game_id) override;
  void AddListener(std::shared_ptr<SecondAdListener> listener) override;
  void RemoveListener(const std::shared_ptr<SecondAdListener>& listener) override;
  bool IsReady(const std::string& placement) const override;
  void Show(const std::string& placement) override;

  // Called by the stand-in adverts.
  bool PrimaryServes() const;
  void StartLoad(const std::shared_ptr<StandInAdvert>& advert);
  void QueueCard(const std::shared_ptr<StandInAdvert>& advert);
  void Post(bool worker, std::function<void()> fn);

  // The banner bar's node; built by InstallDesktopAdServices.
  engine::NodeRef banner_bar;

 private:
  struct Placement {
    std::string name;
    bool rewarded = false;
    bool ready = false;
    bool showing = false;
    double load_left = 0;
  };
  struct Pending {
    std::shared_ptr<StandInAdvert> advert;  // null: a second-service placement
    std::string placement;
    double seconds_left = 0;
    int ticks = 0;
  };
  struct Event {
    bool worker;
    std::function<void()> fn;
  };
  Placement* FindPlacement(const std::string& name);
  const Placement* FindPlacement(const std::string& name) const;
  void NotifySecond(std::function<void(SecondAdListener&)> fn);
  void OpenCard(Pending p);
  void EndCard(bool watched);
  void UpdateBannerBar();

  engine::SceneTree* tree_;
  bool was_paused_ = false;
  std::vector<std::weak_ptr<StandInAdvert>> loads_;
  std::weak_ptr<StandInAdvert> banner_;  // the latest banner made
  std::deque<Pending> queue_;
  std::optional<Pending> card_;
  bool close_down_ = false;
  bool close_requested_ = false;
  std::vector<Event> events_;
  bool second_initialised_ = false;
  std::string second_game_id_;
  std::vector<Placement> placements_;
  std::vector<std::shared_ptr<SecondAdListener>> listeners_;
  std::vector<std::string> history_;
};

// Builds the stand-ins into `tree` (a node "AdServices" owns them and takes
// them down with the scene) and makes them the services the mediator uses.
DesktopAds& InstallDesktopAdServices(engine::SceneTree& tree);
// The installed stand-ins, or null.
DesktopAds* CurrentDesktopAds();

}  // namespace ads
