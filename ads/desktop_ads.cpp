/*
 * Plays both ad services on the desktop, with timers and a full-screen card in place of real
 * adverts. Everything moves from one tick of the overlay: the services count down their loads, the
 * current card runs or ends and the next one opens, the banner bar is brought up to date, and then
 * the queued events reach the handlers. Adverts and services do not call a handler directly; they
 * post to one shared queue, so handlers run after the tick's state has settled. A host component
 * in the scene owns it all and takes it out of service when destroyed.
 */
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
// Read afresh on each call, so a mode change takes effect at the next check, even for adverts
// already loaded or on screen. A value that matches none of the three names counts as Ready.
Mode CurrentMode() {
  const std::string& m = *kMode;
  if (m == "skip") return Mode::Skip;
  if (m == "none") return Mode::None;
  if (m == "primary-none") return Mode::PrimaryNone;
  return Mode::Ready;
}
bool PrimaryServes(Mode m) { return m == Mode::Ready || m == Mode::Skip; }
bool SecondServes(Mode m) { return m != Mode::None; }
// In the other two modes a card ends unwatched at its first step after opening, so a rewarded one
// pays nothing.
bool WatchToEnd(Mode m) { return m == Mode::Ready || m == Mode::PrimaryNone; }

// The network picks the banner height from the screen height in dp.
int BannerHeightDp() {
  const engine::ScreenInfo& s = engine::Screen();
  // Example: 1920 pixels at 480 dpi are 1920 * 160 / 480 = 640 dp, which gives a 50 dp banner. The
  // limits belong to the lower step: exactly 400 gives 32 and exactly 720 gives 50. A dpi below 1
  // is taken as 1 to keep the division defined.
  float height_dp = (float)s.height * 160.0f / std::max(1.0f, s.dpi);
  return height_dp <= 400 ? 32 : height_dp <= 720 ? 50 : 90;
}
// That height in pixels of the game's 1080 x 1920 screen.
float BannerHeightPixels() {
  const engine::ScreenInfo& s = engine::Screen();
  // Dp to screen pixels, then scaled to the game's height: 50 dp at 480 dpi is 150 pixels, which
  // stays 150 on a screen 1920 high and becomes 300 on one 960 high if the banner is still 50 dp.
  return (float)BannerHeightDp() * s.dpi / 160.0f * (float)engine::kScreenHeight / (float)std::max(1, s.height);
}

// A 150 unit square, 40 units in from the screen edges: 190 - 150 = 40.
engine::Rect CloseBox() { return {(float)engine::kScreenWidth - 190, (float)engine::kScreenHeight - 190, 150, 150}; }

// Owns the stand-ins; they leave the scene tree with it.
class DesktopAdsHost : public engine::ComponentOf<DesktopAdsHost> {
 public:
  DesktopAdsHost() = default;
  DesktopAdsHost(const DesktopAdsHost& o) : ComponentOf(o) {}  // a copy serves nothing
  ~DesktopAdsHost() override;
  // Filled by InstallDesktopAdServices only, so it stays empty in a copied host and the destructor
  // then retires nothing. g_current points into it.
  std::optional<DesktopAds> ads;
};
}  // namespace

// ---------------------------------------------------------------- adverts

