/*
 * Keeps the paths in a table that owns them, with the slot number as index. Adding appends a slot
 * and deleting only empties one, so other indices stay valid until the table is cleared.
 * Path_Count therefore includes emptied slots.
 */
#include "object/Path_Main.h"

#include <memory>
#include <vector>

#include "object/Path_Class.h"

namespace {

std::vector<std::unique_ptr<CPath>> g_Paths;

}  // namespace

// No path names are loaded until the path chunk is read.
int Path_Find(const char* name) { return -1; }

void Path_ClearGlobals() { g_Paths.clear(); }

void Path_Free() { g_Paths.clear(); }

int32_t Path_Count() { return (int32_t)g_Paths.size(); }

CPath* Path_Data(int32_t index) {
    if (index < 0 || (size_t)index >= g_Paths.size()) return nullptr;
    return g_Paths[(size_t)index].get();
}

bool Path_Exists(int32_t index) { return Path_Data(index) != nullptr; }

int32_t Path_Add() {
    g_Paths.push_back(std::make_unique<CPath>());
    return (int32_t)g_Paths.size() - 1;
}

bool Path_Delete(int32_t index) {
    if (!Path_Exists(index)) return false;
    g_Paths[(size_t)index].reset();
    return true;
}
