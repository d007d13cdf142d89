#pragma once
// Work whose result is wanted a frame or more later, done on one long-lived
// thread beside the game's: a thread started for each job costs the frame
// that starts it more than the job. In the browser page (one thread) the
// work runs when its result is first asked for.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace carving {

namespace detail {
void Queue(std::function<void()> job);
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

}  // namespace carving
