// Streams read from files of the save area or the game's own files.
#include <cstring>

#include "base/MemoryManager.h"
#include "base/Support_Stream.h"
#include "io/LoadSave.h"

// Replaces the stream's contents with a file's bytes after the first skip ones, trying the save
// area before the game's own files. A missing file, a negative skip or one that reaches the file's
// end leaves the stream empty.
void CStream::LoadFromFile(const char* fileName, int32_t skip) {
    if (!m_borrowed && m_data) MemFree(m_data);
    m_data = nullptr;
    m_size = 0;
    m_borrowed = false;
    int32_t length = 0;
    void* file = LoadSave_ReadSaveFile(fileName, &length);
    if (!file) file = LoadSave_ReadBundleFile(fileName, &length);
    if (!file) return;
    int64_t size = (int64_t)length - skip;
    if (skip >= 0 && size > 0) {
        m_data = static_cast<uint8_t*>(MemAllocTagged((size_t)size, __FILE__, __LINE__, true));
        memcpy(m_data, static_cast<uint8_t*>(file) + skip, (size_t)size);
        m_size = size;
    }
    MemFree(file);
}
