// Message boxes, the error dialog and the clipboard, through SDL when a
// display exists.
#pragma once
#include <string>

// True when a window system is reachable (not headless, display present).
bool Host_HasDisplay();
// A modal, top-most message box; does nothing without a display.
void Host_MessageBox(const char* title, const char* text);

// The buttons of the error dialog; NOT_SHOWN when no dialog could be shown.
enum class HostErrorButton { NOT_SHOWN = -1, IGNORE = 0, ABORT = 1, COPY = 1063, CLEAR = 1064 };

// The modal "Code Error" dialog over text (CR LF line ends). Copy puts text
// on the clipboard and Clear empties it; both keep the dialog open. Gives 1
// for Abort, 0 for Ignore or when no dialog can be shown.
int Host_RunErrorDialog(std::string& text, bool ignoreAllowed);

// Lets tests press the dialog's buttons: the answer gets the text on show
// and gives the button pressed. Null restores the real dialog.
using HostDialogAnswer = HostErrorButton (*)(const char* shownText, bool ignoreAllowed);
void Host_SetDialogAnswerForTests(HostDialogAnswer answer);

// The clipboard holds UTF-8 text; an empty text empties it. Without a video
// subsystem there is no clipboard: nothing is set and nothing is read.
void Host_SetClipboardText(const char* text);
std::string Host_GetClipboardText();
bool Host_ClipboardHasText();
