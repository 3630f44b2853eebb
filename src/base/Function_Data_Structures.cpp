/*
 * Carries out the script calls on stacks and queues, along with the precision setting and the
 * existence test. The containers live in the tables of the shared g_Ds, and scripts hold only
 * integer handles into them. Apart from the create calls, a stack or queue call has DsArgContainer
 * turn its handle argument into a container and does its work only if one comes back; otherwise it
 * leaves result as the caller set it. The rows at the end tie the script names to these functions.
 */
#include "base/BuiltinTables.h"
#include "base/RValue_Getters.h"

#include <cmath>
#include <cstdio>

#include "base/DS_Queue.h"
#include "base/DS_Stack.h"
#include "base/Error.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"

namespace {

// The handle must be one that DsArgContainer has accepted, since the entry is read here without a
// check. The pointer is taken before Release, after which the slot can't be counted on to hold it.
template <typename T>
void DestroyIn(DsTable<T>& table, int32_t handle) {
    T* container = table.items[handle];
    table.Release(handle);
    delete container;
}

}  // namespace

// ---- General ----

void F_DsSetPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The sign is dropped, so -0.01 and 0.01 set the same precision.
    g_Ds.precision = std::fabs(ArgReal(argc, args, 0));
}

// Scripts pass the handle first and the kind second, while DsExists takes them the other way
// round.
void F_DsExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t handle = ArgInt32(argc, args, 0);
    int32_t kind = ArgInt32(argc, args, 1);
    SetReal(result, DsExists(kind, handle) ? 1.0 : 0.0);
}

// ---- Stacks ----

void F_DsStackCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, CreateDsStack());
}

// The lookup serves only as a check that the handle is live; DestroyIn then needs the handle
// itself, to release its entry.
void F_DsStackDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!DsArgContainer(g_Ds.stacks, argc, args)) return;
    DestroyIn(g_Ds.stacks, ArgInt32(argc, args, 0));
}

void F_DsStackClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Stack* s = DsArgContainer(g_Ds.stacks, argc, args)) s->Clear();
}

// The destination is the first argument and the source the second. Both are looked up before
// Assign, so a missing source leaves the destination as it was.
void F_DsStackCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Stack* to = DsArgContainer(g_Ds.stacks, argc, args, 0);
    if (!to) return;
    CDS_Stack* from = DsArgContainer(g_Ds.stacks, argc, args, 1);
    if (from) to->Assign(from);
}

// An existing empty stack gives 0, whereas a handle without a stack leaves result untouched.
void F_DsStackSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Stack* s = DsArgContainer(g_Ds.stacks, argc, args)) SetReal(result, s->Size());
}

void F_DsStackEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Stack* s = DsArgContainer(g_Ds.stacks, argc, args)) SetReal(result, s->Empty() ? 1.0 : 0.0);
}

void F_DsStackPush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A call without a value to push is reported as a missing container, before the handle is
    // looked at.
    if (argc < 2) { DsReportNoSuchContainer(); return; }
    CDS_Stack* s = DsArgContainer(g_Ds.stacks, argc, args);
    if (!s) return;
    // Values go on in argument order, so pushing 1, 2, 3 in one call leaves 3 on top.
    for (int i = 1; i < argc; ++i) s->Push(args[i]);
}

void F_DsStackPop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Stack* s = DsArgContainer(g_Ds.stacks, argc, args);
    if (!s) return;
    // Pop hands back a pointer that can be null; result then keeps what the caller put there.
    if (RValue* top = s->Pop()) result = *top;
}

void F_DsStackTop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Stack* s = DsArgContainer(g_Ds.stacks, argc, args);
    if (!s) return;
    if (RValue* top = s->Top()) result = *top;
}

void F_DsStackWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Stack* s = DsArgContainer(g_Ds.stacks, argc, args)) DsSetTextResult(result, s->WriteToString());
}

// The stack is looked up before the text, and without a text it is not touched. DsLegacyFlag works
// out from the arguments how ReadFromString is to treat the text.
void F_DsStackRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Stack* s = DsArgContainer(g_Ds.stacks, argc, args);
    if (!s) return;
    const char* text = ArgString(argc, args, 1);
    if (text) s->ReadFromString(text, DsLegacyFlag(argc, args));
}

// ---- Queues ----

