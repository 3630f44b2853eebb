// The shape of a built-in function: a routine taking (result, self, other,
// argument count, arguments), and the row that registers one. The registry
// lives in the script engine, which pulls this layer's tables.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

using TRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The games a row is registered for: every game, or only those whose header
// is of that major version, whose format marker is below or at least 800, or
// that may make external calls.
enum class BuiltinWhen : uint8_t { Always, Version1, Version2, FormatBelow800, Format800, ExternalCalls };

// One built-in as registered: its script name, routine, argument count (-1:
// any number), flag and the games it is registered for.
struct BuiltinRow {
    const char* name;
    TRoutine routine;
    int argc;
    uint8_t flag;
    BuiltinWhen when = BuiltinWhen::Always;
};
