// cARRAY_CLASS: a growable array of owned objects (each with a virtual
// destructor) or nulls, grown through the runtime's allocator.
#pragma once
#include <cstdint>
#include <cstring>

#include "base/MemoryManager.h"

template <typename T>
struct cARRAY_CLASS {
    int32_t count = 0;
    T** items = nullptr;

    // Length 0 destroys every element; other lengths only resize the block
    // (a grown part reads null; shrinking destroys nothing).
    void SetLength(int32_t n) {
        if (n == 0) {
            for (int32_t i = 0; i < count; ++i) delete items[i];
            MemFree(items);
            items = nullptr;
            count = 0;
            return;
        }
        if (n == count) return;
        items = static_cast<T**>(MemRealloc(items, sizeof(T*) * (size_t)n, __FILE__, __LINE__));
        // The block never shrinks, so a regrown tail may hold stale pointers.
        if (n > count) memset(&items[count], 0, sizeof(T*) * (size_t)(n - count));
        count = n;
    }

    // 0 <= i <= count.
    void Insert(int32_t i, T* p) {
        SetLength(count + 1);
        memmove(&items[i + 1], &items[i], sizeof(T*) * (size_t)(count - 1 - i));
        items[i] = p;
    }

    // 0 <= i < count: destroys element i and closes the gap.
    void Delete(int32_t i) {
        delete items[i];
        memmove(&items[i], &items[i + 1], sizeof(T*) * (size_t)(count - 1 - i));
        items[--count] = nullptr;
        if (count == 0) Free();
    }

    void Free() { SetLength(0); }
};
