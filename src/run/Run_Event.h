// The event dispatchers of the step. Each visits only the objects listed for
// its event, walks their own instance lists, skips destroyed, deactivated and
// newly made instances, and performs the event with the instance as self and
// other.
#pragma once
#include <cstdint>

#include "window/Function_Joystick.h"  // JoystickPresence

// Step events: subtype 1 begin, 0 normal, 2 end.
void HandleStep(int32_t subtype);
// The asynchronous event of a subtype (60-64, 67, 69-75; others raise
// nothing) on every instance of the objects that have it, unfiltered by a
// pending room change.
void PerformAsyncEvent(int32_t subtype);
// The networking event (other 68) on every instance of the objects that
// have it; direct skips the hold-back during a pending room change.
void PerformNetworkingEvent(bool direct);
// Counts down the alarms of instances whose object handles them; fires at 0.
void HandleAlarm();
// Runs the timeline moments each instance's timeline passes this step.
void HandleTimelines();
void HandleKeyboard();
void PerformKeyboardEvent(int32_t key);
void PerformKeyPressEvent(int32_t key);
void PerformKeyReleaseEvent(int32_t key);
void HandleMouse();
// Delivers the gesture events queued by the last gesture update.
void Gesture_DeliverEvents();
void PerformMouseEventAtPointer(int32_t subtype);
void PerformGlobalMouseEvent(int32_t subtype);
void HandleMouseEnterLeave();
// Joystick directions and buttons, raised as mouse subtypes 16-43.
void HandleJoystick();
void PerformJoystickEvent(int32_t subtype);
// Outside-room, boundary, outside-view and boundary-view events.
void HandleOther();

// The room position of device 0's pointer at the last two mouse passes.
extern int32_t MousePositionX, MousePositionY;
extern int32_t PreviousMousePositionX, PreviousMousePositionY;


// One reading of a joystick: axes 0-65535 (centre 32767), button n held at bit n-1.
struct JoystickReading {
    uint32_t x;
    uint32_t y;
    uint32_t buttons;
};
// Reads joystick 0 (the first) or 1; false when it does not answer.
using JoystickReader = bool (*)(int32_t joystick, JoystickReading* reading);
// Installs the device reader; null restores the built-in one, which reads
// the host's first two joysticks.
void Joystick_SetReader(JoystickReader reader);
// Refreshes which joysticks are present.
void Joystick_ScanPresent();
// Forgets whether the game wants joystick events (computed on first use),
// closes the host's joysticks and asks for a presence scan.
void Joystick_Reset();
