// Buffer operations on files of the save area and the game's own files.
#include <cstring>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "io/LoadSave.h"

namespace {

// The match is case-sensitive and covers the scheme only.
bool IsUrl(const char* name) { return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0; }

}  // namespace

bool IBuffer::Save(const char* fileName, int offset, int rangeSize) {
    uint8_t* bytes = nullptr;
    int length = 0;
    // The range arrives as a separate copy, which is freed below whether or not the write
    // succeeds.
    if (!GetRangeCopy(&bytes, &length, offset, rangeSize)) return false;
    bool written = LoadSave_WriteSaveFile(fileName, bytes, length);
    MEM_FREE(bytes);
    return written;
}

bool IBuffer::Load(const char* fileName, int sourceOffset, int rangeSize, int destOffset) {
    if (!fileName || IsUrl(fileName)) return false;
    int length = 0;
    uint8_t* bytes = nullptr;
    // A file in the save area hides a bundle file of the same name, and the bundle is not tried
    // when reading the saved one fails.
    if (LoadSave_SaveFileExists(fileName))
        bytes = LoadSave_ReadSaveFile(fileName, &length);
    else if (LoadSave_BundleFileExists(fileName))
        bytes = LoadSave_ReadBundleFile(fileName, &length);
    if (!bytes) return false;
    int end = CopyFromMemoryEnd(bytes, length, sourceOffset, rangeSize, destOffset);
    MEM_FREE(bytes);
    // A negative end position means that the copy failed.
    return end >= 0;
}

