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

bool g_OptionFullScreen = false;
bool g_OptionFlag2 = false;
bool g_OptionNewAudio = false;
bool g_OptionFlag8 = false;
bool g_OptionShowCursor = true;
bool g_OptionFlag20 = false;
bool g_OptionFlag40 = false;
bool g_OptionSetDisplayMode = false;
bool g_OptionFlag100 = false;
bool g_OptionAltEnterFullScreen = true;
bool g_OptionFlag400 = true;
bool g_OptionFlag800 = true;
bool g_OptionFlag1000 = true;
bool g_OptionFlag2000 = true;
bool g_OptionFlag4000 = true;
bool g_OptionFreezeWhileInactive = false;
bool g_OptionFlag10000 = true;
bool g_OptionFlag20000 = false;
bool g_OptionFlag40000 = true;
bool g_OptionFlag100000 = false;
bool g_OptionMissingVariableMark = false;
bool g_OptionFlag800000 = false;
bool g_OptionFlag1000000 = false;
bool g_OptionFlag2000000 = false;
bool g_OptionFastCollisions = false;
bool g_OptionCollisionCompatibility = false;

int32_t g_OptionValue16 = 100;
int32_t g_GameVersionMajor = 0;
int32_t g_GameVersionMinor = 0;
uint32_t g_OptionWindowColour = 0;  // nothing reads it before the first reset
int32_t g_OptionColourDepth = 0;
int32_t g_OptionResolution = 0;
int32_t g_OptionRefreshRate = 0;
int32_t g_OptionValue36 = 0;
int32_t g_OptionValue40 = 0;
const char* g_OptionString52 = nullptr;
uint32_t g_OptionValue56 = 255;

int32_t g_OptionConstantCount = 0;
char** g_OptionConstantNames = nullptr;
char** g_OptionConstantValues = nullptr;

namespace {

// The list of an earlier load is released rather than only forgotten.
void FreeConstantList() {
    for (int32_t i = 0; i < g_OptionConstantCount; ++i) {
        if (g_OptionConstantNames) MEM_FREE(g_OptionConstantNames[i]);
        if (g_OptionConstantValues) MEM_FREE(g_OptionConstantValues[i]);
    }
    MEM_FREE(g_OptionConstantNames);
    MEM_FREE(g_OptionConstantValues);
    g_OptionConstantNames = nullptr;
    g_OptionConstantValues = nullptr;
    g_OptionConstantCount = 0;
}

}  // namespace

void Option_Init() {
    g_OptionFullScreen = false;
    g_OptionFlag2 = false;
    g_OptionFlag8 = false;
    g_OptionShowCursor = true;
    g_OptionFlag20 = false;
    g_OptionFlag40 = false;
    g_OptionSetDisplayMode = false;
    g_OptionFlag100 = false;
    g_OptionAltEnterFullScreen = true;
    g_OptionFlag400 = true;
    g_OptionFlag800 = true;
    g_OptionFlag1000 = true;
    g_OptionFlag2000 = true;
    g_OptionFlag4000 = true;
    g_OptionFreezeWhileInactive = false;
    g_OptionFlag10000 = true;
    g_OptionFlag20000 = false;
    g_OptionFlag40000 = true;
    g_OptionFlag100000 = false;
    g_OptionAbortOnAllErrors = false;
    g_OptionMissingVariableMark = false;
    // These once kept the previous game's values across a game change,
    // letting one game's collision mode leak into the next.
    g_OptionNewAudio = false;
    g_OptionFlag800000 = false;
    g_OptionFlag1000000 = false;
    g_OptionFlag2000000 = false;
    g_OptionFastCollisions = false;
    g_OptionCollisionCompatibility = false;

    g_OptionValue16 = 100;
    g_OptionWindowColour = 0xFFFFFF;
    g_OptionColourDepth = 0;
    g_OptionResolution = 0;
    g_OptionRefreshRate = 0;
    g_OptionValue36 = 0;
    g_OptionValue40 = 0;
    g_OptionString52 = nullptr;
    g_OptionValue56 = 255;

    // "-noerrors" covers only what is reported before the image is loaded.
    g_ShowErrorMessages = true;
    FreeConstantList();
}

