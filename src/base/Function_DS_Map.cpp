// Maps: the built-ins scripts call. Every one runs wholly under "DsMutex",
// since worker threads build result maps in the same table.
#include "base/DS_List.h"

#include "base/BuiltinTables.h"
#include "base/DS_Map.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"

namespace {

// Shared by the add and replace helpers, so both kinds of failure read the same to the script.
// They are about the nested handle in argument 2, not the map in argument 0.
constexpr const char* kInvalidList = "Invalid list index for value";
constexpr const char* kInvalidMap = "Invalid map index for value";
constexpr const char* kSameMap = "Unable to use same map for replace";

// Takes no lock itself. The caller must already hold it and keep it for as long as it uses the
// returned pointer, since another thread could otherwise destroy the map in between.
CDS_Map* MapArg(int argc, RValue* args, int i = 0) { return DsArgContainer(g_Ds.maps, argc, args, i); }

// A copy of a key or value with its kind word cut to the kind, so a nesting
// mark never travels out of the map.
void SetUnmarked(RValue& result, const DsMapElement* e, bool key) {
    // No element means the search found nothing; result then keeps what it held on entry. This
    // lets the find built-ins pass a search result straight in without a test of their own.
    if (!e) return;
    result = key ? e->key : e->value;
    result.kind &= KIND_MASK;
}

// The value argument of add_list / add_map: a plain number (kind word exactly
// 0) naming a live container of the table.
template <typename T>
bool NamesLive(const RValue& v, DsTable<T>& table) {
    // The kind is tested first, so the number is read only from a plain real. A real 2.9 is cut to
    // 2 and passes if entry 2 is live; a string holding "2" fails at once.
    return v.kind == VALUE_REAL && table.Get(TruncToInt32(v.val)) != nullptr;
}

// Stores a nested container's handle marked as such; result 1 when stored.
void AddMarked(RValue& result, int argc, RValue* args, bool isMap) {
    // Zero is set before any check, so each early return below already reports failure.
    SetReal(result, 0.0);
    CDS_Map* map = MapArg(argc, args);
    if (!map) return;
    const RValue& handle = DsArgValue(argc, args, 2);
    // The flag picks the table to search, because list and map handles are numbered separately: 3
    // can be a live list and no live map.
    bool live = isMap ? NamesLive(handle, g_Ds.maps) : NamesLive(handle, g_Ds.lists);
    if (!live) { ShowRuntimeError(isMap ? kInvalidMap : kInvalidList, false); return; }
    // Marks a local copy, which leaves the script's own argument unmarked.
    RValue marked = handle;
    // A plain assignment loses nothing here, since NamesLive has just required the kind word to be
    // 0.
    marked.kind = isMap ? KIND_NESTED_MAP : KIND_NESTED_LIST;
    // Add can still refuse the pair, in which case result stays 0.
    if (map->Add(DsArgValue(argc, args, 1), marked)) SetReal(result, 1.0);
}

// Replaces with a nested container's handle, read as an integer, marked; the
// kind word keeps its low 28 bits.
void ReplaceMarked(RValue& result, int argc, RValue* args, bool isMap) {
    // As in AddMarked, failure is the starting answer and only the last line can change it.
    SetReal(result, 0.0);
    CDS_Map* map = MapArg(argc, args);
    if (!map) return;
    // The handle goes through the integer getter, so the strict kind test of NamesLive does not
    // apply on this path.
    int32_t nested = ArgInt32(argc, args, 2);
    // A map holding its own marked handle would count as its own nested child. Only the map form
    // compares, since an equal list number names a container in another table.
    if (isMap && nested == ArgInt32(argc, args, 0)) { ShowRuntimeError(kSameMap, false); return; }
    bool live = isMap ? g_Ds.maps.Get(nested) != nullptr : g_Ds.lists.Get(nested) != nullptr;
    if (!live) { ShowRuntimeError(isMap ? kInvalidMap : kInvalidList, false); return; }
    RValue marked = DsArgValue(argc, args, 2);
    // The argument may have kind bits of its own here, so the top four are cleared before the mark
    // goes in. A kind word of 0x80000005 becomes 0x00000005 and then gains the mark.
    marked.kind = (marked.kind & 0x0fffffffu) | (isMap ? KIND_NESTED_MAP : KIND_NESTED_LIST);
    SetReal(result, map->Replace(DsArgValue(argc, args, 1), marked) ? 1.0 : 0.0);
}

}  // namespace

void F_DsMapCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The lock is a local object, so it covers table lookup and work on the map together and is
    // released on every way out. Each built-in below opens the same way; a new one must take it
    // before calling MapArg.
    DsMutexLock lock;
    // Only a call with exactly one argument chooses the bucket count; any other number of
    // arguments gets the default.
    int32_t buckets = argc == 1 ? ArgInt32(argc, args, 0) : CDS_Map::kDefaultBuckets;
    SetReal(result, CreateDsMap(buckets));
}

