// Names that sprites and backgrounds are added from: a URL (the scheme
// exactly "http://" or "https://"), or a local file that resolves in the save
// area first, then among the game's own files.
#pragma once
#include <cstring>

#include "io/LoadSave.h"

inline bool Resource_IsUrl(const char* name) {
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

inline bool Resource_FileResolves(const char* name) {
    return name && !Resource_IsUrl(name) && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}
