// The table API every resource kind answers with (objects, sprites, sounds,
// backgrounds, paths, fonts, timelines, scripts, rooms, shaders):
//   <Kind>_Count()       the number of slots
//   <Kind>_Exists(index) whether a slot holds a resource
//   <Kind>_Data(index)   the resource, null for none
//   <Kind>_Name(index)   its name, "<undefined>" for none
//   <Kind>_Find(name)    the index of the name, -1 for none
// all with int32_t indexes, each kind's written once here over its slots.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

constexpr const char* RESOURCE_NO_NAME = "<undefined>";

// Slots describes a kind's storage: `static int32_t Size()`, and for an index
// in range `static Resource* At(int32_t)` (null for an empty slot) and
// `static const char* NameAt(int32_t)` (may be null).
template <typename Slots>
struct ResourceTable {
    using Resource = std::remove_pointer_t<decltype(Slots::At(0))>;

    static int32_t Count() { return Slots::Size(); }
    static Resource* Get(int32_t index) { return index >= 0 && index < Count() ? Slots::At(index) : nullptr; }
    static bool Exists(int32_t index) { return Get(index) != nullptr; }
    static const char* Name(int32_t index) {
        const char* name = Exists(index) ? Slots::NameAt(index) : nullptr;
        return name ? name : RESOURCE_NO_NAME;
    }
    // The first slot holding a resource of the name.
    static int32_t Find(const char* name) {
        if (!name) return -1;
        for (int32_t index = 0, count = Count(); index < count; ++index) {
            if (Holds(index, name)) return index;
        }
        return -1;
    }
    // The last one, for a kind where a later resource hides an earlier one
    // of the same name.
    static int32_t FindLast(const char* name) {
        if (!name) return -1;
        for (int32_t index = Count() - 1; index >= 0; --index) {
            if (Holds(index, name)) return index;
        }
        return -1;
    }

private:
    static bool Holds(int32_t index, const char* name) {
        if (!Slots::At(index)) return false;
        const char* own = Slots::NameAt(index);
        return own && std::strcmp(own, name) == 0;
    }
};
