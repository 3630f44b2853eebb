// The window that asks the player for text (an input, or a login's name and
// password): a small modal window of its own, drawn with the runtime's
// built-in font through SDL's software renderer, taking SDL text input.
// Return or OK answers, Escape, Cancel or closing the window cancels, Tab
// moves between a login's fields. Events of other windows meanwhile go on to
// the game's message queue, so nothing the player does elsewhere is lost.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/Dialog.h"
#include "host/WindowSdl.h"

namespace {

HostDialogFont s_font;

constexpr int WIDTH = 400, INPUT_HEIGHT = 150, LOGIN_HEIGHT = 190, MARGIN = 12, FIELD_HEIGHT = 22,
              BUTTON_WIDTH = 80, BUTTON_HEIGHT = 24, LINE_HEIGHT = 16;
constexpr size_t MOST_BYTES = 1024;  // what one field keeps

struct Field {
    std::string text;
    bool hidden = false;  // a password shows stars
    SDL_Rect box{};
};

struct Layout {
    std::vector<std::string> promptLines;
    std::vector<Field> fields;
    std::vector<std::string> labels;  // one per field, empty for none
    SDL_Rect ok{}, cancel{};
    int height = INPUT_HEIGHT;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') lines.emplace_back();
        else lines.back() += text[i];
    }
    return lines;
}

Layout LayOut(const PlayerDialogRequest& request) {
    Layout layout;
    const bool login = request.kind == PlayerDialogKind::LOGIN;
    layout.height = login ? LOGIN_HEIGHT : INPUT_HEIGHT;
    layout.promptLines = SplitLines(request.text);
    if (layout.promptLines.size() > 3) layout.promptLines.resize(3);
    int y = MARGIN + 3 * LINE_HEIGHT;
    auto addField = [&](const std::string& label, const std::string& text, bool hidden) {
        Field field;
        field.text = text.substr(0, MOST_BYTES);
        field.hidden = hidden;
        const int labelWidth = login ? 90 : 0;
        field.box = {MARGIN + labelWidth, y, WIDTH - 2 * MARGIN - labelWidth, FIELD_HEIGHT};
        layout.fields.push_back(field);
        layout.labels.push_back(label);
        y += FIELD_HEIGHT + 8;
    };
    if (login) {
        addField("Name:", request.defaultText, false);
        addField("Password:", request.secondText, true);
    } else {
        addField("", request.defaultText, false);
    }
    const int buttonsTop = layout.height - MARGIN - BUTTON_HEIGHT;
    layout.cancel = {WIDTH - MARGIN - BUTTON_WIDTH, buttonsTop, BUTTON_WIDTH, BUTTON_HEIGHT};
    layout.ok = {layout.cancel.x - 10 - BUTTON_WIDTH, buttonsTop, BUTTON_WIDTH, BUTTON_HEIGHT};
    return layout;
}

// Next UTF-8 character of text at i (a lone byte on a broken sequence).
uint32_t NextCharacter(const std::string& text, size_t& i) {
    const uint8_t lead = (uint8_t)text[i++];
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t c = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    for (; extra > 0 && i < text.size() && ((uint8_t)text[i] & 0xC0) == 0x80; --extra) c = (c << 6) | ((uint8_t)text[i++] & 0x3F);
    return c;
}

void DropLastCharacter(std::string& text) {
    while (!text.empty() && ((uint8_t)text.back() & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

// Appends what fits of typed text, whole characters only.
void Append(std::string& text, const char* typed) {
    std::string add = typed;
    if (text.size() + add.size() > MOST_BYTES) {
        add.resize(MOST_BYTES - text.size());
        while (!add.empty() && ((uint8_t)add.back() & 0xC0) == 0x80) add.pop_back();
        if (!add.empty() && ((uint8_t)add.back() & 0x80) != 0) add.pop_back();
    }
    text += add;
}

class Painter {
public:
    Painter(SDL_Renderer* renderer) : renderer_(renderer) {
        if (!s_font.alpha || s_font.glyphs.empty()) return;
        SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, s_font.width, s_font.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!sheet) return;
        for (int y = 0; y < s_font.height; ++y) {
            auto* row = (uint32_t*)((uint8_t*)sheet->pixels + (size_t)y * sheet->pitch);
            for (int x = 0; x < s_font.width; ++x) row[x] = ((uint32_t)s_font.alpha[(size_t)y * s_font.width + x] << 24) | 0xFFFFFFu;
        }
        glyphs_ = SDL_CreateTextureFromSurface(renderer, sheet);
        SDL_FreeSurface(sheet);
        if (glyphs_) SDL_SetTextureBlendMode(glyphs_, SDL_BLENDMODE_BLEND);
    }
    ~Painter() {
        if (glyphs_) SDL_DestroyTexture(glyphs_);
    }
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
    int Walk(const std::string& text, int x, int y, bool draw) {
        if (!glyphs_) return x;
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
        const uint32_t index = c - s_font.first;
        return index < s_font.glyphs.size() ? s_font.glyphs[index] : s_font.glyphs.back();
    }
    SDL_Renderer* renderer_;
    SDL_Texture* glyphs_ = nullptr;
};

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
        const int end = painter.Text(shown, field.box.x + 4, field.box.y + 4);
        if (f == focus && caretOn) painter.Fill({end + 1, field.box.y + 3, 1, FIELD_HEIGHT - 6}, 0x000000);
    }
    for (const auto& [rect, label] : {std::pair{layout.ok, "OK"}, std::pair{layout.cancel, "Cancel"}}) {
        painter.Fill(rect, 0xDADADA);
        painter.Frame(rect, 0x707070);
        const int width = painter.Width(label);
        painter.Text(label, rect.x + (rect.w - width) / 2, rect.y + 5);
    }
    SDL_RenderPresent(renderer);
}

