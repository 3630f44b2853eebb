// Inline helpers of the typed items, so a run of typed writes or reads of
// numbers costs no item record and no calls.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace buffer_number {

// Numbers beyond the 32-bit range give INT32_MIN, NaN and infinities 0. The
// in-range test comes first: it is the one nearly every item takes.
inline int32_t Truncated(double d) {
    if (d > -2147483649.0 && d < 2147483648.0) [[likely]]
        return (int32_t)d;
    return std::isfinite(d) ? INT32_MIN : 0;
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
