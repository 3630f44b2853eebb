// The event dispatchers of the step.
#pragma once
#include <cstdint>

// Step events: subtype 1 begin, 0 normal, 2 end.
void HandleStep(int32_t subtype);
void HandleAlarm();
void HandleTimelines();
void HandleKeyboard();
void HandleJoystick();
void HandleMouse();
// Outside-room, boundary, outside-view and boundary-view events.
void HandleOther();
