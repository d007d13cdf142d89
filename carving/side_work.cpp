#include "carving/side_work.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/side_thread.h"

namespace carving::detail {
namespace {

// Two: a crack cuts a candy's three layers at once, one on the game's thread.
constexpr int kThreads = 2;

class Worker {
 public:
  explicit Worker(int threads) : count_(threads) {}
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Queue(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      if (threads_.empty())
        for (int i = 0; i < count_; ++i) threads_.emplace_back([this] { Loop(); });
    }
    wake_.notify_one();
  }

 private:
  void Loop() {
    engine::WorkBesideTheFrame();
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and every job handed is done
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();  // a packaged task: what it throws goes to its future
      lock.lock();
    }
  }

  const int count_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

void Queue(std::function<void()> job) {
  static Worker worker(kThreads);
  worker.Queue(std::move(job));
}

void QueueLetGo(std::function<void()> job) {
  // Never destroyed: statics that end late may still let something go.
  static Worker* worker = new Worker(1);
  worker->Queue(std::move(job));
}

}  // namespace carving::detail

namespace carving {

void WaitForLettingGo() {
#ifndef __EMSCRIPTEN__
  // One thread ends them in turn: the last one queued ends last.
  std::promise<void> ended;
  auto f = ended.get_future();
  detail::QueueLetGo([&ended] { ended.set_value(); });
  f.wait();
#endif
}

void SideBySide(int parts, const std::function<void(int)>& part) {
  if (parts <= 0) return;
  // Parts are taken in turn by whoever is free, this thread included: when
  // the side threads are busy or not given a core (a loaded machine, the
  // window pinned to two cores beside the GL's threads), this thread does
  // the parts they have not begun instead of waiting for them.
  struct Shared {
    std::atomic<int> next{0};
    int parts = 0;
    const std::function<void(int)>* part = nullptr;
    std::mutex mutex;
    std::condition_variable all_done;
    int done = 0;
    std::exception_ptr error;
    // Runs parts until none is left.
    void TakeParts() {
      for (int i; (i = next.fetch_add(1)) < parts;) {
        std::exception_ptr failed;
        try {
          (*part)(i);
        } catch (...) {
          failed = std::current_exception();
        }
        std::lock_guard lock(mutex);
        if (failed && !error) error = failed;
        if (++done == parts) all_done.notify_all();
      }
    }
  };
  auto shared = std::make_shared<Shared>();
  shared->parts = parts;
  shared->part = &part;
#ifndef __EMSCRIPTEN__
  // A side thread that comes to its job after every part was taken only
  // reads the count: `part` may be gone by then, `shared` is not.
  for (int i = 1; i < parts; ++i) detail::Queue([shared] { shared->TakeParts(); });
#endif
  shared->TakeParts();
  std::unique_lock lock(shared->mutex);
  shared->all_done.wait(lock, [&] { return shared->done == parts; });
  if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace carving
