#include "base/Random.h"

#include "base/Timing.h"

namespace {

struct Generator {
    uint32_t state[16];
    uint32_t index;
    uint32_t seed;
    uint32_t mask;
};

// A short linear congruential sequence fills the state. The right shift is
// arithmetic (the sign bit is copied) before bit 31 is cleared, so products
// with bit 31 set leave bits 16 to 30 set.
constexpr void Seed(Generator& g, uint32_t seed) {
    g.seed = seed;
    uint32_t x = seed;
    for (uint32_t& word : g.state) {
        const uint32_t y = x * 214013u + 2531011u;
        x = (uint32_t)((int32_t)y >> 16) & 0x7FFFFFFFu;
        word = x;
    }
    g.index = 0;
}

constexpr Generator SeededWithZero() {
    Generator g{};
    g.mask = RANDOM_MASK;
    Seed(g, 0);
    return g;
}

// Seeded with 0 as each run starts; only the seeding built-ins reseed it,
// so it keeps its position across restarts of the one game.
constinit Generator g_random = SeededWithZero();

}  // namespace

void RandomResetForRun() { g_random = SeededWithZero(); }

uint32_t RandomSetSeed(uint32_t seed) {
    Seed(g_random, seed);
    return seed;
}

uint32_t RandomGetSeed() { return g_random.seed; }

uint32_t RandomSeedFromClock() {
    const uint64_t t = (uint64_t)(Timing_Time() + g_FrameTiming.clockStart);
    const uint32_t lo = (uint32_t)t;
    const uint32_t hi = (uint32_t)(t >> 32);
    return RandomSetSeed((lo + hi) ^ ((lo >> 16) & 0xFFFFu) ^ (lo << 16));
}

uint32_t RandomNext() {
    uint32_t* s = g_random.state;
    uint32_t i = g_random.index;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    const uint32_t d = a ^ ((a << 5) & g_random.mask);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_random.index = i;
    return s[i];
}

void RandomUseOldVersion(bool old) { g_random.mask = old ? RANDOM_MASK_OLD : RANDOM_MASK; }

double RandomReal(double x) { return (double)RandomNext() * (1.0 / 4294967296.0) * x; }

uint32_t RandomInt(int32_t n) {
    const uint32_t width = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    const uint32_t draw = RandomNext();
    return width == 0 ? 0 : draw % width;
}

int64_t RandomInt64(int64_t n) {
    const uint64_t u1 = RandomNext();
    const uint64_t u2 = RandomNext();
    const uint64_t r = ((u2 << 32) | u1) & 0x7FFFFFFFFFFFFFFFull;
    const uint64_t width = n < 0 ? 0ull - (uint64_t)n : (uint64_t)n;
    if (width == 0) return 0;
    const int64_t m = (int64_t)(r % width);
    return n < 0 ? -m : m;
}

int32_t IRandomRange(int32_t a, int32_t b) {
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    return (int32_t)(lo + RandomInt64(hi - lo + 1));
}

RandomState RandomGetState() {
    RandomState s{};
    for (int k = 0; k < 16; ++k) s.words[k] = g_random.state[k];
    s.index = g_random.index;
    return s;
}
