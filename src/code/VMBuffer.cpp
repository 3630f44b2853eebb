#include "code/VMBuffer.h"

#include <cstring>

#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "code/InstanceTargets.h"
#include "code/VM_Debug.h"
#include "code/Variable_BuiltIn.h"

VMBuffer::~VMBuffer() {
    MemFree(instructions);
    MemFree(instructionAt);
    if (ownsWords) delete[] words;
}

int32_t VM_InstructionLength(uint32_t word) {
    return 4 + (VM_HasOperand(word) ? VM_OperandSize(VM_FirstType(word)) : 0);
}

namespace {

constexpr bool VM_IsBranchOpcode(uint32_t op) {
    return op == VM_OP_B || op == VM_OP_BT || op == VM_OP_BF || op == VM_OP_PUSHENV || op == VM_OP_POPENV;
}

// The popenv that leaves a with-statement early (types 0xF0) jumps nowhere:
// its offset field holds the types.
constexpr bool VM_HasBranchTarget(uint32_t word) {
    const uint32_t op = VM_Opcode(word);
    return VM_IsBranchOpcode(op) && !(op == VM_OP_POPENV && ((word >> 16) & 0xFF) == 0xF0);
}

uint32_t PushConstantKind(uint32_t type) {
    switch (type) {
        case VM_TYPE_INT64: return VALUE_INT64;
        case VM_TYPE_BOOL: return VALUE_BOOL;
        case VM_TYPE_INT32:
        case VM_TYPE_EXTRA: return VALUE_INT32;
        default: return VALUE_REAL;  // double and float: the float's bits in the low word
    }
}

uint8_t PushDispatch(VMInstruction& out, const uint32_t* operand) {
    const uint32_t type = out.first;
    if (type == VM_TYPE_VARIABLE) return VMD_PUSH_VARIABLE;
    if (type == VM_TYPE_STRING || type == VM_TYPE_DEBUG_STRING) {
        out.constant = operand ? operand[0] : 0;
        return VMD_PUSH_STRING;
    }
    const bool constant = type <= VM_TYPE_BOOL || type == VM_TYPE_EXTRA;
    if (!constant) return VM_OP_PUSH;  // pushes nothing
    out.constantKind = PushConstantKind(type);
    if (type == VM_TYPE_EXTRA) {
        out.constant = VM_SignedImmediate(out.word);
    } else if (operand) {
        memcpy(&out.constant, operand, (size_t)VM_OperandSize(type));
    }
    return VMD_PUSH_CONST;
}

uint8_t CallDispatch(const VMInstruction& out) {
    if (out.first != VM_TYPE_INT32 || !VM_HasOperand(out.word)) return VM_OP_CALL;
    if (out.arg >= 0 && out.arg < FUNCTION_ID_SCRIPT_BASE) return VMD_CALL_BUILTIN;
    if (out.arg >= FUNCTION_ID_SCRIPT_BASE && out.arg < FUNCTION_ID_SCRIPT_EXECUTE) return VMD_CALL_SCRIPT;
    return VM_OP_CALL;
}

// Members of a popped object value: scopes -9 and -10.
bool MemberScope(int32_t scope) { return scope == -9 || scope == -10; }

// A variable scope that is the locals or starts at them: -7 to -13, but for
// the member scopes, which read no local.
bool LocalScope(int32_t scope) { return scope <= INSTANCE_TARGET_LOCAL && scope >= -13 && !MemberScope(scope); }

// A variable instruction with a scope in its word that `accepts`.
template <class Accepts>
bool NamesScope(const VMInstruction& ins, Accepts accepts) {
    const bool variable = ins.dispatch == VMD_PUSH_VARIABLE || ins.dispatch == VM_OP_POP;
    return variable && VM_HasOperand(ins.word) && accepts(VM_SignedImmediate(ins.word));
}

// An instruction that names the local scope (or a scope that starts at the
// locals) in its word.
bool NamesLocal(const VMInstruction& ins) {
    return ins.dispatch == VM_OP_PUSH_LOCAL || ins.dispatch == VMD_POP_LOCAL || NamesScope(ins, LocalScope);
}

}  // namespace

