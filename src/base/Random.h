// The script random generator: WELL512 seeded through a short linear
// congruential sequence. One generator per process, shared by the random
// built-ins and by every shuffle; its stream depends only on the seed and the
// number of draws.
#pragma once
#include <cstdint>

// Records the seed and refills the state; returns the seed.
uint32_t RandomSetSeed(uint32_t seed);
uint32_t RandomGetSeed();
// One step of the generator.
uint32_t RandomNext();
// Picks the tempering mask of the older release (true) or the current one.
void RandomUseOldVersion(bool old);
// RandomNext scaled into [0, x) for x > 0.
double RandomReal(double x);
// RandomNext modulo |n|: a value in [0, |n|). n must not be 0.
uint32_t RandomInt(int32_t n);
// A non-negative 63-bit draw modulo |n|, negated for n < 0. n must not be 0.
int64_t RandomInt64(int64_t n);