void F_DsQueueCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The index is reserved first because it is both the slot to fill and the handle returned. The
    // slot must hold the queue before a script can use the handle.
    int32_t handle = g_Ds.queues.AllocIndex();
    g_Ds.queues.items[handle] = new CDS_Queue();
    SetReal(result, handle);
}

void F_DsQueueDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!DsArgContainer(g_Ds.queues, argc, args)) return;
    DestroyIn(g_Ds.queues, ArgInt32(argc, args, 0));
}

void F_DsQueueClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args)) q->Clear();
}

// Follows the argument order of F_DsStackCopy: destination, then source.
void F_DsQueueCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* to = DsArgContainer(g_Ds.queues, argc, args, 0);
    if (!to) return;
    CDS_Queue* from = DsArgContainer(g_Ds.queues, argc, args, 1);
    if (from) to->Assign(from);
}

void F_DsQueueSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args)) SetReal(result, q->Size());
}

void F_DsQueueEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args)) SetReal(result, q->Empty() ? 1.0 : 0.0);
}

void F_DsQueueEnqueue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Unlike F_DsStackPush, a call without values ends here with no report.
    if (argc < 2) return;
    CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args);
    if (!q) return;
    // Argument order is queue order: enqueueing 1, 2, 3 in one call makes 1 the first to be
    // dequeued.
    for (int i = 1; i < argc; ++i) q->Enqueue(args[i]);
}

void F_DsQueueDequeue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args);
    if (!q) return;
    // A null from Dequeue leaves result as it was; the calls for head and tail below treat null
    // the same way.
    if (RValue* taken = q->Dequeue()) result = *taken;
}

void F_DsQueueHead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args);
    if (!q) return;
    if (RValue* v = q->Head()) result = *v;
}

void F_DsQueueTail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args);
    if (!q) return;
    if (RValue* v = q->Tail()) result = *v;
}

void F_DsQueueWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args)) DsSetTextResult(result, q->WriteToString());
}

void F_DsQueueRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* q = DsArgContainer(g_Ds.queues, argc, args);
    if (!q) return;
    // A missing text ends the call before ReadFromString, so the queue keeps its contents.
    const char* text = ArgString(argc, args, 1);
    if (text) q->ReadFromString(text, DsLegacyFlag(argc, args));
}

// ---- Registration ----

std::span<const BuiltinRow> DataStructuresBuiltinRows() {
    // Static because the returned span refers to this array. The rows with -1 are the two calls
    // that loop over however many values they are given.
    static const BuiltinRow rows[] = {
        {"ds_set_precision", F_DsSetPrecision, 1, 1},
        {"ds_exists", F_DsExists, 2, 1},
        {"ds_stack_create", F_DsStackCreate, 0, 1},
        {"ds_stack_destroy", F_DsStackDestroy, 1, 1},
        {"ds_stack_clear", F_DsStackClear, 1, 1},
        {"ds_stack_copy", F_DsStackCopy, 2, 1},
        {"ds_stack_size", F_DsStackSize, 1, 1},
        {"ds_stack_empty", F_DsStackEmpty, 1, 1},
        {"ds_stack_push", F_DsStackPush, -1, 1},
        {"ds_stack_pop", F_DsStackPop, 1, 1},
        {"ds_stack_top", F_DsStackTop, 1, 1},
        {"ds_stack_write", F_DsStackWrite, 1, 1},
        {"ds_stack_read", F_DsStackRead, 2, 1},
        {"ds_queue_create", F_DsQueueCreate, 0, 1},
        {"ds_queue_destroy", F_DsQueueDestroy, 1, 1},
        {"ds_queue_clear", F_DsQueueClear, 1, 1},
        {"ds_queue_copy", F_DsQueueCopy, 2, 1},
        {"ds_queue_size", F_DsQueueSize, 1, 1},
        {"ds_queue_empty", F_DsQueueEmpty, 1, 1},
        {"ds_queue_enqueue", F_DsQueueEnqueue, -1, 1},
        {"ds_queue_dequeue", F_DsQueueDequeue, 1, 1},
        {"ds_queue_head", F_DsQueueHead, 1, 1},
        {"ds_queue_tail", F_DsQueueTail, 1, 1},
        {"ds_queue_write", F_DsQueueWrite, 1, 1},
        {"ds_queue_read", F_DsQueueRead, 2, 1},
    };
    return rows;
}