void VM_DecodeInstruction(const uint32_t* words, int32_t size, int32_t pc, VMInstruction& out) {
    out = VMInstruction{};
    const uint32_t word = words[pc / 4];
    out.word = word;
    out.pc = pc;
    out.first = (uint8_t)VM_FirstType(word);
    out.second = (uint8_t)VM_SecondType(word);
    out.variant = (uint8_t)VM_Variant(word);
    out.arg = VM_SignedImmediate(word);
    const uint32_t op = VM_Opcode(word);
    out.dispatch = (uint8_t)op;
    if ((word >> 24) == 0xFF) {
        out.dispatch = VM_OP_BREAK;
        return;
    }
    if (op == VM_OP_BREAK) out.dispatch = VM_OP_POPZ;  // shares the discarding pop
    if (VM_HasBranchTarget(word)) {
        out.arg = pc + 4 * VM_BranchWords(word);  // a byte offset until the block resolves it
        return;
    }
    const uint32_t* operand = nullptr;
    if (VM_HasOperand(word)) {
        if ((int64_t)pc + VM_InstructionLength(word) > size) {
            out.dispatch = VMD_TRUNCATED;
            return;
        }
        operand = &words[pc / 4 + 1];
        if (VM_OperandSize(out.first) >= 4) out.arg = (int32_t)operand[0];
    }
    switch (op) {
        case VM_OP_PUSH: out.dispatch = PushDispatch(out, operand); break;
        case VM_OP_PUSH_IMMEDIATE:
            out.dispatch = VMD_PUSH_CONST;
            out.constantKind = VALUE_INT32;
            out.constant = VM_SignedImmediate(word);
            break;
        case VM_OP_POP:
            // The fast store takes a whole local named in the word; other
            // local stores go through the general pop, which does the same.
            if (operand && out.first == VM_TYPE_VARIABLE && out.second == VM_TYPE_VARIABLE &&
                VM_Immediate(word) == VM_SCOPE_LOCAL_IMMEDIATE && (operand[0] & VM_VARREF_NO_INDEX) &&
                (operand[0] & VM_VARREF_SCOPE_IMMEDIATE)) {
                out.dispatch = VMD_POP_LOCAL;
                out.constant = (int32_t)(operand[0] & VM_VARREF_ID_MASK) - 100000;
            }
            break;
        case VM_OP_PUSH_LOCAL:
            out.constant = (int32_t)((uint32_t)out.arg & VM_VARREF_ID_MASK) - 100000;
            break;
        case VM_OP_CONV:
            if (out.variant == 0 && out.first == VM_TYPE_INT32 && out.second == VM_TYPE_VARIABLE)
                out.dispatch = VMD_CONV_INT32_TO_VARIABLE;
            if (out.variant == 0 && out.first == VM_TYPE_VARIABLE && out.second == VM_TYPE_INT32)
                out.dispatch = VMD_CONV_VARIABLE_TO_INT32;
            break;
        case VM_OP_CALL: out.dispatch = CallDispatch(out); break;
        default: break;
    }
}

int32_t VMBuffer::CountInstructions() const {
    int32_t n = 0;
    for (int64_t p = 0; p < size; p += VM_InstructionLength(words[p / 4])) ++n;
    return n;
}

const VMInstruction* VMBuffer::At(int32_t pc) const {
    if (!instructions || pc < 0 || pc > size || (pc & 3)) return nullptr;
    if (pc == size) return &instructions[count];
    const int32_t n = instructionAt[pc / 4];
    return n >= 0 ? &instructions[n] : nullptr;
}

void VMBuffer::Prepare() {
    if (instructions) return;
    // Decoded from the instructions themselves, not the break words planted
    // over some of them; lifted ones stay lifted (the link may be reading
    // or setting them).
    const bool planted = VMBreakpoint_Planted();
    if (planted) VMBreakpoint_RemoveAll();
    DecodeBlock();
    if (planted) VMBreakpoint_InsertAll();
}

