// The samples of a RIFF WAVE file, as OpenAL Soft's wave-file output writes
// the mix.
#pragma once
#include <algorithm>
#include <cmath>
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

// Amplitude of one frequency over a window of samples at the rate (Goertzel).
inline double ToneAmplitude(const std::vector<int16_t>& samples, size_t start, size_t count, double frequency,
                            int32_t rate) {
    double coefficient = 2 * std::cos(2 * M_PI * frequency / rate), s1 = 0, s2 = 0;
    for (size_t i = start; i < start + count; ++i) {
        double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / (double)count;
}
