// Inline helpers of the typed items, so a run of typed writes or reads of
// numbers costs no item record and no calls.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace buffer_number {

// Numbers beyond the 32-bit range give INT32_MIN, NaN and infinities 0. The
// in-range test comes first, as one compare of the magnitude: nearly every
// item takes it. (-2^31, -2^31 - 1) fails it and still gives INT32_MIN.
inline int32_t Truncated(double d) {
    if (std::fabs(d) < 2147483648.0) [[likely]]
        return (int32_t)d;
    return std::isfinite(d) ? INT32_MIN : 0;
}

// The bits of a finite number, else those of 0. An integer test of the
// exponent: cheaper per item than a floating compare and select.
inline uint64_t FiniteBitsOrZero(double d) {
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    constexpr uint64_t exponent = 0x7ff0000000000000ull;
    if ((bits & exponent) == exponent) [[unlikely]]
        return 0;
    return bits;
}

// Fixed-width items are 1, 2, 4 or 8 bytes: constant-size copies avoid a
// library call per item.
inline void CopyItemBytes(uint8_t* to, const uint8_t* from, int64_t width) {
    switch (width) {
    case 1: *to = *from; break;
    case 2: memcpy(to, from, 2); break;
    case 4: memcpy(to, from, 4); break;
    case 8: memcpy(to, from, 8); break;
    default: memcpy(to, from, (size_t)width); break;
    }
}

}  // namespace buffer_number
