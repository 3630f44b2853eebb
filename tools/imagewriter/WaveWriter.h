// RIFF WAVE files for test and benchmark sounds.
#pragma once
#include <cstdint>
#include <vector>

// A mono 16-bit PCM WAVE file of the samples: a 44-byte head, then the data.
std::vector<uint8_t> WriteWave(const std::vector<int16_t>& samples, int32_t rate);

// A mono 16-bit PCM WAVE file of a sine tone at the given peak amplitude.
std::vector<uint8_t> WriteToneWave(double frequency, double seconds, int32_t rate = 22050, int16_t amplitude = 16000);
