#pragma once
// The global random generator. Seeded from the clock at start, or by --seed
// so that headless runs repeat exactly.
#include <cstdint>

namespace engine {

void SeedRandom(uint64_t seed);
// The seed last given to SeedRandom (other generators of the run derive theirs from it).
uint64_t RandomSeed();
uint64_t RandomSeedFromClock();
// Integer draw in [min, max); returns min when max <= min.
int RandomRange(int min, int max);
// Float draw in [min, max] (both ends inclusive).
float RandomRange(float min, float max);

// A separate stream for visual noise (particles), so effects never shift the
// draws the game's rules make.
float EffectRandom(float min, float max);

}  // namespace engine
