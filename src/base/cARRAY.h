// Growable arrays of the runtime's tables: cARRAY_MEMORY holds pointers and
// owns those of its elements that came from the allocator; cARRAY_STRUCTURE
// holds plain elements. Both grow through the allocator (grown parts zero).
#pragma once
#include <cstdint>
#include <cstring>

#include "base/MemoryManager.h"

template <typename T>
struct cARRAY_MEMORY {
    int32_t count;
    T* items;

    void Init() { count = 0; items = nullptr; }
    int32_t GetLength() const { return count; }
    // No check of i: callers keep it in 0 to count - 1.
    T& Get(int32_t i) { return items[i]; }

    // Length 0 frees the allocator's blocks among the elements (pointers into
    // the game image or static data are left alone) and the item block.
    // Shrinking to a non-zero length neither frees nor clears the rest.
    void SetLength(int32_t n) {
        if (n <= 0) {
            if (items) {
                for (int32_t i = 0; i < count; ++i) {
                    if (MemIsAllocatorBlock((const void*)items[i])) MemFree((void*)items[i]);
                    items[i] = nullptr;
                }
                MemFree(items);
                items = nullptr;
            }
            count = 0;
            return;
        }
        items = static_cast<T*>(MemRealloc(items, sizeof(T) * (size_t)n, __FILE__, __LINE__));
        count = n;
    }

    void Insert(int32_t i, T p) {
        SetLength(count + 1);
        memmove((void*)&items[i + 1], (const void*)&items[i], sizeof(T) * (size_t)(count - 1 - i));
        items[i] = p;
    }

    void Free() { SetLength(0); }
    void Destroy() { SetLength(0); }
};

template <typename T>
struct cARRAY_STRUCTURE {
    int32_t count;
    T* items;

    cARRAY_STRUCTURE* Init() { count = 0; items = nullptr; return this; }
    void SetLength(int32_t n) {
        if (n <= 0) { Free(); return; }
        items = static_cast<T*>(MemRealloc(items, sizeof(T) * (size_t)n, __FILE__, __LINE__));
        count = n;
    }
    void Free() {
        MemFree(items);
        items = nullptr;
        count = 0;
    }
};
