#include "content/layer_cache.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "carving/side_work.h"
#include "engine/side_thread.h"

namespace content {
namespace {
// The stages whose pictures are kept: the one on show (a retry paints
// nothing) and the one painted ahead for what comes next, while a card
// leads to it. A stage asked for is the one on show: every other stage's
// pictures go then, so a stage is played holding only its own (each is
// 1.1 MB). Beyond kStages, the least recently used goes.
constexpr size_t kStages = 2;
#ifndef __EMSCRIPTEN__
// Up to three painters: the first stages' layers, asked for before any
// painter sleeps, are painted side by side; later ones by the one woken (WakeOne).
constexpr size_t kPainters = 3;
#endif

struct Entry {
  LayerKey key;
  bool started = false;  // claimed by the worker or a caller
  bool done = false;
  engine::ImagePtr picture;
  std::exception_ptr error;
  LayerPainter paint;
  uint64_t used = 0;  // for dropping the least recently used
  bool ahead = false;  // asked to be painted ahead since it was last asked for
};

// Paints one picture; an error is kept to hand to whoever asked for it.
std::pair<engine::ImagePtr, std::exception_ptr> PaintCatching(const LayerPainter& paint) {
  try {
    return {paint(), nullptr};
  } catch (...) {
    return {nullptr, std::current_exception()};
  }
}

class Cache {
 public:
  ~Cache() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& w : workers_) w.join();
  }

  engine::ImagePtr Get(const LayerKey& key, const LayerPainter& paint) {
    std::unique_lock lock(mutex_);
    DropStagesOtherThan(key);
    std::shared_ptr<Entry> e = Find(key);
    if (e) e->ahead = false;
    if (e && e->done && !e->error) {
      Touch(*e);
      ++counts_.found;
      return e->picture;
    }
    if (e && e->started && !e->done) {  // the worker is on it: sooner than painting again
      done_.wait(lock, [&] { return e->done; });
      e->ahead = false;
      Touch(*e);
      if (!e->error && e->picture) {
        ++counts_.found;
        return e->picture;
      }
      // Dropped while it was painted (its stage left the cache): painted here.
    }
    if (!e || e->done) {  // new, or failed before: paint afresh
      if (e) std::erase(entries_, e);
      e = Add(key, nullptr);
    }
    e->started = true;  // queued but not begun: the worker will skip it
    e->paint = nullptr;
    lock.unlock();
    auto [picture, error] = PaintCatching(paint);
    lock.lock();
    e->picture = picture;
    e->error = error;
    e->done = true;
    ++counts_.painted_here;
    done_.notify_all();
    if (error) std::rethrow_exception(error);
    return picture;
  }

  void Ahead(const LayerKey& key, LayerPainter paint) {
    {
      std::lock_guard lock(mutex_);
      if (std::shared_ptr<Entry> e = Find(key)) {
        Touch(*e);
        if (!e->error) {
          e->ahead = true;
          return;
        }
        std::erase(entries_, e);
      }
#ifdef __EMSCRIPTEN__
      // The page has one thread: the picture is painted when first asked for.
      Add(key, std::move(paint))->ahead = true;
      return;
#else
      queue_.push_back(Add(key, std::move(paint)));
      queue_.back()->ahead = true;
      if (workers_.size() < kPainters) {
        workers_.emplace_back([this] { Work(); });  // awake: it takes the next picture
        return;
      }
      if (!WakeOne()) return;
#endif
    }
    wake_.notify_one();
  }

  void After(std::function<void()> job) {
#ifdef __EMSCRIPTEN__
    job();
#else
    {
      std::lock_guard lock(mutex_);
      after_.push_back(std::move(job));
      if (workers_.empty()) {
        workers_.emplace_back([this] { Work(); });
        return;
      }
      if (!queue_.empty() || busy_ > 0 || !WakeOne()) return;  // the painter at work runs it when done
    }
    wake_.notify_one();
#endif
  }

