// RIFF WAVE files for test and benchmark sounds.
#pragma once
#include <cstdint>
#include <vector>

// A mono 16-bit PCM WAVE file of a sine tone at the given peak amplitude.
std::vector<uint8_t> WriteToneWave(double frequency, double seconds, int32_t rate = 22050, int16_t amplitude = 16000);
