#include "host/OpenFile.h"

// POSIX file names are UTF-8 bytes already, so no conversion is needed.
FILE* OpenFileUTF8(const char* name, const char* mode) {
    if (!name || !mode || !*name) return nullptr;
    return fopen(name, mode);
}