void VMBuffer::DecodeBlock() {
    const int32_t bytes = size > 0 && words ? size & ~3 : 0;
    count = bytes > 0 ? CountInstructions() : 0;
    instructions = (VMInstruction*)MemAllocTagged(sizeof(VMInstruction) * (size_t)(count + 1), __FILE__, __LINE__, true);
    instructionAt = (int32_t*)MemAllocTagged(sizeof(int32_t) * (size_t)(bytes / 4 + 1), __FILE__, __LINE__, true);
    for (int32_t w = 0; w <= bytes / 4; ++w) instructionAt[w] = -1;
    int32_t p = 0;
    for (int32_t n = 0; n < count; ++n) {
        instructionAt[p / 4] = n;
        VM_DecodeInstruction(words, bytes, p, instructions[n]);
        p += VM_InstructionLength(words[p / 4]);
    }
    instructions[count] = VMInstruction{};
    instructions[count].dispatch = VMD_END;
    instructions[count].pc = bytes;
    ResolveBranches();
    bool readsMembers = false;
    for (int32_t n = 0; n <= count; ++n) {
        instructions[n].plain = instructions[n].dispatch;
        namesLocals = namesLocals || NamesLocal(instructions[n]);
        readsMembers = readsMembers || NamesScope(instructions[n], MemberScope);
    }
    Fuse();
    FindArgumentsUse();
    // A unit that makes functions (they may keep its locals and read its
    // Arguments object) and reads members makes its locals as it starts.
    namesLocals = namesLocals || (readsMembers && makesFunctions);
}

// Branch targets become instruction numbers; a target between instructions
// or outside the block cannot run.
void VMBuffer::ResolveBranches() {
    const int32_t bytes = instructions[count].pc;
    for (int32_t n = 0; n < count; ++n) {
        VMInstruction& ins = instructions[n];
        if (!VM_IsBranchOpcode(ins.dispatch) || !VM_HasBranchTarget(ins.word)) continue;
        const int32_t target = ins.arg;
        const VMInstruction* at = target == bytes ? &instructions[count]
                                  : (target >= 0 && target < bytes && !(target & 3) && instructionAt[target / 4] >= 0)
                                      ? &instructions[instructionAt[target / 4]]
                                      : nullptr;
        if (at) {
            ins.arg = (int32_t)(at - instructions);
        } else {
            ins.dispatch = VMD_BAD_BRANCH;
        }
    }
}

