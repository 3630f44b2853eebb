#include "code/Option.h"
#include "code/CodeHooks.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"

namespace {

// The defaults; the window colour is 0 until the first reset.
Options DefaultOptions() {
    Options options;
    for (int bit : {10, 11, 12, 13, 14, 16, 18}) options.unreadFlags[bit] = true;
    options.unreadWords[14] = 255;
    return options;
}

}  // namespace

Options g_Options = DefaultOptions();

namespace {

// The list of an earlier load is released rather than only forgotten.
void FreeConstantList() {
    for (int32_t i = 0; i < g_Options.constantCount; ++i) {
        if (g_Options.constantNames) MEM_FREE(g_Options.constantNames[i]);
        if (g_Options.constantValues) MEM_FREE(g_Options.constantValues[i]);
    }
    MEM_FREE(g_Options.constantNames);
    MEM_FREE(g_Options.constantValues);
    g_Options.constantNames = nullptr;
    g_Options.constantValues = nullptr;
    g_Options.constantCount = 0;
}

}  // namespace

void Option_Init() {
    FreeConstantList();
    // Every option goes back to its default, so nothing of one game (its
    // collision mode, its audio system) leaks into the next; only the game's
    // version stays until named options give another.
    const int32_t versionMajor = g_Options.versionMajor, versionMinor = g_Options.versionMinor;
    g_Options = DefaultOptions();
    g_Options.windowColour = 0xFFFFFF;
    g_Options.versionMajor = versionMajor;
    g_Options.versionMinor = versionMinor;
    g_OptionAbortOnAllErrors = false;
    // "-noerrors" covers only what is reported before the image is loaded.
    g_ShowErrorMessages = true;
}

void Option_AddConstant(const char* name, const char* value) {
    Options& options = g_Options;
    size_t n = (size_t)options.constantCount + 1;
    options.constantNames = (char**)MEM_REALLOC(options.constantNames, n * sizeof(char*));
    options.constantValues = (char**)MEM_REALLOC(options.constantValues, n * sizeof(char*));
    options.constantNames[options.constantCount] = DuplicateString(name);
    options.constantValues[options.constantCount] = DuplicateString(value);
    options.constantCount = (int32_t)n;
}

