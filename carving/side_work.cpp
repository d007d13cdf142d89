#include "carving/side_work.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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
  std::vector<std::future<void>> beside;
  for (int i = 1; i < parts; ++i) beside.push_back(Beside([&part, i] { part(i); }));
  std::exception_ptr error;
  try {
    if (parts > 0) part(0);
  } catch (...) {
    error = std::current_exception();
  }
  for (auto& f : beside) {
    try {
      f.get();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace carving
