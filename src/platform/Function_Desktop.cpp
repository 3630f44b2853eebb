#include "platform/Function_Desktop.h"

#include <string>

#include "base/RValue_Getters.h"
#include "graphics/GR_Device.h"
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

void F_WindowHandle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetPointer(result, g_MainWindow);
}

void F_WindowDevice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetPointer(result, g_pD3DDevice);
}

void F_SetProgramPriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Host_SetProcessPriority(ArgInt32(argc, args, 0));
}

void F_SetApplicationTitle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* title = ArgString(argc, args, 0);
    if (title) Host_SetWindowTitle(g_MainWindow, title);
}

void F_ClipboardHasText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Host_ClipboardHasText() ? 1 : 0);
}

void F_ClipboardSetText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* text = ArgString(argc, args, 0);
    if (!text) {
        SetReal(result, 0);
        return;
    }
    Host_SetClipboardText(text);
}

void F_ClipboardGetText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const std::string text = Host_GetClipboardText();
    FreeAndClearRValue(result);
    ZZCreateString(result, text.c_str());
}
