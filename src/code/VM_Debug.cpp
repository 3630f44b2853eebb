#include "code/VM_Debug.h"

#include <string>

#include "base/MemoryManager.h"
#include "base/Profiler.h"
#include "base/RunFlags.h"
#include "code/CodeHooks.h"
#include "code/Code_Main.h"
#include "code/VMBuffer.h"
#include "code/VM_Exec.h"

VMStepState g_VMStep;
VMPackageStrings g_VMPackageStrings;

namespace {

// The debugger's breakpoints in the loaded game's code; the defaults are
// none. Planted: the break words are written into the code.
struct BreakpointTable {
    VMBreakpoint slots[VM_BREAKPOINT_SLOTS] = {};
    int32_t set = 0;
    bool planted = false;
};
BreakpointTable s_breakpoints;

constexpr int32_t kUsableSlots = VM_BREAKPOINT_SLOTS - 1;

void Free(VMBreakpoint& slot) {
    MemFree(slot.condition);
    slot = VMBreakpoint{};
}

// Every bytecode block holding the word; each is decoded now, while the
// word is still its instruction. Empty when the word starts an instruction
// of all of them; else why a break word there would corrupt an operand or
// memory outside the code.
std::string WhyNoInstructionStart(const uint32_t* address) {
    bool found = false;
    for (CCode* code = g_pFirstCode; code; code = code->next) {
        VMBuffer* block = code->code;
        if (!block || !block->words || address < block->words || address >= block->words + block->size / 4) continue;
        block->Prepare();
        const int32_t pc = (int32_t)(address - block->words) * 4;
        if (!block->At(pc))
            return "offset " + std::to_string(pc) + " of " + (code->name ? code->name : "a code unit") +
                   " is inside an instruction";
        found = true;
    }
    return found ? std::string() : "the address lies in no code unit";
}

}  // namespace

int32_t VMBreakpoint_Find(const uint32_t* address) {
    for (int32_t i = 0; i < kUsableSlots; ++i)
        if (s_breakpoints.slots[i].address == address) return i;
    return -1;
}

bool VMBreakpoint_Add(uint32_t* address, uint32_t conditionLength, uint8_t* condition, std::string* refusal) {
    const std::string why = address ? WhyNoInstructionStart(address) : "the address is null";
    if (!why.empty()) {
        if (refusal) *refusal = why;
        MemFree(condition);
        return false;
    }
    int32_t free = -1;
    for (int32_t i = 0; i < kUsableSlots && free < 0; ++i)
        if (!s_breakpoints.slots[i].address) free = i;
    if (free < 0 || VMBreakpoint_Find(address) >= 0) {
        MemFree(condition);  // full, or set already: the first condition stays
        return true;
    }
    const bool planted = s_breakpoints.planted;
    if (planted) VMBreakpoint_RemoveAll();
    s_breakpoints.slots[free] = {*address, address, condition ? conditionLength : 0, condition};
    ++s_breakpoints.set;
    if (planted) VMBreakpoint_InsertAll();
    return true;
}

void VMBreakpoint_Remove(const uint32_t* address) {
    const int32_t slot = VMBreakpoint_Find(address);
    if (slot < 0) return;
    const bool planted = s_breakpoints.planted;
    if (planted) VMBreakpoint_RemoveAll();
    Free(s_breakpoints.slots[slot]);
    --s_breakpoints.set;
    if (planted) VMBreakpoint_InsertAll();
}

void VMBreakpoint_ClearAll() {
    VMBreakpoint_RemoveAll();
    for (VMBreakpoint& slot : s_breakpoints.slots) Free(slot);
    s_breakpoints = BreakpointTable{};
}

void VMBreakpoint_InsertAll() {
    for (VMBreakpoint& slot : s_breakpoints.slots)
        if (slot.address) *slot.address = VM_BREAK_WORD;
    s_breakpoints.planted = true;
}

void VMBreakpoint_RemoveAll() {
    if (!s_breakpoints.planted) return;
    for (int32_t i = VM_BREAKPOINT_SLOTS - 1; i >= 0; --i)
        if (s_breakpoints.slots[i].address) *s_breakpoints.slots[i].address = s_breakpoints.slots[i].savedWord;
    s_breakpoints.planted = false;
}

