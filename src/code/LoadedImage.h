// What the loader keeps of the game image for the whole run: the image
// itself (used in place: records refer to each other by u32 offsets from its
// start, 0 meaning none; a string is referenced at its text, which follows a
// u32 length and ends with a NUL), the compiled game's link record, and what
// the chunks it walked told it. Loaders of every subsystem read it.
#pragma once
#include <cstddef>
#include <cstdint>

struct GameLinkRecord;

struct LoadedImage {
    // The compiled game's link record; null when the program carries no game.
    GameLinkRecord* linkRecord = nullptr;

    uint8_t* data = nullptr;
    size_t size = 0;
    // Bytecode version from the header chunk; from 15 on the CODE, VARI and
    // FUNC chunks take their current forms (shared code blocks).
    int32_t bytecodeVersion = 0;
    bool currentForms = false;
    // Read by the built-in groups as they register (some take other
    // argument counts below 800).
    int32_t formatMarker = 0;

    // Variables the game declares (VARI chunk or link record); every
    // instance has instanceVariableCount slots.
    int32_t globalVariableCount = 0;
    int32_t instanceVariableCount = 0;
    // The largest number of locals a code unit declares (VARI chunk): the
    // slot count of a locals object made for a unit that gives none.
    int32_t localVariableCount = 0;

    // CODE chunk: codeCount u32 offsets from the image start to entries (0 =
    // none), at any byte position: read each word with LoadU32. For compiled
    // code codeCount is the size of the link record's code table.
    bool codeChunkPresent = false;
    const uint8_t* codeOffsets = nullptr;
    int32_t codeCount = 0;
    // The CODE payload (0, 0 without it): reference chains of VARI and FUNC
    // must stay inside it.
    uint64_t codeChunkStart = 0;
    uint64_t codeChunkLength = 0;

    // STRG: the string count and the offset list (null without the chunk).
    uint32_t stringCount = 0;
    const uint8_t* stringOffsets = nullptr;

    // TPAG payload, kept for the texture chunk's page fix-up (null without
    // it), and the texture ids of the TXTR entries in entry order.
    uint8_t* texturePageChunk = nullptr;
    uint32_t texturePageChunkLength = 0;
    int32_t* textureIds = nullptr;
    int32_t textureCount = 0;

    // Debug-symbol side file by code index (null arrays without the file):
    // the source text of each unit, and its line table {u32 word count; words}.
    int32_t debugInfoCount = 0;
    const char* const* debugSourceTexts = nullptr;
    const uint32_t* const* debugLineTables = nullptr;
    // The side file's placed-instance names (INST), entry by entry; an entry
    // whose text lies outside the file is null.
    int32_t debugInstanceNameCount = 0;
    const char* const* debugInstanceNames = nullptr;
};
extern LoadedImage g_LoadedImage;

// True when start <= p <= end of the loaded image (the end itself counts).
bool IsWADPointer(const void* p);
// Image size in bytes (0 without an image).
uint64_t GameImage_Size();
// The u32 at an absolute offset; false when it does not lie in the image.
bool GameImage_ReadU32(uint64_t offset, uint32_t* out);
// The string referenced at an absolute offset: null for offset 0; false
// when its length word, text or terminator would lie outside the image.
bool GameImage_ReadString(uint64_t offset, const char** out);
// String `index` of the image's string chunk; null when there is no such
// string or it does not lie wholly in the image.
const char* GameImage_StringAt(uint32_t index);
// The record of `size` bytes at an absolute offset; null when it does not
// lie wholly in the image (or the offset is 0).
uint8_t* GameImage_Record(uint64_t offset, uint64_t size);
