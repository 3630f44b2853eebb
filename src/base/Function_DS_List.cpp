// Lists: the built-ins scripts call.
#include "base/DS_List.h"

#include "base/BuiltinTables.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"

namespace {

// Finds the list named by argument i, the first one by default; copy also asks for argument 1.
// Callers test the pointer before use, so a handle that names no list ends the built-in with
// result left as it was.
CDS_List* ListArg(int argc, RValue* args, int i = 0) { return DsArgContainer(g_Ds.lists, argc, args, i); }

// A copy of a stored value without its nesting mark, so storing it
// elsewhere makes no second owner.
void SetUnmarked(RValue& result, const RValue& stored) {
    // The whole value is copied first and only the copy is then trimmed, so the element in the
    // list keeps its mark and the list stays the owner of what it names.
    result = stored;
    result.kind &= KIND_MASK;
}

// Shared body of the two mark built-ins, which differ only in the bit they pass. Argument 0 is the
// list and argument 1 the position; a missing list or slot returns early with nothing marked and
// result untouched.
void MarkSlot(RValue& result, int argc, RValue* args, uint32_t mark) {
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    RValue* slot = list->GetValue(ArgInt32(argc, args, 1));
    if (!slot) return;
    // The slot is the stored element itself, so this changes the list in place. Or-ing adds the
    // mark without disturbing the number or the other bits of the kind word.
    slot->kind |= mark;
    SetUnmarked(result, *slot);
}

}  // namespace

void F_DsListCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, CreateDsList());
}

// Tests the handle against the table bounds instead of going through ListArg. With a count of 4,
// handles 0 to 3 go on to DestroyDsList, while -1 and 4 are reported and nothing is destroyed.
void F_DsListDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t handle = ArgInt32(argc, args, 0);
    // An emptied slot inside the table is passed over without a report.
    if (handle < 0 || handle >= g_Ds.lists.count) { DsReportNoSuchContainer(); return; }
    DestroyDsList(handle);
}

void F_DsListClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) list->Clear();
}

// Argument 0 is the destination and argument 1 the source. The source is looked up only once the
// destination is found, and both must exist before Assign touches anything.
void F_DsListCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_List* to = ListArg(argc, args, 0);
    if (!to) return;
    if (CDS_List* from = ListArg(argc, args, 1)) to->Assign(from);
}

void F_DsListSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) SetReal(result, list->Size());
}

void F_DsListEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) SetReal(result, list->Empty() ? 1.0 : 0.0);
}

void F_DsListAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // With fewer than two arguments there is no value to add, so the call is reported before the
    // handle is even looked up.
    if (argc < 2) { DsReportNoSuchContainer(); return; }
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    // Values start at argument 1 and go in one by one in argument order: a call with argc 4 adds
    // args[1], args[2] and args[3].
    for (int i = 1; i < argc; ++i) list->Add(args[i]);
}

void F_DsListInsert(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) list->Insert(ArgInt32(argc, args, 1), DsArgValue(argc, args, 2));
}

void F_DsListReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) list->Replace(ArgInt32(argc, args, 1), DsArgValue(argc, args, 2));
}

void F_DsListDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) list->Delete(ArgInt32(argc, args, 1));
}

void F_DsListFindIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) SetReal(result, list->FindIndex(DsArgValue(argc, args, 1)));
}

void F_DsListFindValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    // A position without a slot leaves result as the caller set it. A found value goes out through
    // SetUnmarked, so a script that stores it again does not make a second owner of a nested
    // container.
    if (RValue* slot = list->GetValue(ArgInt32(argc, args, 1))) SetUnmarked(result, *slot);
}

void F_DsListMarkAsList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MarkSlot(result, argc, args, KIND_NESTED_LIST);
}

void F_DsListMarkAsMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MarkSlot(result, argc, args, KIND_NESTED_MAP);
}

void F_DsListSort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) list->Sort(DsArgBool(argc, args, 1));
}

void F_DsListShuffle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) list->Shuffle();
}

void F_DsListWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) DsSetTextResult(result, list->WriteToString());
}

void F_DsListRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    // A null text skips the read and leaves the list as it is; the legacy flag is worked out only
    // when there is text to parse.
    if (const char* text = ArgString(argc, args, 1)) list->ReadFromString(text, DsLegacyFlag(argc, args));
}

void F_DsListSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CDS_List* list = ListArg(argc, args)) list->Set(ArgInt32(argc, args, 1), DsArgValue(argc, args, 2));
}

void F_DsListSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Passing the address of result lets Set itself fill in the value to hand back, unlike the
    // plain form, which returns nothing.
    if (CDS_List* list = ListArg(argc, args)) list->Set(ArgInt32(argc, args, 1), DsArgValue(argc, args, 2), &result);
}

void F_DsListSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    // Bound once so that the value stored and the value returned come from the same argument. It
    // refers to the argument and is not a copy.
    const RValue& value = DsArgValue(argc, args, 2);
    list->Set(ArgInt32(argc, args, 1), value);
    // Returns the new value as it was passed, without reading the slot back, so result does not
    // tell whether Set accepted the position.
    result = value;
}

// Ties each script name to its routine. A new list built-in needs a row here as well as a
// declaration in the routines header.
std::span<const BuiltinRow> DSListBuiltinRows() {
    // Static because the returned span only points at the rows; a plain local array would be gone
    // once the function returned. The -1 in the ds_list_add row goes with a routine that takes as
    // many values as it is given.
    static const BuiltinRow rows[] = {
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
    };
    return rows;
}
