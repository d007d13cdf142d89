#pragma once
// Work done beside the game's thread, on two long-lived threads: results
// wanted a frame or more later, and a big cut's layers side by side. A
// thread started for each job would cost the frame that starts it more than
// the job. In the browser page (one thread) the work runs when its result is
// first asked for.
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
