#include "platform/Function_Desktop.h"

#include <string>

#include "base/RValue_Getters.h"
#include "graphics/Device.h"
#include "host/Dialog.h"
#include "host/SystemInfo.h"
#include "host/Window.h"
#include "window/GameWindow.h"

namespace {

void SetPointer(RValue& result, void* pointer) {
    FreeAndClearRValue(result);
    result = RValue::Ptr(pointer);
}

}  // namespace

BUILTIN_ROUTINE(F_WindowHandle) {
    SetPointer(result, g_MainWindow);
}

BUILTIN_ROUTINE(F_WindowDevice) {
    SetPointer(result, g_pD3DDevice);
}

BUILTIN_ROUTINE(F_SetProgramPriority) { Host_SetProcessPriority(ArgInt32(argc, args, 0)); }

BUILTIN_ROUTINE(F_SetApplicationTitle) {
    const char* title = ArgString(argc, args, 0);
    if (title) Host_SetWindowTitle(g_MainWindow, title);
}

BUILTIN_ROUTINE(F_ClipboardHasText) { SetReal(result, Host_ClipboardHasText() ? 1 : 0); }

BUILTIN_ROUTINE(F_ClipboardSetText) {
    const char* text = ArgString(argc, args, 0);
    if (!text) {
        SetReal(result, 0);
        return;
    }
    Host_SetClipboardText(text);
}

BUILTIN_ROUTINE(F_ClipboardGetText) {
    const std::string text = Host_GetClipboardText();
    FreeAndClearRValue(result);
    ZZCreateString(result, text.c_str());
}
