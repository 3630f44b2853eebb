// Priority queues: the built-ins scripts call.
#include "base/DS_Priority.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"

using namespace ds_builtin;

namespace {
CDS_Priority* ArgQueue(int argc, RValue* args, int i = 0) { return ArgContainer(g_DsPriorities, argc, args, i); }
}  // namespace

DS_BUILTIN(F_DsPriorityCreate) { SetReal(result, CreateDsPriority()); }

DS_BUILTIN(F_DsPriorityDestroy) {
    if (ArgQueue(argc, args)) DestroyIn(g_DsPriorities, ArgInt32(argc, args, 0));
}

DS_BUILTIN(F_DsPriorityClear) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->Clear();
}

DS_BUILTIN(F_DsPriorityCopy) {
    CDS_Priority* to = ArgQueue(argc, args, 0);
    if (!to) return;
    if (CDS_Priority* from = ArgQueue(argc, args, 1)) to->Assign(from);
}

DS_BUILTIN(F_DsPrioritySize) {
    if (CDS_Priority* q = ArgQueue(argc, args)) SetReal(result, q->Size());
}

DS_BUILTIN(F_DsPriorityEmpty) {
    if (CDS_Priority* q = ArgQueue(argc, args)) SetReal(result, q->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsPriorityAdd) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->Add(ArgValue(argc, args, 1), ArgValue(argc, args, 2));
}

DS_BUILTIN(F_DsPriorityChangePriority) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->ChangePriority(ArgValue(argc, args, 1), ArgValue(argc, args, 2));
}

DS_BUILTIN(F_DsPriorityFindPriority) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    if (RValue* priority = q->FindPriority(ArgValue(argc, args, 1))) result = *priority;
}

DS_BUILTIN(F_DsPriorityDeleteValue) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->DeleteValue(ArgValue(argc, args, 1));
}

DS_BUILTIN(F_DsPriorityDeleteMin) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->DeleteMin(result);
}

DS_BUILTIN(F_DsPriorityFindMin) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    if (RValue* value = q->FindMin()) result = *value;
}

DS_BUILTIN(F_DsPriorityDeleteMax) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->DeleteMax(result);
}

DS_BUILTIN(F_DsPriorityFindMax) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    if (RValue* value = q->FindMax()) result = *value;
}

DS_BUILTIN(F_DsPriorityWrite) {
    if (CDS_Priority* q = ArgQueue(argc, args)) SetTextResult(result, q->WriteToString());
}

// Unlike the other readers, the legacy flag is read with the bool getter.
DS_BUILTIN(F_DsPriorityRead) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    const char* text = ArgString(argc, args, 1);
    const bool legacy = argc == 3 && ArgBool(argc, args, 2);
    if (text) q->ReadFromString(text, legacy);
}
