// The game's languages (LANG chunk): per language a name, a region and one
// text per entry, the entries named by a shared table. Texts stay in the
// image.
#pragma once
#include <cstdint>

struct Language {
    const char* name;
    const char* region;
    const char** texts;  // g_Language.entryCount texts
};

struct LanguageTable {
    int32_t count = 0;
    int32_t entryCount = 0;
    const char** entryNames = nullptr;
    Language* languages = nullptr;
    // 0 when the game has languages, -1 when it has none.
    int32_t current = -1;
};
extern LanguageTable g_Language;

// Reads the LANG chunk (payload, length, image start). A chunk without
// languages or without entries leaves none. False, reported on the release
// console and with none kept, for a chunk shorter than its counts declare.
bool Language_Load(uint8_t* payload, uint32_t length, uint8_t* image);
// Forgets the languages (the tables are freed; the texts are the image's).
void Language_Free();
