// Names that sprites and backgrounds are added from: a URL (the scheme
// exactly "http://" or "https://"), or a local file that resolves in the save
// area first, then among the game's own files.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "io/LoadSave.h"

inline bool Resource_IsUrl(const char* name) {
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

inline bool Resource_FileResolves(const char* name) {
    return name && !Resource_IsUrl(name) && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}

// Whether the bytes begin with the signature (image kinds are told by it).
inline bool Image_HasSignature(const uint8_t* bytes, uint64_t size, std::initializer_list<uint8_t> signature) {
    return bytes && size >= signature.size() && std::equal(signature.begin(), signature.end(), bytes);
}
