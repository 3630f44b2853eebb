// Message boxes, the error dialog and the clipboard, through SDL when a
// display exists.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// ---- File-name dialogs ----
// The desktop's file chooser (zenity). Each gives the chosen path as UTF-8,
// whole however long, or nothing when the user cancels, when there is no
// display or when the chooser program is missing. The filter lists
// description|pattern pairs ("Images|*.png;*.jpg|All|*.*"); the file name
// is the proposed file, looked for in the folder when it gives no folder of
// its own. Null arguments count as empty.
std::optional<std::string> FileDialog_Open(const char* filter, const char* fileName, const char* folder,
                                           const char* title);
// Asks before replacing a file; a name typed without an extension gets the
// filter's default extension.
std::optional<std::string> FileDialog_Save(const char* filter, const char* fileName, const char* folder,
                                           const char* title);
// The extension a save proposes: the text after the first "." that follows
// the first "|", up to the next "|" or ";"; empty when that is no plain
// extension (none, or a wildcard as in "*.*").
std::string FileDialog_DefaultExtension(const char* filter);
// The chooser's argument vector, program name first; each value is one
// argument of its own, never read by a shell.
std::vector<std::string> FileDialog_ChooserArguments(bool save, const char* filter, const char* fileName,
                                                     const char* folder, const char* title);

// ---- Dialogs a player answers ----
// Messages and questions use the system message box; without a display, or
// when KORVANE_DIALOG_SCRIPT names a file, a scripted service answers
// instead. The script holds one answer a line, taken in order: "=text" (OK
// with that text, or Yes), "!" (Cancel, or No); a login answer is
// "=name#password". A missing line cancels. Each dialog shown is appended to
// the script's path + ".shown" as "kind|title|text|default" on one line.
// Without a display a message's text is also printed on standard error.
enum class PlayerDialogKind { MESSAGE, QUESTION, INPUT, LOGIN };
struct PlayerDialogRequest {
    PlayerDialogKind kind;
    std::string title;
    std::string text;          // message, question or prompt
    std::string defaultText;   // input default, or the login's user name
    std::string secondText;    // the login's password default
};
struct PlayerDialogAnswer {
    bool ok = false;
    std::string text;    // input text, or the login's user name
    std::string second;  // the login's password
};
// Shows the dialog and waits for the player's answer.
PlayerDialogAnswer PlayerDialog_Run(const PlayerDialogRequest& request);

// The text-entry window for inputs and logins, modal until the player
// answers (Return or OK) or cancels (Escape, Cancel, closing it). It draws
// with the font the graphics layer lends it; without one it shows no text.
struct HostDialogGlyph {
    uint8_t x, y, width, height;
};
struct HostDialogFont {
    const uint8_t* alpha = nullptr;  // width x height coverage, kept alive by the lender
    int32_t width = 0, height = 0;
    uint32_t first = 0;  // the character of glyphs[0]; the last glyph stands for any missing one
    std::vector<HostDialogGlyph> glyphs;
};
void Host_SetDialogFont(HostDialogFont font);
PlayerDialogAnswer Host_RunTextEntry(const PlayerDialogRequest& request);
// True when dialogs are answered by the scripted service, not by a player.
bool PlayerDialog_Scripted();

// ---- A dialog that stays open while the game runs ----
// Opens the dialog as a window of its own and returns at once. The game's
// message pump hands the window its events; once the player answers, the
// window closes and the answer goes to answered, on the main thread, from
// within the pump. One at a time: false when one is open already or no
// window can open.
using HostDialogAnswered = void (*)(const PlayerDialogAnswer& answer);
bool Host_OpenModelessDialog(const PlayerDialogRequest& request, HostDialogAnswered answered);
// Closes the open dialog unanswered.
void Host_CloseModelessDialog();