bool Inside(const SDL_Rect& rect, int x, int y) {
    const SDL_Point point{x, y};
    return SDL_PointInRect(&point, &rect);
}

enum class Outcome { WAITING, OK, CANCEL };

Outcome OnKey(const SDL_KeyboardEvent& key, Layout& layout, size_t& focus) {
    std::string& text = layout.fields[focus].text;
    switch (key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Outcome::OK;
    case SDLK_ESCAPE: return Outcome::CANCEL;
    case SDLK_BACKSPACE: DropLastCharacter(text); break;
    case SDLK_TAB: focus = (focus + 1) % layout.fields.size(); break;
    case SDLK_v:
        if ((key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
            char* pasted = SDL_GetClipboardText();
            std::string line = pasted ? pasted : "";
            SDL_free(pasted);
            line = line.substr(0, line.find_first_of("\r\n"));
            Append(text, line.c_str());
        }
        break;
    default: break;
    }
    return Outcome::WAITING;
}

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

// Runs the window until the player answers; false when it could not open.
bool RunWindow(const PlayerDialogRequest& request, PlayerDialogAnswer& answer) {
    Layout layout = LayOut(request);
    SDL_Window* window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIDTH,
                                          layout.height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!window) return false;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        SDL_DestroyWindow(window);
        return false;
    }
    const Uint32 id = SDL_GetWindowID(window);
    const bool typingBefore = SDL_IsTextInputActive();
    SDL_StartTextInput();
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    Outcome outcome = Outcome::WAITING;
    size_t focus = 0;
    {
        Painter painter(renderer);
        while (outcome == Outcome::WAITING) {
            Draw(renderer, painter, layout, focus, (SDL_GetTicks() / 500) % 2 == 0);
            SDL_Event event;
            if (!SDL_WaitEventTimeout(&event, 100)) continue;
            if (event.type == SDL_QUIT) {
                Host_TranslateSdlEvent(event);  // the game still hears it once the window closes
                outcome = Outcome::CANCEL;
                continue;
            }
            if (WindowOf(event) != id) {
                Host_TranslateSdlEvent(event);
                continue;
            }
            switch (event.type) {
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) outcome = Outcome::CANCEL;
                break;
            case SDL_TEXTINPUT: Append(layout.fields[focus].text, event.text.text); break;
            case SDL_KEYDOWN: outcome = OnKey(event.key, layout, focus); break;
            case SDL_MOUSEBUTTONDOWN: {
                const int x = event.button.x, y = event.button.y;
                if (Inside(layout.ok, x, y)) outcome = Outcome::OK;
                else if (Inside(layout.cancel, x, y)) outcome = Outcome::CANCEL;
                for (size_t f = 0; f < layout.fields.size(); ++f)
                    if (Inside(layout.fields[f].box, x, y)) focus = f;
                break;
            }
            default: break;
            }
        }
    }
    if (!typingBefore) SDL_StopTextInput();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    answer.ok = outcome == Outcome::OK;
    if (answer.ok) {
        answer.text = layout.fields[0].text;
        if (layout.fields.size() > 1) answer.second = layout.fields[1].text;
    }
    return true;
}

}  // namespace

void Host_SetDialogFont(HostDialogFont font) { s_font = std::move(font); }

PlayerDialogAnswer Host_RunTextEntry(const PlayerDialogRequest& request) {
    PlayerDialogAnswer answer;
    RunWindow(request, answer);  // a window that cannot open answers Cancel
    return answer;
}
