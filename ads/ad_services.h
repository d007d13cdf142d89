#pragma once
// What the game needs of its two outside ad services, and nothing more.
//
// The primary ad network supplies a banner, rewarded and interstitial
// adverts as objects with events; the second ad service shows adverts by
// placement name and reports to listeners. A phone build wraps the real
// services behind these; the desktop and headless builds use the stand-ins
// of desktop_ads.h.
//
// Events may arrive on any thread and at any time after the call that
// caused them (never inside it). Handlers are set right after an advert is
// created, before it loads, and not changed afterwards.
#include <functional>
#include <memory>
#include <string>

namespace ads {

struct AdRequest {};  // the game only ever sends a default request

struct AdError {
  int code = 0;
  std::string message;
};

struct Reward {
  std::string type;
  double amount = 0;
};

// Full width, with a height the network picks from the screen height.
enum class BannerSize { FullWidth };
enum class BannerPosition { Bottom };

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Hide() = 0;
  std::function<void()> on_opening;
  std::function<void()> on_closed;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  std::function<void()> on_loaded;
  std::function<void(const AdError&)> on_failed_to_load;
  std::function<void()> on_opening;
  std::function<void(const AdError&)> on_failed_to_show;
  std::function<void(const Reward&)> on_user_earned_reward;
  std::function<void()> on_closed;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  std::function<void()> on_loaded;
  std::function<void(const AdError&)> on_failed_to_load;
  std::function<void()> on_opening;
  std::function<void()> on_closed;
};

class PrimaryAdNetwork {
 public:
  virtual ~PrimaryAdNetwork() = default;
  virtual void Initialize(std::function<void()> on_complete) = 0;
  virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unit_id, BannerSize size,
                                                   BannerPosition position) = 0;
  virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& unit_id) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& unit_id) = 0;
};

enum class ShowResult { Failed, Skipped, Finished };

class SecondAdListener {
 public:
  virtual ~SecondAdListener() = default;
  virtual void OnReady(const std::string& placement) = 0;
  virtual void OnError(const std::string& message) = 0;
  virtual void OnStarted(const std::string& placement) = 0;
  virtual void OnFinished(const std::string& placement, ShowResult result) = 0;
};

class SecondAdService {
 public:
  virtual ~SecondAdService() = default;
  virtual void Initialize(const std::string& game_id) = 0;
  virtual void AddListener(std::shared_ptr<SecondAdListener> listener) = 0;
  virtual void RemoveListener(const std::shared_ptr<SecondAdListener>& listener) = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  virtual void Show(const std::string& placement) = 0;
};

// The services the mediator talks to (main loop only). Null: that service
// is absent and never has an advert.
void SetAdServices(std::shared_ptr<PrimaryAdNetwork> primary, std::shared_ptr<SecondAdService> second);
PrimaryAdNetwork* Primary();
SecondAdService* Second();

}  // namespace ads
