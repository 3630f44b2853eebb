#include "io/Function_File.h"

#include <cstring>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/Text.h"
#include "code/Code_Function.h"
#include "io/LoadSave.h"

namespace {

// The file's bytes as a NUL-terminated text (allocator), or null.
char* ReadWholeText(const char* fileName) {
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(fileName, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(fileName, &length);
    if (!bytes) return nullptr;
    char* text = static_cast<char*>(MemAllocTagged((size_t)length + 1, __FILE__, __LINE__, false));
    memcpy(text, bytes, (size_t)length);
    text[length] = '\0';
    MemFree(bytes);
    return text;
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue::Real(-1.0);
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        ShowRuntimeError("load_csv - parameter should be a filename", false);
        return;
    }
    const char* name = ValueStringText(args[0]);
    if (name) result = RValue::Real(LoadCsvToGrid(name));
}

}  // namespace

int32_t LoadCsvToGrid(const char* fileName) {
    char* text = ReadWholeText(fileName);
    if (!text) return -1;
    const int32_t handle = CsvTextToGrid(text);
    MemFree(text);
    return handle;
}

void InitFileFunctions() { Function_Add("load_csv", F_LoadCsv, 1, 1); }
