// Lists: the built-ins scripts call.
#include "base/DS_List.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"
#include "base/Function_Data_Structures.h"

namespace {

CDS_List* ListArg(int argc, RValue* args, int i = 0) { return DsArgContainer(g_DsLists, argc, args, i); }

// A copy of a stored value without its nesting mark, so storing it
// elsewhere makes no second owner.
void SetUnmarked(RValue& result, const RValue& stored) {
    result = stored;
    result.kind &= KIND_MASK;
}


void MarkSlot(RValue& result, int argc, RValue* args, uint32_t mark) {
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    RValue* slot = list->GetValue(ArgInt32(argc, args, 1));
    if (!slot) return;
    slot->kind |= mark;
    SetUnmarked(result, *slot);
}

}  // namespace

DS_BUILTIN(F_DsListCreate) { SetReal(result, CreateDsList()); }

DS_BUILTIN(F_DsListDestroy) {
    int32_t handle = ArgInt32(argc, args, 0);
    // An emptied slot inside the table is passed over without a report.
    if (handle < 0 || handle >= g_DsLists.count) { DsReportNoSuchContainer(); return; }
    DestroyDsList(handle);
}

DS_BUILTIN(F_DsListClear) {
    if (CDS_List* list = ListArg(argc, args)) list->Clear();
}

DS_BUILTIN(F_DsListCopy) {
    CDS_List* to = ListArg(argc, args, 0);
    if (!to) return;
    if (CDS_List* from = ListArg(argc, args, 1)) to->Assign(from);
}

DS_BUILTIN(F_DsListSize) {
    if (CDS_List* list = ListArg(argc, args)) SetReal(result, list->Size());
}

DS_BUILTIN(F_DsListEmpty) {
    if (CDS_List* list = ListArg(argc, args)) SetReal(result, list->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsListAdd) {
    if (argc < 2) { DsReportNoSuchContainer(); return; }
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    for (int i = 1; i < argc; ++i) list->Add(args[i]);
}

DS_BUILTIN(F_DsListInsert) {
    if (CDS_List* list = ListArg(argc, args)) list->Insert(ArgInt32(argc, args, 1), DsArgValue(argc, args, 2));
}

DS_BUILTIN(F_DsListReplace) {
    if (CDS_List* list = ListArg(argc, args)) list->Replace(ArgInt32(argc, args, 1), DsArgValue(argc, args, 2));
}

DS_BUILTIN(F_DsListDelete) {
    if (CDS_List* list = ListArg(argc, args)) list->Delete(ArgInt32(argc, args, 1));
}

DS_BUILTIN(F_DsListFindIndex) {
    if (CDS_List* list = ListArg(argc, args)) SetReal(result, list->FindIndex(DsArgValue(argc, args, 1)));
}

DS_BUILTIN(F_DsListFindValue) {
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    if (RValue* slot = list->GetValue(ArgInt32(argc, args, 1))) SetUnmarked(result, *slot);
}

DS_BUILTIN(F_DsListMarkAsList) { MarkSlot(result, argc, args, KIND_NESTED_LIST); }

DS_BUILTIN(F_DsListMarkAsMap) { MarkSlot(result, argc, args, KIND_NESTED_MAP); }

DS_BUILTIN(F_DsListSort) {
    if (CDS_List* list = ListArg(argc, args)) list->Sort(DsArgBool(argc, args, 1));
}

DS_BUILTIN(F_DsListShuffle) {
    if (CDS_List* list = ListArg(argc, args)) list->Shuffle();
}

DS_BUILTIN(F_DsListWrite) {
    if (CDS_List* list = ListArg(argc, args)) DsSetTextResult(result, list->WriteToString());
}

DS_BUILTIN(F_DsListRead) {
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    if (const char* text = ArgString(argc, args, 1)) list->ReadFromString(text, DsLegacyFlag(argc, args));
}

DS_BUILTIN(F_DsListSet) {
    if (CDS_List* list = ListArg(argc, args)) list->Set(ArgInt32(argc, args, 1), DsArgValue(argc, args, 2));
}

DS_BUILTIN(F_DsListSetPost) {
    if (CDS_List* list = ListArg(argc, args)) list->Set(ArgInt32(argc, args, 1), DsArgValue(argc, args, 2), &result);
}

DS_BUILTIN(F_DsListSetPre) {
    CDS_List* list = ListArg(argc, args);
    if (!list) return;
    const RValue& value = DsArgValue(argc, args, 2);
    list->Set(ArgInt32(argc, args, 1), value);
    result = value;
}
