// Message boxes and dialogs, shown through SDL when a display exists.
#pragma once

// True when a window system is reachable (not headless, display present).
bool Host_HasDisplay();
// A modal, top-most message box; does nothing without a display.
void Host_MessageBox(const char* title, const char* text);
