/*
 * Answers script calls about a pointing device's buttons and position, and manages on-screen keys.
 * The mouse routines pass their arguments on to the window and interaction code and turn the
 * answer into a number. The virtual-key routines work on records of the shared VirtualKey table:
 * adding fills a free record and returns a handle, which delete, show and hide turn back into a
 * record through RecordOfHandle. DeviceInputBuiltinRows lists the script names that lead to these
 * bodies.
 */
#include "window/Function_DeviceInput.h"

#include "base/Builtin.h"
#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "window/BuiltinTables.h"
#include "window/Function_Interaction.h"
#include "window/VirtualKey.h"
#include "window/GameWindow.h"

namespace {

void SetFlag(RValue& result, bool flag) { SetReal(result, flag ? 1.0 : 0.0); }

// The record of a handle (id + 1), or null after reporting it.
VirtualKey* RecordOfHandle(int32_t handle) {
    VirtualKey* table = VirtualKey_Table();
    // Handles start at 1, so 0 and the -1 of a failed add are both refused here; handle 1 is table
    // entry 0.
    if (handle < 1 || handle > VIRTUAL_KEY_COUNT || !table) {
        ShowRuntimeError("Illegal virtual key handle", false);
        return nullptr;
    }
    return &table[handle - 1];
}

}  // namespace

void F_DeviceMouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The script gives the device first and the button second, while the test takes the button
    // first; the pressed and released variants swap them the same way.
    SetFlag(result, MouseButtonTest(ArgInt32(argc, args, 1), ArgInt32(argc, args, 0)));
}
void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, MousePressedTest(ArgInt32(argc, args, 1), ArgInt32(argc, args, 0)));
}
void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, MouseReleasedTest(ArgInt32(argc, args, 1), ArgInt32(argc, args, 0)));
}
void F_DeviceMouseX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Window_DeviceRoomX(ArgInt32(argc, args, 0)));
}
void F_DeviceMouseY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Window_DeviceRoomY(ArgInt32(argc, args, 0)));
}
void F_DeviceIsKeypadOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The answer is a constant 0, whatever the platform.
    SetReal(result, 0);
}

void F_VirtualKeyAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    VirtualKey* record = VirtualKey_FindFree();
    // With no free record the script gets -1, and nothing is changed.
    if (!record) {
        SetReal(result, -1);
        return;
    }
    record->x1 = ArgInt32(argc, args, 0);
    record->y1 = ArgInt32(argc, args, 1);
    record->width = ArgInt32(argc, args, 2);
    record->height = ArgInt32(argc, args, 3);
    // The far corner is stored as well as the size, so code that changes x1 or width must renew
    // it: x1 10 and width 50 give x2 60.
    record->x2 = record->x1 + record->width;
    record->y2 = record->y1 + record->height;
    record->key = ArgInt32(argc, args, 4);
    record->u = record->v = record->button = 0;
    // Assigned rather than or-ed in, so a reused record loses its old visible bit and the key
    // stays hidden until it is shown.
    record->flags = VIRTUAL_KEY_IN_USE;
    // RecordOfHandle subtracts the 1 again, which relies on a record's id being its index in the
    // table.
    SetReal(result, record->id + 1);
}

void F_VirtualKeyDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Clears the in-use and visible bits together; hiding clears just the visible bit, so a hidden
    // key keeps its record.
    if (VirtualKey* record = RecordOfHandle(ArgInt32(argc, args, 0))) record->flags = 0;
}
void F_VirtualKeyShow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (VirtualKey* record = RecordOfHandle(ArgInt32(argc, args, 0))) record->flags |= VIRTUAL_KEY_VISIBLE;
}
void F_VirtualKeyHide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (VirtualKey* record = RecordOfHandle(ArgInt32(argc, args, 0))) record->flags &= ~VIRTUAL_KEY_VISIBLE;
}

std::span<const BuiltinRow> DeviceInputBuiltinRows() {
    // Static, because the returned span points at the rows after the call ends. The first number
    // of a row matches how many arguments its body reads.
    static const BuiltinRow rows[] = {
        {"Zizzle_AddVirtualKey", F_VirtualKeyAdd, 5, 0},
        {"Zizzle_DeleteVirtualKey", F_VirtualKeyDelete, 1, 0},
        {"Zizzle_ShowVirtualKey", F_VirtualKeyShow, 1, 0},
        {"Zizzle_HideVirtualKey", F_VirtualKeyHide, 1, 0},
        {"virtual_key_add", F_VirtualKeyAdd, 5, 0},
        {"virtual_key_delete", F_VirtualKeyDelete, 1, 0},
        {"virtual_key_show", F_VirtualKeyShow, 1, 0},
        {"virtual_key_hide", F_VirtualKeyHide, 1, 0},
        {"Zizzle_MouseCheckButton", F_DeviceMouseCheckButton, 2, 0},
        {"Zizzle_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2, 0},
        {"Zizzle_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2, 0},
        {"Zizzle_MouseX", F_DeviceMouseX, 1, 0},
        {"Zizzle_MouseY", F_DeviceMouseY, 1, 0},
        {"Zizzle_IsKeypadOpen", F_DeviceIsKeypadOpen, 0, 0},
        {"device_mouse_check_button", F_DeviceMouseCheckButton, 2, 0},
        {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2, 0},
        {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2, 0},
        {"device_mouse_x", F_DeviceMouseX, 1, 0},
        {"device_mouse_y", F_DeviceMouseY, 1, 0},
        {"device_is_keypad_open", F_DeviceIsKeypadOpen, 0, 0},
    };
    return rows;
}
