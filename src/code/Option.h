// The game options: process-wide values that the options chunk (OPTN) of the
// game image sets. Every load of the image starts from the defaults
// (Option_Init). Options without a reader in the runtime are kept as data.
#pragma once
#include "base/RunFlags.h"  // g_OptionAbortOnAllErrors
#include <cstdint>

// Flags, by their mask in the options chunk's flag word.
extern bool g_OptionFullScreen;           // 0x1
extern bool g_OptionFlag2;                // 0x2
extern bool g_OptionNewAudio;             // 0x4: the audio system rather than the older sound layer
extern bool g_OptionFlag8;                // 0x8
extern bool g_OptionShowCursor;           // 0x10
extern bool g_OptionFlag20;               // 0x20
extern bool g_OptionFlag40;               // 0x40
extern bool g_OptionSetDisplayMode;       // 0x80
extern bool g_OptionFlag100;              // 0x100
extern bool g_OptionAltEnterFullScreen;   // 0x200
extern bool g_OptionFlag400;              // 0x400
extern bool g_OptionFlag800;              // 0x800
extern bool g_OptionFlag1000;             // 0x1000
extern bool g_OptionFlag2000;             // 0x2000
extern bool g_OptionFlag4000;             // 0x4000
extern bool g_OptionFreezeWhileInactive;  // 0x8000
extern bool g_OptionFlag10000;            // 0x10000
extern bool g_OptionFlag20000;            // 0x20000
extern bool g_OptionFlag40000;            // 0x40000
extern bool g_OptionFlag100000;           // 0x100000
extern bool g_OptionMissingVariableMark;  // 0x400000: reads of missing variables give 12345678.9
extern bool g_OptionFlag800000;           // 0x800000 (bytecode 5 and later)
extern bool g_OptionFlag1000000;          // 0x1000000
extern bool g_OptionFlag2000000;          // 0x2000000
extern bool g_OptionFastCollisions;       // 0x4000000: collisions through the spatial index
extern bool g_OptionCollisionCompatibility;  // 0x8000000: older bounding boxes under fast collisions

// Values, by their byte offset in the options chunk.
extern int32_t g_OptionValue16;
extern uint32_t g_OptionWindowColour;     // 20: blue * 65536 + green * 256 + red
extern int32_t g_OptionColourDepth;       // 24: 1 16 bits, 2 32 bits, else unchanged
extern int32_t g_OptionResolution;        // 28: 1..6 320x240 .. 1600x1200, else unchanged
extern int32_t g_OptionRefreshRate;       // 32: 1..5 60 .. 120 Hz, else unchanged
extern int32_t g_OptionValue36;
extern int32_t g_OptionValue40;
extern const char* g_OptionString52;      // 52: a string of the image, null for none
extern uint32_t g_OptionValue56;

// The named options (other than the runner's "@@" entries), in chunk order,
// as name and value texts owned by the list; each becomes a named constant.
extern int32_t g_OptionConstantCount;
extern char** g_OptionConstantNames;
extern char** g_OptionConstantValues;

// Resets every option to its default, turns error messages on and empties the
// constant list. Runs at the start of every load of the game image.
void Option_Init();
// Appends a copy of one declared constant to the options' constant list.
void Option_AddConstant(const char* name, const char* value);

// Reads the OPTN chunk (payload, length, image start) in its current form
// (first word negative, version word 2) or its older one-word-per-option
// form. False, with nothing set, for a current form of another version or a
// chunk too short for what it declares (that one reported on the release
// console).
bool Option_Load(uint8_t* payload, uint32_t length, uint8_t* image);

// The game's version as its named options "VersionMajor" and "VersionMinor"
// give it (shown on the debug overlay's game line).
extern int32_t g_GameVersionMajor;
extern int32_t g_GameVersionMinor;
