// Result helpers the resource built-ins share, one file per resource kind.
#pragma once
#include "base/Builtin.h"

void ResourceResultText(RValue& result, const char* text);
void ResourceResultBool(RValue& result, bool value);
