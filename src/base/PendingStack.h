// Work left for the outermost call of a walk that would otherwise recurse
// (freeing nested arrays, destroying nested containers): the first call
// drains what inner calls push, so nesting of any depth takes one level of
// machine stack. Trivially destructible, so a thread_local one is still usable
// while other objects are destroyed at exit; the buffer is freed whenever it
// empties.
#pragma once
#include <cstdlib>

#include "base/MemoryManager.h"

template <typename T>
struct PendingStack {
    T* items = nullptr;
    int count = 0;
    int capacity = 0;
    bool draining = false;

    void Push(const T& item) {
        if (count == capacity) {
            const int grown = capacity ? capacity * 2 : 16;
            T* moved = static_cast<T*>(realloc(items, sizeof(T) * (size_t)grown));
            if (!moved) OutOfMemory(sizeof(T) * (size_t)grown);
            items = moved;
            capacity = grown;
        }
        items[count++] = item;
    }

    // Runs `handle` on the item, then on everything pushed meanwhile, unless
    // a drain is already running further up, which then takes the item.
    template <typename Handle>
    void Run(const T& item, Handle handle) {
        if (draining) {
            Push(item);
            return;
        }
        draining = true;
        handle(item);
        while (count > 0) handle(items[--count]);
        free(items);
        items = nullptr;
        capacity = 0;
        draining = false;
    }
};
