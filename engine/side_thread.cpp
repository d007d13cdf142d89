#include "engine/side_thread.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#endif

namespace engine {

bool WorkBesideTheFrame() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // SCHED_BATCH: no preemption on wake-up, the same weight as a normal
  // thread (a lower one starved the painters under load).
  sched_param p{};
  return pthread_setschedparam(pthread_self(), SCHED_BATCH, &p) == 0;
#else
  return false;
#endif
}

}  // namespace engine
