#include "ads/desktop_ads.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "ads/ad_settings.h"
#include "engine/renderer.h"
#include "engine/ui.h"

namespace ads {
namespace {
constexpr double kEpsilon = 1e-6;  // 60 headless ticks make one second
DesktopAds* g_current = nullptr;

enum class Mode { Ready, Skip, None, PrimaryNone };
Mode CurrentMode() {
  const std::string& m = *kMode;
  if (m == "skip") return Mode::Skip;
  if (m == "none") return Mode::None;
  if (m == "primary-none") return Mode::PrimaryNone;
  return Mode::Ready;
}
bool PrimaryServes(Mode m) { return m == Mode::Ready || m == Mode::Skip; }
bool SecondServes(Mode m) { return m != Mode::None; }
bool WatchToEnd(Mode m) { return m == Mode::Ready || m == Mode::PrimaryNone; }

// The network picks the banner height from the screen height in dp.
int BannerHeightDp() {
  const engine::ScreenInfo& s = engine::Screen();
  float height_dp = (float)s.height * 160.0f / std::max(1.0f, s.dpi);
  return height_dp <= 400 ? 32 : height_dp <= 720 ? 50 : 90;
}
// That height in pixels of the game's 1080 x 1920 screen.
float BannerHeightPixels() {
  const engine::ScreenInfo& s = engine::Screen();
  return (float)BannerHeightDp() * s.dpi / 160.0f * (float)engine::kScreenHeight / (float)std::max(1, s.height);
}

engine::Rect CloseBox() { return {(float)engine::kScreenWidth - 190, (float)engine::kScreenHeight - 190, 150, 150}; }

// Owns the stand-ins; they leave the scene tree with it.
class DesktopAdsHost : public engine::ComponentOf<DesktopAdsHost> {
 public:
  DesktopAdsHost() = default;
  DesktopAdsHost(const DesktopAdsHost& o) : ComponentOf(o) {}  // a copy serves nothing
  ~DesktopAdsHost() override {
    if (ads) ads->Detach();
  }
  std::shared_ptr<DesktopAds> ads;
};
}  // namespace

// ---------------------------------------------------------------- adverts

// The part the three primary-network adverts share: load state, and what
// happens when a load ends or a card opens or closes.
class StandInAdvert : public std::enable_shared_from_this<StandInAdvert> {
 public:
  enum class State { Idle, Loading, Loaded, Failed, Used };
  explicit StandInAdvert(std::weak_ptr<DesktopAds> host) : host_(std::move(host)) {}
  virtual ~StandInAdvert() = default;
  virtual void LoadEnded(bool ok) = 0;
  virtual void Opened() = 0;
  virtual void Ended(bool watched) = 0;
  virtual std::string Kind() const = 0;

  State state = State::Idle;
  double load_left = 0;
  bool hidden = false;  // banners

 protected:
  void Load() {
    auto h = host_.lock();
    if (!h || state == State::Loading) return;
    state = State::Loading;
    load_left = *kLoadSeconds;
    h->StartLoad(shared_from_this());
  }
  bool LoadedNow() const {
    auto h = host_.lock();
    return h && state == State::Loaded && h->PrimaryServes();
  }
  // Queues the card, or `failed` for the next tick.
  void ShowCard(std::function<void()> failed) {
    auto h = host_.lock();
    if (!h) return;
    if (!LoadedNow()) {
      h->Post(false, std::move(failed));
      return;
    }
    state = State::Used;  // one show per advert object
    h->QueueCard(shared_from_this());
  }
  void Post(bool worker, std::function<void()> fn) {
    if (auto h = host_.lock()) h->Post(worker, std::move(fn));
  }
  template <class T>
  std::shared_ptr<T> Self() {
    return std::static_pointer_cast<T>(shared_from_this());
  }
  // The loaded and opening events the two full-screen kinds share.
  template <class T>
  void EndLoad(bool ok) {
    state = ok ? State::Loaded : State::Failed;
    auto self = Self<T>();
    Post(false, [self, ok] {
      if (ok && self->on_loaded) self->on_loaded();
      if (!ok && self->on_failed_to_load) self->on_failed_to_load({3, "no fill"});
    });
  }
  template <class T>
  void PostOpening() {
    auto self = Self<T>();
    Post(false, [self] {
      if (self->on_opening) self->on_opening();
    });
  }

