// A block of bytecode instruction words and its decoded form: one record per
// instruction with its dispatch code, types, immediate or branch target and
// operand, made on the block's first run.
#pragma once
#include <cstdint>

#include "code/VM_Exec.h"

// Dispatch codes beyond the 32 opcodes: forms the decoder tells apart so
// the loop does not re-examine the word.
enum VMDispatch : uint8_t {
    VMD_PUSH_CONST = VM_OPCODE_COUNT,  // number, int32, int64, bool or immediate: a copy of the operand slot
    VMD_PUSH_STRING,
    VMD_PUSH_VARIABLE,
    VMD_POP_LOCAL,  // the fast store of a whole local variable
    VMD_CONV_INT32_TO_VARIABLE,
    VMD_CALL_BUILTIN,
    VMD_CALL_SCRIPT,
    VMD_PUSH_LOCAL_SLOT,  // a local read from the locals' slot array
    VMD_CONV_VARIABLE_TO_INT32,
    // A whole instance variable of self read or stored directly when both
    // values are plain data; the general forms handle every other case.
    VMD_PUSH_SELF_VARIABLE,
    VMD_POP_SELF_VARIABLE,
    // A pop.v.i or pop.v.d into a whole instance variable of self: the
    // number stored as a real when the variable holds plain data.
    VMD_POP_SELF_NUMBER,
    // argument0 to argument15 read through self: the running script's
    // argument when it is plain data; argument_count (VM_ARGUMENT_COUNT).
    VMD_PUSH_ARGUMENT,
    // arguments[k] with a constant k (its push, a conversion, the local
    // read of the Arguments object and the keyed read) in a unit that
    // reads its Arguments object no other way: the call's own argument k
    // when it is plain data, whether or not the object was made.
    VMD_PUSH_ARGUMENTS_ELEMENT,
    // An element of an instance variable of self (the index on the stack,
    // and self pushed below it or named in the word) read or stored directly
    // when the variable holds an array with the element and both values are
    // plain data. constantKind holds how many operand entries the stack has.
    VMD_PUSH_SELF_ELEMENT,
    VMD_POP_SELF_ELEMENT,
    // A local read, conv.v.i and such an element form, in one step: the
    // element at the local's number (in the int32 range). Falls back to the
    // local read's own form.
    VMD_PUSH_SELF_ELEMENT_AT_LOCAL,
    VMD_POP_SELF_ELEMENT_AT_LOCAL,
    // A whole global read or stored directly when both values are plain data.
    VMD_PUSH_GLOBAL_SLOT,
    VMD_POP_GLOBAL_SLOT,
    // Runs of instructions the decoder fuses when no branch lands inside
    // them; each falls back to its first instruction's own form when the
    // values are not plain numbers. Each operator and comparison has its own
    // code, so the body does not branch on it.
    // Push a local, push an int32, add/sub/mul.
    VMD_FUSED_LOCAL_INT_ADD,
    VMD_FUSED_LOCAL_INT_SUB,
    VMD_FUSED_LOCAL_INT_MUL,
    // The same, then store into a local.
    VMD_FUSED_LOCAL_INT_ADD_STORE,
    VMD_FUSED_LOCAL_INT_SUB_STORE,
    VMD_FUSED_LOCAL_INT_MUL_STORE,
    // Add/sub/mul, then store into a local.
    VMD_FUSED_ADD_STORE_LOCAL,
    VMD_FUSED_SUB_STORE_LOCAL,
    VMD_FUSED_MUL_STORE_LOCAL,
    // Push a local, push an int32, compare (set variants 1 to 6), bt/bf.
    VMD_FUSED_LOCAL_INT_LT_BRANCH,
    VMD_FUSED_LOCAL_INT_LE_BRANCH,
    VMD_FUSED_LOCAL_INT_EQ_BRANCH,
    VMD_FUSED_LOCAL_INT_NE_BRANCH,
    VMD_FUSED_LOCAL_INT_GE_BRANCH,
    VMD_FUSED_LOCAL_INT_GT_BRANCH,
    // A b whose target is such a comparison (a loop's back edge): runs the
    // comparison without a dispatch of its own.
    VMD_B_TO_LOCAL_INT_LT,
    VMD_B_TO_LOCAL_INT_LE,
    VMD_B_TO_LOCAL_INT_EQ,
    VMD_B_TO_LOCAL_INT_NE,
    VMD_B_TO_LOCAL_INT_GE,
    VMD_B_TO_LOCAL_INT_GT,
    VMD_BAD_BRANCH,  // a branch whose target is not an instruction of the block
    VMD_TRUNCATED,  // an operand that runs past the block's end
    VMD_END,  // past the last instruction
    VMD_COUNT
};

struct VMInstruction {
    uint32_t word;
    uint8_t dispatch;
    uint8_t first;
    uint8_t second;
    uint8_t variant;
    uint8_t plain;  // the dispatch code without fusion or slot shortcuts
    int32_t pc;  // byte offset of the instruction
    // Branches: the target's instruction number; calls: the function id;
    // variable instructions: the reference word; others: the signed immediate.
    int32_t arg;
    // A constant push: the payload and kind word of the slot to push; a
    // string push holds the string-table index; the local pushes and the
    // fast local store hold the local's slot.
    int64_t constant;
    uint32_t constantKind;
};

// The constant of a VMD_PUSH_ARGUMENT that reads argument_count.
constexpr int64_t VM_ARGUMENT_COUNT = -1;

class VMBuffer {
public:
    VMBuffer() = default;
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;
    virtual ~VMBuffer();

    // Decodes the block once; later calls change nothing. The decoded
    // block ends with one VMD_END record.
    void Prepare();

    int32_t size = 0;  // bytes of instruction words
    int32_t localCount = 0;
    int32_t argCount = 0;
    uint32_t* words = nullptr;  // in the game image unless ownsWords
    VMInstruction* instructions = nullptr;  // count + 1 records
    int32_t count = 0;
    int32_t* instructionAt = nullptr;  // per 4-byte word: the instruction starting there, -1 inside one
    // Some instruction names a local in its word (or see Prepare): the
    // unit's locals are made as it starts. Otherwise they are made when
    // something asks for them.
    bool namesLocals = false;
    // The unit makes script functions (calls "@@script_ref@@").
    bool makesFunctions = false;
    // How the unit reaches its Arguments object (local 0 in variable-list
    // mode): not at all, only by constant indices (each such read fused, so
    // a call from native code may leave the object unmade until a read
    // needs it), or some other way. Units that make functions (which may
    // keep their locals) count as the last.
    enum class ArgumentsUse : uint8_t { NONE, ELEMENTS, WHOLE };
    ArgumentsUse argumentsUse = ArgumentsUse::WHOLE;
    // Set when words was allocated with new[] for this block (debugger
    // expressions); blocks of the game image borrow theirs.
    bool ownsWords = false;

    // The decoded record starting at byte offset pc; the end record for
    // pc == size; null for any other offset.
    const VMInstruction* At(int32_t pc) const;

private:
    void DecodeBlock();
    int32_t CountInstructions() const;
    void ResolveBranches();
    void Fuse();
    void FindArgumentsUse();
    void Decode(int32_t pc, VMInstruction& out) const;
};

// Decodes the instruction at byte offset pc of words (size bytes) without
// resolving branch targets (the debugger's loop decodes as it goes).
void VM_DecodeInstruction(const uint32_t* words, int32_t size, int32_t pc, VMInstruction& out);
// Bytes the instruction at pc takes, its operand included.
int32_t VM_InstructionLength(uint32_t word);
