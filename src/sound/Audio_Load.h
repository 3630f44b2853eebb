// The sound chunks of the game image (SOND, AGRP, AUDO) into the engine's
// tables, and each sound's data made ready to play. The image is outside
// input: every loader checks counts, offsets and lengths against the bytes
// present and answers false for a malformed chunk, reported through
// Chunk_Fail.
#pragma once
#include <cstdint>

struct CAudioAsset;

// SOND: one sound record per entry and the name table.
bool Audio_Load(const uint8_t* payload, uint32_t length, uint8_t* image);
// AGRP: the group table.
bool AudioGroup_Load(const uint8_t* payload, uint32_t length, uint8_t* image);
// AUDO: points the data of every sound of `group` at its entry. Entry
// offsets count from `base`, which has `baseSize` bytes: the image for
// group 0, else a group file, whose damage the caller reports.
bool Audio_WAVs(const uint8_t* payload, uint32_t length, const uint8_t* base, uint64_t baseSize, int32_t group);

// Once, at game preparation: the default group's sounds made ready.
void Audio_PrepareSounds();
// Makes one sound of the group ready: a buffer of its WAVE file, its Ogg
// bytes kept, or its Ogg data decoded into a buffer.
void Audio_LoadSoundData(CAudioAsset* asset, int32_t group);
