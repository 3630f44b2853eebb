/*
 * Reads the translation chunk into g_Language: one shared list of entry names and, for each
 * language, a name, a region and a text per entry, matched by position. Language_Load drops the
 * old table, checks the total size once and then fills the arrays through ReadStrings. The table
 * owns its arrays but not the strings they point to, so Language_Free releases only the arrays.
 */
#include "base/MemoryManager.h"
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "run/Language.h"

LanguageTable g_Language;

namespace {

// Reads `count` string references into a new array; false when one is not a
// string of the image.
bool ReadStrings(PayloadReader& reader, uint32_t count, const char*** out) {
    // Handed to the caller before any string is read, so that a failure halfway still lets
    // Language_Free release it.
    const char** texts = (const char**)MEM_ALLOC_CLEAR((size_t)count * sizeof(const char*));
    *out = texts;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        if (!reader.U32(&offset) || !GameImage_ReadString(offset, &texts[i])) return false;
    }
    return true;
}

}  // namespace

void Language_Free() {
    // The text arrays go first, since they are reached through the language array.
    for (int32_t i = 0; i < g_Language.count && g_Language.languages; ++i) MEM_FREE(g_Language.languages[i].texts);
    MEM_FREE(g_Language.languages);
    MEM_FREE(g_Language.entryNames);
    g_Language = LanguageTable{};
}

bool Language_Load(uint8_t* payload, uint32_t length, uint8_t*) {
    Language_Free();
    PayloadReader reader(payload, length);
    uint32_t unused = 0, languages = 0, entries = 0;
    if (!reader.U32(&unused) || !reader.U32(&languages) || !reader.U32(&entries)) {
        return Chunk_Fail("LANG", "the counts run past the chunk");
    }
    // No languages or no entries is not an error: the table stays empty.
    if ((int32_t)languages < 1 || (int32_t)entries < 1) return true;
    // Entry names, then per language its name, region and texts.
    uint64_t words = (uint64_t)entries + (uint64_t)languages * (2 + (uint64_t)entries);
    // For 3 entries and 2 languages: 3 + 2 * (2 + 3) = 13 words, or 52 bytes.
    if (words * 4 > reader.Remaining()) return Chunk_Fail("LANG", "the tables run past the chunk");

    g_Language.entryCount = (int32_t)entries;
    g_Language.languages = (Language*)MEM_ALLOC_CLEAR((size_t)languages * sizeof(Language));
    g_Language.count = (int32_t)languages;
    bool ok = ReadStrings(reader, entries, &g_Language.entryNames);
    for (uint32_t i = 0; ok && i < languages; ++i) {
        Language& language = g_Language.languages[i];
        uint32_t name = 0, region = 0;
        ok = reader.U32(&name) && reader.U32(&region) && GameImage_ReadString(name, &language.name) &&
             GameImage_ReadString(region, &language.region) && ReadStrings(reader, entries, &language.texts);
    }
    if (!ok) {
        Language_Free();
        return Chunk_Fail("LANG", "a text is not a string of the image");
    }
    g_Language.current = 0;
    return true;
}
