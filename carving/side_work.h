#pragma once
// Work done beside the game's thread, on two long-lived threads: results
// wanted a frame or more later, and a big cut's layers side by side. A
// thread started for each job would cost the frame that starts it more than
// the job. In the browser page (one thread) the work runs when its result is
// first asked for.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace carving {

namespace detail {
void Queue(std::function<void()> job);
void QueueLetGo(std::function<void()> job);
}

// The future never waits in its destructor: work that outlives its asker
// must own what it reads.
template <class Work>
std::future<std::invoke_result_t<Work>> Beside(Work work) {
#ifdef __EMSCRIPTEN__
  return std::async(std::launch::deferred, std::move(work));
#else
  auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work>()>>(std::move(work));
  auto result = task->get_future();
  detail::Queue([task] { (*task)(); });
  return result;
#endif
}

// A result made beside the frame that whoever first asks for it makes
// here, when no side thread has begun it: a frame that needs it never waits
// for side threads that are busy or have no core, only for one already at
// it. Copies share the one result. In the browser page it is made when
// first asked for.
template <class R>
class Later {
 public:
  Later() = default;
  bool valid() const { return state_ != nullptr; }
  // The result (what the work threw is raised here).
  const R& get() const {
    if (!state_->claimed.exchange(true)) state_->task();
    return state_->result.get();
  }
  // Not wanted any more: not made, if nobody has begun it.
  void reset() {
    if (state_) state_->claimed.exchange(true);
    state_.reset();
  }

 private:
  template <class Work>
  friend Later<std::invoke_result_t<Work>> BesideOrHere(Work work);
  struct State {
    std::atomic<bool> claimed{false};
    std::packaged_task<R()> task;
    std::shared_future<R> result;
  };
  std::shared_ptr<State> state_;
};

// Starts `work` beside the frame, as Later describes.
template <class Work>
Later<std::invoke_result_t<Work>> BesideOrHere(Work work) {
  using R = std::invoke_result_t<Work>;
  Later<R> later;
  auto state = std::make_shared<typename Later<R>::State>();
  state->task = std::packaged_task<R()>(std::move(work));
  state->result = state->task.get_future().share();
  later.state_ = state;
#ifndef __EMSCRIPTEN__
  detail::Queue([state] {
    if (!state->claimed.exchange(true)) state->task();
  });
#endif
  return later;
}

// Ends `thing` (its last owner) on a thread of its own: handing a megabyte
// picture back to the system takes the thread that frees it 0.1 to 1 ms,
// more than a stage change's whole frame should. Never on the threads that
// cut beside the frame, so a crack's cuts do not wait behind it. In the
// browser page it ends here.
template <class Thing>
void LetGoBeside(Thing&& thing) {
#ifdef __EMSCRIPTEN__
  [[maybe_unused]] auto gone = std::forward<Thing>(thing);
#else
  detail::QueueLetGo([held = std::make_shared<std::decay_t<Thing>>(std::forward<Thing>(thing))]() mutable {
    held.reset();
  });
#endif
}

// Returns once everything let go before the call has ended (for tests and
// measurements).
void WaitForLettingGo();

// Runs part(0) .. part(parts - 1), each once, here and beside at once, and
// returns once every part has ended (what one throws is raised after all
// have ended). A part no side thread has begun when this thread is free is
// run here, so busy side threads never hold it up longer than their part.
void SideBySide(int parts, const std::function<void(int)>& part);

}  // namespace carving