namespace {

// A read of a whole local: push.l, or push.v naming the local scope.
bool IsLocalRead(const VMInstruction& ins) {
    if (ins.plain == VM_OP_PUSH_LOCAL) return true;
    const uint32_t reference = (uint32_t)ins.arg;
    return ins.plain == VMD_PUSH_VARIABLE && VM_HasOperand(ins.word) &&
           VM_Immediate(ins.word) == VM_SCOPE_LOCAL_IMMEDIATE && (reference & VM_VARREF_NO_INDEX) &&
           (reference & VM_VARREF_SCOPE_IMMEDIATE) && !(reference & VM_VARREF_INSTANCE_ID);
}

// A whole variable read or written through the scope named in the word.
bool IsWholeIn(const VMInstruction& ins, int32_t scope) {
    const uint32_t reference = (uint32_t)ins.arg;
    return VM_HasOperand(ins.word) && ins.first == VM_TYPE_VARIABLE && VM_SignedImmediate(ins.word) == scope &&
           (reference & VM_VARREF_NO_INDEX) && (reference & VM_VARREF_SCOPE_IMMEDIATE) &&
           !(reference & VM_VARREF_INSTANCE_ID);
}
bool IsSelfWhole(const VMInstruction& ins) { return IsWholeIn(ins, INSTANCE_TARGET_SELF); }

// A variable push, or a pop of a whole entry.
bool IsVariableAccess(const VMInstruction& ins) {
    return ins.plain == VMD_PUSH_VARIABLE || (ins.plain == VM_OP_POP && ins.second == VM_TYPE_VARIABLE);
}

// A whole global: pushglb, or push.v / pop.v.v naming the global scope.
bool IsGlobalWhole(const VMInstruction& ins) {
    if (ins.plain == VM_OP_PUSH_GLOBAL) return VM_HasOperand(ins.word);
    return IsVariableAccess(ins) && IsWholeIn(ins, INSTANCE_TARGET_GLOBAL);
}
int32_t VariableId(const VMInstruction& ins) { return (int32_t)((uint32_t)ins.arg & VM_VARREF_ID_MASK); }

// An instance variable (not a built-in) of self.
bool IsSelfVariable(const VMInstruction& ins) { return IsSelfWhole(ins) && VariableId(ins) >= 100000; }

// A pop of an int32 or a double into an instance variable of self.
bool IsSelfNumberStore(const VMInstruction& ins) {
    return ins.plain == VM_OP_POP && (ins.second == VM_TYPE_INT32 || ins.second == VM_TYPE_DOUBLE) &&
           IsSelfWhole(ins) && VariableId(ins) >= 100000;
}

// An element of an instance variable of self: the index on the stack, the
// scope self in the word or on the stack below the index.
bool IsSelfElement(const VMInstruction& ins) {
    const uint32_t reference = (uint32_t)ins.arg;
    if (!VM_HasOperand(ins.word) || ins.first != VM_TYPE_VARIABLE || (reference & VM_VARREF_NO_INDEX) ||
        (reference & VM_VARREF_INSTANCE_ID) || VariableId(ins) < 100000)
        return false;
    return !(reference & VM_VARREF_SCOPE_IMMEDIATE) || VM_SignedImmediate(ins.word) == -1;
}

// The built-in ids of argument0 to argument15, registered in a row; -1
// when they are not.
int32_t FirstNumberedArgumentId() {
    const int32_t first = Variable_BuiltIn_Find("argument0");
    return first >= 0 && Variable_BuiltIn_Find("argument15") == first + 15 ? first : -1;
}

bool IsInt32Constant(const VMInstruction& ins) {
    return ins.plain == VMD_PUSH_CONST && ins.constantKind == VALUE_INT32;
}

bool IsNumberOperator(const VMInstruction& ins) {
    return (ins.plain == VM_OP_ADD || ins.plain == VM_OP_SUB || ins.plain == VM_OP_MUL) && ins.variant == 0 &&
           ins.second == VM_TYPE_VARIABLE && (ins.first == VM_TYPE_VARIABLE || ins.first == VM_TYPE_INT32);
}

bool IsIntOperator(const VMInstruction& ins) { return IsNumberOperator(ins) && ins.first == VM_TYPE_INT32; }

bool IsIntComparison(const VMInstruction& ins) {
    return ins.plain == VM_OP_SET && ins.variant >= 1 && ins.variant <= 6 && ins.first == VM_TYPE_INT32 &&
           ins.second == VM_TYPE_VARIABLE;
}

// The operator's place among add, sub and mul.
uint8_t OperatorOffset(const VMInstruction& ins) {
    return ins.plain == VM_OP_ADD ? 0 : ins.plain == VM_OP_SUB ? 1 : 2;
}

// The local slot of the Arguments object in variable-list mode.
constexpr int32_t kArgumentsLocalId = 100000;
// Indices a fused arguments[k] takes; the reads beyond go the general way.
constexpr int64_t kMostFusedArgumentIndex = 0xFFFF;

// The whole-number index a constant push leaves, or -1 when it is not one
// an element read fuses.
int64_t ConstantIndex(const VMInstruction& ins) {
    if (ins.plain != VMD_PUSH_CONST) return -1;
    double value;
    if (ins.constantKind == VALUE_INT32) {
        value = (double)(int32_t)ins.constant;
    } else if (ins.constantKind == VALUE_REAL && ins.first == VM_TYPE_DOUBLE) {
        memcpy(&value, &ins.constant, sizeof value);
    } else {
        return -1;
    }
    if (!(value >= 0 && value <= (double)kMostFusedArgumentIndex) || value != (double)(int64_t)value) return -1;
    return (int64_t)value;
}

// A conversion of a number entry to a variable (the number stays).
bool IsNumberToVariable(const VMInstruction& ins) {
    if (ins.plain == VMD_CONV_INT32_TO_VARIABLE) return true;
    return ins.plain == VM_OP_CONV && ins.variant == 0 && ins.second == VM_TYPE_VARIABLE &&
           (ins.first == VM_TYPE_DOUBLE || ins.first == VM_TYPE_INT32);
}

bool IsArgumentsRead(const VMInstruction& ins) {
    return IsLocalRead(ins) && VariableId(ins) == kArgumentsLocalId;
}

// The keyed member read (push.v -10) of the key below the object.
bool IsKeyedRead(const VMInstruction& ins) {
    return ins.plain == VMD_PUSH_VARIABLE && IsWholeIn(ins, -10);
}

// The instructions of arguments[k] from `ins` (k pushed, converted or not,
// the Arguments object read, the keyed read); 0 when they are not that.
int32_t ArgumentsElementLength(const VMInstruction* ins, int32_t left) {
    if (left < 3 || ConstantIndex(ins[0]) < 0) return 0;
    const int32_t read = IsNumberToVariable(ins[1]) ? 2 : 1;
    if (read + 2 > left || !IsArgumentsRead(ins[read]) || !IsKeyedRead(ins[read + 1])) return 0;
    return read + 2;
}

// An instruction that names local slot 0 in any way (a member access's id
// names a property, not a local).
bool NamesArgumentsSlot(const VMInstruction& ins) {
    if (ins.plain == VMD_POP_LOCAL) return ins.constant == 0;
    if (ins.plain == VM_OP_PUSH_LOCAL) return VariableId(ins) == kArgumentsLocalId;
    const bool variable = ins.plain == VMD_PUSH_VARIABLE || ins.plain == VM_OP_POP;
    return variable && VM_HasOperand(ins.word) && LocalScope(VM_SignedImmediate(ins.word)) &&
           VariableId(ins) == kArgumentsLocalId;
}

bool CallsBuiltinNamed(const VMInstruction& ins, const char* name) {
    const bool builtin = ins.plain == VMD_CALL_BUILTIN || (ins.plain == VM_OP_CALL && ins.first == VM_TYPE_INT32 &&
                                                           VM_HasOperand(ins.word));
    return builtin && ins.arg >= 0 && ins.arg < g_Functions.count && strcmp(g_Functions.entries[ins.arg].name, name) == 0;
}

// A store into argument0 to argument15 or argument[n]: the call's argument
// changes, its Arguments object does not.
bool WritesAnArgument(const VMInstruction& ins, int32_t firstArgument, int32_t argumentArray) {
    if (ins.plain != VM_OP_POP || !VM_HasOperand(ins.word)) return false;
    const int32_t id = VariableId(ins);
    return (firstArgument >= 0 && id >= firstArgument && id <= firstArgument + 15) || (id >= 0 && id == argumentArray);
}

}  // namespace

