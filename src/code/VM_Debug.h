// The interpreter's side of the remote debugger: the breakpoint table, whose
// breakpoints are break words written over instruction words of the code,
// and the step state. The interpreter's debugger loop (run only while a
// debugger is connected) asks VM_DebuggerCheck before every instruction.
#pragma once
#include <cstdint>
#include <string>

class CCode;
struct VMExec;
struct VMInstruction;

// What a planted breakpoint writes over its instruction word.
constexpr uint32_t VM_BREAK_WORD = 0xFFFF0000;
constexpr int32_t VM_BREAKPOINT_SLOTS = 256;  // the last one always stays free

struct VMBreakpoint {
    uint32_t savedWord;
    uint32_t* address;  // null: a free slot
    uint32_t conditionLength;
    uint8_t* condition;  // owned; null when none
};

// Adds a breakpoint: nothing when the address already has one or 255 are
// set. Takes the condition block (MemAlloc) in every case. False, adding
// nothing, for an address that is not the first word of an instruction of
// a bytecode code unit; refusal (when given) then says why.
bool VMBreakpoint_Add(uint32_t* address, uint32_t conditionLength, uint8_t* condition,
                      std::string* refusal = nullptr);
// The slot of the address; -1 when it has none.
int32_t VMBreakpoint_Find(const uint32_t* address);
void VMBreakpoint_Remove(const uint32_t* address);
void VMBreakpoint_ClearAll();
// Plant (write the break word at every address) and lift (write the saved
// words back).
void VMBreakpoint_InsertAll();
void VMBreakpoint_RemoveAll();
const VMBreakpoint& VMBreakpoint_Slot(int32_t slot);
// True while any breakpoint is set.
bool VMBreakpoint_Any();
// True while the break words are in the code (between a plant and a lift).
bool VMBreakpoint_Planted();

enum VMStepMode : int32_t {
    VM_STEP_NONE = -1,
    VM_STEP_INTO = 0,
    VM_STEP_OVER = 1,
    VM_STEP_OUT = 2,
};

struct VMStepState {
    int32_t mode = VM_STEP_NONE;
    const CCode* code = nullptr;  // the unit current when the step began
    int32_t line = -1;  // its source line then
    int32_t depth = 0;  // the run's call depth then
};
extern VMStepState g_VMStep;

// Begins a step from where the innermost run is (command 6).
void VM_DebuggerStep(int32_t mode);
// Forgets where a step began but keeps its mode (pause and resume).
void VM_DebuggerResetStepStart();
// The source line of the instruction at byte offset pc of the unit; the
// offset itself for a unit without a line table, so each instruction counts
// as a line of its own.
int32_t VM_DebugLine(const CCode* code, int32_t pc);

// The string constants of a debugger expression while it runs: its pushes of
// type 7 take their text from here by index. Null at other times.
struct VMPackageStrings {
    const char* const* texts = nullptr;
    int32_t count = 0;
};
extern VMPackageStrings g_VMPackageStrings;

// Before the instruction at ins: stops at a planted breakpoint or where the
// step ends, holding the game in the debugger's pause loop until it
// resumes. The run's position is the instruction meanwhile.
void VM_DebuggerCheck(VMExec* vm, const VMInstruction* ins);