  void LetShownGo() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Entry>> gone;
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& x) {
      if (x->ahead || !x->done) return false;
      gone.push_back(x);
      return true;
    });
    if (!gone.empty()) carving::LetGoBeside(std::move(gone));
  }

  void WaitIdle() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
  }

  bool Idle() {
    std::lock_guard lock(mutex_);
    return queue_.empty() && busy_ == 0;
  }

  void Clear() {
    WaitIdle();
    std::lock_guard lock(mutex_);
    entries_.clear();
    counts_ = {};
  }

  LayerCacheCounts Counts() {
    std::lock_guard lock(mutex_);
    LayerCacheCounts c = counts_;
    c.painters = (int)workers_.size();
    c.painters_asleep = sleeping_;
    return c;
  }

 private:
  // A picture or a job queued while every painter sleeps wakes one, and
  // only one: it paints what is queued in turn. Each painter woken while a
  // frame runs is a thread that may take the frame's core (a card's three
  // pictures at once cost its frame three slices of a busy machine), and
  // nothing waits for pictures painted ahead. Under the lock.
  bool WakeOne() {
    if (waking_ || sleeping_ < (int)workers_.size()) return false;
    waking_ = true;
    return true;
  }

  void Work() {
    engine::WorkBesideTheFrame();
    std::unique_lock lock(mutex_);
    for (;;) {
      auto work = [&] { return stop_ || !queue_.empty() || (!after_.empty() && busy_ == 0); };
      if (!work()) {
        ++sleeping_;
        wake_.wait(lock, work);
        --sleeping_;
        waking_ = false;
      }
      if (stop_) return;
      if (queue_.empty()) {  // every picture painted: what waited for them
        auto jobs = std::exchange(after_, {});
        lock.unlock();
        for (auto& job : jobs) job();
        jobs.clear();
        lock.lock();
        continue;
      }
      std::shared_ptr<Entry> e = queue_.front();
      queue_.pop_front();
      if (e->started) {  // a caller took it over
        done_.notify_all();
        continue;
      }
      e->started = true;
      ++busy_;
      LayerPainter paint = std::move(e->paint);
      lock.unlock();
      auto [picture, error] = PaintCatching(paint);
      lock.lock();
      // Dropped while it was painted (another stage came on show): it ends
      // here, outside the lock, before the painter counts as idle.
      if (std::find(entries_.begin(), entries_.end(), e) == entries_.end()) {
        lock.unlock();
        picture.reset();
        lock.lock();
      }
      e->picture = std::move(picture);
      e->error = error;
      e->done = true;
      --busy_;
      ++counts_.painted_ahead;
      done_.notify_all();
    }
  }

  std::shared_ptr<Entry> Find(const LayerKey& key) {
    for (auto& e : entries_)
      if (e->key == key) return e;
    return nullptr;
  }

  void Touch(Entry& e) { e.used = ++clock_; }

  std::shared_ptr<Entry> Add(const LayerKey& key, LayerPainter paint) {
    auto e = std::make_shared<Entry>();
    e->key = key;
    e->paint = std::move(paint);
    Touch(*e);
    entries_.push_back(e);
    DropOldStages();
    return e;
  }

  // Every stage's pictures but `shown`'s go. One still being painted goes
  // from the cache now and from memory with its painter; one queued but not
  // begun is not painted.
  void DropStagesOtherThan(const LayerKey& shown) {
    std::vector<std::shared_ptr<Entry>> gone;
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& x) {
      if (SameStage(x->key, shown)) return false;
      x->started = true;  // the worker skips it if queued
      gone.push_back(x);
      return true;
    });
    // Their pictures may be the last of them: ended beside, not on whoever asked.
    if (!gone.empty()) carving::LetGoBeside(std::move(gone));
  }

  // Beyond kStages stages, the least recently used stage's pictures go,
  // whole: counted by picture, a stage still on show lost the layer asked
  // for last. One still being painted stays (its painter holds it) and goes
  // with a later stage; one queued but not begun is not painted.
  void DropOldStages() {
    for (;;) {
      std::vector<std::pair<const LayerKey*, uint64_t>> stages;  // each one's latest use
      for (auto& e : entries_) {
        auto it = std::find_if(stages.begin(), stages.end(), [&](auto& s) { return SameStage(*s.first, e->key); });
        if (it == stages.end()) stages.push_back({&e->key, e->used});
        else it->second = std::max(it->second, e->used);
      }
      if (stages.size() <= kStages) return;
      const LayerKey oldest =
          *std::min_element(stages.begin(), stages.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
      std::vector<std::shared_ptr<Entry>> gone;
      std::erase_if(entries_, [&](const std::shared_ptr<Entry>& x) {
        if (!SameStage(x->key, oldest) || (x->started && !x->done)) return false;
        x->started = true;  // the worker skips it if queued
        gone.push_back(x);
        return true;
      });
      if (gone.empty()) return;
      // Their pictures may be the last of them: ended beside, not on whoever asked.
      carving::LetGoBeside(std::move(gone));
    }
  }

  static bool SameStage(const LayerKey& a, const LayerKey& b) {
    return a.pixels_per_unit == b.pixels_per_unit && a.candy_radius == b.candy_radius && a.line == b.line &&
           a.margin == b.margin && a.outline == b.outline;
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::deque<std::shared_ptr<Entry>> queue_;
  std::vector<std::thread> workers_;
  std::vector<std::function<void()>> after_;  // run once nothing is queued or being painted
  bool stop_ = false;
  int busy_ = 0;  // painters at work
  int sleeping_ = 0;  // painters waiting for work
  bool waking_ = false;  // one is woken and not yet up
  uint64_t clock_ = 0;
  LayerCacheCounts counts_;
};

// One for the process; its worker is joined when the program exits.
Cache& TheCache() {
  static Cache cache;
  return cache;
}
}  // namespace

engine::ImagePtr LayerPicture(const LayerKey& key, const LayerPainter& paint) { return TheCache().Get(key, paint); }
void PaintLayerAhead(const LayerKey& key, LayerPainter paint) { TheCache().Ahead(key, std::move(paint)); }
void LetTheStageOnShowGo() { TheCache().LetShownGo(); }
LayerCacheCounts LayerCacheCounters() { return TheCache().Counts(); }
void WaitForLayersAhead() { TheCache().WaitIdle(); }
bool LayersAheadPainted() { return TheCache().Idle(); }
void ClearLayerCache() { TheCache().Clear(); }
void AfterLayersAhead(std::function<void()> job) { TheCache().After(std::move(job)); }

}  // namespace content
