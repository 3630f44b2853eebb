/*
 * Walks the chunks of a RIFF WAVE byte block from offset 12 and returns the text of the first
 * problem found, or null as soon as a data chunk follows an accepted format chunk. A format
 * chunk's fields are read only once its 16 bytes are known to lie inside. No state is kept between
 * calls, and the texts are literals the caller must not free.
 */
#include "sound/WaveLayout.h"

#include <cstring>

#include "base/ImageReader.h"

namespace {

constexpr uint16_t kFormatPcm = 1, kFormatMuLaw = 7;
// Above any rate a sound card plays; a wild rate is damage, not music.
constexpr uint32_t kMostSamplesPerSecond = 768000;

uint16_t LoadU16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

// Why the 16 bytes of a format chunk describe samples the reader cannot
// decode safely, or null.
const char* FormatProblem(const uint8_t* format) {
    const uint16_t tag = LoadU16(format), channels = LoadU16(format + 2), bits = LoadU16(format + 14);
    const uint32_t rate = LoadU32(format + 4);
    if (tag != kFormatPcm && tag != kFormatMuLaw) return "its samples are neither PCM nor mu-law";
    if (channels != 1 && channels != 2) return "it has neither one nor two channels";
    if (bits != 8 && !(bits == 16 && tag == kFormatPcm)) return "its samples are neither 8 nor 16 bits";
    if (rate == 0 || rate > kMostSamplesPerSecond) return "its sample rate makes no sense";
    return nullptr;
}

}  // namespace

const char* WaveProblem(const uint8_t* bytes, uint64_t length) {
    if (!bytes || length < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0)
        return "it is not a RIFF WAVE file";
    bool format = false;
    for (uint64_t at = 12; at + 8 <= length;) {
        const uint8_t* chunk = bytes + at;
        const uint64_t size = LoadU32(chunk + 4);
        // The loop condition guarantees at + 8 <= length, so this subtraction cannot wrap.
        if (size > length - at - 8) return "a chunk runs past the end of its entry";
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return "its format chunk is too short";
            if (const char* problem = FormatProblem(chunk + 8)) return problem;
            format = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            return format ? nullptr : "its data chunk comes before the format chunk";
        }
        // An odd-sized chunk is followed by a pad byte: a 5-byte chunk at 12 moves on to 12 + 8 +
        // 5 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return "it has no data chunk";
}
