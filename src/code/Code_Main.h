// Code units: one body of game code (script body, event handler, creation
// code, global initialiser) bound to a compiled routine or to bytecode, and
// the one entry through which the rest of the runtime runs it.
#pragma once
#include <cstdint>

#include "code/LinkRecord.h"
#include "code/VM_Exec.h"

class CInstance;
class VMBuffer;
struct NativeEntry;
struct RValue;

class CCode {
public:
    // Binds the unit to code index codeIndex; flag 1 gives kind 2. A unit
    // with an index of 0 or more joins the list of all code units.
    CCode(int32_t codeIndex, int32_t flag);
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;
    virtual ~CCode();

    CCode* next = nullptr;  // the list of all code units
    int32_t kind = 1;  // 1 or 2; both run alike
    const char* source = "";  // from the debug-symbol side file
    VMBuffer* code = nullptr;  // bytecode; null for compiled code
    VMBuffer* lineTable = nullptr;  // {code offset, source position} pairs
    const char* traceSource = "";
    const char* name = nullptr;
    int32_t index = -1;  // code index it was built from
    NativeEntry* native = nullptr;  // compiled routine; null for bytecode
    uint8_t unlisted = 0;  // set: the destructor leaves the list alone
    int32_t startOffset = 0;  // first instruction within a shared block
    int32_t localCount = 0;
    int32_t argCount = 0;

private:
    void BindNative(int32_t codeIndex);
    void LoadBytecode(int32_t codeIndex);
    void LoadDebugInfo(int32_t codeIndex);
};

// Every listed code unit, newest first, walked by the profiler and debugger.
extern CCode* g_pFirstCode;
extern int32_t g_TotalCodeBlocks;

// Code units of room instances, addressed by registry index; may hold nulls.
// The defaults are the registry of no game; Code_Free empties it.
struct CodeRegistry {
    CCode** entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
extern CodeRegistry g_CodeRegistry;

// Code runs only while this is set: parsing the command line sets it and
// "-oldexec" clears it.
extern bool g_CodeExecutionEnabled;

// Appends a unit for codeIndex (null for -1, or when the game has no code)
// and returns its registry index.
int32_t Code_Add(int32_t codeIndex, int32_t flag);
// Null for an index that Code_Add did not return.
CCode* Code_GetByIndex(int32_t index);
// Shut-down: deletes the registry's units and empties it.
void Code_Free();

// The run of a unit of bytecode (one with a code block), timed by the
// profiler when it is on.
void Code_RunBytecode(CInstance* self, CInstance* other, CCode* code, RValue* result);

// What a code unit runs: its compiled routine, else its bytecode (a unit
// with a code block); neither when it runs nothing. Callers that run one unit
// for many instances look it up once.
struct RunnableCode {
    TNativeRoutine routine = nullptr;
    CCode* bytecode = nullptr;

    static RunnableCode Of(CCode* code);
    // Clears the runtime-error flag and runs the code for self with other;
    // result receives bytecode's final value (null drops it).
    void Run(CInstance* self, CInstance* other, RValue* result) const {
        g_VMRuntimeError = false;
        if (routine) {
            routine(self, other);
        } else if (bytecode) {
            Code_RunBytecode(self, other, bytecode, result);
        }
    }
};

// Runs code for self with other while code execution is on; result receives
// a bytecode unit's final value.
void Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result);
