// The blocks of the resource registrar, one per resource kind, each entering
// its rows in their place in the registry's order.
#pragma once
#include "base/Builtin.h"

// The generation of the game data the rows are chosen by.
bool ResourceRows_FormatBelow800();
bool ResourceRows_Version2();

// Result helpers shared by the blocks.
void ResourceResultText(RValue& result, const char* text);
void ResourceResultBool(RValue& result, bool value);
