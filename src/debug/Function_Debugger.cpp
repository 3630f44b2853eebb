/*
 * Walks the linked stack records into a script array of "name:line" texts and offers that routine
 * to scripts through a one-row table of built-ins.
 */
#include "debug/Function_Debugger.h"

#include <string>

#include "base/RValue_Getters.h"
#include "code/StackTrace.h"
#include "debug/BuiltinTables.h"

void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The depth is counted first because the closing 0 is stored before the texts: with two
    // records it goes to index 2, the texts to 0 and 1.
    int32_t depth = 0;
    for (const StackTraceRecord* r = g_StackTraceHead; r; r = r->previous) ++depth;
    FreeAndClearRValue(result);
    result.kind = VALUE_ARRAY;
    result.arr = RefDynamicArray_New(&result);
    // One element past the stack stays the number 0.
    ArraySetValue(result, RValue::Real(0), depth);
    int32_t index = 0;
    std::string text;
    for (const StackTraceRecord* r = g_StackTraceHead; r; r = r->previous, ++index) {
        text = r->name ? r->name : "";
        // Lines count from 0 inside, from 1 for the reader.
        if (r->line >= 0) text.append(":").append(std::to_string(r->line + 1));
        RValue element;
        ZZCreateString(element, text.c_str());
        ArraySetValue(result, element, index);
    }
}

std::span<const BuiltinRow> DebuggerBuiltinRows() {
    // Static, because the returned span only points at the rows.
    static const BuiltinRow rows[] = {
        {"debug_get_callstack", F_DebugGetCallstack, 0, 0},
    };
    return rows;
}
