// MathSystem: the shuffle generator, positions and delays.
#include "support/math_system.h"

std::mt19937_64& MathSystem::rng() {
  // Its own stream, so shuffles never shift the engine's draws.
  static std::mt19937_64 g{engine::RandomSeed() ^ 0x243f6a8885a308d3ull};
  return g;
}

size_t MathSystem::DrawBelow(size_t n) {
  // Multiply-shift keeps the mapping fixed across standard libraries.
  if (n <= 0xFFFFFFFFu) return (size_t)(((rng()() >> 32) * (uint64_t)n) >> 32);
  return (size_t)(rng()() % n);
}

engine::Vec2 MathSystem::GetRandomPos(engine::Vec2 pos, engine::Vec2 size) {
  float x = pos.x + engine::RandomRange(-size.x / 2, size.x / 2);
  float y = pos.y + engine::RandomRange(-size.y / 2, size.y / 2);
  return {x, y};
}

namespace {
// Clang 14's function-type check (part of UBSan) cannot lay out a coroutine
// that is a free function ("difference across sections"); members are not checked.
#if defined(__clang__)
#define NOT_FUNCTION_CHECKED __attribute__((no_sanitize("function")))
#else
#define NOT_FUNCTION_CHECKED
#endif

NOT_FUNCTION_CHECKED engine::Sequence DelaySteps(float seconds, std::function<void()> act) {
  co_await engine::WaitSeconds{seconds};
  act();
}
}  // namespace

engine::Sequence MathSystem::DelayAct(float _time, std::function<void()> _act) {
  if (!_act) throw std::invalid_argument("DelayAct: the action is empty");
  return DelaySteps(_time, std::move(_act));
}
