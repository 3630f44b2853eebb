/*
 * Lets scripts reach the main window, the graphics device, the process priority and the clipboard.
 * Each handler is a thin step between script values and a Host_ call or a global pointer, and
 * DesktopBuiltinRows pairs the handlers with their script names.
 */
#include "platform/Function_Desktop.h"

#include <string>

#include "base/RValue_Getters.h"
#include "graphics/GR_Device.h"
#include "host/Dialog.h"
#include "host/SystemInfo.h"
#include "host/Window.h"
#include "platform/BuiltinTables.h"
#include "window/GameWindow.h"

namespace {

// Whatever the result held is released before the pointer overwrites it; assigning first would
// lose the old contents.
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
    // Without a title text the window keeps the one it has.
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
    // The clipboard text is already held in a local string, so clearing the result cannot affect
    // it.
    FreeAndClearRValue(result);
    // Passed as a C string, so the text ends at its first zero byte.
    ZZCreateString(result, text.c_str());
}

// The rows are static, so the span may be kept after the call returns.
std::span<const BuiltinRow> DesktopBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"window_handle", F_WindowHandle, 0, 0},
        {"window_device", F_WindowDevice, 0, 0},
        {"set_program_priority", F_SetProgramPriority, 1, 0},
        {"set_application_title", F_SetApplicationTitle, 1, 0},
        {"clipboard_has_text", F_ClipboardHasText, 0, 0},
        {"clipboard_set_text", F_ClipboardSetText, 1, 0},
        {"clipboard_get_text", F_ClipboardGetText, 0, 0},
    };
    return rows;
}
