// The game options: process-wide values that the options chunk (OPTN) of the
// game image sets. Every load of the image starts from the defaults
// (Option_Init). Options without a reader in the runtime are kept as data.
#pragma once
#include "base/RunFlags.h"  // g_OptionAbortOnAllErrors
#include <cstdint>

// The game's options (g_Options). Each flag option's mask in the options
// chunk's flag word follows it. The flag every-error-aborts (0x200000) is the
// error report's own switch, g_OptionAbortOnAllErrors (base/RunFlags.h).
struct Options {
    bool fullScreen = false;                // 0x1; "-inawindow" keeps it off
    bool newAudio = false;                  // 0x4: the audio system rather than the older sound layer
    bool showCursor = true;                 // 0x10: the window shows the cursor
    bool setDisplayMode = false;            // 0x80: the graphics start-up sets the display mode below
    bool altEnterTogglesFullScreen = true;  // 0x200
    bool freezeWhileInactive = false;       // 0x8000: no update while the window is not active
    bool missingVariablesFail = false;      // 0x400000: reads of missing variables give 12345678.9 and fail
    bool fastCollisions = false;            // 0x4000000: collisions through the spatial index
    bool collisionCompatibility = false;    // 0x8000000: older bounding boxes under fast collisions

    uint32_t windowColour = 0;    // blue * 65536 + green * 256 + red (nothing reads it before the first reset)
    int32_t colourDepthCode = 0;  // 1 16 bits, 2 32 bits, else unchanged
    int32_t resolutionCode = 0;   // 1..6 320x240 .. 1600x1200, else unchanged
    int32_t refreshRateCode = 0;  // 1..5 60 .. 120 Hz, else unchanged

    // What the chunk gives that nothing in the runtime reads, kept as given:
    // flags by their bit in the flag word (bit 23 only from bytecode 5 on),
    // values by their word in the chunk's current form.
    bool unreadFlags[32] = {};
    int32_t scale = 100;               // word 4
    uint32_t unreadWords[16] = {};     // words 9, 10 and 14 (255 by default)
    const char* unreadText = nullptr;  // word 13: a string of the image, null for none

    // The named options (other than the runner's "@@" entries), in chunk
    // order, as name and value texts owned by the list; each becomes a named
    // constant.
    int32_t constantCount = 0;
    char** constantNames = nullptr;
    char** constantValues = nullptr;

    // The game's version as its named options "VersionMajor" and
    // "VersionMinor" give it (shown on the debug overlay's game line); the
    // defaults leave it as the last game gave it.
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
};
extern Options g_Options;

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
