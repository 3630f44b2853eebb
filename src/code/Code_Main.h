// Code units: one body of game code (script body, event handler, creation
// code, global initialiser) bound to a compiled routine or to bytecode, and
// the one entry through which the rest of the runtime runs it.
#pragma once
#include <cstdint>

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

// Runs code for self with other; result receives a bytecode unit's final
// value. Always true.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result);
// What Code_Execute does for a unit of bytecode (one with a code block),
// without its checks: the run, timed by the profiler when it is on.
void Code_RunBytecode(CInstance* self, CInstance* other, CCode* code, RValue* result);
bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result);
bool Code_ExecuteWithResult(CInstance* self, CInstance* other, CCode* code, RValue* result);
