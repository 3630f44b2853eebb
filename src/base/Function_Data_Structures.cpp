#include "base/Function_Data_Structures.h"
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

template <typename T>
void DestroyIn(DsTable<T>& table, int32_t handle) {
    T* container = table.items[handle];
    table.Release(handle);
    delete container;
}

}  // namespace

// ---- General ----

void F_DsSetPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_DsPrecision = std::fabs(ArgReal(argc, args, 0));
}

void F_DsExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t handle = ArgInt32(argc, args, 0);
    int32_t kind = ArgInt32(argc, args, 1);
    SetReal(result, DsExists(kind, handle) ? 1.0 : 0.0);
}

// ---- Stacks ----

void F_DsStackCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, CreateDsStack());
}

void F_DsStackDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!DsArgContainer(g_DsStacks, argc, args)) return;
    DestroyIn(g_DsStacks, ArgInt32(argc, args, 0));
}

void F_DsStackClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Stack* s = DsArgContainer(g_DsStacks, argc, args)) s->Clear();
}

void F_DsStackCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Stack* to = DsArgContainer(g_DsStacks, argc, args, 0);
    if (!to) return;
    CDS_Stack* from = DsArgContainer(g_DsStacks, argc, args, 1);
    if (from) to->Assign(from);
}

void F_DsStackSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Stack* s = DsArgContainer(g_DsStacks, argc, args)) SetReal(result, s->Size());
}

void F_DsStackEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Stack* s = DsArgContainer(g_DsStacks, argc, args)) SetReal(result, s->Empty() ? 1.0 : 0.0);
}

void F_DsStackPush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) { DsReportNoSuchContainer(); return; }
    CDS_Stack* s = DsArgContainer(g_DsStacks, argc, args);
    if (!s) return;
    for (int i = 1; i < argc; ++i) s->Push(args[i]);
}

void F_DsStackPop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Stack* s = DsArgContainer(g_DsStacks, argc, args);
    if (!s) return;
    if (RValue* top = s->Pop()) result = *top;
}

void F_DsStackTop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Stack* s = DsArgContainer(g_DsStacks, argc, args);
    if (!s) return;
    if (RValue* top = s->Top()) result = *top;
}

void F_DsStackWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Stack* s = DsArgContainer(g_DsStacks, argc, args)) DsSetTextResult(result, s->WriteToString());
}

void F_DsStackRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Stack* s = DsArgContainer(g_DsStacks, argc, args);
    if (!s) return;
    const char* text = ArgString(argc, args, 1);
    if (text) s->ReadFromString(text, DsLegacyFlag(argc, args));
}

// ---- Queues ----

void F_DsQueueCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t handle = g_DsQueues.AllocIndex();
    g_DsQueues.items[handle] = new CDS_Queue();
    SetReal(result, handle);
}

void F_DsQueueDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!DsArgContainer(g_DsQueues, argc, args)) return;
    DestroyIn(g_DsQueues, ArgInt32(argc, args, 0));
}

void F_DsQueueClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args)) q->Clear();
}

void F_DsQueueCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* to = DsArgContainer(g_DsQueues, argc, args, 0);
    if (!to) return;
    CDS_Queue* from = DsArgContainer(g_DsQueues, argc, args, 1);
    if (from) to->Assign(from);
}

void F_DsQueueSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args)) SetReal(result, q->Size());
}

void F_DsQueueEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args)) SetReal(result, q->Empty() ? 1.0 : 0.0);
}

void F_DsQueueEnqueue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) return;
    CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args);
    if (!q) return;
    for (int i = 1; i < argc; ++i) q->Enqueue(args[i]);
}

void F_DsQueueDequeue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args);
    if (!q) return;
    if (RValue* taken = q->Dequeue()) result = *taken;
}

void F_DsQueueHead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args);
    if (!q) return;
    if (RValue* v = q->Head()) result = *v;
}

void F_DsQueueTail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args);
    if (!q) return;
    if (RValue* v = q->Tail()) result = *v;
}

void F_DsQueueWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args)) DsSetTextResult(result, q->WriteToString());
}

void F_DsQueueRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_Queue* q = DsArgContainer(g_DsQueues, argc, args);
    if (!q) return;
    const char* text = ArgString(argc, args, 1);
    if (text) q->ReadFromString(text, DsLegacyFlag(argc, args));
}

void DsQueue_Dequeue(int32_t handle, RValue& value) {
    if (handle < 0) return;
    RValue arg = RValue::Real(handle);
    FreeAndClearRValue(value);
    F_DsQueueDequeue(value, nullptr, nullptr, 1, &arg);
}

int32_t DsQueue_Size(int32_t handle) {
    if (handle < 0) return 0;
    RValue arg = RValue::Real(handle);
    RValue size;
    F_DsQueueSize(size, nullptr, nullptr, 1, &arg);
    return (int32_t)std::lround(RValueToReal(size));
}

// ---- Registration ----

