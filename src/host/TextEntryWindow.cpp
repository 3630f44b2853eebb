// The program's own dialog windows: a text entry (an input, or a login's
// name and password) and the message and question of the asynchronous
// dialogs, drawn with the runtime's built-in font through SDL's software
// renderer, taking SDL text input. Return or OK answers, Escape, Cancel or
// closing the window cancels an entry, Tab moves between a login's fields.
// A text entry asked for modally runs until answered, passing the events of
// other windows on to the game's message queue, so nothing the player does
// elsewhere is lost. A modeless dialog stays open while the game runs: the
// game's message pump hands it the events of its window.
#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/Dialog.h"
#include "host/WindowSdl.h"

namespace {

// Set this before a dialog opens: a Painter bakes the alpha sheet into its texture once, but looks
// up glyph boxes here on each draw, so the two must belong to the same font.
HostDialogFont s_font;

constexpr int WIDTH = 400, INPUT_HEIGHT = 150, LOGIN_HEIGHT = 190, MESSAGE_HEIGHT = 110, MARGIN = 12, FIELD_HEIGHT = 22,
              BUTTON_WIDTH = 80, BUTTON_HEIGHT = 24, LINE_HEIGHT = 16;
// Counted in UTF-8 bytes, not characters: 1024 plain letters fit, but only 512 two-byte ones.
constexpr size_t MOST_BYTES = 1024;  // what one field keeps

struct Field {
    std::string text;
    bool hidden = false;  // a password shows stars
    SDL_Rect box{};
};

enum class Outcome { WAITING, OK, CANCEL };

struct Button {
    SDL_Rect box{};
    // Not owned; the labels LayOut passes are string literals, which outlive any layout.
    const char* label;
    Outcome outcome;
};

// Fields and labels run in parallel: Draw reads labels[f] for fields[f], so both must grow
// together, as addField does.
struct Layout {
    std::vector<std::string> promptLines;
    std::vector<Field> fields;
    std::vector<std::string> labels;  // one per field, empty for none
    std::vector<Button> buttons;
    int height = INPUT_HEIGHT;
};

// Starts with one line, so empty text gives one empty line, and a trailing line break gives an
// empty last one.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the first half of a "\r\n" pair and lets the '\n' break the line, so "a\r\nb"
        // gives two lines, not three.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') lines.emplace_back();
        else lines.back() += text[i];
    }
    return lines;
}

int HeightOf(PlayerDialogKind kind) {
    switch (kind) {
    case PlayerDialogKind::LOGIN: return LOGIN_HEIGHT;
    case PlayerDialogKind::INPUT: return INPUT_HEIGHT;
    default: return MESSAGE_HEIGHT;
    }
}

// Buttons sit in the bottom right corner, the first one leftmost.
void PlaceButtons(Layout& layout, std::vector<std::pair<const char*, Outcome>> buttons) {
    const int top = layout.height - MARGIN - BUTTON_HEIGHT;
    int right = WIDTH - MARGIN;
    // Goes from last to first because only the right edge is fixed, and inserts at the front to
    // keep the given order. For OK and Cancel, Cancel lands at x = 388 - 80 = 308, then right
    // drops to 298 and OK lands at 218.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        layout.buttons.insert(layout.buttons.begin(),
                              Button{{right - BUTTON_WIDTH, top, BUTTON_WIDTH, BUTTON_HEIGHT}, it->first, it->second});
        right -= BUTTON_WIDTH + 10;
    }
}

