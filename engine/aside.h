#pragma once
// Work started beside the caller for a result wanted later: on a thread of
// its own, or, in the browser page (one thread), when the result is asked for.
#include <future>
#include <utility>

namespace engine {

template <class Work>
auto StartAside(Work work) {
#ifdef __EMSCRIPTEN__
  return std::async(std::launch::deferred, std::move(work));
#else
  return std::async(std::launch::async, std::move(work));
#endif
}

}  // namespace engine
