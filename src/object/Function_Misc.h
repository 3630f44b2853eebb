// Event, variable, alarm and game-speed built-ins.
#pragma once
#include "base/Builtin.h"

// The misc group's rows that live above the world, in their places: the
// external-call block (when external calls are enabled) and the window,
// debugger, program and clipboard routines.
struct MiscOutsideRows {
    void (*registerExternalRows)();
    TRoutine windowHandle, windowDevice, debugGetCallstack, setProgramPriority, setApplicationTitle;
    TRoutine clipboardHasText, clipboardSetText, clipboardGetText;
};

// event_inherited: the current event of the parent of the event's object.
void F_EventInherited(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Enters the group's built-ins into the registry in order; the registrar
// above (InitMiscFunctions) gives the outside rows.
void RegisterMiscRows(const MiscOutsideRows& outside);
