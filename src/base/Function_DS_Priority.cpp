// Priority queues: the built-ins scripts call.
#include "base/DS_Priority.h"
#include "base/Function_DS_Args.h"
#include "base/Function_DS_Routines.h"

namespace {
CDS_Priority* ArgQueue(int argc, RValue* args, int i = 0) { return DsArgContainer(g_DsPriorities, argc, args, i); }
}  // namespace

DS_BUILTIN(F_DsPriorityCreate) { DsSetReal(result, CreateDsPriority()); }

DS_BUILTIN(F_DsPriorityDestroy) {
    if (ArgQueue(argc, args)) DestroyDsPriority(DsArgInt32(argc, args, 0));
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
    if (CDS_Priority* q = ArgQueue(argc, args)) DsSetReal(result, q->Size());
}

DS_BUILTIN(F_DsPriorityEmpty) {
    if (CDS_Priority* q = ArgQueue(argc, args)) DsSetReal(result, q->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsPriorityAdd) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->Add(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2));
}

DS_BUILTIN(F_DsPriorityChangePriority) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->ChangePriority(DsArgValue(argc, args, 1), DsArgValue(argc, args, 2));
}

DS_BUILTIN(F_DsPriorityFindPriority) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    if (RValue* priority = q->FindPriority(DsArgValue(argc, args, 1))) result = *priority;
}

DS_BUILTIN(F_DsPriorityDeleteValue) {
    if (CDS_Priority* q = ArgQueue(argc, args)) q->DeleteValue(DsArgValue(argc, args, 1));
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
    if (CDS_Priority* q = ArgQueue(argc, args)) DsSetTextResult(result, q->WriteToString());
}

// Unlike the other readers, the legacy flag is read with the bool getter.
DS_BUILTIN(F_DsPriorityRead) {
    CDS_Priority* q = ArgQueue(argc, args);
    if (!q) return;
    const char* text = DsArgString(argc, args, 1);
    const bool legacy = argc == 3 && DsArgBool(argc, args, 2);
    if (text) q->ReadFromString(text, legacy);
}
