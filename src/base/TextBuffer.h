// TextBuffer: growable, always NUL-terminated text built by appends.
// PointerArray: growable array of pointers that holds each pointer once.
#pragma once
#include <cstdarg>
#include <cstdint>

class TextBuffer {
public:
    // With onSystemHeap the storage comes from the standard heap instead of
    // the runtime allocator (for reports built by the allocator itself).
    explicit TextBuffer(bool onSystemHeap = false) : m_systemHeap(onSystemHeap) {}
    ~TextBuffer() { Free(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void Free();
    // Makes room for n more bytes, growing by half again.
    void Grow(int n);
    // The write position, with room for n bytes and a NUL behind it.
    char* Reserve(int n);
    // Appends text (null is ignored).
    void Append(const char* text);
    void Concat(const char* text) { Append(text); }
    void AppendInt(int64_t n);
    // printf-style append; gives the new length.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int VPrintf(const char* format, va_list args);

    // Null until something has been appended.
    char* data = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;

    // "" when nothing has been appended.
    const char* Text() const { return data ? data : ""; }

private:
    void Resize(int32_t newCapacity);
    bool m_systemHeap;
};

class PointerArray {
public:
    explicit PointerArray(int32_t initialCapacity = 0);
    ~PointerArray() { Free(); }
    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;

    // Appends the pointer unless it is already held. A full array doubles first.
    void AddUnique(void* pointer);
    void Clear() { count = 0; }
    void Free();

    void** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
};
