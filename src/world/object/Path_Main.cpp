/*
 * Keeps the paths in one vector whose position is the path index, filled from the image chunk and
 * extended at run time. A slot without a CPath counts as empty, and slots are emptied rather than
 * erased so that later indices stay put. Lookups go through the shared ResourceTable by way of a
 * small adapter, while the functions that change the table work on the vector directly.
 */
#include "world/object/Path_Main.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "code/ResourceTable.h"
#include "world/object/Path_Class.h"

namespace {

// The path is held by pointer, so a CPath keeps its address when the vector grows; the slot itself
// may move.
struct PathSlot {
    std::unique_ptr<CPath> path;
    std::string name;
};

std::vector<PathSlot> g_Paths;

constexpr uint64_t kEntryHeadSize = 20;
constexpr uint64_t kPointSize = 12;

bool Valid(int32_t index) { return index >= 0 && (size_t)index < g_Paths.size() && g_Paths[(size_t)index].path; }

// Loads one entry into its slot; false, reported, when it lies outside the image.
bool LoadEntry(uint32_t index, uint32_t offset) {
    const uint8_t* head = GameImage_Record(offset, kEntryHeadSize);
    if (!head) return Chunk_Fail("PATH", "path %u lies outside the image", index);
    const char* name = nullptr;
    if (!GameImage_ReadString(LoadU32(head), &name))
        return Chunk_Fail("PATH", "the name of path %u lies outside the image", index);
    const uint32_t points = LoadU32(head + 16);
    // The head had to be checked first, as the point count lies in it. The size is computed in 64
    // bits: 400000000 points need 4800000020 bytes, which would wrap in 32 bits and pass as a far
    // smaller entry.
    const uint8_t* entry = GameImage_Record(offset, kEntryHeadSize + points * kPointSize);
    if (!entry) return Chunk_Fail("PATH", "the %u points of path %u run past the image", points, index);
    auto path = std::make_unique<CPath>();
    path->Load(entry);
    g_Paths[index] = {std::move(path), name ? name : ""};
    return true;
}

}  // namespace

void Path_ClearGlobals() { g_Paths.clear(); }

void Path_Init() { Path_Free(); }

void Path_Free() {
    g_Paths.clear();
    g_Paths.shrink_to_fit();
}

bool Path_Load(const uint8_t* payload, uint32_t length) {
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("PATH", "the offset list runs past the chunk");
    // Reached only once the offset list is known to fit, so a bad list leaves the old table alone.
    // A bad entry later on leaves those before it loaded.
    g_Paths.clear();
    g_Paths.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = LoadU32(list + 4 * (uint64_t)i);
        if (offset != 0 && !LoadEntry(i, offset)) return false;
    }
    return true;
}

namespace {

// At and NameAt do no range check of their own; At gives null for an empty slot.
struct PathSlots {
    static int32_t Size() { return int32_t(g_Paths.size()); }
    static CPath* At(int32_t index) { return g_Paths[size_t(index)].path.get(); }
    static const char* NameAt(int32_t index) { return g_Paths[size_t(index)].name.c_str(); }
};
using Paths = ResourceTable<PathSlots>;

}  // namespace

int32_t Path_Count() { return Paths::Count(); }
bool Path_Exists(int32_t index) { return Paths::Exists(index); }
CPath* Path_Data(int32_t index) { return Paths::Get(index); }
const char* Path_Name(int32_t index) { return Paths::Name(index); }
int32_t Path_Find(const char* name) { return Paths::Find(name); }

int32_t Path_Add() {
    const auto index = (int32_t)g_Paths.size();
    char name[32];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    g_Paths.push_back({std::make_unique<CPath>(), name});
    return index;
}

int32_t Path_Duplicate(int32_t index) {
    if (!Valid(index)) return -1;
    // Path_Add may move the slots, so both are looked up by index afterwards. The copy keeps its
    // "__newpath" name, not the source's.
    const int32_t copy = Path_Add();
    g_Paths[(size_t)copy].path->Assign(*g_Paths[(size_t)index].path);
    return copy;
}

bool Path_Assign(int32_t target, int32_t source) {
    if (!Valid(source) || target < 0 || target >= Path_Count()) return false;
    // Tested after the validity check, so an index that names no path fails without the error
    // message.
    if (target == source) {
        ShowRuntimeError("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    PathSlot& slot = g_Paths[(size_t)target];
    if (!slot.path) slot.path = std::make_unique<CPath>();
    slot.path->Assign(*g_Paths[(size_t)source].path);
    return true;
}

bool Path_Delete(int32_t index) {
    if (!Valid(index)) return false;
    // Frees the CPath at once, so pointers to it obtained earlier dangle. The name goes too, and a
    // later Path_Assign into this slot does not bring it back.
    g_Paths[(size_t)index] = {};
    return true;
}
