// The layout of a RIFF WAVE file checked before the WAVE reader sees it. The
// reader trusts the sizes it reads, so a file that is not safe to parse
// (a chunk running past the end, a format it cannot describe, no samples)
// is refused here as a failed load.
#pragma once
#include <cstdint>

// Why the bytes cannot be handed to the WAVE reader, or null when they can:
// every chunk up to the samples lies inside the file, a format chunk of at
// least 16 bytes describing 8- or 16-bit PCM or mu-law, one or two channels
// and a rate above 0 comes first, and a data chunk follows.
const char* WaveProblem(const uint8_t* bytes, uint64_t length);
