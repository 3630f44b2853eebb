// The bytecode interpreter: instruction words, the run of one bytecode code
// unit, its value stack and frames, and the interpreter's error report.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/RValue.h"

class CCode;
class CInstance;
class VMBuffer;
class ZZObjectBase;
struct tagIConsole;
struct VMInstruction;

// ---- Instruction words ----

// Opcodes (bits 24-28 of an instruction word).
enum VMOpcode : uint32_t {
    VM_OP_PUSH = 0,
    VM_OP_PUSH_LOCAL = 1,
    VM_OP_PUSH_GLOBAL = 2,
    VM_OP_PUSH_BUILTIN = 3,
    VM_OP_PUSH_IMMEDIATE = 4,
    VM_OP_POP = 5,
    VM_OP_DUP = 6,
    VM_OP_CONV = 7,
    VM_OP_MUL = 8,
    VM_OP_DIV = 9,
    VM_OP_REM = 10,
    VM_OP_MOD = 11,
    VM_OP_ADD = 12,
    VM_OP_SUB = 13,
    VM_OP_AND = 14,
    VM_OP_OR = 15,
    VM_OP_XOR = 16,
    VM_OP_NEG = 17,
    VM_OP_NOT = 18,
    VM_OP_SHL = 19,
    VM_OP_SHR = 20,
    VM_OP_SET = 21,
    VM_OP_B = 22,
    VM_OP_BT = 23,
    VM_OP_BF = 24,
    VM_OP_CALL = 25,
    VM_OP_PUSHENV = 26,
    VM_OP_POPENV = 27,
    VM_OP_RET = 28,
    VM_OP_EXIT = 29,
    VM_OP_POPZ = 30,
    VM_OP_BREAK = 31,
};
constexpr uint32_t VM_OPCODE_COUNT = 32;

// Operand and stack-entry types (bits 16-19 first, 20-23 second).
enum VMType : uint32_t {
    VM_TYPE_DOUBLE = 0,
    VM_TYPE_FLOAT = 1,
    VM_TYPE_INT32 = 2,
    VM_TYPE_INT64 = 3,
    VM_TYPE_BOOL = 4,
    VM_TYPE_VARIABLE = 5,
    VM_TYPE_STRING = 6,
    VM_TYPE_DEBUG_STRING = 7,
    VM_TYPE_DELETE = 8,
    VM_TYPE_UNSET = 9,
    VM_TYPE_EXTRA = 15,
};

// Immediate of a store into the local scope.
constexpr uint32_t VM_SCOPE_LOCAL_IMMEDIATE = 0xFFF9;

// Bits of a variable reference word (the operand of a variable instruction).
constexpr uint32_t VM_VARREF_ID_MASK = 0x0FFFFFFF;
constexpr uint32_t VM_VARREF_CLEAR_CONFIGURABLE = 1u << 28;
constexpr uint32_t VM_VARREF_SCOPE_IMMEDIATE = 1u << 29;
constexpr uint32_t VM_VARREF_INSTANCE_ID = 1u << 30;
constexpr uint32_t VM_VARREF_NO_INDEX = 1u << 31;

constexpr uint32_t VM_Opcode(uint32_t word) { return (word >> 24) & 0x1F; }
constexpr uint32_t VM_FirstType(uint32_t word) { return (word >> 16) & 0xF; }
constexpr uint32_t VM_SecondType(uint32_t word) { return (word >> 20) & 0xF; }
constexpr uint32_t VM_Immediate(uint32_t word) { return word & 0xFFFF; }
constexpr int32_t VM_SignedImmediate(uint32_t word) { return (int16_t)(word & 0xFFFF); }
constexpr uint32_t VM_Variant(uint32_t word) { return (word >> 8) & 0xF; }
constexpr bool VM_HasOperand(uint32_t word) { return (word >> 30) & 1; }
constexpr bool VM_IsBranchForm(uint32_t word) { return (word >> 29) & 1; }
// The signed 23-bit count of words a branch moves by.
constexpr int32_t VM_BranchWords(uint32_t word) { return (int32_t)(word << 9) >> 9; }
constexpr uint32_t VM_Word(uint32_t op, uint32_t first, uint32_t second, uint32_t immediate) {
    return (op << 24) | (second << 20) | (first << 16) | (immediate & 0xFFFF);
}

// Bytes of operand that follow a word with the operand bit for each first
// type, as the interpreter walks code (a debugger string index takes 4).
int32_t VM_OperandSize(uint32_t type);
// Operand bytes by type as listings and the image loader count them: 8 for
// double and int64, 4 for float, int32, bool, variable and string, else 0.
int32_t VM_TypeSize(uint32_t type);
// Bytes a typed entry takes in the instruction format (0 for types 7 and up).
int32_t VM_StackEntrySize(uint32_t type);

// ---- Runs ----

// A frame: the caller's state, saved by a script call and restored by its
// return. Frames live beside the value stack; stack positions are kept as
// distances from the stack's top end so they survive its growth.
struct VMTryRecord;

