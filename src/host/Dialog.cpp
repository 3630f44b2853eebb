/*
 * Shows modal message boxes through SDL, loops the error dialog until a button settles it, and
 * reads and writes the clipboard. Both kinds of box go through Host_ShowMessageBox, which notes
 * the calling thread and process so that a child forked by that thread while the box is up does
 * not outlive it. The clipboard functions start SDL's video subsystem on demand.
 */
#include "host/Dialog.h"
#include "host/SdlMessageBox.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The thread showing a message box, and the process it belongs to.
std::atomic<bool> s_boxShowing{false};
// Both are written before s_boxShowing is set, so a child that finds the flag true also finds them
// filled in.
pthread_t s_boxThread;
pid_t s_boxProcess = 0;

// In the copy a fork made: the box's copy dies with the thread that waits
// for it, or at once when that has already gone.
void TieBoxToGame() {
    // In the child, pthread_self is still the thread that called fork, so forks made by other
    // threads while a box is up are left alone.
    if (!s_boxShowing.load() || !pthread_equal(pthread_self(), s_boxThread)) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl; if it died earlier, the child
    // already has another parent, which getppid reveals.
    if (getppid() != s_boxProcess) _exit(1);
}

HostDialogAnswer s_answerForTests = nullptr;

bool VideoReady() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

HostErrorButton ShowErrorBox(const char* shownText, bool ignoreAllowed) {
    // Asked before the display check, so tests get their answer on headless machines too.
    if (s_answerForTests) return s_answerForTests(shownText, ignoreAllowed);
    if (!Host_HasDisplay()) return HostErrorButton::NOT_SHOWN;

    // The box breaks lines at LF; CRs would show as stray glyphs.
    std::string text;
    for (const char* p = shownText; *p; ++p) {
        if (*p != '\r') text += *p;
    }
    std::vector<SDL_MessageBoxButtonData> buttons;
    buttons.push_back({0, (int)HostErrorButton::ABORT, "Abort"});
    if (ignoreAllowed) buttons.push_back({0, (int)HostErrorButton::IGNORE, "Ignore"});
    buttons.push_back({0, (int)HostErrorButton::COPY, "Copy"});
    buttons.push_back({0, (int)HostErrorButton::CLEAR, "Clear"});
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = "Code Error";
    box.message = text.c_str();
    box.numbuttons = (int)buttons.size();
    box.buttons = buttons.data();
    int pressed = -1;
    if (Host_ShowMessageBox(&box, &pressed) != 0) return HostErrorButton::NOT_SHOWN;
    return (HostErrorButton)pressed;  // -1 when closed without a button
}

}  // namespace

bool Host_HasDisplay() {
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return false;
    return getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr;
}

int Host_ShowMessageBox(const SDL_MessageBoxData* box, int* pressed) {
    // Fork handlers cannot be removed, so the static registers this one only once; if that fails,
    // boxes still show but untied.
    static const bool s_tied = pthread_atfork(nullptr, nullptr, TieBoxToGame) == 0;
    if (!s_tied) return SDL_ShowMessageBox(box, pressed);
    s_boxThread = pthread_self();
    s_boxProcess = getpid();
    s_boxShowing = true;
    const int shown = SDL_ShowMessageBox(box, pressed);
    s_boxShowing = false;
    return shown;
}

void Host_MessageBox(const char* title, const char* text) {
    if (!Host_HasDisplay()) return;
    const SDL_MessageBoxButtonData ok = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                         0, "OK"};
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = title ? title : "";
    box.message = text ? text : "";
    box.numbuttons = 1;
    box.buttons = &ok;
    int pressed = -1;
    Host_ShowMessageBox(&box, &pressed);
}

int Host_RunErrorDialog(std::string& text, bool ignoreAllowed) {
    // Kept apart from text: after Clear the caller's text is empty while the box shows a blank,
    // and Copy then leaves the clipboard as it was.
    std::string shown = text;
    for (;;) {
        switch (ShowErrorBox(shown.c_str(), ignoreAllowed)) {
        case HostErrorButton::ABORT: return 1;
        case HostErrorButton::IGNORE:
        case HostErrorButton::NOT_SHOWN: return 0;
        case HostErrorButton::COPY:
            if (!text.empty()) Host_SetClipboardText(text.c_str());
            break;
        case HostErrorButton::CLEAR:
            text.clear();
            shown.assign(1, ' ');  // the emptied box shows one blank
            break;
        default: break;  // closed without a choice: the dialog stays
        }
    }
}

void Host_SetDialogAnswerForTests(HostDialogAnswer answer) { s_answerForTests = answer; }

void Host_SetClipboardText(const char* text) {
    if (text && VideoReady()) SDL_SetClipboardText(text);
}

bool Host_ClipboardHasText() { return VideoReady() && SDL_HasClipboardText() == SDL_TRUE; }

std::string Host_GetClipboardText() {
    if (!VideoReady()) return "";
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    // SDL hands over an allocated string that the caller must free, hence the copy first.
    SDL_free(text);
    return copy;
}
