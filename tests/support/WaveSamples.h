// The samples of a RIFF WAVE file, as OpenAL Soft's wave-file output writes
// the mix.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The 16-bit samples of the file's data chunk (empty without one).
inline std::vector<int16_t> ReadWaveSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        uint32_t size = 0;
        memcpy(&size, &file[at + 4], 4);
        if (memcmp(&file[at], "data", 4) == 0) {
            size_t end = std::min(file.size(), at + 8 + (size_t)size);
            samples.resize((end - at - 8) / 2);
            memcpy(samples.data(), &file[at + 8], samples.size() * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}
