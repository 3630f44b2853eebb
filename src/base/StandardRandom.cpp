#include "base/StandardRandom.h"

namespace {
// Seed 1 until the start-up seeds it, as the C library's generator starts.
uint32_t s_state = 1;
}  // namespace

void StandardRandom_Seed(uint32_t seed) { s_state = seed; }

int32_t StandardRandom_Next() {
    s_state = s_state * 214013u + 2531011u;
    return (int32_t)((s_state >> 16) & STANDARD_RANDOM_MAX);
}
