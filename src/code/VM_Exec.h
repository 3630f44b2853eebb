// The bytecode interpreter: instruction words, opcode handlers and the run
// of one bytecode code unit.
#pragma once
#include <cstdint>

class CCode;
class CInstance;
class ZZObjectBase;
struct RValue;
struct VMExec;

// An opcode handler runs one instruction and returns the new stack pointer;
// operand points at the word after the instruction word.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm);

// Opcodes (bits 24-28 of an instruction word) the handler preparation tells apart.
constexpr uint32_t VM_OP_POP = 5;
constexpr uint32_t VM_OP_CONV = 7;
constexpr uint32_t VM_OP_CALL = 25;
constexpr uint32_t VM_OPCODE_COUNT = 32;
// Operand types (bits 16-19 first, 20-23 second).
constexpr uint32_t VM_TYPE_INT32 = 2;
constexpr uint32_t VM_TYPE_VARIABLE = 5;
// Immediate of a store into the local scope.
constexpr uint32_t VM_SCOPE_LOCAL_IMMEDIATE = 0xFFF9;

constexpr uint32_t VM_Opcode(uint32_t word) { return (word >> 24) & 0x1F; }
constexpr uint32_t VM_FirstType(uint32_t word) { return (word >> 16) & 0xF; }
constexpr uint32_t VM_SecondType(uint32_t word) { return (word >> 20) & 0xF; }
constexpr uint32_t VM_Immediate(uint32_t word) { return word & 0xFFFF; }
constexpr uint32_t VM_Variant(uint32_t word) { return (word >> 8) & 0xF; }
constexpr bool VM_HasOperand(uint32_t word) { return (word >> 30) & 1; }

// Bytes of operand that follow a word with the operand bit for each first
// type, as the interpreter walks code (a debugger string index takes 4).
int32_t VM_OperandSize(uint32_t type);
// Operand bytes by type as listings and the image loader count them: 8 for
// double and int64, 4 for float, int32, bool, variable and string, else 0.
int32_t VM_TypeSize(uint32_t type);

// One handler per opcode number.
extern VMHandler g_VMOpcodeTable[VM_OPCODE_COUNT];
// Handlers put in place of the table's for the commonest words.
uint8_t* DoPopToLocal(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm);
uint8_t* DoConvInt32ToVariable(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm);
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm);
uint8_t* DoCallBuiltin(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm);
uint8_t* DoCallScript(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm);

// Set by the interpreter's error report; cleared before each code unit runs.
extern bool g_VMRuntimeError;

// Runs a bytecode unit for self with other; result (may be null) receives
// the value left on top of the stack. The arguments stay the caller's.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZZObjectBase* locals, int argc,
                RValue* args, ZZObjectBase* argumentsObject);

// Name of the code unit the innermost run executes; null when no bytecode runs.
const char* VM_RunningCodeName();
