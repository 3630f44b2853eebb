/*
 * Builds NUL-terminated text in a block that grows on demand, and keeps a growable list of
 * distinct pointers. Appended and formatted text first secures room through Grow, which picks a
 * capacity and lets Resize move the bytes to a new block. A failed growth leaves the old block and
 * length in place, so callers detect it by checking the room or capacity again. The heap flag
 * selects both allocation and release, so it must not change while a block is held.
 */
#include "base/TextBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/MemoryManager.h"

namespace {
// Every growth step takes half as much again, truncated.
int64_t HalfAgain(int64_t n) { return n * 3 / 2; }
constexpr int64_t MAX_TEXT_CAPACITY = 0x7fffffff;
}  // namespace

void TextBuffer::Free() {
    if (data) {
        if (m_systemHeap) free(data);
        else MemFree(data);
    }
    data = nullptr;
    capacity = 0;
    length = 0;
}

// Copies the whole old capacity, so the new one must not be smaller. Pointers into the old block
// are dead afterwards.
void TextBuffer::Resize(int32_t newCapacity) {
    char* block = m_systemHeap ? (char*)malloc((size_t)newCapacity)
                               : (char*)MemAlloc((size_t)newCapacity, __FILE__, __LINE__, false);
    if (!block) return;
    if (data) {
        memcpy(block, data, (size_t)capacity);
        if (m_systemHeap) free(data);
        else MemFree(data);
    } else {
        block[0] = '\0';
    }
    data = block;
    capacity = newCapacity;
}

// With capacity 100, length 90 and n 100, 190 bytes are needed; half again gives only 150, so the
// new capacity becomes 285.
void TextBuffer::Grow(int n) {
    if (n < 0) return;
    const int64_t needed = (int64_t)length + n;
    int64_t newCapacity = HalfAgain(capacity ? capacity : n);
    if (newCapacity < needed) newCapacity = HalfAgain(needed);
    // Small requests would otherwise leave no byte for the terminator.
    if (newCapacity < needed + 1) newCapacity = needed + 1;
    if (newCapacity > MAX_TEXT_CAPACITY) return;
    Resize((int32_t)newCapacity);
}

// Keeps one byte beyond n for the terminator and leaves length alone; the caller advances it after
// writing.
char* TextBuffer::Reserve(int n) {
    if ((int64_t)n > (int64_t)capacity - length - 1) Grow(n);
    if ((int64_t)n > (int64_t)capacity - length - 1) return nullptr;
    return data + length;
}

void TextBuffer::Append(const char* text) {
    if (!text) return;
    const size_t size = strlen(text);
    if (size >= (size_t)MAX_TEXT_CAPACITY) return;
    char* at = Reserve((int)size + 1);
    if (!at) return;
    memcpy(at, text, size + 1);
    length += (int32_t)size;
}

void TextBuffer::AppendInt(int64_t n) { Printf("%lld", (long long)n); }

int TextBuffer::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = VPrintf(format, args);
    va_end(args);
    return result;
}

// Returns the length of the whole text, not the characters added.
int TextBuffer::VPrintf(const char* format, va_list args) {
    if (!format) return length;
    const int64_t formatLength = (int64_t)strlen(format);
    const int64_t firstRoom = std::max<int64_t>(formatLength, 16);
    if (firstRoom > (int64_t)capacity - length - 1 && firstRoom < MAX_TEXT_CAPACITY) Grow((int)firstRoom);
    if (!data) return length;
    data[length] = '\0';

    for (;;) {
        const int64_t room = (int64_t)capacity - length - 1;
        va_list attempt;
        // vsnprintf uses up its argument list, so each retry needs a fresh copy.
        va_copy(attempt, args);
        const int written = vsnprintf(data + length, (size_t)room + 1, format, attempt);
        va_end(attempt);
        if (written < 0) {
            // A conversion the C library cannot format; retrying cannot help.
            data[length] = '\0';
            return length;
        }
        if (written <= room) {
            length += written;
            data[length] = '\0';
            return length;
        }
        // With capacity 24 and a two-character format, this asks for 48 + 24 = 72, and Grow makes
        // the block 108 bytes.
        const int64_t extra = HalfAgain(std::max<int64_t>(formatLength, 32)) + capacity;
        const int32_t before = capacity;
        if (extra < MAX_TEXT_CAPACITY) Grow((int)extra);
        if (capacity == before) {  // out of memory or too long: keep what fits
            // Since length has not moved, this cuts off the partial output of the failed attempt.
            data[length] = '\0';
            return length;
        }
    }
}

PointerArray::PointerArray(int32_t initialCapacity) {
    if (initialCapacity > 0) {
        items = (void**)MemAlloc(sizeof(void*) * (size_t)initialCapacity, __FILE__, __LINE__, true);
        capacity = initialCapacity;
    }
}

// Room is made before the search, so even a duplicate can enlarge a full array.
void PointerArray::AddUnique(void* pointer) {
    if (count == capacity) {
        const int32_t newCapacity = capacity ? capacity * 2 : 4;
        items = (void**)MemRealloc(items, sizeof(void*) * (size_t)newCapacity, __FILE__, __LINE__);
        capacity = newCapacity;
    }
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == pointer) return;
    items[count++] = pointer;
}

void PointerArray::Free() {
    MemFree(items);
    items = nullptr;
    capacity = 0;
    count = 0;
}
