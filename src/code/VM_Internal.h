// What the interpreter's loop shares with the files that hold its larger
// instruction bodies: stack growth, calls and frames, variable operands,
// operators. Not for use outside the interpreter.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "code/VMBuffer.h"
#include "code/VM_Exec.h"

// Slots kept free below the stack pointer beyond any push an instruction makes.
constexpr int32_t VM_STACK_MARGIN = 64;
// Slots between the run's first entry and its arguments.
constexpr int32_t VM_STACK_GUARD_SLOTS = 8;
// The first block's size and each growth, in slots.
constexpr int32_t VM_STACK_BLOCK_SLOTS = 16384 / 16;

// Grows the stack when fewer than `slots` + margin slots are free below sp.
RValue* VM_EnsureStack(RValue* sp, VMExec* vm, int32_t slots);
inline RValue* VM_Reserve(RValue* sp, VMExec* vm, int32_t slots) {
    return sp - vm->stackBase >= slots + VM_STACK_MARGIN ? sp : VM_EnsureStack(sp, vm, slots);
}

// The typed comparisons (set variants 1 to 6) of a difference within the
// math epsilon; a NaN difference answers false for all six.
inline bool VM_CompareDifference(uint32_t variant, double d, double epsilon) {
    switch (variant) {
        case 1: return d < -epsilon;
        case 2: return d <= epsilon;
        case 3: return d >= -epsilon && d <= epsilon;
        case 4: return d < -epsilon || d > epsilon;
        case 5: return d >= -epsilon;
        case 6: return d > epsilon;
        default: return false;
    }
}

// Stack slots are read as payload, flags and kind, each by the width it is
// written with, so a read is served by the store that wrote it instead of
// waiting for it to reach the cache (a 16-byte read of a slot written in
// parts stalls). Tags are written as one 8-byte store.
inline void VM_SetTag(RValue* slot, uint32_t kind) {
    const uint64_t tag = (uint64_t)kind << 32;
    memcpy((void*)&slot->flags, &tag, sizeof tag);
}
inline void VM_CopySlot(RValue* to, const RValue* from) {
    uint64_t payload;
    memcpy(&payload, (const void*)from, sizeof payload);
    uint32_t flags = from->flags;
#if defined(__GNUC__)
    // Keeps the compiler from fusing the reads into one 16-byte read.
    __asm__("" : "+r"(payload), "+r"(flags));
#endif
    const uint32_t kind = from->kind;
    memcpy((void*)to, &payload, sizeof payload);
    to->flags = flags;
    to->kind = kind;
}

// Releases every entry in [from, to): each slot's kind word tells what it holds.
inline void VM_ReleaseRange(RValue* from, RValue* to) {
    for (RValue* v = from; v < to; ++v) {
        if (!RValue::HoldsNothing(v->Kind())) FreeRValue(*v);
        v->kind = VALUE_UNDEFINED;
    }
}

// Runs the decoded instructions of the run until its unit ends.
void VM_RunLoop(VMExec* vm, RValue*& sp, bool debugger);

// Calls and returns. Each returns the new sp and may switch vm->ip.
RValue* VM_CallBuiltin(VMExec* vm, RValue* sp, int32_t id, int32_t argc);
RValue* VM_CallById(VMExec* vm, RValue* sp, int32_t id, int32_t argc);
RValue* VM_CallScript(VMExec* vm, RValue* sp, int32_t scriptIndex, int32_t argc);
RValue* VM_Return(VMExec* vm, RValue* sp, bool hasValue);
// `exit`: leaves a called unit with the result 0, or ends the run.
RValue* VM_Exit(VMExec* vm, RValue* sp);
RValue* DoCallValue(VMExec* vm, RValue* sp, const VMInstruction* ins);
// Makes and binds the Arguments object the running call left unmade
// (argumentsCallee).
void VM_MakeArgumentsObject(VMExec* vm);
// The callee of a value call as its code spells it, for the error a value
// that is no function gives: "o.nope", "\"s\".nosuch", "f"; an expression
// the instructions do not spell is "(intermediate value)".
std::string VM_CalleeText(const VMExec* vm, const VMInstruction* call);

// With-statements: the state takes four slots of their own kind.
RValue* DoPushEnv(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoPopEnv(VMExec* vm, RValue* sp, const VMInstruction* ins);
// Drops the open with-statements beyond the first `keep` (a call that
// returns inside one, a run that ends inside one); self stays as it is.
void VM_DropWiths(VMExec* vm, int32_t keep);

// Pushes, pops and dup.
RValue* DoPushVariable(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoPushLocal(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoPushGlobal(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoPushBuiltin(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoPushString(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoPop(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoPopToLocal(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoDup(VMExec* vm, RValue* sp, const VMInstruction* ins);
RValue* DoBreak(VMExec* vm, RValue* sp, const VMInstruction* ins);

// Operators: each consumes its operands and leaves its result entry.
RValue* DoAdd(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoSub(VMExec* vm, RValue* sp, uint32_t word);
// String building, s = s + t, when the next instruction stores the sum
// into `store`, the cell the left string came from, and nothing else holds
// that string: the string grows in place, so a text built piece by piece
// costs time linear in its length. Null (nothing done) otherwise; the
// caller then adds as usual.
RValue* VM_AppendInPlace(RValue* sp, const RValue* store);
RValue* DoMul(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoDiv(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoRem(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoMod(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoNeg(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoAnd(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoOr(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoXor(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoNot(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoShl(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoShr(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoSet(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoConv(VMExec* vm, RValue* sp, uint32_t word);
RValue* DoPopNull(VMExec* vm, RValue* sp, uint32_t word);
