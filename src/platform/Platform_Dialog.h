// Dialogs the platform layer shows on behalf of the runtime.
#pragma once

// A modal, top-most message box with the text; nothing when headless.
void ShowMessageBox(const char* text);
