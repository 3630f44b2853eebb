/*
 * Writes the entry names once, then each language with its texts.
 */
#include "ImageWriter.h"

void WriteChunk_LANG(ImageWriter& w, const std::vector<const char*>& entryNames,
                     const std::vector<LanguageRecord>& languages) {
    w.BeginChunk("LANG");
    w.U32(1);  // read and not used
    w.U32((uint32_t)languages.size());
    w.U32((uint32_t)entryNames.size());
    // If either list is empty, the chunk ends after its three header words.
    if (!languages.empty() && !entryNames.empty()) {
        for (const char* name : entryNames) w.StringRef(name);
        for (const LanguageRecord& language : languages) {
            w.StringRef(language.name);
            w.StringRef(language.region);
            // Texts match entry names by position, so both need equal length.
            for (const char* text : language.texts) w.StringRef(text);
        }
    }
    w.EndChunk();
}
