#include "host/Dialog.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

HostDialogAnswer s_answerForTests = nullptr;

bool VideoReady() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

HostErrorButton ShowErrorBox(const char* shownText, bool ignoreAllowed) {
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
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return HostErrorButton::NOT_SHOWN;
    return (HostErrorButton)pressed;  // -1 when closed without a button
}

}  // namespace

bool Host_HasDisplay() {
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return false;
    return getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr;
}

void Host_MessageBox(const char* title, const char* text) {
    if (!Host_HasDisplay()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", text ? text : "", nullptr);
}

int Host_RunErrorDialog(std::string& text, bool ignoreAllowed) {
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
    SDL_free(text);
    return copy;
}
