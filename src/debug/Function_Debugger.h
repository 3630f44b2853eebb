// Built-ins of the debugger services that other groups register.
#pragma once
#include "base/Builtin.h"

// The stack of compiled routines as texts, innermost first, then a 0.
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
