// The shape of a built-in function: a routine taking (result, self, other,
// argument count, arguments). The registry lives in the script engine; the
// built-ins of this layer reach it through g_BaseHooks.addFunction.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

using TRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Declares or defines a built-in routine of that shape.
#define BUILTIN_ROUTINE(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// A row whose routine is not built yet: reports "<name> :: not available yet"
// as a runtime error and leaves the result undefined.
BUILTIN_ROUTINE(F_NotAvailableYet);
