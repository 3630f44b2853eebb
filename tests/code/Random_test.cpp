/*
 * Checks the runtime's random numbers at three levels: the raw 32-bit stream, the C++ range
 * functions and the script builtins called by name. A reference generator computes the same stream
 * independently, and tests compare it with RandomNext() draw by draw after giving both the same
 * seed. Seed, state and mask choice are shared by the whole process, so tests that compare or
 * replay a stream seed first, and the fixture puts seed 0 and the newer mask back afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "base/BuiltinTables.h"
#include "base/Random.h"
#include "support/BuiltinCall.h"
#include "code/BuiltinTables.h"
#include "code/Function_Math.h"

namespace {

// The generator written again from its definition, in 64-bit arithmetic with
// explicit wrapping, to check the runtime's stream against.
class ReferenceWell512 {
public:
    explicit ReferenceWell512(uint32_t seed, uint64_t mask = 0xDA442D24) : m_mask(mask) {
        // The seed is widened without sign, so x starts between 0 and 2^32 - 1 and the product
        // with 214013 stays far inside 64 bits. From seed 0 the first y is 2531011, whose upper
        // half, 38, becomes the first state word and the input of the next step.
        int64_t x = seed;
        for (int k = 0; k < 16; ++k) {
            const int64_t y = (x * 214013 + 2531011) % 4294967296LL;
            // The low 32 bits are read as a signed number before the shift, so a y with its top
            // bit set gives a negative result. The mask then keeps the low 31 bits of that: -32609
            // becomes 2147451039.
            const int64_t asSigned = y >= 2147483648LL ? y - 4294967296LL : y;
            // An arithmetic shift is a division rounding toward minus infinity.
            const int64_t shifted = asSigned >= 0 ? asSigned / 65536 : -((-asSigned + 65535) / 65536);
            x = (uint64_t)shifted & 0x7FFFFFFF;
            m_state.push_back((uint64_t)x);
        }
    }
    uint32_t Next() {
        auto w = [](uint64_t v) { return v & 0xFFFFFFFFull; };
        const uint64_t a0 = m_state[m_index];
        const uint64_t c13 = m_state[(m_index + 13) % 16];
        const uint64_t b = w(a0 ^ c13 ^ (a0 << 16) ^ (c13 << 15));
        uint64_t c = m_state[(m_index + 9) % 16];
        // No cut to 32 bits is needed here: the state words are below 2^32 and a right shift
        // cannot raise them.
        c = c ^ (c >> 11);
        const uint64_t a = w(b ^ c);
        m_state[m_index] = a;
        const uint64_t d = w(a ^ ((a << 5) & m_mask));
        // Adding 15 modulo 16 steps back by one, so the first draw moves from word 0 to word 15.
        // The word written there is both this draw's result and the a0 of the next.
        m_index = (m_index + 15) % 16;
        const uint64_t e = m_state[m_index];
        m_state[m_index] = w(e ^ b ^ d ^ (e << 2) ^ (b << 18) ^ (c << 28));
        return (uint32_t)m_state[m_index];
    }
    const std::vector<uint64_t>& State() const { return m_state; }

private:
    std::vector<uint64_t> m_state;
    size_t m_index = 0;
    uint64_t m_mask;
};

class RandomNumbers : public BuiltinTable {
protected:
    RandomNumbers() : BuiltinTable([] { RegisterTables({MathBuiltinRows, StringBuiltinRows, ArrayBuiltinRows}); }) {}
    void TearDown() override {
        RandomUseOldVersion(false);
        RandomSetSeed(0);
        BuiltinTable::TearDown();
    }
};

TEST_F(RandomNumbers, SeedZeroFillsTheStateAndGivesTheKnownOutputs) {
    RandomSetSeed(0);
    const uint32_t words[16] = {38,   162,  567,        1890,       6210, 20317, 849, 2811,
                                9218, 30140, 2147451039, 2147475503, 6208, 20311, 829, 2745};
    const RandomState s = RandomGetState();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(s.words[k], words[k]) << k;
    EXPECT_EQ(s.index, 0u);
    // Holding the reference to the same literal words lets the stream tests rely on it.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(ReferenceWell512(0).State()[k], words[k]) << k;

    EXPECT_EQ(RandomNext(), 3451936207u);
    EXPECT_EQ(RandomNext(), 4135062255u);
    EXPECT_EQ(RandomNext(), 1095073265u);
    RandomSetSeed(12345);
    EXPECT_EQ(RandomNext(), 1715860630u);
    EXPECT_EQ(RandomNext(), 540338984u);
    EXPECT_EQ(RandomNext(), 2181573377u);
}

TEST_F(RandomNumbers, StreamsMatchTheReferenceForSeveralSeeds) {
    for (uint32_t seed : {0u, 1u, 12345u, 2101988u, 4294967295u}) {
        ReferenceWell512 reference(seed);
        RandomSetSeed(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomNext(), reference.Next()) << "seed " << seed << " draw " << i;
    }
    ReferenceWell512 old(77, 0xDA442D20);
    // Seeding comes before the switch, so the streams agree only if choosing the older mask leaves
    // the state alone.
    RandomSetSeed(77);
    RandomUseOldVersion(true);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomNext(), old.Next()) << "old mask, draw " << i;
}

TEST_F(RandomNumbers, SeedBuiltinsReadBackAsUnsigned) {
    // -1 wraps to 2^32 - 1, and reading it back must not give the sign again.
    EXPECT_EQ(Number("random_set_seed", {R(-1)}), 0.0);
    EXPECT_EQ(Number("random_get_seed"), 4294967295.0);
    EXPECT_EQ(RandomGetSeed(), 4294967295u);

    const double seed = Number("randomize");
    EXPECT_GE(seed, 0.0);
    EXPECT_EQ(Number("random_get_seed"), seed);
}

TEST_F(RandomNumbers, ASeedReplaysTheSameDraws) {
    auto draws = [this]() {
        std::vector<double> v;
        for (int i = 0; i < 8; ++i) v.push_back(Number("random", {R(100)}));
        return v;
    };
    Call("random_set_seed", {R(99)});
    const std::vector<double> first = draws();
    Call("random_set_seed", {R(99)});
    EXPECT_EQ(draws(), first);
    // The older mask differs only in bit 2, which the tempering step's
    // (a << 5) never sets: the stream stays the same.
    Call("random_set_seed", {R(99)});
    EXPECT_EQ(Number("random_use_old_version", {R(1)}), 0.0);
    EXPECT_EQ(draws(), first);
}

TEST_F(RandomNumbers, DrawsStayWithinTheirBounds) {
    RandomSetSeed(5);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(Number("irandom", {R(0)}), 0.0);
        const double negative = Number("irandom", {R(-3)});
        EXPECT_TRUE(negative >= -3 && negative <= 0 && negative == (int)negative) << negative;
        const double positive = Number("irandom", {R(5)});
        EXPECT_TRUE(positive >= 0 && positive <= 5) << positive;
        for (auto ends : {std::pair{10.0, 5.0}, std::pair{5.0, 10.0}}) {
            const double v = Number("irandom_range", {R(ends.first), R(ends.second)});
            EXPECT_TRUE(v >= 5 && v <= 10 && v == (int)v) << v;
        }
        EXPECT_EQ(Number("irandom_range", {R(7), R(7)}), 7.0);
        EXPECT_EQ(Number("random", {R(0)}), 0.0);
        const double down = Number("random", {R(-10)});
        EXPECT_TRUE(down > -10 && down <= 0) << down;
        EXPECT_EQ(Number("random_range", {R(5), R(5)}), 5.0);
        const double range = Number("random_range", {R(3), R(-2)});
        EXPECT_TRUE(range >= -2 && range < 3) << range;
        EXPECT_LE(RandomInt(-4), 3u);
        // These ends span 2^32 values, one more than a uint32_t can count. Any int32_t is in
        // range, so there is no result to compare and the call only has to return.
        const int32_t wide = IRandomRange(INT32_MIN, INT32_MAX);
        (void)wide;
        EXPECT_EQ(RandomInt(0), 0u);
        EXPECT_EQ(RandomInt64(0), 0);
        const int64_t below = RandomInt64(-7);
        EXPECT_TRUE(below > -7 && below <= 0);
    }
    // The widest 64-bit ends neither overflow nor leave the range.
    const double huge = Number("irandom_range", {RValue::Int64(INT64_MIN), RValue::Int64(INT64_MAX)});
    // INT64_MAX has no exact double and rounds up to 2^63, so the upper bound must include
    // equality.
    EXPECT_TRUE(huge >= (double)INT64_MIN && huge <= (double)INT64_MAX);
    EXPECT_GE(Number("irandom", {RValue::Int64(INT64_MAX)}), 0.0);
    EXPECT_LE(Number("irandom", {RValue::Int64(INT64_MIN)}), 0.0);
}

TEST_F(RandomNumbers, IRandomRangeCoversBothEnds) {
    RandomSetSeed(3);
    bool seen[4] = {};
    for (int i = 0; i < 400; ++i) {
        const int32_t v = IRandomRange(3, 0);
        // ASSERT rather than EXPECT, because v indexes the four-element array next.
        ASSERT_TRUE(v >= 0 && v <= 3) << v;
        seen[v] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

}  // namespace
