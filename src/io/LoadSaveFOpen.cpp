/*
 * Offers file handles in the style of C's stdio whose contents live whole in a growable memory
 * buffer. Opening loads the file into the buffer, and reads, writes and seeks then share the
 * buffer's one position. The disk is written only when a writable handle is closed, so a handle
 * that is never closed leaves the file as it was.
 */
#include "io/LoadSaveFOpen.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "io/LoadSave.h"

namespace {

// The file's length is the buffer's used size; the buffer may hold more
// room than that so that many small writes do not copy the file each time.
int32_t Length(const LoadSaveFile* file) { return file->contents->used; }

// Copies the bytes, so the caller keeps its own block and frees it. Null is fine with a length of
// 0.
Buffer_Standard* BufferOver(const uint8_t* bytes, int32_t length) {
    auto* buffer = new Buffer_Standard(length, buffer_grow, 1);
    if (length > 0) memcpy(buffer->data, bytes, (size_t)length);
    buffer->used = length;
    buffer->position = 0;
    return buffer;
}

LoadSaveFile* NewHandle(Buffer_Standard* contents, bool text) {
    auto* file = static_cast<LoadSaveFile*>(MemAllocTagged(sizeof(LoadSaveFile), __FILE__, __LINE__, true));
    file->contents = contents;
    file->text = text ? 1 : 0;
    return file;
}

bool HasByteOrderMark(const IBuffer* buffer) {
    return buffer->used > 2 && memcmp(buffer->data, "\xEF\xBB\xBF", 3) == 0;
}

// Room for a write that ends at `end`: at least doubled, so appends stay cheap.
void MakeRoom(IBuffer* buffer, int64_t end) {
    if (end <= buffer->size) return;
    // A buffer of 100 bytes grows to 200 for a write ending at 120, but to 350 for one ending at
    // 350. The sum is done in 64 bits and then capped, as doubling could overflow an int.
    int64_t grown = std::max<int64_t>(end, (int64_t)buffer->size * 2);
    buffer->Resize((int)std::min<int64_t>(grown, INT_MAX));
}

int32_t WriteBytes(LoadSaveFile* file, const void* bytes, int64_t count) {
    IBuffer* buffer = file->contents;
    // Counted from the position and not from the used size, so a write after a seek back
    // overwrites. A write that would end beyond INT_MAX is dropped whole.
    int64_t end = (int64_t)buffer->position + count;
    if (count <= 0 || end > INT_MAX) return 0;
    MakeRoom(buffer, end);
    return buffer->WriteRaw(bytes, 1, (int)count);
}

// The decimal number at the start of [p, end): its length, 0 for none.
size_t NumberLength(const char* p, const char* end) {
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    const char* digits = q;
    while (q < end && isdigit((unsigned char)*q)) ++q;
    bool whole = q > digits;
    if (q < end && *q == '.') {
        const char* fraction = ++q;
        while (q < end && isdigit((unsigned char)*q)) ++q;
        // A point needs a digit on at least one side: "5." and ".5" are numbers, "." is not.
        if (q == fraction && !whole) return 0;
        whole = true;
    }
    if (!whole) return 0;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        const char* exponent = e;
        while (e < end && isdigit((unsigned char)*e)) ++e;
        // The exponent counts only if it has digits, so "12.5e" gives 4 and leaves the 'e' unread.
        if (e > exponent) q = e;
    }
    return (size_t)(q - p);
}

}  // namespace

LoadSaveFile* LoadSave_fopen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const bool text = strchr(mode, 't') != nullptr;
    const bool read = strchr(mode, 'r') != nullptr;
    const bool append = strchr(mode, 'a') != nullptr;
    const bool writable = strchr(mode, 'w') || append || strchr(mode, '+');

    Buffer_Standard* contents = nullptr;
    // Only 'r' and 'a' load what exists. A plain 'w' starts empty, and closing then replaces the
    // old file.
    if (read || append) {
        int32_t length = 0;
        uint8_t* bytes = LoadSave_ReadBundleFile(name, &length);
        if (!bytes) bytes = LoadSave_ReadSaveFile(name, &length);
        if (bytes) {
            contents = BufferOver(bytes, length);
            MemFree(bytes);
            // The mark is stepped over but stays in the contents, so writing the file back keeps
            // it.
            if (text && HasByteOrderMark(contents)) contents->position = 3;
        }
    }
    // A missing file fails only for a handle that cannot write; the others, "r+" included, start
    // empty.
    if (!contents && !writable) return nullptr;
    if (!contents) {
        contents = BufferOver(nullptr, 0);
    } else if (append) {
        contents->position = contents->used;
    }
    LoadSaveFile* file = NewHandle(contents, text);
    if (writable) {
        // The name is kept as given; the write rule resolves it at close, with the roots set at
        // that time.
        file->nameToWrite = DuplicateString(name);
        file->write = 1;
    }
    return file;
}

