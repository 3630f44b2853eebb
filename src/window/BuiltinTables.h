// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> DeviceInputBuiltinRows();  // Function_DeviceInput.cpp
std::span<const BuiltinRow> DialogBuiltinRows();  // Function_Dialog.cpp
std::span<const BuiltinRow> GamepadBuiltinRows();  // Function_Gamepad.cpp
std::span<const BuiltinRow> InteractionBuiltinRows();  // Function_Interaction.cpp
std::span<const BuiltinRow> JoystickBuiltinRows();  // Function_Joystick.cpp
std::span<const BuiltinRow> WindowBuiltinRows();  // Function_Window.cpp
std::span<const BuiltinRow> GestureSettingsBuiltinRows();  // Gesture_Settings.cpp
std::span<const BuiltinRow> HighScoreBuiltinRows();  // HighScore.cpp
