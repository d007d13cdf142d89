#pragma once
// Work started beside the caller for a result wanted later: on a thread of
// its own, or, in the browser page (one thread), when the result is asked for.
#include <functional>
#include <future>
#include <utility>
#include <vector>

namespace engine {

template <class Work>
auto StartAside(Work work) {
#ifdef __EMSCRIPTEN__
  return std::async(std::launch::deferred, std::move(work));
#else
  return std::async(std::launch::async, std::move(work));
#endif
}

#ifdef __EMSCRIPTEN__
// The page's one thread: work the first frame does not need waits for the
// frame after it (or, queued later, for the next frame), and runs there
// before that frame takes any input (so nothing the work makes can be asked
// for before it is made).
inline std::vector<std::function<void()>>& AfterFirstFrameWork() {
  static std::vector<std::function<void()>> work;
  return work;
}
inline void AfterFirstFrame(std::function<void()> work) { AfterFirstFrameWork().push_back(std::move(work)); }
// Called by the page's main loop at the start of every frame after the first.
inline void RunAfterFirstFrameWork() {
  auto work = std::move(AfterFirstFrameWork());
  AfterFirstFrameWork().clear();
  for (auto& w : work) w();
}
#endif

}  // namespace engine
