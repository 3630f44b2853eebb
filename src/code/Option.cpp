#include "code/Option.h"

#include <cstring>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"

bool g_OptionFullScreen = false;
bool g_OptionFlag2 = false;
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
bool g_OptionAbortOnAllErrors = false;
bool g_OptionMissingVariableMark = false;

int32_t g_OptionValue16 = 100;
uint32_t g_OptionWindowColour = 0;  // nothing reads it before the first reset
int32_t g_OptionColourDepth = 0;
int32_t g_OptionResolution = 0;
int32_t g_OptionRefreshRate = 0;
int32_t g_OptionValue36 = 0;
int32_t g_OptionValue40 = 0;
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

char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = (char*)MEM_ALLOC(n);
    memcpy(copy, text, n);
    return copy;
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

    g_OptionValue16 = 100;
    g_OptionWindowColour = 0xFFFFFF;
    g_OptionColourDepth = 0;
    g_OptionResolution = 0;
    g_OptionRefreshRate = 0;
    g_OptionValue36 = 0;
    g_OptionValue40 = 0;
    g_OptionValue56 = 255;

    // "-noerrors" covers only what is reported before the image is loaded.
    g_ShowErrorMessages = true;
    FreeConstantList();
}

void Option_AddConstant(const char* name, const char* value) {
    size_t n = (size_t)g_OptionConstantCount + 1;
    g_OptionConstantNames = (char**)MEM_REALLOC(g_OptionConstantNames, n * sizeof(char*));
    g_OptionConstantValues = (char**)MEM_REALLOC(g_OptionConstantValues, n * sizeof(char*));
    g_OptionConstantNames[g_OptionConstantCount] = CopyText(name);
    g_OptionConstantValues[g_OptionConstantCount] = CopyText(value);
    g_OptionConstantCount = (int32_t)n;
}
