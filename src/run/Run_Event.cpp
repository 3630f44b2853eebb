#include "run/Run_Event.h"

// The per-event object lists do not exist yet, so no object has an event to
// dispatch.
void HandleStep(int32_t subtype) {}
void HandleAlarm() {}
void HandleTimelines() {}
void HandleKeyboard() {}
void HandleJoystick() {}
void HandleMouse() {}
void HandleOther() {}
