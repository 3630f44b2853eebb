#include "base/Random.h"

namespace {

constexpr uint32_t kMask = 0xDA442D24u;
constexpr uint32_t kOldMask = 0xDA442D20u;

struct Generator {
    uint32_t state[16];
    uint32_t index;
    uint32_t seed;
    uint32_t mask;
};

Generator MakeSeeded(uint32_t seed);

// Seeded with 0 before anything runs, so the stream is known from the start.
Generator g_Random = MakeSeeded(0);

void Fill(Generator& g, uint32_t seed) {
    g.seed = seed;
    uint32_t x = seed;
    for (uint32_t& word : g.state) {
        uint32_t y = x * 214013u + 2531011u;
        // An arithmetic shift: a product with bit 31 set copies it downwards.
        x = (uint32_t)((int32_t)y >> 16) & 0x7fffffffu;
        word = x;
    }
    g.index = 0;
}

Generator MakeSeeded(uint32_t seed) {
    Generator g{};
    g.mask = kMask;
    Fill(g, seed);
    return g;
}

}  // namespace

uint32_t RandomSetSeed(uint32_t seed) {
    Fill(g_Random, seed);
    return seed;
}

uint32_t RandomGetSeed() { return g_Random.seed; }

uint32_t RandomNext() {
    uint32_t* s = g_Random.state;
    uint32_t i = g_Random.index;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & g_Random.mask);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_Random.index = i;
    return s[i];
}

void RandomUseOldVersion(bool old) { g_Random.mask = old ? kOldMask : kMask; }

double RandomReal(double x) { return (double)RandomNext() * (1.0 / 4294967296.0) * x; }

uint32_t RandomInt(int32_t n) {
    uint32_t range = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    return RandomNext() % range;
}

int64_t RandomInt64(int64_t n) {
    uint64_t low = RandomNext();
    uint64_t high = RandomNext();
    uint64_t r = ((high << 32) | low) & 0x7fffffffffffffffull;
    uint64_t range = n < 0 ? 0ull - (uint64_t)n : (uint64_t)n;
    int64_t v = (int64_t)(r % range);
    return n < 0 ? -v : v;
}