// The part the three primary-network adverts share: load state, and what
// happens when a load ends or a card opens or closes.
class StandInAdvert : public std::enable_shared_from_this<StandInAdvert> {
 public:
  // A load goes from Loading to Loaded or Failed, and a full-screen advert goes from Loaded to
  // Used when its card is queued. A banner stays Loaded when pressed, so it can open its page
  // again.
  enum class State { Idle, Loading, Loaded, Failed, Used };
  explicit StandInAdvert(std::weak_ptr<StandInPrimaryNetwork> host) : host_(std::move(host)) {}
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
    // A second call during a load would restart the countdown and list the advert twice. Once the
    // network is gone, the call does nothing.
    if (!h || state == State::Loading) return;
    state = State::Loading;
    load_left = *kLoadSeconds;
    h->StartLoad(shared_from_this());
  }
  bool LoadedNow() const {
    auto h = host_.lock();
    // The mode is checked at the time of asking: a loaded advert stops being available when the
    // network stops serving, and is available again if the mode comes back, without a new load.
    return h && state == State::Loaded && h->Serves();
  }
  // Queues the card, or `failed` for the next tick.
  void ShowCard(std::function<void()> failed) {
    auto h = host_.lock();
    if (!h) return;
    if (!LoadedNow()) {
      // Posted, not called, because the caller is still inside Show and events must not arrive
      // there.
      h->Post(false, std::move(failed));
      return;
    }
    // Set before the card opens, so a second Show while this card still waits in the queue takes
    // the failure path.
    state = State::Used;  // one show per advert object
    h->QueueCard(shared_from_this());
  }
  void Post(bool worker, std::function<void()> fn) {
    if (auto h = host_.lock()) h->Post(worker, std::move(fn));
  }
  template <class T>
  std::shared_ptr<T> Self() {
    // The shared pointer captured in a posted event keeps the advert alive until its handlers have
    // run, even if the game has replaced it meanwhile. This needs the advert to be owned by a
    // shared_ptr, which the network's Create methods see to.
    return std::static_pointer_cast<T>(shared_from_this());
  }
  // The loaded and opening events the two full-screen kinds share.
  template <class T>
  void EndLoad(bool ok) {
    // The state changes at once and the event follows later in the same tick, so a loaded handler
    // that asks IsLoaded already gets the new answer.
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
  std::weak_ptr<StandInPrimaryNetwork> host_;
};

