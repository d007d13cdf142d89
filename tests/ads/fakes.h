/*
 * Replaces both ad networks with recorders that do nothing by themselves, so a test plays the part
 * of the services. MediatorFixture installs Primary and Second, then adds an AdmobManager whose
 * first frame asks them for adverts. The Create methods append each new fake to a list, so back()
 * is the latest request. A test then sets loaded or ready, calls the mediator, and raises an
 * advert's callbacks or Second::Finish. Services, settings, screen, log and the mediator's statics
 * outlive a single test, so the fixture resets them around each one.
 */
#pragma once
// Ad services the tests drive by hand: adverts load when told to, and
// events fire when the test raises them.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_services.h"
#include "ads/ad_mediator.h"
#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/settings.h"

namespace fakes {

struct Banner : ads::BannerView {
  int loads = 0;
  bool hidden = false;
  void LoadAd(const ads::AdRequest&) override { ++loads; }
  void Hide() override { hidden = true; }
};

// LoadAd only counts: it neither sets loaded nor raises an event. Show leaves loaded as it was, so
// a test that wants an advert used up must clear the flag itself.
struct Rewarded : ads::RewardedAd {
  std::string unit;
  bool loaded = false;
  int loads = 0;
  int shows = 0;
  void LoadAd(const ads::AdRequest&) override { ++loads; }
  bool IsLoaded() const override { return loaded; }
  void Show() override { ++shows; }
};

struct Interstitial : ads::InterstitialAd {
  std::string unit;
  bool loaded = false;
  int loads = 0;
  int shows = 0;
  void LoadAd(const ads::AdRequest&) override { ++loads; }
  bool IsLoaded() const override { return loaded; }
  void Show() override { ++shows; }
};

// The lists share ownership of the adverts, so a test can still raise late events on one the
// mediator has replaced.
struct Primary : ads::PrimaryAdNetwork {
  int inits = 0;
  std::vector<std::shared_ptr<Banner>> banners;
  std::vector<std::shared_ptr<Rewarded>> rewarded;
  std::vector<std::shared_ptr<Interstitial>> interstitials;
  std::vector<std::thread::id> created_on;  // threads that asked for adverts
  // The callback is dropped, so the mediator never hears that initialisation finished.
  void Initialize(std::function<void()>) override { ++inits; }
  std::shared_ptr<ads::BannerView> CreateBanner(const std::string&, ads::BannerSize, ads::BannerPosition) override {
    banners.push_back(std::make_shared<Banner>());
    return banners.back();
  }
  std::shared_ptr<ads::RewardedAd> CreateRewardedAd(const std::string& unit) override {
    created_on.push_back(std::this_thread::get_id());
    rewarded.push_back(std::make_shared<Rewarded>());
    rewarded.back()->unit = unit;
    return rewarded.back();
  }
  std::shared_ptr<ads::InterstitialAd> CreateInterstitialAd(const std::string& unit) override {
    created_on.push_back(std::this_thread::get_id());
    interstitials.push_back(std::make_shared<Interstitial>());
    interstitials.back()->unit = unit;
    return interstitials.back();
  }
};

struct Second : ads::SecondAdService {
  std::string game_id;
  std::vector<std::shared_ptr<ads::SecondAdListener>> listeners;
  std::set<std::string> ready;
  std::vector<std::string> shows;
  void Initialize(const std::string& id) override { game_id = id; }
  void AddListener(std::shared_ptr<ads::SecondAdListener> l) override { listeners.push_back(std::move(l)); }
  void RemoveListener(const std::shared_ptr<ads::SecondAdListener>& l) override { std::erase(listeners, l); }
  bool IsReady(const std::string& p) const override { return ready.count(p) > 0; }
  // Showing uses up the readiness of that placement; a test must put it back in ready before the
  // next show.
  void Show(const std::string& p) override {
    shows.push_back(p);
    ready.erase(p);
  }
  // Walks the live list, so a listener must not add or remove listeners from inside OnFinished.
  void Finish(const std::string& p, ads::ShowResult r) {
    for (auto& l : listeners) l->OnFinished(p, r);
  }
};

// A scene with one mediator over the fakes. Begin() runs the first frame,
// where the mediator starts.
struct MediatorFixture : ::testing::Test {
  engine::SceneTree tree;
  std::shared_ptr<Primary> primary = std::make_shared<Primary>();
  std::shared_ptr<Second> second = std::make_shared<Second>();
  AdmobManager* m = nullptr;

  // A derived fixture that overrides this must call it before using m. The mediator is added last,
  // after old state is cleared and the fakes are in place; it starts only with the first frame.
  void SetUp() override {
    AdmobManager::ResetForTest();
    engine::ResetAllSettings();
    engine::Screen() = {};
    engine::TakeLogLines();
    ads::SetAdServices(primary, second);
    m = &tree.CreateNode("AdmobManager").Add<AdmobManager>();
  }
  // Runs while tree and its mediator still exist, as members are destroyed only after TearDown.
  void TearDown() override {
    ads::SetAdServices(nullptr, nullptr);
    AdmobManager::ResetForTest();
    engine::ResetAllSettings();
    engine::Screen() = {};
  }
  void Begin() { Frame(); }
  void Frame() { tree.RunFrame(1.0 / 60.0); }
  static bool Logged(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

}  // namespace fakes
