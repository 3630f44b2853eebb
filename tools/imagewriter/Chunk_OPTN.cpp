/*
 * Writes the options as a fixed run of words followed by pairs of name and value strings. The two
 * forms differ in the length of the run and in which word refers to the string.
 */
#include "ImageWriter.h"

namespace {

constexpr int kCurrentFixedWords = 15, kCurrentStringWord = 13;
constexpr int kOlderFixedWords = 35, kOlderStringWord = 26;

uint32_t WordOf(const OptionsRecord& options, int index) {
    // A word missing from the map is written as 0.
    auto found = options.words.find(index);
    return found == options.words.end() ? 0 : found->second;
}

}  // namespace

void WriteChunk_OPTN(ImageWriter& w, const OptionsRecord& options) {
    w.BeginChunk("OPTN");
    int fixedWords = options.currentForm ? kCurrentFixedWords : kOlderFixedWords;
    int stringWord = options.currentForm ? kCurrentStringWord : kOlderStringWord;
    for (int i = 0; i < fixedWords; ++i) {
        if (options.currentForm && i == 0) {
            w.I32(-1);
        } else if (options.currentForm && i == 1) {
            w.U32(options.version);
        } else if (options.currentForm && i == 2) {
            w.U32(options.flags);
        } else if (i == stringWord) {
            w.StringRef(options.string);
        } else {
            // Map entries for words that an earlier branch handles, such as 0 to 2 in the current
            // form, are ignored.
            w.U32(WordOf(options, i));
        }
    }
    w.U32((uint32_t)options.named.size());
    for (const auto& [name, value] : options.named) {
        w.StringRef(name);
        w.StringRef(value);
    }
    w.EndChunk();
}
