// Script exceptions as the interpreter sees them: the one exception state,
// the try records of each call frame, the search for a handler across
// nested runs, and the delivery of the thrown value to that handler. A throw
// never unwinds the native stack: every run between the throw and the
// handler stops, and native code on the way back sees the pending flag.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/RValue.h"

struct VMExec;

// One `try` of a call frame; the innermost is the head of the frame's list.
struct VMTryRecord {
    VMTryRecord* next;
    int32_t catchTarget;  // byte offset of the catch code, -1 for none
    int32_t finallyTarget;  // byte offset of the finally code, -1 for none
    // Where the stack stood when the try began, from the stack's top end,
    // and the with-statements then open: the handler starts from there.
    ptrdiff_t stackFromTop;
    int32_t withCount;
};

struct JSExceptionState {
    // The last thrown value; holds its own reference until the next throw.
    RValue thrown;
    bool thrownFlag = false;  // set by a throw, cleared by finish_catch
    bool pending = false;  // a handler was found and has not received the value
    VMExec* handlerRun = nullptr;
    // The handler: the frame depth it runs at, its code offset and the
    // stack and with-statement state of its try.
    int32_t handlerDepth = 0;
    int32_t handlerTarget = 0;
    ptrdiff_t handlerStackFromTop = 0;
    int32_t handlerWithCount = 0;
};
extern JSExceptionState g_JSException;

// Pushes a try record on the current run's running frame; nothing without a run.
void VM_PushTryRecord(int32_t catchTarget, int32_t finallyTarget);
// Pops the innermost try record of the running frame, when it has one.
void VM_PopTryRecord();
// Frees a frame's list of try records.
void VM_FreeTryRecords(VMTryRecord*& head);

// Looks for the handler of the thrown value from the current run outward:
// in each run the nearest frame that has a try record; its innermost record
// catches (or runs its finally code) unless it has neither target, and then
// the next run outward is asked. Sets the pending flag and the handler when
// found; clears the pending flag and answers false when there is none.
bool VM_FindExceptionHandler();

// Ends every run from the current one outward: the code after a throw that
// found no handler never runs.
void VM_StopRuns();

// The handler run's part of delivery: returns from the frames above the
// handler's, empties the stack down to where the try began, pushes the
// thrown value and continues at the handler. Returns the new sp.
RValue* VM_DeliverException(VMExec* vm, RValue* sp);

// Forgets the state and its value (game end and restart).
void VM_ResetExceptionState();
