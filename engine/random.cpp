/*
 * Runs two seeded 64-bit Mersenne Twisters, one for RandomRange and one for EffectRandom;
 * SeedRandom resets both, so a seed fixes both sequences.
 */
#include "engine/random.h"

#include <chrono>
#include <random>

namespace engine {
namespace {
std::mt19937_64 g_rng{0x5eed};
std::mt19937_64 g_fx{0xf00d};
uint64_t g_seed = 0x5eed;
}  // namespace

void SeedRandom(uint64_t seed) {
  g_seed = seed;
  g_rng.seed(seed);
  // A changed seed keeps the two streams from producing the same numbers.
  g_fx.seed(seed ^ 0x9e3779b97f4a7c15ull);
}

uint64_t RandomSeed() { return g_seed; }

uint64_t RandomSeedFromClock() {
  return (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count() ^
         (uint64_t)std::chrono::system_clock::now().time_since_epoch().count();
}

int RandomRange(int min, int max) {
  if (max <= min) return min;
  // Widened first, as max - min can overflow int.
  uint64_t span = (uint64_t)((int64_t)max - (int64_t)min);
  // Multiply-shift keeps the mapping fixed across standard libraries.
  uint64_t r = g_rng() >> 32;
  // r is below 2^32, so the offset stays below span: with span 6, r = 2^31 gives 3.
  return (int)((int64_t)min + (int64_t)((r * span) >> 32));
}

float RandomRange(float min, float max) {
  // 24 random bits over [0, 1] inclusive.
  float u = (float)(g_rng() >> 40) / (float)((1u << 24) - 1);
  return min + (max - min) * u;
}

float EffectRandom(float min, float max) {
  float u = (float)(g_fx() >> 40) / (float)((1u << 24) - 1);
  return min + (max - min) * u;
}

}  // namespace engine
