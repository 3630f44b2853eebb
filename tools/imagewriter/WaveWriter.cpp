/*
 * Builds mono 16-bit WAVE files in memory. WriteToneWave computes sine samples and hands them to
 * WriteWave, which sizes the buffer once and fills header and data at fixed offsets.
 */
#include "imagewriter/WaveWriter.h"

#include <cmath>
#include <cstring>

std::vector<uint8_t> WriteWave(const std::vector<int16_t>& samples, int32_t rate) {
    const uint32_t dataBytes = (uint32_t)samples.size() * 2;
    std::vector<uint8_t> file(44 + (size_t)dataBytes);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&file[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&file[at], &v, 2); };
    memcpy(&file[0], "RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 3 samples make a 50-byte file and
    // store 42.
    put32(4, (uint32_t)file.size() - 8);
    memcpy(&file[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, (uint32_t)rate);
    put32(28, (uint32_t)rate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(&file[36], "data", 4);
    put32(40, dataBytes);
    for (size_t i = 0; i < samples.size(); ++i) put16(44 + i * 2, (uint16_t)samples[i]);
    return file;
}

std::vector<uint8_t> WriteToneWave(double frequency, double seconds, int32_t rate, int16_t amplitude) {
    // The cast drops any fraction of a sample: 0.0001 seconds at 22050 is 2.205, giving 2 samples.
    std::vector<int16_t> samples((size_t)(int32_t)(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (int16_t)(amplitude * std::sin(2.0 * M_PI * frequency * (double)i / rate));
    return WriteWave(samples, rate);
}