void VMBuffer::Fuse() {
    // Instructions a branch lands on cannot sit inside a fused run.
    uint8_t* target = (uint8_t*)MemAllocTagged((size_t)count + 1, __FILE__, __LINE__, true);
    for (int32_t n = 0; n < count; ++n) {
        const VMInstruction& ins = instructions[n];
        if (VM_IsBranchOpcode(ins.plain) && VM_HasBranchTarget(ins.word) && ins.dispatch != VMD_BAD_BRANCH)
            target[ins.arg] = 1;
    }
    auto free = [&](int32_t first, int32_t length) {
        if (first + length > count) return false;
        for (int32_t k = first + 1; k < first + length; ++k)
            if (target[k]) return false;
        return true;
    };
    const int32_t firstArgument = FirstNumberedArgumentId();
    const int32_t argumentCount = Variable_BuiltIn_Find("argument_count");
    for (int32_t n = 0; n < count; ++n) {
        VMInstruction* ins = &instructions[n];
        if (const int32_t length = ArgumentsElementLength(ins, count - n); length > 0 && free(n, length)) {
            // The constant push keeps its own fields for the general path.
            ins->arg = (int32_t)ConstantIndex(ins[0]);
            ins->variant = (uint8_t)length;
            ins->dispatch = VMD_PUSH_ARGUMENTS_ELEMENT;
        } else if (IsLocalRead(ins[0])) {
            ins->constant = (int32_t)((uint32_t)ins->arg & VM_VARREF_ID_MASK) - 100000;
            ins->dispatch = VMD_PUSH_LOCAL_SLOT;
            if (free(n, 4) && IsInt32Constant(ins[1]) && IsIntOperator(ins[2]) && ins[3].plain == VMD_POP_LOCAL) {
                ins->dispatch = (uint8_t)(VMD_FUSED_LOCAL_INT_ADD_STORE + OperatorOffset(ins[2]));
            } else if (free(n, 4) && IsInt32Constant(ins[1]) && IsIntComparison(ins[2]) &&
                       (ins[3].plain == VM_OP_BT || ins[3].plain == VM_OP_BF)) {
                ins->dispatch = (uint8_t)(VMD_FUSED_LOCAL_INT_LT_BRANCH + (ins[2].variant - 1));
            } else if (free(n, 3) && IsInt32Constant(ins[1]) && IsIntOperator(ins[2])) {
                ins->dispatch = (uint8_t)(VMD_FUSED_LOCAL_INT_ADD + OperatorOffset(ins[2]));
            } else if (free(n, 3) && ins[1].plain == VMD_CONV_VARIABLE_TO_INT32 && IsSelfElement(ins[2]) &&
                       IsVariableAccess(ins[2])) {
                // The element form's own decoding (below, at n + 2) gives its slot and entry count.
                ins->dispatch = ins[2].plain == VM_OP_POP ? VMD_POP_SELF_ELEMENT_AT_LOCAL : VMD_PUSH_SELF_ELEMENT_AT_LOCAL;
            }
        } else if (IsNumberOperator(ins[0]) && free(n, 2) && ins[1].plain == VMD_POP_LOCAL) {
            ins->dispatch = (uint8_t)(VMD_FUSED_ADD_STORE_LOCAL + OperatorOffset(ins[0]));
        } else if (IsSelfVariable(ins[0]) && IsVariableAccess(ins[0])) {
            ins->constant = VariableId(ins[0]) - 100000;
            ins->dispatch = ins->plain == VM_OP_POP ? VMD_POP_SELF_VARIABLE : VMD_PUSH_SELF_VARIABLE;
        } else if (IsSelfNumberStore(ins[0])) {
            ins->constant = VariableId(ins[0]) - 100000;
            ins->dispatch = VMD_POP_SELF_NUMBER;
        } else if (IsSelfElement(ins[0]) && IsVariableAccess(ins[0])) {
            ins->constant = VariableId(ins[0]) - 100000;
            ins->constantKind = ((uint32_t)ins->arg & VM_VARREF_SCOPE_IMMEDIATE) ? 1 : 2;
            ins->dispatch = ins->plain == VM_OP_POP ? VMD_POP_SELF_ELEMENT : VMD_PUSH_SELF_ELEMENT;
        } else if (IsGlobalWhole(ins[0])) {
            ins->constant = VariableId(ins[0]) - 100000;
            ins->dispatch = ins->plain == VM_OP_POP ? VMD_POP_GLOBAL_SLOT : VMD_PUSH_GLOBAL_SLOT;
        } else if (firstArgument >= 0 && ins->plain == VMD_PUSH_VARIABLE && IsSelfWhole(ins[0]) &&
                   VariableId(ins[0]) >= firstArgument && VariableId(ins[0]) <= firstArgument + 15) {
            ins->constant = VariableId(ins[0]) - firstArgument;
            ins->dispatch = VMD_PUSH_ARGUMENT;
        } else if (argumentCount >= 0 && ins->plain == VMD_PUSH_VARIABLE && IsSelfWhole(ins[0]) &&
                   VariableId(ins[0]) == argumentCount) {
            ins->constant = VM_ARGUMENT_COUNT;
            ins->dispatch = VMD_PUSH_ARGUMENT;
        }
    }
    // Back edges into a fused comparison run it directly; the targets are
    // final once every run above is fused.
    for (int32_t n = 0; n < count; ++n) {
        VMInstruction& ins = instructions[n];
        if (ins.dispatch != VM_OP_B) continue;
        const uint8_t to = instructions[ins.arg].dispatch;
        if (to >= VMD_FUSED_LOCAL_INT_LT_BRANCH && to <= VMD_FUSED_LOCAL_INT_GT_BRANCH)
            ins.dispatch = (uint8_t)(VMD_B_TO_LOCAL_INT_LT + (to - VMD_FUSED_LOCAL_INT_LT_BRANCH));
    }
    MemFree(target);
}

