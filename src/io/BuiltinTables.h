// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> BufferBuiltinRows();  // Function_Buffer.cpp
std::span<const BuiltinRow> FileBuiltinRows();  // Function_File.cpp
std::span<const BuiltinRow> FileHandlesBuiltinRows();  // Function_FileHandles.cpp
std::span<const BuiltinRow> FileOpsBuiltinRows();  // Function_FileOps.cpp
std::span<const BuiltinRow> NetworkBuiltinRows();  // Function_Network.cpp
std::span<const BuiltinRow> HTTPFunctionsBuiltinRows();  // HTTP_Functions.cpp
