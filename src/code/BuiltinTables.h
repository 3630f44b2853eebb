// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> DateBuiltinRows();  // Function_Date.cpp
std::span<const BuiltinRow> MathBuiltinRows();  // Function_Math.cpp
std::span<const BuiltinRow> StringBuiltinRows();  // Function_String.cpp
