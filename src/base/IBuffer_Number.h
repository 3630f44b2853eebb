// The number conversions of the common fixed-width item types, inline so a
// run of typed writes or reads of numbers costs no item record and no calls.
// Each gives the width, 0 for a type left to the general item path.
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

// Types 1 (u8), 2 (s8), 3 (u16), 4 (s16), 6 (s32) and 9 (f64).
inline int Encode(int dataType, double number, uint8_t bytes[8]) {
    switch (dataType) {
    case 1:
    case 2: bytes[0] = (uint8_t)Truncated(number); return 1;
    case 3:
    case 4: {
        const auto v = (uint16_t)Truncated(number);
        memcpy(bytes, &v, 2);
        return 2;
    }
    case 6: {
        const auto v = (uint32_t)Truncated(number);
        memcpy(bytes, &v, 4);
        return 4;
    }
    case 9: {
        const double v = std::isfinite(number) ? number : 0.0;
        memcpy(bytes, &v, 8);
        return 8;
    }
    default: return 0;
    }
}

template <typename T>
double Load(const uint8_t* at) {
    T v;
    memcpy(&v, at, sizeof v);
    return (double)v;
}

// Types 1..10 but f16 (7) and u64 (12).
inline int DecodedWidth(int dataType) {
    switch (dataType) {
    case 1:
    case 2:
    case 10: return 1;
    case 3:
    case 4: return 2;
    case 5:
    case 6:
    case 8: return 4;
    case 9: return 8;
    default: return 0;
    }
}

// For the types DecodedWidth gives a width.
inline double Decode(int dataType, const uint8_t* at) {
    switch (dataType) {
    case 2: return (int8_t)at[0];
    case 3: return Load<uint16_t>(at);
    case 4: return Load<int16_t>(at);
    case 5: return Load<uint32_t>(at);
    case 6: return Load<int32_t>(at);
    case 8: return Load<float>(at);
    case 9: return Load<double>(at);
    default: return at[0];
    }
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
