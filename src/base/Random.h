// The script random generator: WELL512 seeded through a short linear
// congruential sequence. One generator per process, seeded with 0 at program
// start; only a new seed moves it back. Shared by the random built-ins and by
// the containers' shuffles.
#pragma once
#include <cstdint>

// Records the seed and refills the state; gives the seed.
uint32_t RandomSetSeed(uint32_t seed);
uint32_t RandomGetSeed();
// One step of the generator.
uint32_t RandomNext();
// A draw in [0, |n|); 0 for n = 0.
uint32_t RandomInt(int32_t n);
