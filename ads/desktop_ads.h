#pragma once
// Desktop and headless stand-ins for both ad services.
//
// A full-screen advert is a card drawn over the game (AdCardOverlay, an
// engine::Overlay) with a countdown and a close control in the top-right
// corner. Watching to the end earns the reward; closing early does not.
// While a card shows the game is paused (SceneTree::paused), as it is on a
// phone, and set back when it closes. Both stand-in services
// (StandInPrimaryNetwork, StandInSecondService) queue their cards on that
// one overlay. How adverts behave follows the setting "ads.mode" (see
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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_services.h"
#include "engine/node.h"
#include "engine/scene_tree.h"

namespace ads {

// Events the stand-ins send, held until the overlay's tick runs them: on
// the main loop, or on a worker thread the tick waits for.
class AdEvents {
 public:
  void Post(bool worker, std::function<void()> fn);
  void RunAll();
  // Drops what is held and takes no more.
  void Close();
  bool Open() const { return open_; }

 private:
  struct Event {
    bool worker;
    std::function<void()> fn;
  };
  std::vector<Event> events_;
  bool open_ = true;
};

// A stand-in service's share of each overlay tick.
class StandInService {
 public:
  virtual ~StandInService() = default;
  // Before the cards: loads and placements move on by `dt` seconds.
  virtual void Advance(double dt) = 0;
  // After a card has opened or closed.
  virtual void CardsSettled() {}
};

// The full-screen advert card, shared by both services: one at a time, the
// rest queued, each a countdown the player may close early.
class AdCardOverlay final : public engine::Overlay {
 public:
  // What a card on screen is, for the driver's dump and tests.
  struct CardInfo {
    std::string service;    // "primary", "second" or "banner"
    std::string kind;       // "rewarded", "interstitial" or "page"
    std::string placement;  // second service only
    double seconds_left = 0;
  };
  struct Card {
    CardInfo info;
    std::function<void()> opened;
    std::function<void(bool watched)> ended;
  };

  AdCardOverlay(engine::SceneTree& tree, std::shared_ptr<AdEvents> events);
  ~AdCardOverlay() override;
  AdCardOverlay(const AdCardOverlay&) = delete;
  AdCardOverlay& operator=(const AdCardOverlay&) = delete;

  // Leaves the scene tree (its overlay list, the pause); shows no more.
  void Detach();
  bool Attached() const { return tree_ != nullptr; }
  // Ticked in this order, ahead of the cards.
  void AddService(StandInService* service) { services_.push_back(service); }

  void Queue(Card card);
  std::optional<CardInfo> Shown() const;
  // A card shows or waits to.
  bool Busy() const { return card_ || !queue_.empty(); }
  // Every card opened so far, as "service kind[ placement]".
  const std::vector<std::string>& History() const { return history_; }

  // engine::Overlay
  void Tick(double real_dt) override;
  bool HandlePointer(const engine::PointerEvent& e) override;
  void Draw(engine::Renderer& r) override;
  bool Visible() const override { return card_.has_value(); }
  bool CoversSoon() const override { return !queue_.empty(); }

 private:
  void StepCard(double dt);
  void OpenCard(Card c);
  void EndCard(bool watched);

  engine::SceneTree* tree_;
  std::shared_ptr<AdEvents> events_;
  std::vector<StandInService*> services_;
  bool was_paused_ = false;
  std::deque<Card> queue_;
  std::optional<Card> card_;
  bool close_down_ = false;
  bool close_requested_ = false;
  std::vector<std::string> history_;
};

class StandInAdvert;

// The primary network: a banner, rewarded and interstitial adverts that load
// for a while and then show as cards.
class StandInPrimaryNetwork final : public PrimaryAdNetwork,
                                    public StandInService,
                                    public std::enable_shared_from_this<StandInPrimaryNetwork> {
 public:
  StandInPrimaryNetwork(std::shared_ptr<AdCardOverlay> cards, std::shared_ptr<AdEvents> events);

  bool BannerShown() const;
  // A press released on the banner bar: opens the advertiser's page.
  void PressBanner();
  // The banner bar's node; built by InstallDesktopAdServices.
  engine::NodeRef banner_bar;

  // PrimaryAdNetwork
  void Initialize(std::function<void()> on_complete) override;
  std::shared_ptr<BannerView> CreateBanner(const std::string& unit_id, BannerSize size,
                                           BannerPosition position) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& unit_id) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& unit_id) override;

  // StandInService
  void Advance(double dt) override;
  void CardsSettled() override;

  // Called by the stand-in adverts.
  bool Serves() const;
  void StartLoad(const std::shared_ptr<StandInAdvert>& advert);
  void QueueCard(const std::shared_ptr<StandInAdvert>& advert);
  void Post(bool worker, std::function<void()> fn);

 private:
  std::shared_ptr<AdCardOverlay> cards_;
  std::shared_ptr<AdEvents> events_;
  std::vector<std::weak_ptr<StandInAdvert>> loads_;
  std::weak_ptr<StandInAdvert> banner_;  // the latest banner made
};

// The second service: two placements that become ready after a load and
// show as cards, reporting to listeners.
class StandInSecondService final : public SecondAdService, public StandInService {
 public:
  StandInSecondService(std::shared_ptr<AdCardOverlay> cards, std::shared_ptr<AdEvents> events);

  // SecondAdService
  void Initialize(const std::string& game_id) override;
  void AddListener(std::shared_ptr<SecondAdListener> listener) override;
  void RemoveListener(const std::shared_ptr<SecondAdListener>& listener) override;
  bool IsReady(const std::string& placement) const override;
  void Show(const std::string& placement) override;

  // StandInService
  void Advance(double dt) override;

 private:
  struct Placement {
    std::string name;
    bool rewarded = false;
    bool ready = false;
    bool showing = false;
    double load_left = 0;
  };
  Placement* FindPlacement(const std::string& name);
  const Placement* FindPlacement(const std::string& name) const;
  void Notify(std::function<void(SecondAdListener&)> fn);
  void Ended(const std::string& placement, bool watched);

  std::shared_ptr<AdCardOverlay> cards_;
  std::shared_ptr<AdEvents> events_;
  bool initialised_ = false;
  std::string game_id_;
  std::vector<Placement> placements_;
  std::vector<std::shared_ptr<SecondAdListener>> listeners_;
};

// The stand-ins as InstallDesktopAdServices builds them.
struct DesktopAds {
  std::shared_ptr<AdEvents> events;
  std::shared_ptr<AdCardOverlay> cards;
  std::shared_ptr<StandInPrimaryNetwork> primary;
  std::shared_ptr<StandInSecondService> second;
};

// Builds the stand-ins into `tree` (a node "AdServices" owns them and takes
// them down with the scene) and makes them the services the mediator uses.
DesktopAds& InstallDesktopAdServices(engine::SceneTree& tree);
// The installed stand-ins, or null.
DesktopAds* CurrentDesktopAds();

}  // namespace ads