void Option_AddConstant(const char* name, const char* value) {
    size_t n = (size_t)g_OptionConstantCount + 1;
    g_OptionConstantNames = (char**)MEM_REALLOC(g_OptionConstantNames, n * sizeof(char*));
    g_OptionConstantValues = (char**)MEM_REALLOC(g_OptionConstantValues, n * sizeof(char*));
    g_OptionConstantNames[g_OptionConstantCount] = DuplicateString(name);
    g_OptionConstantValues[g_OptionConstantCount] = DuplicateString(value);
    g_OptionConstantCount = (int32_t)n;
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
const FlagOption kFlagOptions[] = {
    {&g_OptionFullScreen, 0, 0},         {&g_OptionFlag2, 1, 1},
    {&g_OptionNewAudio, 2, 2},           {&g_OptionFlag8, 3, 3},
    {&g_OptionShowCursor, 4, 4},         {&g_OptionFlag20, 5, 6},
    {&g_OptionFlag40, 6, 7},             {&g_OptionSetDisplayMode, 7, 9},
    {&g_OptionFlag100, 8, 13},           {&g_OptionAltEnterFullScreen, 9, 15},
    {&g_OptionFlag400, 10, 16},          {&g_OptionFlag800, 11, 17},
    {&g_OptionFlag1000, 12, 18},         {&g_OptionFlag2000, 13, 19},
    {&g_OptionFlag4000, 14, 20},         {&g_OptionFreezeWhileInactive, 15, 22},
    {&g_OptionFlag10000, 16, 23},        {&g_OptionFlag20000, 17, 27},
    {&g_OptionFlag40000, 18, 29},        {&g_OptionFlag100000, 20, 31},
    {&g_OptionAbortOnAllErrors, 21, 32}, {&g_OptionMissingVariableMark, 22, 33},
};
// Read only for bytecode 5 and later, in both forms.
constexpr uint32_t kFlag800000Bit = 23;
constexpr int32_t kFlag800000OldWord = 34;
// The current form's later flags: the older form sets the first two off and
// leaves the collision pair unchanged.
const FlagOption kCurrentOnlyFlags[] = {
    {&g_OptionFlag1000000, 24, NO_WORD},
    {&g_OptionFlag2000000, 25, NO_WORD},
    {&g_OptionFastCollisions, 26, NO_WORD},
    {&g_OptionCollisionCompatibility, 27, NO_WORD},
};

// Each value option: its word in the current form and in the older form.
struct ValueOption {
    void* option;  // int32_t or uint32_t
    int32_t newWord;
    int32_t oldWord;
};
const ValueOption kValueOptions[] = {
    {&g_OptionValue16, 4, 5},      {&g_OptionWindowColour, 5, 8}, {&g_OptionColourDepth, 6, 10},
    {&g_OptionResolution, 7, 11},  {&g_OptionRefreshRate, 8, 12}, {&g_OptionValue36, 9, 14},
    {&g_OptionValue40, 10, 21},    {&g_OptionValue56, 14, 28},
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
    if (g_LoadedImage.bytecodeVersion >= kMinimumBytecodeForFlag23) g_OptionFlag800000 = (flags >> kFlag800000Bit) & 1;
    for (const ValueOption& value : kValueOptions) SetValueOption(value, Word(payload, value.newWord));
}

void ReadOlderForm(const uint8_t* payload) {
    for (const FlagOption& flag : kFlagOptions) *flag.option = Word(payload, flag.oldWord) != 0;
    if (g_LoadedImage.bytecodeVersion >= kMinimumBytecodeForFlag23) g_OptionFlag800000 = Word(payload, kFlag800000OldWord) != 0;
    g_OptionFlag1000000 = false;
    g_OptionFlag2000000 = false;
    for (const ValueOption& value : kValueOptions) SetValueOption(value, Word(payload, value.oldWord));
}

// The runner acts on its own "@@" entries; the rest become the table.
void ApplyNamedOptions(const std::vector<NamedOption>& pairs) {
    for (const NamedOption& pair : pairs) {
        if (strcmp(pair.name, "@@SleepMargin") == 0) {
            g_SleepMargin = (int32_t)strtol(pair.value, nullptr, 10);
        } else if (!g_CodeHooks.applyRunnerOption(pair.name, pair.value)) {
            Option_AddConstant(pair.name, pair.value);
            if (strcmp(pair.name, "VersionMajor") == 0) g_GameVersionMajor = (int32_t)strtol(pair.value, nullptr, 10);
            if (strcmp(pair.name, "VersionMinor") == 0) g_GameVersionMinor = (int32_t)strtol(pair.value, nullptr, 10);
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
    g_OptionString52 = string;
    ApplyNamedOptions(pairs);
    return true;
}
