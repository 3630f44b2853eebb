// The window, process-priority and clipboard built-ins of the platform
// services; the miscellaneous group registers them among its rows.
#pragma once
#include "base/Builtin.h"

void F_WindowHandle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WindowDevice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SetProgramPriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SetApplicationTitle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ClipboardHasText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ClipboardSetText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ClipboardGetText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
