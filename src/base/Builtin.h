// The shape of a built-in function: a routine taking (result, self, other,
// argument count, arguments), and the row that registers one. The registry
// lives in the script engine, which pulls this layer's tables.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

using TRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The most arguments a registered built-in declares.
constexpr int BUILTIN_MOST_DECLARED_ARGUMENTS = 16;

// Calls a built-in's routine with the arguments given. A call that gives
// fewer than `declared` (-1: any number, nothing missing) hands the routine a
// block of the call's own, BUILTIN_MOST_DECLARED_ARGUMENTS long, whose places
// past the given ones hold undefined: a routine that reads an argument it was
// not given reads no one else's memory, and the argument getters read such a
// missing argument as 0 or no text, without a report. The argument count the
// routine sees is the one given; the arguments stay the caller's.
inline void Builtin_Call(TRoutine routine, int declared, RValue& result, CInstance* self, CInstance* other, int argc,
                         RValue* args);
// The slow path of Builtin_Call.
void Builtin_CallPadded(TRoutine routine, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Whether the value is one a running call supplied for a missing argument.
bool Builtin_IsMissingArgument(const RValue* value);

inline void Builtin_Call(TRoutine routine, int declared, RValue& result, CInstance* self, CInstance* other, int argc,
                         RValue* args) {
    if (argc >= declared) return routine(result, self, other, argc, args);
    Builtin_CallPadded(routine, result, self, other, argc, args);
}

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