 private:
  std::weak_ptr<DesktopAds> host_;
};

namespace {
class StandInBanner final : public BannerView, public StandInAdvert {
 public:
  using StandInAdvert::StandInAdvert;
  void LoadAd(const AdRequest&) override { Load(); }
  void Hide() override { hidden = true; }
  void LoadEnded(bool ok) override { state = ok ? State::Loaded : State::Failed; }
  void Opened() override {
    auto self = Self<StandInBanner>();
    Post(true, [self] {
      if (self->on_opening) self->on_opening();
    });
  }
  void Ended(bool) override {
    auto self = Self<StandInBanner>();
    Post(true, [self] {
      if (self->on_closed) self->on_closed();
    });
  }
  std::string Kind() const override { return "page"; }
};

class StandInRewarded final : public RewardedAd, public StandInAdvert {
 public:
  using StandInAdvert::StandInAdvert;
  void LoadAd(const AdRequest&) override { Load(); }
  bool IsLoaded() const override { return LoadedNow(); }
  void Show() override {
    auto self = Self<StandInRewarded>();
    ShowCard([self] {
      if (self->on_failed_to_show) self->on_failed_to_show({1, "the advert has not loaded"});
    });
  }
  void LoadEnded(bool ok) override { EndLoad<StandInRewarded>(ok); }
  void Opened() override { PostOpening<StandInRewarded>(); }
  void Ended(bool watched) override {
    auto self = Self<StandInRewarded>();
    if (watched)
      Post(true, [self] {
        if (self->on_user_earned_reward) self->on_user_earned_reward({"reward", 1});
      });
    Post(false, [self] {
      if (self->on_closed) self->on_closed();
    });
  }
  std::string Kind() const override { return "rewarded"; }
};

class StandInInterstitial final : public InterstitialAd, public StandInAdvert {
 public:
  using StandInAdvert::StandInAdvert;
  void LoadAd(const AdRequest&) override { Load(); }
  bool IsLoaded() const override { return LoadedNow(); }
  void Show() override {
    ShowCard([] {});  // this advert kind has no failed-to-show event
  }
  void LoadEnded(bool ok) override { EndLoad<StandInInterstitial>(ok); }
  void Opened() override { PostOpening<StandInInterstitial>(); }
  void Ended(bool) override {
    auto self = Self<StandInInterstitial>();
    Post(false, [self] {
      if (self->on_closed) self->on_closed();
    });
  }
  std::string Kind() const override { return "interstitial"; }
};
}  // namespace

// ---------------------------------------------------------------- service

DesktopAds::DesktopAds(engine::SceneTree& tree) : tree_(&tree) {
  placements_ = {{"Rewarded_Android", true}, {"Interstitial_Android", false}};
  tree.AddOverlay(this);
}

DesktopAds::~DesktopAds() { Detach(); }

void DesktopAds::Detach() {
  if (!tree_) return;
  if (card_) tree_->paused = was_paused_;
  tree_->RemoveOverlay(this);
  tree_ = nullptr;
  card_.reset();
  queue_.clear();
  events_.clear();
  loads_.clear();
  if (g_current == this) g_current = nullptr;
  // Last: this may drop the last other owner of this object.
  if (ads::Primary() == static_cast<PrimaryAdNetwork*>(this)) SetAdServices(nullptr, nullptr);
}

bool DesktopAds::PrimaryServes() const { return tree_ && ads::PrimaryServes(CurrentMode()); }

void DesktopAds::StartLoad(const std::shared_ptr<StandInAdvert>& advert) {
  if (tree_) loads_.push_back(advert);
}

void DesktopAds::QueueCard(const std::shared_ptr<StandInAdvert>& advert) {
  if (tree_) queue_.push_back({advert, "", 0});
}

void DesktopAds::Post(bool worker, std::function<void()> fn) {
  if (tree_ && fn) events_.push_back({worker, std::move(fn)});
}

void DesktopAds::NotifySecond(std::function<void(SecondAdListener&)> fn) {
  auto listeners = listeners_;
  Post(true, [listeners, fn] {
    for (auto& l : listeners) fn(*l);
  });
}

std::optional<DesktopAds::CardInfo> DesktopAds::Card() const {
  if (!card_) return std::nullopt;
  CardInfo info;
  info.seconds_left = card_->seconds_left;
  if (card_->advert) {
    info.kind = card_->advert->Kind();
    info.service = info.kind == "page" ? "banner" : "primary";
  } else {
    const Placement* p = FindPlacement(card_->placement);
    info.service = "second";
    info.kind = p && p->rewarded ? "rewarded" : "interstitial";
    info.placement = card_->placement;
  }
  return info;
}

bool DesktopAds::BannerShown() const {
  auto b = banner_.lock();
  return b && b->state == StandInAdvert::State::Loaded && !b->hidden && PrimaryServes();
}

void DesktopAds::PressBanner() {
  if (card_ || !queue_.empty() || !BannerShown()) return;
  QueueCard(banner_.lock());
}

// ---------------------------------------------------------------- frame

void DesktopAds::Tick(double dt) {
  if (!tree_) return;
  const Mode mode = CurrentMode();

  std::vector<std::shared_ptr<StandInAdvert>> loaded;
  for (auto it = loads_.begin(); it != loads_.end();) {
    auto a = it->lock();
    if (!a || a->state != StandInAdvert::State::Loading) {
      it = loads_.erase(it);
      continue;
    }
    a->load_left -= dt;
    if (a->load_left <= kEpsilon) {
      loaded.push_back(a);
      it = loads_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& a : loaded) a->LoadEnded(ads::PrimaryServes(mode));

  if (second_initialised_)
    for (Placement& p : placements_) {
      if (!SecondServes(mode)) {
        p.ready = false;
        p.load_left = *kLoadSeconds;
      } else if (!p.ready && !p.showing) {
        p.load_left -= dt;
        if (p.load_left <= kEpsilon) {
          p.ready = true;
          std::string name = p.name;
          NotifySecond([name](SecondAdListener& l) { l.OnReady(name); });
        }
      }
    }

  if (card_) {
    if (close_requested_ || !WatchToEnd(mode)) {
      EndCard(false);
    } else {
      card_->seconds_left -= dt;
      if (card_->seconds_left <= kEpsilon) EndCard(true);
    }
  }
  close_requested_ = false;
  if (!card_ && !queue_.empty()) {
    Pending next = queue_.front();
    queue_.pop_front();
    OpenCard(std::move(next));
  }
  UpdateBannerBar();

  std::vector<Event> events;
  events.swap(events_);
  for (Event& e : events) {
#ifndef __EMSCRIPTEN__
    if (e.worker) {
      std::thread worker([&e] { engine::SceneTree::Guard("Advert event", e.fn); });
      worker.join();
    } else
#endif
    {  // the page has one thread: a service's own-thread events arrive on it
      engine::SceneTree::Guard("Advert event", e.fn);
    }
  }
}

void DesktopAds::OpenCard(Pending p) {
  was_paused_ = tree_->paused;
  tree_->paused = true;
  p.seconds_left = *kAdvertSeconds;
  card_ = std::move(p);
  close_down_ = false;
  CardInfo info = *Card();
  history_.push_back(info.service + " " + info.kind + (info.placement.empty() ? "" : " " + info.placement));
  if (card_->advert) {
    card_->advert->Opened();
  } else {
    std::string name = card_->placement;
    NotifySecond([name](SecondAdListener& l) { l.OnStarted(name); });
  }
}

void DesktopAds::EndCard(bool watched) {
  Pending p = std::move(*card_);
  card_.reset();
  tree_->paused = was_paused_;
  if (p.advert) {
    p.advert->Ended(watched);
    return;
  }
  if (Placement* pl = FindPlacement(p.placement)) {
    pl->showing = false;
    pl->load_left = *kLoadSeconds;
  }
  std::string name = p.placement;
  ShowResult result = watched ? ShowResult::Finished : ShowResult::Skipped;
  NotifySecond([name, result](SecondAdListener& l) { l.OnFinished(name, result); });
}

void DesktopAds::UpdateBannerBar() {
  engine::Node* bar = banner_bar.get();
  if (!bar) return;
  bool shown = BannerShown();
  bar->SetActive(shown);
  if (auto* rect = bar->Get<engine::UiRect>()) rect->size_delta = {0, BannerHeightPixels()};
}

bool DesktopAds::HandlePointer(const engine::PointerEvent& e) {
  engine::Rect close = CloseBox();
  if (e.kind == engine::PointerKind::Down) {
    close_down_ = close.Contains(e.position);
  } else if (e.kind == engine::PointerKind::Up) {
    if (close_down_ && close.Contains(e.position)) close_requested_ = true;
    close_down_ = false;
  }
  return true;  // the card covers the whole game
}

void DesktopAds::Draw(engine::Renderer& r) {
  if (!card_) return;
  using engine::Color;
  using engine::TextAlign;
  const float w = (float)engine::kScreenWidth, h = (float)engine::kScreenHeight;
  CardInfo info = *Card();
  r.FillRect({0, 0, w, h}, {0.06f, 0.06f, 0.08f, 0.97f});
  r.FillRect({90, 560, w - 180, 800}, {0.22f, 0.25f, 0.32f, 1});
  std::string title = info.kind == "page" ? "Advertiser page" : info.kind == "rewarded" ? "Rewarded advert" : "Advert";
  r.DrawText(title, {90, 1180, w - 180, 140}, 84, Color::White(), TextAlign::Center, true);
  int secs = (int)std::ceil(std::max(0.0, info.seconds_left) - kEpsilon);
  r.DrawText(std::to_string(secs), {90, 820, w - 180, 300}, 220, Color::White(), TextAlign::Center, true);
  std::string hint = info.kind == "rewarded" ? "Watch to the end for the reward" : "Desktop stand-in advert";
  r.DrawText(hint, {90, 640, w - 180, 120}, 52, {0.8f, 0.82f, 0.9f, 1}, TextAlign::Center, false);
  engine::Rect close = CloseBox();
  r.FillRect(close, {0.92f, 0.92f, 0.92f, 1});
  r.DrawText("X", close, 96, Color::Black(), TextAlign::Center, true);
}

// ---------------------------------------------------------------- primary network

void DesktopAds::Initialize(std::function<void()> on_complete) { Post(false, std::move(on_complete)); }

std::shared_ptr<BannerView> DesktopAds::CreateBanner(const std::string&, BannerSize, BannerPosition) {
  auto b = std::make_shared<StandInBanner>(weak_from_this());
  banner_ = b;
  return b;
}

std::shared_ptr<RewardedAd> DesktopAds::CreateRewardedAd(const std::string&) {
  return std::make_shared<StandInRewarded>(weak_from_this());
}

std::shared_ptr<InterstitialAd> DesktopAds::CreateInterstitialAd(const std::string&) {
  return std::make_shared<StandInInterstitial>(weak_from_this());
}

// ---------------------------------------------------------------- second service

DesktopAds::Placement* DesktopAds::FindPlacement(const std::string& name) {
  for (Placement& p : placements_)
    if (p.name == name) return &p;
  return nullptr;
}
const DesktopAds::Placement* DesktopAds::FindPlacement(const std::string& name) const {
  return const_cast<DesktopAds*>(this)->FindPlacement(name);
}

void DesktopAds::Initialize(const std::string& game_id) {
  if (second_initialised_) return;
  second_initialised_ = true;
  second_game_id_ = game_id;
  for (Placement& p : placements_) p.load_left = *kLoadSeconds;
}

void DesktopAds::AddListener(std::shared_ptr<SecondAdListener> listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(std::move(listener));
}

void DesktopAds::RemoveListener(const std::shared_ptr<SecondAdListener>& listener) { std::erase(listeners_, listener); }

bool DesktopAds::IsReady(const std::string& placement) const {
  const Placement* p = FindPlacement(placement);
  return tree_ && second_initialised_ && p && p->ready && SecondServes(CurrentMode());
}

void DesktopAds::Show(const std::string& placement) {
  Placement* p = FindPlacement(placement);
  if (p && IsReady(placement)) {
    p->ready = false;
    p->showing = true;
    queue_.push_back({nullptr, placement, 0});
    return;
  }
  std::string name = placement;
  NotifySecond([name](SecondAdListener& l) {
    l.OnError("placement " + name + " is not ready");
    l.OnFinished(name, ShowResult::Failed);
  });
}

// ---------------------------------------------------------------- install

DesktopAds& InstallDesktopAdServices(engine::SceneTree& tree) {
  auto ads = std::make_shared<DesktopAds>(tree);
  engine::Node& host = tree.CreateNode("AdServices");
  host.Add<DesktopAdsHost>().ads = ads;

  engine::Node& canvas = tree.CreateNode("BannerCanvas", &host);
  canvas.Add<engine::Canvas>().sort_order = 1000;  // above every game canvas
  canvas.Add<engine::UiRect>();
  engine::Node& bar = tree.CreateNode("Banner", &canvas);
  auto& rect = bar.Add<engine::UiRect>();
  rect.anchor_min = {0, 0};
  rect.anchor_max = {1, 0};
  rect.pivot = {0.5f, 0};
  rect.anchored_position = {0, 0};
  rect.size_delta = {0, BannerHeightPixels()};
  bar.Add<engine::UiImage>().color = {0.93f, 0.93f, 0.9f, 1};
  // A press on the bar is the bar's; presses elsewhere reach the game.
  auto& area = bar.Add<engine::PointerArea>();
  std::weak_ptr<DesktopAds> weak = ads;
  engine::NodeRef bar_ref = &bar;
  area.on_up = [weak, bar_ref](const engine::PointerEvent& e) {
    auto a = weak.lock();
    engine::Node* n = bar_ref.get();
    if (a && n && n->Get<engine::UiRect>()->DrawnRect().Contains(e.position)) a->PressBanner();
  };
  engine::Node& label = tree.CreateNode("Label", &bar);
  label.Add<engine::UiRect>().Fill();
  auto& text = label.Add<engine::Text>();
  text.text = "Advert";
  text.font_size = 44;
  text.color = {0.3f, 0.3f, 0.3f, 1};
  bar.SetActive(false);
  ads->banner_bar = &bar;

  SetAdServices(ads, ads);
  g_current = ads.get();
  return *ads;
}

DesktopAds* CurrentDesktopAds() { return g_current; }

}  // namespace ads