LoadSaveFile* LoadSave_fopenMemory(const void* bytes, int32_t length, bool text) {
    return NewHandle(BufferOver(static_cast<const uint8_t*>(bytes), std::max(length, 0)), text);
}

void LoadSave_fclose(LoadSaveFile* file) {
    if (!file) return;
    // Stored even when nothing was written, so opening with 'w' and closing at once makes an empty
    // file. This must come before the name and the buffer are released.
    if (file->write && file->nameToWrite)
        LoadSave_WriteSaveFile(file->nameToWrite, file->contents->data, Length(file));
    MemFree(file->nameToWrite);
    delete file->contents;
    MemFree(file);
}

int32_t LoadSave_ftell(LoadSaveFile* file) { return file ? file->contents->position : 0; }

int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int whence) {
    if (!file) return 0;
    IBuffer* buffer = file->contents;
    const int64_t length = Length(file);
    switch (whence) {
        // The position may go past the end; reads then report the end of the file.
        case 0: buffer->position = std::max(offset, 0); break;
        case 1: buffer->position = (int32_t)std::clamp<int64_t>((int64_t)buffer->position + offset, 0, INT_MAX); break;
        // Here the offset counts backwards from the end, unlike C's fseek: 10 in a file of 100
        // bytes gives 90, and a negative offset gives the end.
        case 2: buffer->position = (int32_t)(length - std::clamp<int64_t>(offset, 0, length)); break;
        default: break;
    }
    return buffer->position;
}

bool LoadSave_feof(LoadSaveFile* file) { return !file || file->contents->position >= Length(file); }

bool LoadSave_feoln(LoadSaveFile* file) {
    // Tested first because it also covers a null handle and a position past the contents, either
    // of which would break the access below.
    if (LoadSave_feof(file)) return true;
    uint8_t byte = file->contents->data[file->contents->position];
    return byte == '\r' || byte == '\n';
}

int LoadSave_fgetc(LoadSaveFile* file) {
    if (LoadSave_feof(file)) return -1;
    return file->contents->data[file->contents->position++];
}

int32_t LoadSave_fscanReal(LoadSaveFile* file, double* value) {
    *value = 0.0;
    if (!file) return 0;
    IBuffer* buffer = file->contents;
    const char* start = reinterpret_cast<const char*>(buffer->data);
    const char* end = start + Length(file);
    // A seek can leave the position beyond the end, so it is pulled back before p is formed.
    const char* p = start + std::min<int64_t>(buffer->position, Length(file));
    while (p < end && isspace((unsigned char)*p)) ++p;
    // The blanks, line breaks included, stay consumed even when no number follows. For "  12.5"
    // the position moves by 6 but the result is 4.
    buffer->position = (int32_t)(p - start);
    size_t length = NumberLength(p, end);
    if (length == 0) return 0;
    // The contents carry no terminator: convert a copy.
    *value = strtod(std::string(p, length).c_str(), nullptr);
    buffer->position += (int32_t)length;
    return (int32_t)length;
}

size_t LoadSave_fwrite(const void* data, size_t size, size_t count, LoadSaveFile* file) {
    // Dividing INT_MAX avoids forming size * count before it is known to fit.
    if (!file || !data || size == 0 || count > (size_t)INT_MAX / size) return 0;
    return (size_t)WriteBytes(file, data, (int64_t)(size * count));
}

int32_t LoadSave_fputsText(LoadSaveFile* file, const char* text) {
    if (!file || !text || !*text) return 0;
    std::string translated;
    for (const char* p = text; *p; ++p) {
        // "a\nb" becomes "a\r\nb", while an existing "\r\n" is not doubled. The test for the first
        // character keeps p[-1] inside the text.
        if (*p == '\n' && (p == text || p[-1] != '\r')) translated += '\r';
        translated += *p;
    }
    return WriteBytes(file, translated.data(), (int64_t)translated.size());
}
