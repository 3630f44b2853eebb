// The shape of a built-in function: a routine taking (result, self, other,
// argument count, arguments), and the row that registers one. The registry
// lives in the script engine, which pulls this layer's tables.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

using TRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// One built-in as registered: its script name, routine, argument count (-1:
// any number) and flag.
struct BuiltinRow {
    const char* name;
    TRoutine routine;
    int argc;
    uint8_t flag;
};

// A row whose routine is not built yet: reports "<name> :: not available yet"
// as a runtime error and leaves the result undefined.
void F_NotAvailableYet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
