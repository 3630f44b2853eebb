// The order of the built-in registry, which start-up builds after reading the
// game's header (InitKVLFunctions). The rows themselves live beside their
// bodies, one table per file (each folder's BuiltinTables.h).
#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "base/Builtin.h"

using BuiltinRowTable = std::span<const BuiltinRow> (*)();

// Enters one group alone (by its trace line, e.g. "Sound..") as start-up
// does; false for no such group.
bool RegisterBuiltinGroup(std::string_view text);
// Every row table, and every name in registry order (a name may come twice).
std::span<const BuiltinRowTable> Builtin_RowTables();
std::vector<const char*> Builtin_OrderedNames();
