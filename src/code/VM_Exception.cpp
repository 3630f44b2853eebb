/*
 * Keeps each frame's try records as a linked list, innermost first, and picks the record that
 * receives a throw. The search only fills in g_JSException; the chosen run later unwinds itself
 * from those fields in VM_DeliverException.
 */
#include "code/VM_Exception.h"

#include "base/MemoryManager.h"
#include "code/VM_Exec.h"

JSExceptionState g_JSException;

void VM_PushTryRecord(int32_t catchTarget, int32_t finallyTarget) {
    VMExec* vm = g_pCurrentExec;
    if (!vm) return;
    auto* record = new VMTryRecord;
    record->next = vm->tries;
    record->catchTarget = catchTarget;
    record->finallyTarget = finallyTarget;
    // Inside a built-in call the stack still holds its arguments, so the mark is taken above them.
    // Counting from the top end keeps it valid when the stack grows and moves.
    RValue* top = vm->builtinCallTop ? vm->builtinCallTop : vm->floor;
    record->stackFromTop = vm->stackTop - top;
    record->withCount = vm->withCount;
    vm->tries = record;
}

void VM_PopTryRecord() {
    VMExec* vm = g_pCurrentExec;
    if (!vm || !vm->tries) return;
    VMTryRecord* record = vm->tries;
    vm->tries = record->next;
    delete record;
}

void VM_FreeTryRecords(VMTryRecord*& head) {
    while (VMTryRecord* record = head) {
        head = record->next;
        delete record;
    }
}

namespace {

// The try records of the frame at depth d of the run (the running frame's
// are the run's own; a caller's were saved in the frame its call pushed).
VMTryRecord* TriesAt(const VMExec* run, int32_t depth) {
    // At run depth 2, depth 2 reads run->tries and depth 1 reads frames[1].tries, saved as the
    // call went from 1 to 2.
    return depth == run->depth ? run->tries : run->frames[depth].tries;
}

}  // namespace

bool VM_FindExceptionHandler() {
    JSExceptionState& state = g_JSException;
    state.pending = true;
    for (VMExec* run = g_pCurrentExec; run; run = run->outer) {
        int32_t depth = run->depth;
        while (depth > 0 && !TriesAt(run, depth)) --depth;
        const VMTryRecord* record = TriesAt(run, depth);
        if (!record) continue;
        // Catch code wins when a try has both targets.
        const int32_t target = record->catchTarget != -1 ? record->catchTarget : record->finallyTarget;
        if (target == -1) continue;
        state.handlerRun = run;
        state.handlerDepth = depth;
        state.handlerTarget = target;
        state.handlerStackFromTop = record->stackFromTop;
        state.handlerWithCount = record->withCount;
        return true;
    }
    state.pending = false;
    return false;
}

void VM_StopRuns() {
    // Only flags are set here; VM_Execute releases frames and try records as each run returns.
    for (VMExec* run = g_pCurrentExec; run; run = run->outer) run->stopped = true;
}

void VM_ResetExceptionState() {
    FreeAndClearRValue(g_JSException.thrown);
    g_JSException = JSExceptionState{};
}