const VMBreakpoint& VMBreakpoint_Slot(int32_t slot) { return s_breakpoints.slots[slot]; }

bool VMBreakpoint_Any() { return s_breakpoints.set > 0; }

bool VMBreakpoint_Planted() { return s_breakpoints.planted; }

// ---- Steps ----

int32_t VM_DebugLine(const CCode* code, int32_t pc) {
    if (!code || !code->lineTable) return pc;
    return DebugInfo_GetLineNumber(DebugInfo_FindLineEntry(code->lineTable, pc), code->source, nullptr);
}

void VM_DebuggerStep(int32_t mode) {
    const VMExec* run = g_pCurrentExec;
    if (run && run->code) {
        const int32_t pc = run->ip && run->ip > run->instructions ? run->ip[-1].pc : 0;
        g_VMStep.line = VM_DebugLine(run->code, pc);
        g_VMStep.code = run->code;
        g_VMStep.depth = run->depth;
    } else {
        g_VMStep.code = nullptr;
        g_VMStep.depth = 0;
        g_VMStep.line = -1;
    }
    g_VMStep.mode = mode;
}

void VM_DebuggerResetStepStart() {
    g_VMStep.code = nullptr;
    g_VMStep.line = -1;
}

namespace {

bool StepEndsAt(const VMExec* vm, const VMInstruction* ins) {
    const CCode* code = vm->code;
    if (g_VMStep.mode < 0 || !code) return false;
    const int32_t line = VM_DebugLine(code, ins->pc);
    if (code == g_VMStep.code && line == g_VMStep.line) return false;  // still on the line
    switch (g_VMStep.mode) {
        case VM_STEP_INTO: return true;
        case VM_STEP_OVER: return vm->depth <= g_VMStep.depth;
        case VM_STEP_OUT: return vm->depth <= g_VMStep.depth && code != g_VMStep.code;
        default: return false;
    }
}

// The end record of a unit sits at its size, where the next unit laid out
// in the image may begin: only the unit's own instructions can hold a
// breakpoint.
bool AtBreakpoint(const VMExec* vm, const VMInstruction* ins) {
    if (!s_breakpoints.planted || !vm->code || !vm->code->code) return false;
    const VMBuffer* block = vm->code->code;
    if (ins->pc < 0 || ins->pc >= block->size) return false;
    return block->words[ins->pc >> 2] == VM_BREAK_WORD;
}

// A conditional breakpoint stops only where its condition holds (games of
// data format 2); the condition runs with the code as it is.
bool ConditionHolds(const VMExec* vm, const VMInstruction* ins) {
    if (!g_IsVersion2) return true;
    const int32_t slot = VMBreakpoint_Find(&vm->code->code->words[ins->pc >> 2]);
    if (slot < 0 || !s_breakpoints.slots[slot].condition) return true;
    VMBreakpoint_RemoveAll();
    const bool holds = g_CodeHooks.debuggerCondition(s_breakpoints.slots[slot].condition, s_breakpoints.slots[slot].conditionLength);
    VMBreakpoint_InsertAll();
    return holds;
}

}  // namespace

void VM_DebuggerCheck(VMExec* vm, const VMInstruction* ins) {
    const bool breakpoint = AtBreakpoint(vm, ins) && ConditionHolds(vm, ins);
    const bool stepEnds = StepEndsAt(vm, ins);
    if (!breakpoint && !stepEnds) return;
    if (stepEnds) g_VMStep.mode = VM_STEP_NONE;
    g_Profiler.SetPaused(true);
    VMBreakpoint_RemoveAll();
    // The position reads as this instruction while the game is held.
    const VMInstruction* ip = vm->ip;
    VMExec* current = g_pCurrentExec;
    vm->ip = ins + 1;
    g_pCurrentExec = vm;
    g_CodeHooks.debuggerBreak();
    g_pCurrentExec = current;
    vm->ip = ip;
    VMBreakpoint_InsertAll();
}