void F_DsMapDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    // The bounds test reads the table count, so it too has to come after the lock. With a count of
    // 2, handles 0 and 1 pass and 2 is reported.
    int32_t handle = ArgInt32(argc, args, 0);
    // An emptied slot inside the table is passed over without a report.
    if (handle < 0 || handle >= g_Ds.maps.count) { DsReportNoSuchContainer(); return; }
    DestroyDsMap(handle);
}

void F_DsMapClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(argc, args)) map->Clear();
}

// Copies into argument 0 from argument 1. One lock spans both lookups and the copy, so neither map
// can vanish halfway.
void F_DsMapCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    CDS_Map* to = MapArg(argc, args, 0);
    if (!to) return;
    if (CDS_Map* from = MapArg(argc, args, 1)) to->Copy(from);
}

void F_DsMapSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(argc, args)) SetReal(result, map->Size());
}

void F_DsMapEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(argc, args)) SetReal(result, map->Empty() ? 1.0 : 0.0);
}

void F_DsMapAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    // Set first so that a missing map and a refused Add both give 0; only a pair that was stored
    // gives 1.
    SetReal(result, 0.0);
    CDS_Map* map = MapArg(argc, args);
    if (map && map->Add(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2))) SetReal(result, 1.0);
}

void F_DsMapSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(argc, args)) map->Set(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2));
}

void F_DsMapSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    // Assigned before the map is looked up, so the script gets the new value back even when the
    // handle names no map.
    result = DsArgValue(argc, args, 2);
    if (CDS_Map* map = MapArg(argc, args)) map->Set(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2));
}

void F_DsMapSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    // Set fills result through the pointer; if the map is not found, result is left alone.
    if (CDS_Map* map = MapArg(argc, args)) map->Set(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2), &result);
}

void F_DsMapAddList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The lock is taken here because AddMarked is a plain helper that relies on its caller to hold
    // it.
    DsMutexLock lock;
    AddMarked(result, argc, args, false);
}

void F_DsMapAddMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    AddMarked(result, argc, args, true);
}

void F_DsMapReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    SetReal(result, 0.0);
    CDS_Map* map = MapArg(argc, args);
    if (map && map->Replace(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2))) SetReal(result, 1.0);
}

void F_DsMapReplaceList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Held across the whole of ReplaceMarked, so the nested container cannot be destroyed by
    // another map built-in between the live test and the store.
    DsMutexLock lock;
    ReplaceMarked(result, argc, args, false);
}

void F_DsMapReplaceMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    ReplaceMarked(result, argc, args, true);
}

void F_DsMapDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(argc, args)) map->Delete(DsArgValue(argc, args, 1));
}

void F_DsMapExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(argc, args)) SetReal(result, map->Exists(DsArgValue(argc, args, 1)) ? 1.0 : 0.0);
}

void F_DsMapFindValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    // The element is copied into result while the lock is still held; the pointer from Find must
    // not outlive it.
    if (CDS_Map* map = MapArg(argc, args)) SetUnmarked(result, map->Find(DsArgValue(argc, args, 1)), false);
}

void F_DsMapFindPrevious(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    // Passes true to hand out the neighbour's key rather than its value, so the script can feed
    // the answer into the next call.
    if (CDS_Map* map = MapArg(argc, args)) SetUnmarked(result, map->FindPrevious(DsArgValue(argc, args, 1)), true);
}

void F_DsMapFindNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    // At the end of the walk there is no element and result stays untouched. Each step is a locked
    // call of its own, so the map may change between steps.
    if (CDS_Map* map = MapArg(argc, args)) SetUnmarked(result, map->FindNext(DsArgValue(argc, args, 1)), true);
}

void F_DsMapFindFirst(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    // Starting point for a walk with find_next; an empty map has no first element to report and
    // leaves result alone.
    if (CDS_Map* map = MapArg(argc, args)) SetUnmarked(result, map->FindFirst(), true);
}

void F_DsMapFindLast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(argc, args)) SetUnmarked(result, map->FindLast(), true);
}

void F_DsMapWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    if (CDS_Map* map = MapArg(argc, args)) DsSetTextResult(result, map->WriteToString());
}

void F_DsMapRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DsMutexLock lock;
    CDS_Map* map = MapArg(argc, args);
    if (!map) return;
    // The legacy flag is accepted and has no effect: maps read one form.
    map->ReadFromString(ArgString(argc, args, 1));
}

// Lets native code destroy a map by handle through the same path as a script call, including the
// lock and the bounds report.
void DsMap_Destroy(int32_t handle) {
    // The handle is wrapped as a real because the built-in reads its arguments from an RValue
    // array; here that array is this single value, hence argc 1.
    RValue arg = RValue::Real(handle);
    RValue result;
    // Null instances are fine because F_DsMapDestroy uses neither self nor other, and its result
    // is not needed.
    F_DsMapDestroy(result, nullptr, nullptr, 1, &arg);
}

std::span<const BuiltinRow> DSMapBuiltinRows() {
    // Has to be static, since the span handed back refers to this array. Rows pair a script name
    // with a routine, so swapping two routines of the same signature would compile without
    // complaint.
    static const BuiltinRow rows[] = {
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
    };
    return rows;
}