namespace {
class StandInBanner final : public BannerView, public StandInAdvert {
 public:
  using StandInAdvert::StandInAdvert;
  void LoadAd(const AdRequest&) override { Load(); }
  void Hide() override { hidden = true; }
  // No event here: the banner interface has none for loading. The bar appears when CardsSettled
  // next looks at the state.
  void LoadEnded(bool ok) override { state = ok ? State::Loaded : State::Failed; }
  void Opened() override {
    auto self = Self<StandInBanner>();
    // Sent as a worker event, so where threads exist the mediator gets it off the main loop and
    // has to hand it over to its own Update.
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
    // The reward is queued ahead of the close because the mediator counts on that order to tell a
    // paid show from one that ended without paying. The reward goes through a worker thread and
    // the close does not, yet the order holds, since RunAll waits for each worker.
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

// ---------------------------------------------------------------- events

void AdEvents::Post(bool worker, std::function<void()> fn) {
  // Empty functions are dropped, so RunAll can call whatever it finds. There is no lock: the main
  // thread waits in RunAll while a worker runs, so a handler that posts from the worker does not
  // race with it.
  if (open_ && fn) events_.push_back({worker, std::move(fn)});
}

void AdEvents::RunAll() {
  std::vector<Event> events;
  // Taken out first, because handlers may post more, for instance by starting a load or a show.
  // Those wait for the next call, and the list being walked does not grow under the loop.
  events.swap(events_);
  for (Event& e : events) {
#ifndef __EMSCRIPTEN__
    if (e.worker) {
      std::thread worker([&e] { engine::SceneTree::Guard("Advert event", e.fn); });
      // Waiting here keeps the events in posting order and lets the worker borrow `e` by
      // reference.
      worker.join();
    } else
#endif
    {  // the page has one thread: a service's own-thread events arrive on it
      engine::SceneTree::Guard("Advert event", e.fn);
    }
  }
}

void AdEvents::Close() {
  open_ = false;
  events_.clear();
}

// ---------------------------------------------------------------- cards

AdCardOverlay::AdCardOverlay(engine::SceneTree& tree, std::shared_ptr<AdEvents> events)
    : tree_(&tree), events_(std::move(events)) {
  // The tree is given a plain pointer to this object, so Detach has to take it back before the
  // object dies.
  tree.AddOverlay(this);
}

AdCardOverlay::~AdCardOverlay() { Detach(); }

// May be called twice, as Retire calls it and the destructor calls it again; the null tree_ ends
// the second call early. Cards on screen or waiting are dropped without their `ended` call, so no
// close or reward event comes from them.
void AdCardOverlay::Detach() {
  if (!tree_) return;
  // Without this the game would stay paused by a card that no longer exists.
  if (card_) tree_->paused = was_paused_;
  tree_->RemoveOverlay(this);
  tree_ = nullptr;
  card_.reset();
  queue_.clear();
  services_.clear();
}

void AdCardOverlay::Queue(Card card) {
  if (tree_) queue_.push_back(std::move(card));
}

std::optional<AdCardOverlay::CardInfo> AdCardOverlay::Shown() const {
  if (!card_) return std::nullopt;
  return card_->info;
}

// The order matters: loads that finish are marked before cards move, the banner bar is set after
// them, and handlers run last. A handler that shows an advert therefore queues a card that opens
// on the next tick at the earliest.
void AdCardOverlay::Tick(double dt) {
  if (!tree_) return;
  for (StandInService* s : services_) s->Advance(dt);
  StepCard(dt);
  for (StandInService* s : services_) s->CardsSettled();
  events_->RunAll();
}

void AdCardOverlay::StepCard(double dt) {
  if (card_) {
    // The close button and the modes that do not watch to the end share one path, and both win
    // over the countdown, even on the tick where the time would have run out.
    if (close_requested_ || !WatchToEnd(CurrentMode())) {
      EndCard(false);
    } else {
      card_->info.seconds_left -= dt;
      if (card_->info.seconds_left <= kEpsilon) EndCard(true);
    }
  }
  // Cleared with or without a card, so a press meant for one card cannot close the next.
  close_requested_ = false;
  // The next card may open in the same tick that ended the last one. Its countdown starts on the
  // following tick, so it gets its full time.
  if (!card_ && !queue_.empty()) {
    Card next = std::move(queue_.front());
    queue_.pop_front();
    OpenCard(std::move(next));
  }
}

void AdCardOverlay::OpenCard(Card c) {
  // Remembered so that a game already paused before the advert is still paused after it.
  was_paused_ = tree_->paused;
  tree_->paused = true;
  c.info.seconds_left = *kAdvertSeconds;
  card_ = std::move(c);
  // A press that began before this card opened must not close it by its release alone.
  close_down_ = false;
  const CardInfo& info = card_->info;
  // Entries look like "primary interstitial" or "second rewarded Rewarded_Android"; the placement
  // is added only when there is one.
  history_.push_back(info.service + " " + info.kind + (info.placement.empty() ? "" : " " + info.placement));
  if (card_->opened) card_->opened();
}

void AdCardOverlay::EndCard(bool watched) {
  // The card is moved out and the pause restored before `ended` is called, so the callback finds
  // the overlay free for another card.
  Card c = std::move(*card_);
  card_.reset();
  tree_->paused = was_paused_;
  if (c.ended) c.ended(watched);
}

bool AdCardOverlay::HandlePointer(const engine::PointerEvent& e) {
  engine::Rect close = CloseBox();
  if (e.kind == engine::PointerKind::Down) {
    close_down_ = close.Contains(e.position);
  } else if (e.kind == engine::PointerKind::Up) {
    // Both the press and the release must be inside the box; sliding off it cancels. Only a
    // request is noted here, and the next StepCard ends the card.
    if (close_down_ && close.Contains(e.position)) close_requested_ = true;
    close_down_ = false;
  }
  return true;  // the card covers the whole game
}

void AdCardOverlay::Draw(engine::Renderer& r) {
  if (!card_) return;
  using engine::Color;
  using engine::TextAlign;
  const float w = (float)engine::kScreenWidth, h = (float)engine::kScreenHeight;
  const CardInfo& info = card_->info;
  r.FillRect({0, 0, w, h}, {0.06f, 0.06f, 0.08f, 0.97f});
  r.FillRect({90, 560, w - 180, 800}, {0.22f, 0.25f, 0.32f, 1});
  std::string title = info.kind == "page" ? "Advertiser page" : info.kind == "rewarded" ? "Rewarded advert" : "Advert";
  r.DrawText(title, {90, 1180, w - 180, 140}, 84, Color::White(), TextAlign::Center, true);
  // Rounded up, so 4.98 seconds left shows 5 and the count reaches 0 only at the end. Taking off
  // the tolerance first keeps a sum such as 4.000000001 from showing 5.
  int secs = (int)std::ceil(std::max(0.0, info.seconds_left) - kEpsilon);
  r.DrawText(std::to_string(secs), {90, 820, w - 180, 300}, 220, Color::White(), TextAlign::Center, true);
  std::string hint = info.kind == "rewarded" ? "Watch to the end for the reward" : "Desktop stand-in advert";
  r.DrawText(hint, {90, 640, w - 180, 120}, 52, {0.8f, 0.82f, 0.9f, 1}, TextAlign::Center, false);
  engine::Rect close = CloseBox();
  r.FillRect(close, {0.92f, 0.92f, 0.92f, 1});
  r.DrawText("X", close, 96, Color::Black(), TextAlign::Center, true);
}

// ---------------------------------------------------------------- primary network

StandInPrimaryNetwork::StandInPrimaryNetwork(std::shared_ptr<AdCardOverlay> cards, std::shared_ptr<AdEvents> events)
    : cards_(std::move(cards)), events_(std::move(events)) {}

bool StandInPrimaryNetwork::Serves() const { return cards_->Attached() && ads::PrimaryServes(CurrentMode()); }

void StandInPrimaryNetwork::StartLoad(const std::shared_ptr<StandInAdvert>& advert) {
  if (cards_->Attached()) loads_.push_back(advert);
}

void StandInPrimaryNetwork::QueueCard(const std::shared_ptr<StandInAdvert>& advert) {
  AdCardOverlay::Card card;
  card.info.kind = advert->Kind();
  card.info.service = card.info.kind == "page" ? "banner" : "primary";
  // The card's callbacks own the advert, so it lives through its show even if the mediator has
  // already put a new one in its place.
  card.opened = [advert] { advert->Opened(); };
  card.ended = [advert](bool watched) { advert->Ended(watched); };
  cards_->Queue(std::move(card));
}

void StandInPrimaryNetwork::Post(bool worker, std::function<void()> fn) { events_->Post(worker, std::move(fn)); }

bool StandInPrimaryNetwork::BannerShown() const {
  auto b = banner_.lock();
  // Nothing sets `hidden` back to false, so a banner stays off once hidden, and a new one has to
  // be created to fill the bar.
  return b && b->state == StandInAdvert::State::Loaded && !b->hidden && Serves();
}

void StandInPrimaryNetwork::PressBanner() {
  if (cards_->Busy() || !BannerShown()) return;
  QueueCard(banner_.lock());
}

void StandInPrimaryNetwork::Advance(double dt) {
  if (!cards_->Attached()) {
    loads_.clear();
    return;
  }
  std::vector<std::shared_ptr<StandInAdvert>> loaded;
  for (auto it = loads_.begin(); it != loads_.end();) {
    // The list does not keep adverts alive: one that was replaced while loading drops out here and
    // sends no event.
    auto a = it->lock();
    if (!a || a->state != StandInAdvert::State::Loading) {
      it = loads_.erase(it);
      continue;
    }
    a->load_left -= dt;
    // At 1/60 second a tick, a load of 0.1 seconds ends on the sixth. The tolerance absorbs
    // rounding left by the repeated subtraction, which could otherwise cost a seventh.
    if (a->load_left <= kEpsilon) {
      loaded.push_back(a);
      it = loads_.erase(it);
    } else {
      ++it;
    }
  }
  // The mode at the end of the load decides, not the one at its start. In a mode that does not
  // serve, loads still take their time and then fail.
  const bool ok = ads::PrimaryServes(CurrentMode());
  for (auto& a : loaded) a->LoadEnded(ok);
}

void StandInPrimaryNetwork::CardsSettled() {
  engine::Node* bar = banner_bar.get();
  if (!bar) return;
  bool shown = BannerShown();
  bar->SetActive(shown);
  // Set each tick, so the bar follows a change of window size or dpi. The width of 0 adds nothing
  // to the anchors, which already span the screen.
  if (auto* rect = bar->Get<engine::UiRect>()) rect->size_delta = {0, BannerHeightPixels()};
}

void StandInPrimaryNetwork::Initialize(std::function<void()> on_complete) { Post(false, std::move(on_complete)); }

std::shared_ptr<BannerView> StandInPrimaryNetwork::CreateBanner(const std::string&, BannerSize, BannerPosition) {
  auto b = std::make_shared<StandInBanner>(weak_from_this());
  // Only the latest banner drives the bar; creating another takes it over from the one before.
  banner_ = b;
  return b;
}

std::shared_ptr<RewardedAd> StandInPrimaryNetwork::CreateRewardedAd(const std::string&) {
  return std::make_shared<StandInRewarded>(weak_from_this());
}

std::shared_ptr<InterstitialAd> StandInPrimaryNetwork::CreateInterstitialAd(const std::string&) {
  return std::make_shared<StandInInterstitial>(weak_from_this());
}

// ---------------------------------------------------------------- second service

StandInSecondService::StandInSecondService(std::shared_ptr<AdCardOverlay> cards, std::shared_ptr<AdEvents> events)
    : cards_(std::move(cards)), events_(std::move(events)) {
  // The names must equal the mediator's placement constants, since a name not listed here is never
  // ready.
  placements_ = {{"Rewarded_Android", true}, {"Interstitial_Android", false}};
}

StandInSecondService::Placement* StandInSecondService::FindPlacement(const std::string& name) {
  for (Placement& p : placements_)
    if (p.name == name) return &p;
  return nullptr;
}
const StandInSecondService::Placement* StandInSecondService::FindPlacement(const std::string& name) const {
  return const_cast<StandInSecondService*>(this)->FindPlacement(name);
}

void StandInSecondService::Notify(std::function<void(SecondAdListener&)> fn) {
  // The list is copied at posting time, so a listener removed before the event runs still receives
  // it and is kept alive until then.
  auto listeners = listeners_;
  events_->Post(true, [listeners, fn] {
    for (auto& l : listeners) fn(*l);
  });
}

void StandInSecondService::Initialize(const std::string& game_id) {
  if (initialised_) return;
  initialised_ = true;
  game_id_ = game_id;
  // The countdown starts with the first call; later calls change nothing. Until then Advance does
  // nothing and no placement is ready.
  for (Placement& p : placements_) p.load_left = *kLoadSeconds;
}

void StandInSecondService::AddListener(std::shared_ptr<SecondAdListener> listener) {
  // Adding the same listener twice would deliver each event to it twice.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(std::move(listener));
}

void StandInSecondService::RemoveListener(const std::shared_ptr<SecondAdListener>& listener) {
  std::erase(listeners_, listener);
}

bool StandInSecondService::IsReady(const std::string& placement) const {
  const Placement* p = FindPlacement(placement);
  return cards_->Attached() && initialised_ && p && p->ready && SecondServes(CurrentMode());
}

void StandInSecondService::Show(const std::string& placement) {
  Placement* p = FindPlacement(placement);
  if (p && IsReady(placement)) {
    p->ready = false;
    // Holds back the next load from the moment the card is queued until it ends; without it
    // Advance would make the placement ready again behind its own card.
    p->showing = true;
    AdCardOverlay::Card card;
    card.info = {"second", p->rewarded ? "rewarded" : "interstitial", placement, 0};
    std::string name = placement;
    // These callbacks hold a plain `this`. That works because Retire detaches the overlay, which
    // drops its cards, before the service is let go.
    card.opened = [this, name] { Notify([name](SecondAdListener& l) { l.OnStarted(name); }); };
    card.ended = [this, name](bool watched) { Ended(name, watched); };
    cards_->Queue(std::move(card));
    return;
  }
  std::string name = placement;
  Notify([name](SecondAdListener& l) {
    l.OnError("placement " + name + " is not ready");
    l.OnFinished(name, ShowResult::Failed);
  });
}

void StandInSecondService::Ended(const std::string& placement, bool watched) {
  if (Placement* pl = FindPlacement(placement)) {
    pl->showing = false;
    // The reload starts only now, and since cards step after Advance, its first tick is the next
    // one.
    pl->load_left = *kLoadSeconds;
  }
  std::string name = placement;
  ShowResult result = watched ? ShowResult::Finished : ShowResult::Skipped;
  Notify([name, result](SecondAdListener& l) { l.OnFinished(name, result); });
}

void StandInSecondService::Advance(double dt) {
  if (!initialised_) return;
  const bool serves = SecondServes(CurrentMode());
  for (Placement& p : placements_) {
    if (!serves) {
      // Unlike the primary network's adverts, a ready placement is lost when the service stops
      // serving, and takes a full load time again after the mode returns.
      p.ready = false;
      p.load_left = *kLoadSeconds;
    } else if (!p.ready && !p.showing) {
      p.load_left -= dt;
      if (p.load_left <= kEpsilon) {
        p.ready = true;
        std::string name = p.name;
        Notify([name](SecondAdListener& l) { l.OnReady(name); });
      }
    }
  }
}

// ---------------------------------------------------------------- install

namespace {
// Takes the stand-ins out of service: off the scene, no events, and no
// longer the mediator's services.
void Retire(DesktopAds& ads) {
  ads.cards->Detach();
  ads.events->Close();
  if (g_current == &ads) g_current = nullptr;
  // Last: this may drop the last other owner of the services.
  if (ads::Primary() == static_cast<PrimaryAdNetwork*>(ads.primary.get())) SetAdServices(nullptr, nullptr);
}
}  // namespace

DesktopAdsHost::~DesktopAdsHost() {
  if (ads) Retire(*ads);
}

DesktopAds& InstallDesktopAdServices(engine::SceneTree& tree) {
  engine::Node& host_node = tree.CreateNode("AdServices");
  auto& host = host_node.Add<DesktopAdsHost>();
  DesktopAds& ads = host.ads.emplace();
  ads.events = std::make_shared<AdEvents>();
  ads.cards = std::make_shared<AdCardOverlay>(tree, ads.events);
  ads.primary = std::make_shared<StandInPrimaryNetwork>(ads.cards, ads.events);
  ads.second = std::make_shared<StandInSecondService>(ads.cards, ads.events);
  // Each tick: the primary network's loads, then the second service's.
  ads.cards->AddService(ads.primary.get());
  ads.cards->AddService(ads.second.get());

  engine::Node& canvas = tree.CreateNode("BannerCanvas", &host_node);
  canvas.Add<engine::Canvas>().sort_order = 1000;  // above every game canvas
  canvas.Add<engine::UiRect>();
  engine::Node& bar = tree.CreateNode("Banner", &canvas);
  auto& rect = bar.Add<engine::UiRect>();
  rect.anchor_min = {0, 0};
  // Anchored along the full bottom edge with the pivot at the bottom, so a change in height grows
  // the bar upwards.
  rect.anchor_max = {1, 0};
  rect.pivot = {0.5f, 0};
  rect.anchored_position = {0, 0};
  rect.size_delta = {0, BannerHeightPixels()};
  bar.Add<engine::UiImage>().color = {0.93f, 0.93f, 0.9f, 1};
  // A press on the bar is the bar's; presses elsewhere reach the game.
  auto& area = bar.Add<engine::PointerArea>();
  std::weak_ptr<StandInPrimaryNetwork> weak = ads.primary;
  engine::NodeRef bar_ref = &bar;
  area.on_up = [weak, bar_ref](const engine::PointerEvent& e) {
    auto a = weak.lock();
    engine::Node* n = bar_ref.get();
    // The release must still be over the bar to count as a press on the banner.
    if (a && n && n->Get<engine::UiRect>()->DrawnRect().Contains(e.position)) a->PressBanner();
  };
  engine::Node& label = tree.CreateNode("Label", &bar);
  label.Add<engine::UiRect>().Fill();
  auto& text = label.Add<engine::Text>();
  text.text = "Advert";
  text.font_size = 44;
  text.color = {0.3f, 0.3f, 0.3f, 1};
  // Hidden until CardsSettled finds a loaded banner to show.
  bar.SetActive(false);
  ads.primary->banner_bar = &bar;

  // Published last, once the overlay, both services and the bar are connected.
  SetAdServices(ads.primary, ads.second);
  g_current = &ads;
  return ads;
}

DesktopAds* CurrentDesktopAds() { return g_current; }

}  // namespace ads
