// Expressions the debugger sends already compiled: watch values and
// breakpoint conditions. A package is {text; u32 L and L bytes of
// instruction words; u32 V variable fix-up groups; u32 F function fix-up
// groups; u32 S strings; u32 T string-push fix-ups}, each group {name; u32 m;
// m x u32 offset}; its words are patched against this game's names and run
// by the interpreter.
#pragma once
#include <cstdint>

struct RValue;
class IBuffer;
class VMBuffer;

// What a watch that could not be evaluated gives.
constexpr char DEBUG_UNABLE_TO_EVALUATE[] = "Unable to evaluate";

enum class DebugEvaluation {
    Done,
    Failed,  // the run reported an error
    Unreadable,  // counts or fix-up offsets reach outside what was sent: not run
};

// Reads one package and evaluates it; the result is the text above unless
// it was Done.
DebugEvaluation DebuggerEvaluatePackage(IBuffer* request, RValue& result);
// Runs a patched block (taking it) for the innermost run's instances and
// locals (the watch instance's when no bytecode runs), errors captured;
// false, with the text above, when the run reported an error.
bool DebuggerEvaluateWatch(const char* text, VMBuffer* code, RValue& result);
// A breakpoint's condition: whether the game stops there. A condition that
// cannot be evaluated counts as met.
bool DebuggerConditionHolds(const uint8_t* package, uint32_t length);
// Command data of the watch request: u32 n, then n {u32 watch id; package};
// answered with u32 n, then {u32 watch id; value record} per watch.
void Debug_WriteWatches(IBuffer* request, IBuffer* reply);
