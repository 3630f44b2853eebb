// The routines behind the device-mouse and virtual-key built-ins, entered by
// the platform group under their names and their older "Zizzle_" names.
#pragma once

// Declares the script-callable bodies for device mouse queries and virtual keys, which share one
// signature so that a single table can hold them. An answer goes back through result, and
// arguments are read from args by position. F_VirtualKeyAdd hands out the handle, 1 or more, or -1
// on failure, that the delete, show and hide routines expect as their first argument.
class CInstance;
struct RValue;

void F_DeviceMouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceIsKeypadOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyShow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VirtualKeyHide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