namespace {

// The order fixes the built-in indices.
const BuiltinRow kDsBuiltins[] = {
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
    {"ds_list_create", F_DsListCreate, 0, 1},
    {"ds_list_destroy", F_DsListDestroy, 1, 1},
    {"ds_list_clear", F_DsListClear, 1, 1},
    {"ds_list_copy", F_DsListCopy, 2, 1},
    {"ds_list_size", F_DsListSize, 1, 1},
    {"ds_list_empty", F_DsListEmpty, 1, 1},
    {"ds_list_add", F_DsListAdd, -1, 1},
    {"ds_list_insert", F_DsListInsert, 3, 1},
    {"ds_list_replace", F_DsListReplace, 3, 1},
    {"ds_list_delete", F_DsListDelete, 2, 1},
    {"ds_list_find_index", F_DsListFindIndex, 2, 1},
    {"ds_list_find_value", F_DsListFindValue, 2, 1},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2, 1},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2, 1},
    {"ds_list_sort", F_DsListSort, 2, 1},
    {"ds_list_shuffle", F_DsListShuffle, 1, 1},
    {"ds_list_write", F_DsListWrite, 1, 1},
    {"ds_list_read", F_DsListRead, 2, 1},
    {"ds_list_set", F_DsListSet, 3, 1},
    {"ds_list_set_post", F_DsListSetPost, 3, 1},
    {"ds_list_set_pre", F_DsListSetPre, 3, 1},
    {"ds_map_create", F_DsMapCreate, 0, 1},
    {"ds_map_destroy", F_DsMapDestroy, 1, 1},
    {"ds_map_clear", F_DsMapClear, 1, 1},
    {"ds_map_copy", F_DsMapCopy, 2, 1},
    {"ds_map_size", F_DsMapSize, 1, 1},
    {"ds_map_empty", F_DsMapEmpty, 1, 1},
    {"ds_map_add", F_DsMapAdd, 3, 1},
    {"ds_map_set", F_DsMapSet, 3, 1},
    {"ds_map_set_pre", F_DsMapSetPre, 3, 1},
    {"ds_map_set_post", F_DsMapSetPost, 3, 1},
    {"ds_map_add_list", F_DsMapAddList, 3, 1},
    {"ds_map_add_map", F_DsMapAddMap, 3, 1},
    {"ds_map_replace", F_DsMapReplace, 3, 1},
    {"ds_map_replace_list", F_DsMapReplaceList, 3, 1},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3, 1},
    {"ds_map_delete", F_DsMapDelete, 2, 1},
    {"ds_map_exists", F_DsMapExists, 2, 1},
    {"ds_map_find_value", F_DsMapFindValue, 2, 1},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2, 1},
    {"ds_map_find_next", F_DsMapFindNext, 2, 1},
    {"ds_map_find_first", F_DsMapFindFirst, 1, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1, 1},
    {"ds_map_write", F_DsMapWrite, 1, 1},
    {"ds_map_read", F_DsMapRead, 2, 1},
    {"ds_map_secure_save", F_DsMapSecureSave, 2, 1},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, 1},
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
    {"ds_grid_create", F_DsGridCreate, 2, 1},
    {"ds_grid_destroy", F_DsGridDestroy, 1, 1},
    {"ds_grid_copy", F_DsGridCopy, 2, 1},
    {"ds_grid_resize", F_DsGridResize, 3, 1},
    {"ds_grid_width", F_DsGridWidth, 1, 1},
    {"ds_grid_height", F_DsGridHeight, 1, 1},
    {"ds_grid_clear", F_DsGridClear, 2, 1},
    {"ds_grid_set", F_DsGridSet, 4, 1},
    {"ds_grid_set_pre", F_DsGridSetPre, 4, 1},
    {"ds_grid_set_post", F_DsGridSetPost, 4, 1},
    {"ds_grid_add", F_DsGridAdd, 4, 1},
    {"ds_grid_multiply", F_DsGridMultiply, 4, 1},
    {"ds_grid_set_region", F_DsGridSetRegion, 6, 1},
    {"ds_grid_add_region", F_DsGridAddRegion, 6, 1},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6, 1},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5, 1},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5, 1},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5, 1},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8, 1},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8, 1},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8, 1},
    {"ds_grid_get", F_DsGridGet, 3, 1},
    {"ds_grid_get_sum", F_DsGridGetSum, 5, 1},
    {"ds_grid_get_max", F_DsGridGetMax, 5, 1},
    {"ds_grid_get_min", F_DsGridGetMin, 5, 1},
    {"ds_grid_get_mean", F_DsGridGetMean, 5, 1},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4, 1},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4, 1},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4, 1},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4, 1},
    {"ds_grid_value_exists", F_DsGridValueExists, 6, 1},
    {"ds_grid_value_x", F_DsGridValueX, 6, 1},
    {"ds_grid_value_y", F_DsGridValueY, 6, 1},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5, 1},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5, 1},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5, 1},
    {"ds_grid_shuffle", F_DsGridShuffle, 1, 1},
    {"ds_grid_write", F_DsGridWrite, 1, 1},
    {"ds_grid_read", F_DsGridRead, 2, 1},
    {"ds_grid_sort", F_DsGridSort, 3, 1},
};

}  // namespace

std::span<const BuiltinRow> DsBuiltinRows() { return kDsBuiltins; }
