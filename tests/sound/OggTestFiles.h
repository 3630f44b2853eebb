// The Ogg Vorbis files the build encodes for the audio tests and benchmarks
// (tests/sound/writer), with what each holds.
#pragma once
#include <cstdint>

struct OggTestFile {
    const char* name;
    int32_t channels;
    int32_t rate;
    int64_t frames;
    double frequency;  // of the tone (the right channel an octave up)
};

inline constexpr OggTestFile kOggMono = {"tone_mono.ogg", 1, 44100, 22050, 440.0};
inline constexpr OggTestFile kOggStereo = {"tone_stereo.ogg", 2, 22050, 8820, 330.0};
inline constexpr OggTestFile kOggMonoHigh = {"tone_mono_high.ogg", 1, 44100, 22050, 1320.0};
inline constexpr OggTestFile kOggMinute = {"music_60s.ogg", 2, 44100, 44100 * 60, 220.0};
inline constexpr OggTestFile kOggTestFiles[] = {kOggMono, kOggStereo, kOggMinute, kOggMonoHigh};
