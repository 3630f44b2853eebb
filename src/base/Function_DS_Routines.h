// The container built-ins, one routine per script name. Stacks, queues and
// the general ones live in Function_Data_Structures.cpp; every other kind in
// its Function_DS_<kind>.cpp.
#pragma once

#include "base/Builtin.h"
#include "base/RValue.h"

// general
void F_DsSetPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The routines here share one signature, which is what lets them sit in a BuiltinRow next to their
// script name. Results go out through the first parameter, and args holds argc values.
void F_DsExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// stack
void F_DsStackCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackPush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackPop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackTop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// queue
void F_DsQueueCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueEnqueue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueDequeue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueHead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueTail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// list
void F_DsListCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Argument 0 is the handle. Nothing is written to result, so a caller cannot tell from it whether
// a list was destroyed.
void F_DsListDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Destination first, then source.
void F_DsListCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Sets result only for a live list; preset result if a missing list must be told apart from an
// empty one.
void F_DsListSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes the handle and then one or more values; needs an argc of at least 2.
void F_DsListAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Expects the handle, the position and the value, in the same order as replace and set.
void F_DsListInsert(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Argument 1 is the value searched for, and the position goes into result as a number.
void F_DsListFindIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The reverse of find_index: argument 1 is a position and the value comes back without its nesting
// mark.
void F_DsListFindValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Marks the element at the position in argument 1 as a nested list and returns its value unmarked.
void F_DsListMarkAsList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListMarkAsMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Argument 1 is read as a bool and handed to the sort.
void F_DsListSort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListShuffle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Returns the contents as text, in the form that the read built-in takes as argument 1.
void F_DsListWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Result is filled by the list during the store, whereas the pre form returns the argument it was
// given.
void F_DsListSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// map
void F_DsMapCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Also called from C++ through DsMap_Destroy with null instances, so its body must go on ignoring
// self and other.
void F_DsMapDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Result is 1 when the pair was stored and 0 otherwise, a missing map included.
void F_DsMapAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives no success flag, unlike add and replace; result is left as it was.
void F_DsMapSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Argument 2 must be a plain real naming a live list, or a runtime error is shown and result is 0.
// The stored handle carries the nested list mark.
void F_DsMapAddList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapAddMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Same outcome as add_list for a dead handle, but the number is read through the integer getter
// and the change goes through Replace.
void F_DsMapReplaceList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Refuses a map as its own nested value: map 5 given handle 5 shows an error and returns 0.
void F_DsMapReplaceMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The way to tell a missing key from a stored value, since find_value leaves result alone when the
// key is absent.
void F_DsMapExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes a key and returns a key; find_value is then needed to get at what is stored there.
void F_DsMapFindPrevious(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Needs the map handle only. Together with find_next it walks the keys, ending when result is not
// set.
void F_DsMapFindFirst(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindLast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Argument 1 is the text. A legacy flag may follow but changes nothing for maps.
void F_DsMapRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// securemap
void F_DsMapSecureSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// priority
void F_DsPriorityCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Does nothing to the table unless the handle names a live queue.
void F_DsPriorityDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPrioritySize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments are the handle, the value and its new priority.
void F_DsPriorityChangePriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Returns the priority stored for the value in argument 1; result is untouched if the queue has no
// such value.
void F_DsPriorityFindPriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityDeleteValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Removes an entry and hands back its value in one call, where find_min leaves the queue
// unchanged.
void F_DsPriorityDeleteMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityFindMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityDeleteMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityFindMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The legacy flag counts only when exactly three arguments are passed, and it is read as a bool.
void F_DsPriorityRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// grid
void F_DsGridCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridResize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetSum(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskSum(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridShuffle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