void VMBuffer::FindArgumentsUse() {
    const int32_t firstArgument = FirstNumberedArgumentId();
    const int32_t argumentArray = Variable_BuiltIn_Find("argument");
    bool byElements = false, other = false, writesArguments = false;
    for (int32_t n = 0; n < count; ++n) {
        const VMInstruction& ins = instructions[n];
        // A function made here may keep these locals and read local 0.
        if (CallsBuiltinNamed(ins, "@@script_ref@@")) other = makesFunctions = true;
        writesArguments = writesArguments || WritesAnArgument(ins, firstArgument, argumentArray);
        if (ins.dispatch == VMD_PUSH_ARGUMENTS_ELEMENT) {
            byElements = true;
            n += ins.variant - 1;  // the read of local 0 inside it is the fused one
            continue;
        }
        other = other || NamesArgumentsSlot(ins);
    }
    // A stored argument would no longer be what the object holds.
    if (other || (byElements && writesArguments)) {
        argumentsUse = ArgumentsUse::WHOLE;
        for (int32_t n = 0; n < count; ++n)
            if (instructions[n].dispatch == VMD_PUSH_ARGUMENTS_ELEMENT) instructions[n].dispatch = instructions[n].plain;
        return;
    }
    argumentsUse = byElements ? ArgumentsUse::ELEMENTS : ArgumentsUse::NONE;
}