Layout LayOut(const PlayerDialogRequest& request) {
    Layout layout;
    const bool login = request.kind == PlayerDialogKind::LOGIN;
    // Must come before PlaceButtons, which measures up from the bottom edge.
    layout.height = HeightOf(request.kind);
    layout.promptLines = SplitLines(request.text);
    // Three lines are all the space kept above the first field, which starts at 12 + 3 * 16 = 60;
    // further lines are dropped.
    if (layout.promptLines.size() > 3) layout.promptLines.resize(3);
    int y = MARGIN + 3 * LINE_HEIGHT;
    auto addField = [&](const std::string& label, const std::string& text, bool hidden) {
        Field field;
        // Keeps the rule that a field never exceeds MOST_BYTES, on which the subtraction in Append
        // relies.
        field.text = text.substr(0, MOST_BYTES);
        field.hidden = hidden;
        // In a login the label takes the left 90 pixels, so the box starts at x = 102 and is 400 -
        // 24 - 90 = 286 wide; an input's box has the full 376.
        const int labelWidth = login ? 90 : 0;
        field.box = {MARGIN + labelWidth, y, WIDTH - 2 * MARGIN - labelWidth, FIELD_HEIGHT};
        layout.fields.push_back(field);
        layout.labels.push_back(label);
        y += FIELD_HEIGHT + 8;
    };
    switch (request.kind) {
    case PlayerDialogKind::LOGIN:
        addField("Username", request.defaultText, false);
        addField("Password", request.secondText, true);
        PlaceButtons(layout, {{"OK", Outcome::OK}, {"Cancel", Outcome::CANCEL}});
        break;
    case PlayerDialogKind::INPUT:
        addField("", request.defaultText, false);
        PlaceButtons(layout, {{"OK", Outcome::OK}, {"Cancel", Outcome::CANCEL}});
        break;
    case PlayerDialogKind::QUESTION: PlaceButtons(layout, {{"Yes", Outcome::OK}, {"No", Outcome::CANCEL}}); break;
    case PlayerDialogKind::MESSAGE: PlaceButtons(layout, {{"OK", Outcome::OK}}); break;
    }
    return layout;
}

// Next UTF-8 character of text at i (a lone byte on a broken sequence).
uint32_t NextCharacter(const std::string& text, size_t& i) {
    // The caller must make sure i is inside the text. At least this one byte is used up, so a loop
    // over broken text still ends.
    const uint8_t lead = (uint8_t)text[i++];
    // The lead byte tells how many bytes follow; a stray continuation byte (0x80 to 0xBF) gets 0
    // and is returned as it is.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t c = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    // Each following byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC. A byte
    // that is no continuation ends the character early and is left for the next call.
    for (; extra > 0 && i < text.size() && ((uint8_t)text[i] & 0xC0) == 0x80; --extra) c = (c << 6) | ((uint8_t)text[i++] & 0x3F);
    return c;
}

