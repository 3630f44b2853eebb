// The record through which the compiled game hands itself to the runtime:
// its embedded image, variable counts, link tables and table of routines.
#pragma once
#include <cstdint>

class CInstance;
struct RValue;
struct StackTraceRecord;

// Event bodies are called with (self, other). Script bodies share the table
// and are called with the longer script signature by the script module.
using TNativeRoutine = void (*)(CInstance* self, CInstance* other);
using TNativeScriptRoutine = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc,
                                         RValue** args);

// One routine of the compiled game; entry i is the code of code index i.
struct NativeEntry {
    const char* name;  // "kvl_Script_<name>" or "kvl_Object_<object>_<event>_<number>"
    TNativeRoutine routine;
};

// A variable or built-in function the compiled code names; the loader
// writes the id before any game code runs. User variables are compiled with
// their slot, built-in variables with -1, functions with 0.
struct VariableLink {
    const char* name;
    int32_t id;
};
struct FunctionLink {
    const char* name;
    int32_t id;
};

struct GameLinkRecord {
    uint8_t* image;  // embedded game image, or null to read the game file
    uint32_t imageSize;
    int32_t globalVariableCount;
    int32_t instanceVariableCount;
    int32_t codeCount;  // entries of codeTable
    VariableLink** variableLinks;  // null-terminated
    FunctionLink** functionLinks;  // null-terminated
    NativeEntry* codeTable;
    StackTraceRecord** stackTraceHead;
};

// The compiled game's one entry: fills the record. Defined by the game's link
// module when the program carries a game (see CompiledGame_LinkRoutine).
void FillGameLinkRecord(GameLinkRecord* record);
