// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> JSArrayObjectBuiltinRows();  // JS_ArrayObject.cpp
std::span<const BuiltinRow> JSBuiltinRows();  // JS_Builtins.cpp
std::span<const BuiltinRow> JSCallBuiltinRows();  // JS_Call.cpp
std::span<const BuiltinRow> JSErrorBuiltinRows();  // JS_Error.cpp
std::span<const BuiltinRow> JSForInBuiltinRows();  // JS_ForIn.cpp