// Takes off the continuation bytes and then the byte before them, so one Backspace removes all of
// a multi-byte character: for C3 A9, first A9, then C3. Empty text stays empty.
void DropLastCharacter(std::string& text) {
    while (!text.empty() && ((uint8_t)text.back() & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

// Appends what fits of typed text, whole characters only.
void Append(std::string& text, const char* typed) {
    std::string add = typed;
    if (text.size() + add.size() > MOST_BYTES) {
        // Cannot wrap below zero, since a field starts within MOST_BYTES and grows only through
        // this function.
        add.resize(MOST_BYTES - text.size());
        while (!add.empty() && ((uint8_t)add.back() & 0xC0) == 0x80) add.pop_back();
        // Removes the lead byte whose continuation bytes the cut took away. With 1023 bytes held,
        // a typed C3 A9 is cut to C3, which goes here, and nothing is added.
        if (!add.empty() && ((uint8_t)add.back() & 0x80) != 0) add.pop_back();
    }
    text += add;
}

// Draws rectangles and text on a renderer it does not own. Its texture belongs to that renderer,
// so a Painter must be destroyed first.
class Painter {
public:
    // Without a font, or when the surface or texture cannot be made, glyphs_ stays null: text is
    // then neither drawn nor given a width, while boxes still appear.
    Painter(SDL_Renderer* renderer) : renderer_(renderer) {
        if (!s_font.alpha || s_font.glyphs.empty()) return;
        SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, s_font.width, s_font.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!sheet) return;
        for (int y = 0; y < s_font.height; ++y) {
            // The pitch is in bytes and may be larger than width * 4, so each row is found through
            // it rather than by counting pixels.
            auto* row = (uint32_t*)((uint8_t*)sheet->pixels + (size_t)y * sheet->pitch);
            // The font's value becomes the alpha of a white pixel; white lets the colour
            // modulation in Walk choose the text's colour.
            for (int x = 0; x < s_font.width; ++x) row[x] = ((uint32_t)s_font.alpha[(size_t)y * s_font.width + x] << 24) | 0xFFFFFFu;
        }
        glyphs_ = SDL_CreateTextureFromSurface(renderer, sheet);
        SDL_FreeSurface(sheet);
        if (glyphs_) SDL_SetTextureBlendMode(glyphs_, SDL_BLENDMODE_BLEND);
    }
    ~Painter() {
        if (glyphs_) SDL_DestroyTexture(glyphs_);
    }
    // A copy would destroy the same texture a second time.
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Fill(const SDL_Rect& rect, uint32_t rgb) {
        SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
        SDL_RenderFillRect(renderer_, &rect);
    }
    void Frame(const SDL_Rect& rect, uint32_t rgb) {
        SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
        SDL_RenderDrawRect(renderer_, &rect);
    }
    // Draws text from (x, y) and gives the x after it; characters the font
    // lacks show as its last glyph (a box).
    int Text(const std::string& text, int x, int y) { return Walk(text, x, y, true); }
    int Width(const std::string& text) { return Walk(text, 0, 0, false); }

private:
    // Measuring and drawing share this loop, so a width from Width matches what Text draws. Each
    // glyph advances by its width plus one pixel: glyphs 6 and 7 wide, drawn from x = 16, return
    // 31.
    int Walk(const std::string& text, int x, int y, bool draw) {
        if (!glyphs_) return x;
        // Modulation multiplies the sheet's white by 0, which gives black; the alpha is untouched.
        SDL_SetTextureColorMod(glyphs_, 0, 0, 0);
        for (size_t i = 0; i < text.size();) {
            const uint32_t c = NextCharacter(text, i);
            const HostDialogGlyph& glyph = Glyph(c);
            const SDL_Rect from{glyph.x, glyph.y, glyph.width, glyph.height};
            const SDL_Rect to{x, y, glyph.width, glyph.height};
            if (draw && c != ' ') SDL_RenderCopy(renderer_, glyphs_, &from, &to);
            x += glyph.width + 1;
        }
        return x;
    }
    const HostDialogGlyph& Glyph(uint32_t c) const {
        // The subtraction is unsigned, so a character below the first one wraps to a huge index
        // and also falls to the last glyph: with a first of 32, character 10 gives 4294967274. The
        // list is not empty here, since Walk returns early unless the constructor found glyphs.
        const uint32_t index = c - s_font.first;
        return index < s_font.glyphs.size() ? s_font.glyphs[index] : s_font.glyphs.back();
    }
    SDL_Renderer* renderer_;
    SDL_Texture* glyphs_ = nullptr;
};

// Repaints the whole window from the layout each time; nothing is kept from the previous frame.
void Draw(SDL_Renderer* renderer, Painter& painter, const Layout& layout, size_t focus, bool caretOn) {
    SDL_SetRenderDrawColor(renderer, 0xEC, 0xEC, 0xEC, 255);
    SDL_RenderClear(renderer);
    int y = MARGIN;
    for (const std::string& line : layout.promptLines) {
        painter.Text(line, MARGIN, y);
        y += LINE_HEIGHT;
    }
    for (size_t f = 0; f < layout.fields.size(); ++f) {
        const Field& field = layout.fields[f];
        if (!layout.labels[f].empty()) painter.Text(layout.labels[f], MARGIN, field.box.y + 4);
        painter.Fill(field.box, 0xFFFFFF);
        painter.Frame(field.box, f == focus ? 0x3070C0 : 0x808080);
        std::string shown = field.hidden ? std::string(field.text.size(), '*') : field.text;
        // Long text shows its end, as it is typed.
        while (!shown.empty() && painter.Width(shown) > field.box.w - 12) shown.erase(0, 1);
        // The text starts 4 pixels in and is at most box.w - 12 wide, so its end lies at least 8
        // pixels before the box's right edge and the caret stays inside.
        const int end = painter.Text(shown, field.box.x + 4, field.box.y + 4);
        if (f == focus && caretOn) painter.Fill({end + 1, field.box.y + 3, 1, FIELD_HEIGHT - 6}, 0x000000);
    }
    for (const Button& button : layout.buttons) {
        painter.Fill(button.box, 0xDADADA);
        painter.Frame(button.box, 0x707070);
        const int width = painter.Width(button.label);
        // Centres the label: one 20 pixels wide on an 80 pixel button starts 30 pixels in.
        painter.Text(button.label, button.box.x + (button.box.w - width) / 2, button.box.y + 5);
    }
    SDL_RenderPresent(renderer);
}

// The left and top edges count as inside, the right and bottom ones do not: a button at x = 218,
// 80 wide, takes 218 to 297.
bool Inside(const SDL_Rect& rect, int x, int y) {
    const SDL_Point point{x, y};
    return SDL_PointInRect(&point, &rect);
}

// Keys of a window without fields: Return answers with the first button;
// a message or question has nothing to cancel with.
Outcome OnKey(const SDL_KeyboardEvent& key, Layout& layout, size_t& focus) {
    const SDL_Keycode symbol = key.keysym.sym;
    if (symbol == SDLK_RETURN || symbol == SDLK_KP_ENTER) return Outcome::OK;
    // Also protects the index below, as focus points at nothing when there are no fields.
    if (layout.fields.empty()) return Outcome::WAITING;
    std::string& text = layout.fields[focus].text;
    switch (symbol) {
    case SDLK_ESCAPE: return Outcome::CANCEL;
    case SDLK_BACKSPACE: DropLastCharacter(text); break;
    // Wraps from the last field to the first; with a single field, (0 + 1) % 1 leaves the focus
    // where it is.
    case SDLK_TAB: focus = (focus + 1) % layout.fields.size(); break;
    // Only Ctrl+V acts here. A plain v reaches the field as an SDL_TEXTINPUT event, so adding it
    // here too would type it twice.
    case SDLK_v:
        if ((key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
            char* pasted = SDL_GetClipboardText();
            std::string line = pasted ? pasted : "";
            // SDL hands the clipboard text over to the caller, so it is freed once copied;
            // SDL_free accepts null.
            SDL_free(pasted);
            // A field holds one line, so a paste stops at the first line break; without one, the
            // search gives npos and the whole text is kept.
            line = line.substr(0, line.find_first_of("\r\n"));
            Append(text, line.c_str());
        }
        break;
    default: break;
    }
    return Outcome::WAITING;
}

// SDL keeps the window's id in a different member for each event type. The 0 for other types
// matches no window, as SDL's ids start at 1, so a dialog never claims those events.
Uint32 WindowOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
    }
}

// One dialog window: drawn on its own software renderer, fed the events
// meant for it.
class DialogWindow {
public:
    explicit DialogWindow(const PlayerDialogRequest& request) : layout_(LayOut(request)), kind_(request.kind) {
        window_ = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIDTH,
                                   layout_.height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        // Leaves the object closed, which IsOpen reports; the destructor still frees a window that
        // was made without a renderer.
        if (!renderer_) return;
        painter_ = std::make_unique<Painter>(renderer_);
        // Must be read before SDL_StartTextInput changes it. Text input is one switch for the
        // whole program, so the destructor leaves it on when it was already on here.
        typingBefore_ = SDL_IsTextInputActive();
        if (!layout_.fields.empty()) SDL_StartTextInput();
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
    }
    ~DialogWindow() {
        // Goes before the renderer, which owns the painter's texture.
        painter_.reset();
        if (!layout_.fields.empty() && !typingBefore_) SDL_StopTextInput();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Must be true before Refresh is called, since that uses the painter and renderer without
    // checking them.
    bool IsOpen() const { return renderer_ != nullptr; }
    bool Owns(const SDL_Event& event) const { return window_ && WindowOf(event) == SDL_GetWindowID(window_); }

    // Redraws when something changed or the caret blinks.
    void Refresh() {
        // The caret is on for half a second and off for the next: 1200 ms gives 2, on; 1700 ms
        // gives 3, off.
        const bool caretOn = (SDL_GetTicks() / 500) % 2 == 0;
        if (!dirty_ && caretOn == caretOn_) return;
        dirty_ = false;
        caretOn_ = caretOn;
        Draw(renderer_, *painter_, layout_, focus_, caretOn);
    }

    // Expects an event that Owns has accepted. Any such event marks the window for redrawing, so
    // one that was uncovered or restored is painted again too.
    Outcome Take(const SDL_Event& event) {
        dirty_ = true;
        switch (event.type) {
        case SDL_WINDOWEVENT:
            // A message or question closes only through its buttons.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE && !layout_.fields.empty()) return Outcome::CANCEL;
            break;
        case SDL_TEXTINPUT:
            if (!layout_.fields.empty()) Append(layout_.fields[focus_].text, event.text.text);
            break;
        case SDL_KEYDOWN: return OnKey(event.key, layout_, focus_);
        case SDL_MOUSEBUTTONDOWN: {
            const int x = event.button.x, y = event.button.y;
            for (size_t f = 0; f < layout_.fields.size(); ++f)
                if (Inside(layout_.fields[f].box, x, y)) focus_ = f;
            // A button answers when the mouse is pressed, without waiting for the release.
            for (const Button& button : layout_.buttons)
                if (Inside(button.box, x, y)) return button.outcome;
            break;
        }
        default: break;
        }
        return Outcome::WAITING;
    }

    // Anything but OK returns the answer with ok false and no text filled in, so what was typed is
    // not passed on after a cancel.
    PlayerDialogAnswer Answer(Outcome outcome) const {
        PlayerDialogAnswer answer;
        answer.ok = outcome == Outcome::OK;
        if (!answer.ok) return answer;
        switch (kind_) {
        case PlayerDialogKind::MESSAGE: answer.text = "OK"; break;
        case PlayerDialogKind::QUESTION: answer.text = '1'; break;
        default:
            // Only an input or a login gets here, and LayOut gives both at least one field.
            answer.text = layout_.fields[0].text;
            if (layout_.fields.size() > 1) answer.second = layout_.fields[1].text;
        }
        return answer;
    }

private:
    Layout layout_;
    PlayerDialogKind kind_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Painter> painter_;
    bool typingBefore_ = false;
    size_t focus_ = 0;
    // Starts dirty so that the first Refresh paints even if the caret is in its off phase.
    bool dirty_ = true, caretOn_ = false;
};

// The dialog left open while the game runs, and whom its answer goes to.
std::unique_ptr<DialogWindow> s_modeless;
// Set and cleared together with s_modeless; it means something only while that dialog is open.
HostDialogAnswered s_answered = nullptr;

}  // namespace

void Host_SetDialogFont(HostDialogFont font) { s_font = std::move(font); }

PlayerDialogAnswer Host_RunTextEntry(const PlayerDialogRequest& request) {
    DialogWindow window(request);
    if (!window.IsOpen()) return {};  // a window that cannot open answers Cancel
    Outcome outcome = Outcome::WAITING;
    while (outcome == Outcome::WAITING) {
        window.Refresh();
        SDL_Event event;
        // The 100 ms limit brings the loop back to Refresh without any event, so the caret keeps
        // blinking.
        if (!SDL_WaitEventTimeout(&event, 100)) continue;
        if (event.type == SDL_QUIT) {
            Host_TranslateSdlEvent(event);  // the game still hears it once the window closes
            outcome = Outcome::CANCEL;
        } else if (window.Owns(event)) {
            outcome = window.Take(event);
        } else if (!Host_ModelessDialogTakes(event)) {
            Host_TranslateSdlEvent(event);
        }
    }
    return window.Answer(outcome);
}

// Only one modeless dialog can be open. On false, because one is open already or the window
// failed, the callback is not kept and will not be called for this request.
bool Host_OpenModelessDialog(const PlayerDialogRequest& request, HostDialogAnswered answered) {
    if (s_modeless) return false;
    auto window = std::make_unique<DialogWindow>(request);
    if (!window->IsOpen()) return false;
    // Paints at once, so the window is not blank until the message pump next refreshes it.
    window->Refresh();
    s_modeless = std::move(window);
    s_answered = answered;
    return true;
}

// Drops the dialog without calling back; does nothing when none is open.
void Host_CloseModelessDialog() {
    s_modeless.reset();
    s_answered = nullptr;
}

// True means the event was the dialog's and is used up; on false the caller must pass it on.
bool Host_ModelessDialogTakes(const SDL_Event& event) {
    if (!s_modeless || !s_modeless->Owns(event)) return false;
    const Outcome outcome = s_modeless->Take(event);
    if (outcome == Outcome::WAITING) return true;
    // Closed before the answer goes out: the answer may open the next one.
    const PlayerDialogAnswer answer = s_modeless->Answer(outcome);
    // Copied first because closing clears s_answered. Closing must come before the call, as
    // Host_OpenModelessDialog refuses while a dialog is still open.
    const HostDialogAnswered answered = s_answered;
    Host_CloseModelessDialog();
    if (answered) answered(answer);
    return true;
}

// Cheap to call often: Refresh draws only after an event or when the caret changes phase.
void Host_RefreshModelessDialog() {
    if (s_modeless) s_modeless->Refresh();
}
