#include "object/Function_Misc.h"

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/Code_Function.h"
#include "code/Function_Date.h"

namespace {

// show_debug_message(value): a string as it is, any other value as its text
// form, one line on the console that error reports go to.
void F_ShowDebugMessage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    if (args[0].Kind() == VALUE_STRING) {
        const char* text = ValueStringText(args[0]);
        g_ThirdConsole->Output("%s\n", text ? text : "");
        return;
    }
    int capacity = 256;
    char* start = (char*)MemAlloc((size_t)capacity, __FILE__, __LINE__, true);
    char* pos = start;
    RValueToString(pos, start, capacity, args[0]);
    g_ThirdConsole->Output("%s\n", start);
    MemFree(start);
}

}  // namespace

// The date rows stand between the clipboard rows and game_set_speed; the
// group's other rows join them around that place as they are built.
void InitMiscFunctions() {
    InitDateFunctions();
    Function_Add("show_debug_message", F_ShowDebugMessage, 1, 0);
}