namespace {

constexpr int32_t NO_WORD = -1;

// Each flag option: its bit in the current form's flag word and its word in
// the older form (NO_WORD: not in the older form).
struct FlagOption {
    bool* option;
    uint32_t bit;
    int32_t oldWord;
};
constexpr Options& o = g_Options;
const FlagOption kFlagOptions[] = {
    {&o.fullScreen, 0, 0},        {&o.unreadFlags[1], 1, 1},
    {&o.newAudio, 2, 2},          {&o.unreadFlags[3], 3, 3},
    {&o.showCursor, 4, 4},        {&o.unreadFlags[5], 5, 6},
    {&o.unreadFlags[6], 6, 7},    {&o.setDisplayMode, 7, 9},
    {&o.unreadFlags[8], 8, 13},   {&o.altEnterTogglesFullScreen, 9, 15},
    {&o.unreadFlags[10], 10, 16}, {&o.unreadFlags[11], 11, 17},
    {&o.unreadFlags[12], 12, 18}, {&o.unreadFlags[13], 13, 19},
    {&o.unreadFlags[14], 14, 20}, {&o.freezeWhileInactive, 15, 22},
    {&o.unreadFlags[16], 16, 23}, {&o.unreadFlags[17], 17, 27},
    {&o.unreadFlags[18], 18, 29}, {&o.unreadFlags[20], 20, 31},
    {&g_OptionAbortOnAllErrors, 21, 32}, {&o.missingVariablesFail, 22, 33},
};
// Read only for bytecode 5 and later, in both forms.
const FlagOption kLaterBytecodeFlag = {&o.unreadFlags[23], 23, 34};
// The current form's later flags: the older form sets the first two off and
// leaves the collision pair unchanged.
const FlagOption kCurrentOnlyFlags[] = {
    {&o.unreadFlags[24], 24, NO_WORD},
    {&o.unreadFlags[25], 25, NO_WORD},
    {&o.fastCollisions, 26, NO_WORD},
    {&o.collisionCompatibility, 27, NO_WORD},
};

// Each value option: its word in the current form and in the older form.
struct ValueOption {
    void* option;  // int32_t or uint32_t
    int32_t newWord;
    int32_t oldWord;
};
const ValueOption kValueOptions[] = {
    {&o.scale, 4, 5},            {&o.windowColour, 5, 8},       {&o.colourDepthCode, 6, 10},
    {&o.resolutionCode, 7, 11},  {&o.refreshRateCode, 8, 12},   {&o.unreadWords[9], 9, 14},
    {&o.unreadWords[10], 10, 21}, {&o.unreadWords[14], 14, 28},
};
constexpr int32_t kStringNewWord = 13, kStringOldWord = 26;
constexpr int32_t kNamedCountNewWord = 15, kNamedCountOldWord = 35;
constexpr int32_t kMinimumBytecodeForFlag23 = 5;

struct NamedOption {
    const char* name;
    const char* value;
};

uint32_t Word(const uint8_t* payload, int32_t index) { return LoadU32(payload + (size_t)index * 4); }

// The chunk holds the named-option count word and every pair, and each
// pair's texts lie in the image.
bool ReadNamedOptions(const uint8_t* payload, uint32_t length, int32_t countWord, int32_t stringWord,
                      std::vector<NamedOption>& out, const char** string) {
    if ((uint64_t)(countWord + 1) * 4 > length) return false;
    uint64_t count = Word(payload, countWord);
    if ((uint64_t)(countWord + 1) * 4 + count * 8 > length) return false;
    if (!GameImage_ReadString(Word(payload, stringWord), string)) return false;
    for (uint64_t i = 0; i < count; ++i) {
        NamedOption pair{};
        const uint8_t* at = payload + (size_t)(countWord + 1) * 4 + i * 8;
        if (!GameImage_ReadString(LoadU32(at), &pair.name) || !GameImage_ReadString(LoadU32(at + 4), &pair.value)) {
            return false;
        }
        if (!pair.name) pair.name = "";
        if (!pair.value) pair.value = "";
        out.push_back(pair);
    }
    return true;
}

void SetValueOption(const ValueOption& value, uint32_t word) { memcpy(value.option, &word, sizeof word); }

void ReadCurrentForm(const uint8_t* payload) {
    uint32_t flags = Word(payload, 2);  // word 3, the upper flag half, is unused
    for (const FlagOption& flag : kFlagOptions) *flag.option = (flags >> flag.bit) & 1;
    for (const FlagOption& flag : kCurrentOnlyFlags) *flag.option = (flags >> flag.bit) & 1;
    const FlagOption& later = kLaterBytecodeFlag;
    if (g_LoadedImage.bytecodeVersion >= kMinimumBytecodeForFlag23) *later.option = (flags >> later.bit) & 1;
    for (const ValueOption& value : kValueOptions) SetValueOption(value, Word(payload, value.newWord));
}

void ReadOlderForm(const uint8_t* payload) {
    for (const FlagOption& flag : kFlagOptions) *flag.option = Word(payload, flag.oldWord) != 0;
    const FlagOption& later = kLaterBytecodeFlag;
    if (g_LoadedImage.bytecodeVersion >= kMinimumBytecodeForFlag23) *later.option = Word(payload, later.oldWord) != 0;
    *kCurrentOnlyFlags[0].option = false;
    *kCurrentOnlyFlags[1].option = false;
    for (const ValueOption& value : kValueOptions) SetValueOption(value, Word(payload, value.oldWord));
}

// The runner acts on its own "@@" entries; the rest become the table.
void ApplyNamedOptions(const std::vector<NamedOption>& pairs) {
    for (const NamedOption& pair : pairs) {
        if (strcmp(pair.name, "@@SleepMargin") == 0) {
            g_FrameTiming.sleepMargin = (int32_t)strtol(pair.value, nullptr, 10);
        } else if (!g_CodeHooks.applyRunnerOption(pair.name, pair.value)) {
            Option_AddConstant(pair.name, pair.value);
            if (strcmp(pair.name, "VersionMajor") == 0) g_Options.versionMajor = (int32_t)strtol(pair.value, nullptr, 10);
            if (strcmp(pair.name, "VersionMinor") == 0) g_Options.versionMinor = (int32_t)strtol(pair.value, nullptr, 10);
        }
    }
}

}  // namespace

bool Option_Load(uint8_t* payload, uint32_t length, uint8_t*) {
    if (length < 8) return false;
    bool currentForm = (int32_t)Word(payload, 0) < 0;
    if (currentForm && Word(payload, 1) != 2) return false;

    // Everything the chunk declares is checked before any option changes.
    std::vector<NamedOption> pairs;
    const char* string = nullptr;
    bool whole = currentForm ? ReadNamedOptions(payload, length, kNamedCountNewWord, kStringNewWord, pairs, &string)
                             : ReadNamedOptions(payload, length, kNamedCountOldWord, kStringOldWord, pairs, &string);
    if (!whole) {
        return Chunk_Fail("OPTN", "it is shorter than what it declares");
    }
    if (currentForm) {
        ReadCurrentForm(payload);
    } else {
        ReadOlderForm(payload);
    }
    g_Options.unreadText = string;
    ApplyNamedOptions(pairs);
    return true;
}
