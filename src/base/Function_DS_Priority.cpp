// Priority queues: the built-ins scripts call.
#include "base/DS_Priority.h"

#include "base/BuiltinTables.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"

namespace {
// Finds the queue named by argument i, by default the first. The built-ins below act only on a
// non-null pointer, so a handle that names no queue leaves result as it was.
CDS_Priority* ArgQueue(int argc, RValue* args, int i = 0) { return DsArgContainer(g_Ds.priorities, argc, args, i); }
}  // namespace

void F_DsPriorityCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsSetReal(result, CreateDsPriority());
}

void F_DsPriorityDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The lookup serves only as a test that the queue exists; destruction goes by handle so that
    // the table entry is dealt with too. The list and map versions test the table bounds instead.
    if (ArgQueue(argc, args)) DestroyDsPriority(DsArgInt32(argc, args, 0));
}

void F_DsPriorityClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->Clear();
}

// Argument 0 receives the contents of argument 1. If the destination is missing, the source is not
// looked up at all.
void F_DsPriorityCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Priority* to = ArgQueue(argc, args, 0);
    if (!to) return;
    if (CDS_Priority* from = ArgQueue(argc, args, 1)) to->Assign(from);
}

void F_DsPrioritySize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Priority* q = ArgQueue(argc, args)) DsSetReal(result, q->Size());
}

void F_DsPriorityEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Gives 1 or 0 for a live queue only. A bad handle sets no result, so it is not the same as
    // answering "not empty".
    if (CDS_Priority* q = ArgQueue(argc, args)) DsSetReal(result, q->Empty() ? 1.0 : 0.0);
}

void F_DsPriorityAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Argument 1 is the value and argument 2 its priority; the order matters because both are
    // plain RValues and a swap would go unnoticed by the compiler.
    if (CDS_Priority* q = ArgQueue(argc, args)) q->Add(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2));
}

void F_DsPriorityChangePriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Takes its arguments in the same order as add: the value to look for, then the new priority.
    if (CDS_Priority* q = ArgQueue(argc, args)) q->ChangePriority(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2));
}

void F_DsPriorityFindPriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    // FindPriority gives a pointer, null when there is no match. Copying through it means later
    // changes to result do not reach the queue.
    if (RValue* priority = q->FindPriority(DsArgValue(argc, args, 1))) result = *priority;
}

void F_DsPriorityDeleteValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->DeleteValue(DsArgValue(argc, args, 1));
}

void F_DsPriorityDeleteMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Result is handed to the queue, which can fill it before the entry is gone; a pointer to a
    // removed entry would be no use here.
    if (CDS_Priority* q = ArgQueue(argc, args)) q->DeleteMin(result);
}

void F_DsPriorityFindMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    // Only looks, so the entry stays and its value is copied out. With no entry to point at,
    // result is not touched.
    if (RValue* value = q->FindMin()) result = *value;
}

void F_DsPriorityDeleteMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Mirror of delete_min at the other end, again with the queue filling result itself.
    if (CDS_Priority* q = ArgQueue(argc, args)) q->DeleteMax(result);
}

void F_DsPriorityFindMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    // Copies the value, not the priority; a script that wants the latter passes this value on to
    // find_priority.
    if (RValue* value = q->FindMax()) result = *value;
}

void F_DsPriorityWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Priority* q = ArgQueue(argc, args)) DsSetTextResult(result, q->WriteToString());
}

// Unlike the other readers, the legacy flag is read with the bool getter.
void F_DsPriorityRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    const char* text = DsArgString(argc, args, 1);
    // The count is tested first, so argument 2 is read only when it was passed. Two arguments give
    // false; three give whatever the third says.
    const bool legacy = argc == 3 && DsArgBool(argc, args, 2);
    // A null text leaves the queue as it was; the flag has been read by then but goes unused.
    if (text) q->ReadFromString(text, legacy);
}

std::span<const BuiltinRow> DSPriorityBuiltinRows() {
    // Kept in static storage because callers receive a span over these rows, not a copy of them.
    static const BuiltinRow rows[] = {
        {"ds_priority_create", F_DsPriorityCreate, 0, 1},
        {"ds_priority_destroy", F_DsPriorityDestroy, 1, 1},
        {"ds_priority_clear", F_DsPriorityClear, 1, 1},
        {"ds_priority_copy", F_DsPriorityCopy, 2, 1},
        {"ds_priority_size", F_DsPrioritySize, 1, 1},
        {"ds_priority_empty", F_DsPriorityEmpty, 1, 1},
        {"ds_priority_add", F_DsPriorityAdd, 3, 1},
        {"ds_priority_change_priority", F_DsPriorityChangePriority, 3, 1},
        {"ds_priority_find_priority", F_DsPriorityFindPriority, 2, 1},
        {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2, 1},
        {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1, 1},
        {"ds_priority_find_min", F_DsPriorityFindMin, 1, 1},
        {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1, 1},
        {"ds_priority_find_max", F_DsPriorityFindMax, 1, 1},
        {"ds_priority_write", F_DsPriorityWrite, 1, 1},
        {"ds_priority_read", F_DsPriorityRead, 2, 1},
    };
    return rows;
}
