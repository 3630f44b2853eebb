/*
 * Answers the player's dialogs, either from a script file or with the system's message box and
 * text entry. PlayerDialog_Run chooses: with a script named in the environment, or with no
 * display, ScriptedAnswer records the dialog and takes the next script line; otherwise
 * SystemAnswer asks the player. The script's lines and the position in them are shared by all
 * dialogs of the run, so answers are matched to dialogs purely by order.
 */
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/Dialog.h"
#include "host/SdlMessageBox.h"

namespace {

// Indexed by the numeric value of PlayerDialogKind, so the order here must follow that enum.
const char* const KIND_NAMES[] = {"message", "question", "input", "login"};

// The scripted answers, read once per run, and how many were taken.
struct Script {
    bool loaded = false;
    std::vector<std::string> lines;
    size_t taken = 0;
};
Script s_script;

const char* ScriptPath() { return getenv("KORVANE_DIALOG_SCRIPT"); }

void LoadScript() {
    if (s_script.loaded) return;
    // Set before the file is opened, so a script that cannot be read is not tried again and acts
    // as one without lines.
    s_script.loaded = true;
    const char* path = ScriptPath();
    if (!path) return;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        s_script.lines.push_back(line);
    }
}

void RecordShown(const PlayerDialogRequest& request) {
    const char* path = ScriptPath();
    if (!path) return;
    FILE* out = fopen((std::string(path) + ".shown").c_str(), "ab");
    if (!out) return;
    // A question titled Quit with the text "Sure?" and no default is recorded as
    // "question|Quit|Sure?|".
    std::string line = std::string(KIND_NAMES[(int)request.kind]) + "|" + request.title + "|" + request.text + "|" +
                       request.defaultText;
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = '^';  // one dialog, one line
    }
    fprintf(out, "%s\n", line.c_str());
    fclose(out);
}

PlayerDialogAnswer ScriptedAnswer(const PlayerDialogRequest& request) {
    LoadScript();
    RecordShown(request);
    PlayerDialogAnswer answer;
    if (s_script.taken >= s_script.lines.size()) return answer;
    // Each dialog uses up one line, even a line that does not start with '=' and so gives the
    // default answer. A lone '=' accepts with empty text.
    const std::string& line = s_script.lines[s_script.taken++];
    if (line.empty() || line[0] != '=') return answer;
    answer.ok = true;
    answer.text = line.substr(1);
    if (request.kind == PlayerDialogKind::LOGIN) {
        // The first '#' splits the line: "=ann#a#b" gives the text "ann" and the second text
        // "a#b". The second part is copied out before the resize cuts it off.
        const size_t hash = answer.text.find('#');
        if (hash != std::string::npos) {
            answer.second = answer.text.substr(hash + 1);
            answer.text.resize(hash);
        }
    }
    return answer;
}

// The message box breaks lines at LF; a CR alone is a line break too.
std::string BoxText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    }
    return out;
}

// Gives the id of the button pressed, -1 when the box could not be shown.
int ShowBox(const PlayerDialogRequest& request, std::vector<SDL_MessageBoxButtonData> buttons) {
    // The box only points at this string and at the request's title, so both must live until the
    // call returns.
    const std::string text = BoxText(request.text);
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = request.title.c_str();
    box.message = text.c_str();
    box.numbuttons = (int)buttons.size();
    box.buttons = buttons.data();
    int pressed = -1;
    if (Host_ShowMessageBox(&box, &pressed) != 0) return -1;
    return pressed;
}

PlayerDialogAnswer SystemAnswer(const PlayerDialogRequest& request) {
    PlayerDialogAnswer answer;
    switch (request.kind) {
    case PlayerDialogKind::MESSAGE:
        answer.ok = ShowBox(request, {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"}}) == 1;
        if (answer.ok) answer.text = "OK";
        break;
    case PlayerDialogKind::QUESTION:
        // Only id 1 accepts; No (0) and a box that could not be shown (-1) both leave ok false.
        answer.ok = ShowBox(request, {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"}, {0, 0, "No"}}) == 1;
        if (answer.ok) answer.text = '1';
        break;
    case PlayerDialogKind::INPUT:
    case PlayerDialogKind::LOGIN: answer = Host_RunTextEntry(request); break;
    }
    return answer;
}

}  // namespace

PlayerDialogAnswer PlayerDialog_Run(const PlayerDialogRequest& request) {
    // Nobody sees a message without a display: a headless run still shows
    // what the game said, on standard error.
    if (request.kind == PlayerDialogKind::MESSAGE && !Host_HasDisplay()) {
        fprintf(stderr, "%s\n", BoxText(request.text).c_str());
        fflush(stderr);
    }
    if (PlayerDialog_Scripted()) return ScriptedAnswer(request);
    return SystemAnswer(request);
}

// Without a display a dialog counts as scripted even when no script is named; it then gets the
// default answer instead of waiting for a player.
bool PlayerDialog_Scripted() { return ScriptPath() || !Host_HasDisplay(); }
