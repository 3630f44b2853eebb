// The script library's one pseudo-random generator (WELL512), shared by the
// random built-ins, container shuffles, particles, motion and compiled code.
// Its stream depends only on the seed and the number of draws.
#pragma once
#include <cstdint>

constexpr uint32_t RANDOM_MASK = 0xDA442D24;
// The tempering mask of the older stream (random_use_old_version).
constexpr uint32_t RANDOM_MASK_OLD = 0xDA442D20;

// Records the seed and refills the state; returns the seed.
uint32_t RandomSetSeed(uint32_t seed);
// The generator as a new run finds it: seed 0, the current mask.
void RandomResetForRun();
// The seed set last (0 at program start).
uint32_t RandomGetSeed();
// Seeds from the clock (randomize) and returns the new seed.
uint32_t RandomSeedFromClock();
// One step of the generator.
uint32_t RandomNext();
// Changes the tempering mask from the next draw on; the state stays.
void RandomUseOldVersion(bool old);
// A value in [0, x) for x > 0.
double RandomReal(double x);
// A value in [0, |n|); 0 for n = 0.
uint32_t RandomInt(int32_t n);
// A value in [0, n) for n > 0, in (n, 0] for n < 0; 0 for n = 0.
int64_t RandomInt64(int64_t n);
// A whole number between a and b inclusive, in either order.
int32_t IRandomRange(int32_t a, int32_t b);

// The sixteen state words and the current index, for inspection.
struct RandomState {
    uint32_t words[16];
    uint32_t index;
};
RandomState RandomGetState();
