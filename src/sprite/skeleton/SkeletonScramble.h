// The skeleton texts of a game image are stored scrambled: each byte has a
// running key byte added, the key stepping s = s * (s + 1) from one seed.
// The image writer scrambles with the same seed that the loader unscrambles
// with, so this header stands alone (the writer includes it by path).
#pragma once
#include <cstddef>
#include <cstdint>

namespace skel {

constexpr uint32_t kTextScrambleSeed = 0x4B56A1C3u;

inline void UnscrambleText(uint8_t* bytes, size_t length) {
    uint32_t s = kTextScrambleSeed;
    for (size_t i = 0; i < length; ++i, s = s * (s + 1)) bytes[i] = (uint8_t)(bytes[i] - (s & 255));
}

inline void ScrambleText(uint8_t* bytes, size_t length) {
    uint32_t s = kTextScrambleSeed;
    for (size_t i = 0; i < length; ++i, s = s * (s + 1)) bytes[i] = (uint8_t)(bytes[i] + (s & 255));
}

}  // namespace skel
