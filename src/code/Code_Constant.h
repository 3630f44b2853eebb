// The table of named constants: the script language's built-in constants,
// the platform's, and those that game options and extensions declare.
// Entries are appended and never removed one by one; a lookup sees the
// newest entry of a name.
#pragma once
#include <cstdint>

#include "base/RValue.h"

// Appends a copy of the name and of the value (strings and arrays shared).
void Code_Constant_Add(const char* name, const RValue& value);
void Code_Constant_AddReal(const char* name, double value);
// Newest entry whose name matches ignoring ASCII case, null when none.
RValue* Code_Constant_Find(const char* name);
// Non-empty, [A-Za-z_] then [A-Za-z0-9_] only.
bool Code_Constant_IsValidName(const char* name);
// Defines a constant declared by the game options or an extension: the name
// is trimmed; the value text gives a number when it reads as one, else the
// text itself. An invalid name shows a message box and returns false.
bool Code_Constant_Define(const char* nameText, const char* valueText);
// Defines every constant of the game options' list, in order.
bool Code_Constant_Prepare();
// The index of a resource of that exact name (sprites first, shaders last),
// else the value of a constant of that exact name; false with -1 when none.
bool Code_Constant_Resolve(const char* name, RValue& out);
void Code_Constant_Free();

// Read access by position, oldest first (the debugger and tests walk it).
int32_t Code_Constant_Count();
const char* Code_Constant_GetName(int32_t index);
const RValue* Code_Constant_GetValue(int32_t index);

// Fills the table with the built-in constants, then the platform's.
void RegisterConstants();
// Adds the constants of version-2 games unless already present. The start-up
// registers constants before the game header is read; the header reader calls
// this once it knows the game is version 2, so those names exist in the first
// start-up pass of a process as well.
void RegisterVersion2Constants();
