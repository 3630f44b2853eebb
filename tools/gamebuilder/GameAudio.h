// The game's sounds, synthesised by the builder: two WAVE effects, two Ogg
// Vorbis effects, each of the length its sound record names, and the
// looping music written beside the game.
#pragma once
#include <cstdint>
#include <vector>

struct GameAudio {
    // The embedded audio entries in their order (WAVE, WAVE, Ogg, Ogg).
    std::vector<std::vector<uint8_t>> entries;
    // The music as an Ogg Vorbis file; its last sample leads into its first.
    std::vector<uint8_t> music;
};

// Empty entries when an encoding fails or cannot meet its length.
GameAudio MakeGameAudio();

// Samples of -1..1 as a mono Ogg Vorbis file at a quality of -0.1..1. With
// exactBytes, a comment pads the file to that length (empty when the sound
// alone is longer).
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int32_t rate, float quality,
                                     uint32_t exactBytes = 0);
// Planar samples (one vector a channel, all of one length) as an Ogg Vorbis
// file; empty when the encoder refuses them.
std::vector<uint8_t> EncodeOggVorbisChannels(const std::vector<std::vector<float>>& channels, int32_t rate,
                                             float quality);