struct VMFrame {
    CCode* code;
    const VMInstruction* resume;
    CInstance* self;
    CInstance* other;
    ZZObjectBase* locals;
    ZZObjectBase* scope;
    bool callerOwnsLocals;
    int32_t argCount;  // the caller's arguments
    ptrdiff_t argsFromTop;
    int32_t calleeArgCount;  // this call's arguments; they begin at the callee's floor
    ptrdiff_t floorFromTop;  // the caller's floor
    int32_t withCount;  // the caller's open with-statements
    bool profiled;  // the profiler has the call open; its return closes it
    VMTryRecord* tries;  // the caller's try records
    ZZObjectBase* argumentsCallee;  // the caller's unmade Arguments object
};

// An open with-statement of a run; its stack slots carry the serial, so no
// other value stands for it.
struct VMWithRecord;

// The state of one run; it lives in VM_Execute's storage while the run lasts.
// The value stack grows toward lower addresses, one 16-byte slot per entry;
// every slot carries a kind word so whatever is left can be released.
struct VMExec {
    // No field has a starting value here: VM_Execute sets each one (a run is
    // entered for each event and callback, and clearing the record as one
    // block costs more than its stores).
    VMExec* inner;
    VMExec* outer;
    RValue* stackBase;  // lowest slot
    RValue* stackTop;  // one past the highest slot
    RValue* floor;  // entries live in [sp, floor)
    ZZObjectBase* locals;
    // The scope the running unit's locals link to when they are made on
    // first use (a function's "[[Scope]]"); null for none.
    ZZObjectBase* scope;
    CInstance* self;
    CInstance* other;
    CCode* code;  // the running unit
    const VMInstruction* instructions;  // its decoded block
    const VMInstruction* ip;  // next instruction
    VMFrame* frames;
    VMWithRecord* withs;  // open with-statements, innermost last
    uint64_t withSerial;
    VMTryRecord* tries;  // the running frame's try records, innermost first
    // The stack's top below the arguments of the built-in being called:
    // where a try that the built-in opens begins.
    RValue* builtinCallTop;
    int32_t depth;  // frames pushed by calls
    int32_t frameCapacity;
    int32_t stackSlots;
    int32_t withCount;
    int32_t withCapacity;
    bool callerOwnsLocals;
    bool stopped;  // an error ended the run
    bool debuggerLoop;  // the run's loop is the debugger's (no fused forms)
    // The function whose Arguments object the running unit has not had made
    // yet (it reads the object only by constant indices): made when a read
    // needs more than the call's own arguments. Null otherwise.
    ZZObjectBase* argumentsCallee;
};

// Script calls one run may nest, and runs (events, callbacks) that may nest
// inside each other: deeper recursion ends the game with a stack overflow.
constexpr int32_t VM_MAX_CALL_DEPTH = 65536;
constexpr int32_t VM_MAX_RUN_NESTING = 200;

// Runs a bytecode unit for self with other; result (may be null) receives
// the value left on top of the stack. The arguments stay the caller's.
// Locals made for this one run (runOwnsLocals) go back to the locals cache
// at its end unless a function made in the run keeps them as its scope.
// Without locals, those the unit makes on first use link to scope. With
// argumentsCallee in place of an arguments object, the unit's Arguments
// object (of that function) is made only when a read needs it.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZZObjectBase* locals, int argc,
                RValue* args, ZZObjectBase* argumentsObject, bool runOwnsLocals = false,
                ZZObjectBase* scope = nullptr, ZZObjectBase* argumentsCallee = nullptr);

// True when a unit's code reads or writes its locals (its Arguments object
// among them); code that names none never sees them.
bool VM_CodeNamesLocals(CCode* code);

// The interpreter's runtime error: a fatal report naming the running unit's
// position; the game ends after it. With error capture on, the run ends
// quietly instead. Handlers carry on after it returns.
void VM_Error(VMExec* vm, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The innermost run; null when no bytecode runs.
extern VMExec* g_pCurrentExec;
// Set by the interpreter's error report; cleared before each code unit runs.
extern bool g_VMRuntimeError;
// Counts taken branches; the window is pumped every 4096.
extern uint32_t g_VMBranchCount;
// Trace ("script = ..." lines) and listing switches.
extern bool g_TraceExecution;
extern bool g_VMListCode;


// Name of the code unit the innermost run executes; null when no bytecode runs.
const char* VM_RunningCodeName();

// The running unit's locals object, made on its first use: a unit that
// names no local and captures no scope runs without one.
ZZObjectBase* VM_Locals(VMExec* vm);

// Objects for calls: a locals object with slotCount unset slots, and an
// object value (the value's old content is not released).
ZZObjectBase* CreateLocalsObject(int32_t slotCount);
ZZObjectBase* CreateObjectValue(RValue& value);

// ---- Listing and line lookup ----

// Lists the instruction at byte offset p; returns the next offset.
int32_t VM_ListInstruction(const char* unitName, const uint32_t* words, int32_t p, tagIConsole* console);
void VM_ListCode(const char* unitName, const VMBuffer* buffer, tagIConsole* console);

// Line-table entries are {code offset, source position} pairs.
const uint32_t* DebugInfo_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset);
// A line mark's file name comes back through fileName (when given) as a
// new[] block the caller deletes.
int32_t DebugInfo_GetLineNumber(const uint32_t* entry, const char* source, char** fileName);
// The source line of an entry, in one static buffer (at most 255 bytes).
const char* DebugInfo_GetSourceLine(const uint32_t* entry, const char* source);
