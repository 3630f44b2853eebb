// The standard library's own pseudo-random generator, written here so that
// every platform draws the same stream: the linear congruential generator
// state = state * 214013 + 2531011 (mod 2^32), output bits 16 to 30 of the
// new state. The start-up and every game restart seed it with 2101988; only
// the script objects' Math.random draws from it.
#pragma once
#include <cstdint>

constexpr uint32_t STANDARD_RANDOM_SEED = 2101988;
constexpr int32_t STANDARD_RANDOM_MAX = 0x7FFF;

void StandardRandom_Seed(uint32_t seed);
// The next output, 0 to STANDARD_RANDOM_MAX.
int32_t StandardRandom_Next();
