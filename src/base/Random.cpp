#include "base/Random.h"

namespace {

constexpr uint32_t kTemperMask = 0xDA442D24u;

struct Well512 {
    uint32_t state[16];
    uint32_t index;
    uint32_t seed;
    uint32_t mask;
};

Well512 Seeded(uint32_t seed, uint32_t mask) {
    Well512 g{};
    g.seed = seed;
    g.mask = mask;
    uint32_t x = seed;
    for (uint32_t& word : g.state) {
        const uint32_t y = x * 214013u + 2531011u;
        // An arithmetic shift: the sign bit fills the vacated bits.
        x = (uint32_t)((int32_t)y >> 16) & 0x7FFFFFFFu;
        word = x;
    }
    g.index = 0;
    return g;
}

Well512 g_Random = Seeded(0, kTemperMask);

}  // namespace

uint32_t RandomSetSeed(uint32_t seed) {
    g_Random = Seeded(seed, g_Random.mask);
    return seed;
}

uint32_t RandomGetSeed() { return g_Random.seed; }

uint32_t RandomNext() {
    uint32_t* s = g_Random.state;
    uint32_t i = g_Random.index;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    const uint32_t d = a ^ ((a << 5) & g_Random.mask);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_Random.index = i;
    return s[i];
}

uint32_t RandomInt(int32_t n) {
    if (n == 0) return 0;
    const uint32_t range = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    return RandomNext() % range;
}
