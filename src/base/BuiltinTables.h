// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> ArrayBuiltinRows();  // Function_Array.cpp
std::span<const BuiltinRow> DSGridBuiltinRows();  // Function_DS_Grid.cpp
std::span<const BuiltinRow> DSListBuiltinRows();  // Function_DS_List.cpp
std::span<const BuiltinRow> DSMapBuiltinRows();  // Function_DS_Map.cpp
std::span<const BuiltinRow> DSPriorityBuiltinRows();  // Function_DS_Priority.cpp
std::span<const BuiltinRow> DSSecureMapBuiltinRows();  // Function_DS_SecureMap.cpp
std::span<const BuiltinRow> DataStructuresBuiltinRows();  // Function_Data_Structures.cpp
std::span<const BuiltinRow> JsonBuiltinRows();  // Json.cpp
