// The message box the runtime shows for its own notices.
#pragma once

// A modal, top-most message box with the text; nothing when headless.
void ShowMessageBox(const char* text);
