// Whole-file reads. Until the save area and the game directory are resolved
// by the file layer, no file is found in either place.
#include "io/LoadSave.h"

void* LoadSave_ReadSaveFile(const char*, int32_t* length) {
    if (length) *length = 0;
    return nullptr;
}

void* LoadSave_ReadBundleFile(const char*, int32_t* length) {
    if (length) *length = 0;
    return nullptr;
}
