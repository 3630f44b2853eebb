// Dialogs a script opens: the modal forms block until the player answers;
// the asynchronous forms queue a request, show one dialog at a time and
// deliver each answer as a dialog event (subtype 63) with its result map.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

#define DIALOG_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
DIALOG_BUILTIN(F_ShowMessage);
DIALOG_BUILTIN(F_ShowQuestion);
DIALOG_BUILTIN(F_GetString);
DIALOG_BUILTIN(F_GetInteger);
DIALOG_BUILTIN(F_ShowMessageAsync);
DIALOG_BUILTIN(F_ShowQuestionAsync);
DIALOG_BUILTIN(F_GetStringAsync);
DIALOG_BUILTIN(F_GetLoginAsync);
#undef DIALOG_BUILTIN

// The event subtype of a dialog's answer.
constexpr int32_t ASYNC_SUBTYPE_DIALOG = 63;
// Forgets every queued dialog (their records belong to the pending list).
void Dialog_ClearQueue();
