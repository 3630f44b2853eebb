// The built-in game's title screen as a player sees it, in a real window on
// an X server of its own (1280 x 1024): no two of its elements overlap (the
// logo card, the credits, the how-to-play picture and what is drawn over it,
// the text buttons and the toggles) and every line of text shows whole.
// Where each element lies comes from where the title room and its objects
// put it (positions, sprite origins and boxes); where each text line lies,
// from its font's metrics at the place it is written. The picture then has
// to show each line's ink across its whole width, inside its own element.
// With KORVANE_TEST_PICTURES naming a folder the picture is saved there.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GameTables.h"
#include "host/gpu/image/PngEncoder.h"
#include "support/XServer.h"

namespace {

using namespace xrun;
using namespace game_tables;

constexpr int SCREEN_WIDTH = 1280, SCREEN_HEIGHT = 1024;
constexpr int ROOM_WIDTH = 960, ROOM_HEIGHT = 540;
constexpr const char* BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* BOOK_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Room pixels, right and bottom exclusive.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool Holds(const Box& o) const { return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom; }
    std::string Text() const {
        char out[80];
        snprintf(out, sizeof out, "(%.0f, %.0f)-(%.0f, %.0f)", left, top, right, bottom);
        return out;
    }
};

// A sprite drawn unscaled at (x, y): its stored box.
Box SpriteBox(int32_t sprite, double x, double y) {
    const SpriteEntry& s = kSprites[sprite];
    const double left = x - s.xorigin, top = y - s.yorigin;
    return {left + s.left, top + s.top, left + s.right + 1, top + s.bottom + 1};
}

// An eye turned to any angle about its origin: the art is a disc of radius
// 34 whose centre lies a pixel off the origin, so at any angle it stays
// within 35 pixels of it (and one more for the edge's smoothing).
Box EyeBox(double x, double y, double scale) {
    const double r = 35 * scale + 1;
    return {x - r, y - r, x + r, y + r};
}

// Something drawn on the title screen; `owner` is the element it is drawn
// on (-1: none), which it may overlap.
struct Element {
    std::string name;
    Box box;
    int owner = -1;
};

// A line of text: where its font puts it, the element it belongs to, and
// its colour in the picture.
struct TextLine {
    std::string text;
    Box box;
    int owner = -1;
    uint32_t colour = 0;
    int tolerance = 24;
};

// Advance width, ascent and descent (below the baseline, positive) of a
// text in DejaVu Sans at a pixel size, as the builder renders it.
struct TextMetrics {
    double width = 0, ascent = 0, descent = 0;
};
std::optional<TextMetrics> Measure(const char* fontPath, double pixelSize, const std::string& text) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library)) return std::nullopt;
    std::optional<TextMetrics> out;
    if (FT_New_Face(library, fontPath, 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) == 0) {
        TextMetrics m;
        m.ascent = double((face->size->metrics.ascender + 63) >> 6);
        m.descent = -double(face->size->metrics.descender >> 6);
        for (unsigned char c : text)
            if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) m.width += face->glyph->advance.x / 64.0;
        out = m;
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// The title screen as the title room and its objects lay it out.
struct TitleLayout {
    std::vector<Element> elements;
    std::vector<TextLine> lines;
    std::string problems;  // fonts that could not be read

    int Add(const std::string& name, const Box& box, int owner = -1) {
        elements.push_back({name, box, owner});
        return int(elements.size()) - 1;
    }
    int Find(int32_t sprite) const {
        for (size_t k = 0; k < elements.size(); ++k)
            if (elements[k].name == kSprites[sprite].name) return int(k);
        return -1;
    }
    // A line centred on x with its top at y, as draw_text writes it.
    void AddWritten(const std::string& text, double x, double y, int owner) {
        const auto m = Measure(BOLD_FONT, 24, text);
        if (!m) return void(problems += "no font for \"" + text + "\"\n");
        lines.push_back({text, {x - m->width / 2, y, x + m->width / 2, y + m->ascent + m->descent}, owner, 0xFFFFFF});
    }
    void AddLettering(const ArtText& art) {
        const int owner = Find(art.sprite);
        const auto m = Measure(art.bold ? BOLD_FONT : BOOK_FONT, art.size, art.text);
        if (owner < 0 || !m) return void(problems += std::string("cannot place \"") + art.text + "\"\n");
        const Box& sprite = elements[owner].box;
        const double left = sprite.left - kSprites[art.sprite].left, top = sprite.top - kSprites[art.sprite].top;
        lines.push_back({art.text,
                         {left + art.centreX - m->width / 2, top + art.baseline - m->ascent,
                          left + art.centreX + m->width / 2, top + art.baseline + m->descent},
                         owner, art.colour, art.bold ? 24 : 40});
    }
};

// oTitleControl's creations and drawing, and the buttons' labels. (The
// music toggle's value line is written in whatever font and alignment are
// in force then: the picture shows where it went.)
TitleLayout TitleScreen() {
    TitleLayout t;
    const int card = t.Add("logo card", SpriteBox(sLogoBack, 20, 30));
    const int logo = t.Add(kSprites[sLogo].name, SpriteBox(sLogo, 20, 30), card);
    t.Add("upper logo eye", EyeBox(133, 68, 0.8), logo);
    t.Add("lower logo eye", EyeBox(133, 146, 0.8), logo);
    t.Add(kSprites[sCredit].name, SpriteBox(sCredit, 38, 270));
    const int howToPlay = t.Add(kSprites[sHowToPlay].name, SpriteBox(sHowToPlay, 400, 40));
    t.Add("A and D eye", EyeBox(688, 227, 1), howToPlay);
    t.Add("arrow keys' eye", EyeBox(803, 227, 1), howToPlay);
    t.Add("A key", SpriteBox(sAButton, 627, 141), howToPlay);
    t.Add("D key", SpriteBox(sDButton, 700, 142), howToPlay);
    t.Add("left key", SpriteBox(sLeftButton, 747, 142), howToPlay);
    t.Add("right key", SpriteBox(sRightButton, 820, 141), howToPlay);
    const int start = t.Add("Start button", SpriteBox(sprite1, 110, 460));
    const int quit = t.Add("Quit button", SpriteBox(sprite1, 294, 460));
    t.Add("music toggle", SpriteBox(sMusicOn, 34, 382));
    t.Add("effects toggle", SpriteBox(sSFXOn, 85, 382));
    t.Add("full-screen toggle", SpriteBox(sFullScreenOn, 136, 382));
    t.AddWritten("Start", 110, 460 - 20, start);
    t.AddWritten("Quit", 294, 460 - 20, quit);
    for (const ArtText& art : kTitleTexts) t.AddLettering(art);
    return t;
}

bool Owns(const std::vector<Element>& elements, int owner, int element) {
    for (int k = element; k >= 0; k = elements[k].owner)
        if (k == owner) return true;
    return false;
}

// ---- The picture ----

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top first
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Picture TakePicture(Display* display, int left, int top) {
    Picture picture;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, ROOM_WIDTH, ROOM_HEIGHT, AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = ROOM_WIDTH;
    picture.height = ROOM_HEIGHT;
    picture.pixels.resize(size_t(ROOM_WIDTH) * ROOM_HEIGHT);
    for (int y = 0; y < ROOM_HEIGHT; ++y)
        for (int x = 0; x < ROOM_WIDTH; ++x) picture.pixels[size_t(y) * ROOM_WIDTH + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return picture;
}

bool SavePicture(const Picture& picture, const std::string& path) {
    std::vector<uint8_t> rgba(picture.pixels.size() * 4);
    for (size_t k = 0; k < picture.pixels.size(); ++k) {
        const uint32_t p = picture.pixels[k];
        rgba[k * 4] = uint8_t(p >> 16), rgba[k * 4 + 1] = uint8_t(p >> 8), rgba[k * 4 + 2] = uint8_t(p), rgba[k * 4 + 3] = 255;
    }
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < picture.height; ++y) rows.push_back(rgba.data() + size_t(y) * picture.width * 4);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    const auto sink = [](void* context, const uint8_t* bytes, size_t size) {
        return fwrite(bytes, 1, size, static_cast<FILE*>(context)) == size;
    };
    const bool written = gpu::EncodePng(rows.data(), uint32_t(picture.width), uint32_t(picture.height), sink, file) ==
                         gpu::PngWriteStage::Done;
    return fclose(file) == 0 && written;
}

// The extent of the line's ink (pixels of its colour) in the picture,
// looked for a few pixels around where its font puts it.
std::optional<Box> Ink(const Picture& picture, const TextLine& line) {
    const int x0 = std::max(0, int(line.box.left) - 3), x1 = std::min(picture.width, int(line.box.right) + 4);
    const int y0 = std::max(0, int(line.box.top) - 3), y1 = std::min(picture.height, int(line.box.bottom) + 4);
    std::optional<Box> ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!Near(picture.At(x, y), line.colour, line.tolerance)) continue;
            if (!ink) ink = Box{double(x), double(y), double(x + 1), double(y + 1)};
            ink->left = std::min(ink->left, double(x)), ink->right = std::max(ink->right, double(x + 1));
            ink->top = std::min(ink->top, double(y)), ink->bottom = std::max(ink->bottom, double(y + 1));
        }
    return ink;
}

// ---- The layout alone ----

// No element or line meets another unless one is drawn on the other; each
// line lies inside the element it belongs to and the whole screen inside
// the room.
TEST(TitleLayout, NoTwoElementsOrLinesOverlapAndEachLineLiesInItsElement) {
    const TitleLayout t = TitleScreen();
    ASSERT_TRUE(t.problems.empty()) << t.problems;
    const Box room{0, 0, ROOM_WIDTH, ROOM_HEIGHT};
    const auto& e = t.elements;
    for (size_t a = 0; a < e.size(); ++a) {
        EXPECT_TRUE(room.Holds(e[a].box)) << e[a].name << " leaves the room: " << e[a].box.Text();
        for (size_t b = a + 1; b < e.size(); ++b)
            if (!Owns(e, int(a), int(b)) && !Owns(e, int(b), int(a))) {
                EXPECT_FALSE(e[a].box.Meets(e[b].box))
                    << e[a].name << " " << e[a].box.Text() << " meets " << e[b].name << " " << e[b].box.Text();
            }
    }
    for (size_t a = 0; a < t.lines.size(); ++a) {
        const TextLine& line = t.lines[a];
        if (line.owner >= 0) {
            EXPECT_TRUE(e[line.owner].box.Holds(line.box))
                << "\"" << line.text << "\" " << line.box.Text() << " leaves " << e[line.owner].name << " "
                << e[line.owner].box.Text();
        }
        for (size_t k = 0; k < e.size(); ++k)
            if (line.owner < 0 || !Owns(e, int(k), line.owner)) {
                EXPECT_FALSE(line.box.Meets(e[k].box))
                    << "\"" << line.text << "\" " << line.box.Text() << " meets " << e[k].name << " " << e[k].box.Text();
            }
        for (size_t b = a + 1; b < t.lines.size(); ++b)
            EXPECT_FALSE(line.box.Meets(t.lines[b].box)) << "\"" << line.text << "\" meets \"" << t.lines[b].text << "\"";
    }
}

// The logo gives the game's whole name, the one its window carries.
TEST(TitleLayout, TheLogoNamesTheGame) {
    std::vector<std::string> logo;
    for (const ArtText& art : kTitleTexts)
        if (art.sprite == sLogo) logo.push_back(art.text);
    EXPECT_EQ(logo, std::vector<std::string>{"Lizard Lunch"});
}

// ---- The window ----

TEST(TitleLayout, InAWindowEveryLineShowsWhole) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const TitleLayout t = TitleScreen();
    ASSERT_TRUE(t.problems.empty()) << t.problems;
    XServer server;
    ASSERT_TRUE(server.Start(xvfb, SCREEN_WIDTH, SCREEN_HEIGHT));
    Display* display = server.connection;
    const pid_t game = Spawn(KORVANE_BINARY, {},
                             EnvironmentWith({{"DISPLAY", server.name},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"ALSOFT_DRIVERS", "null"},
                                              {"ASAN_OPTIONS", "detect_leaks=0"}}),
                             true);
    ASSERT_GT(game, 0);
    // The title is up once the how-to-play picture's cream shows; the
    // pointer rests at the room's bottom right, where the eyes look.
    int left = 0, top = 0;
    const bool shown = WaitFor([&] {
        return FindWindowOfSize(display, ROOM_WIDTH, ROOM_HEIGHT, &left, &top) &&
               Near(ScreenPixel(display, left + 420, top + 240), 0xFFF8E1);
    });
    Picture picture;
    if (shown) {
        XTestFakeMotionEvent(display, -1, left + ROOM_WIDTH - 5, top + ROOM_HEIGHT - 5, CurrentTime);
        XSync(display, False);
        // The labels' settings come in force over some frames: the picture
        // is taken again until the music toggle's value line and every line
        // of text show whole (the checks below say what is missing if not).
        WaitFor([&] {
            picture = TakePicture(display, left, top);
            const auto value = Ink(picture, {"1", {0, 382 - 45, 120, 382 - 4}, -1, 0xFFFFFF});
            if (!value) return false;
            for (const Element& e : t.elements)
                if (value->Meets(e.box)) return false;
            for (const TextLine& line : t.lines) {
                if (value->Meets(line.box)) return false;
                const auto ink = Ink(picture, line);
                if (!ink || ink->right - ink->left < 0.85 * (line.box.right - line.box.left) - 2) return false;
            }
            return true;
        });
    }
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    ASSERT_TRUE(shown) << "the title screen did not show in its window";
    ASSERT_EQ(picture.width, ROOM_WIDTH);
    if (const char* folder = getenv("KORVANE_TEST_PICTURES")) {
        EXPECT_TRUE(SavePicture(picture, std::string(folder) + "/title_screen.png"));
    }

    // The music toggle's value line ("1"), written 40 px above the toggle,
    // whichever way it is aligned.
    const auto valueLine = Ink(picture, {"1", {0, 382 - 45, 120, 382 - 4}, -1, 0xFFFFFF});
    ASSERT_TRUE(valueLine.has_value()) << "the music toggle's value line does not show";
    for (const Element& e : t.elements)
        EXPECT_FALSE(valueLine->Meets(e.box)) << "the value line " << valueLine->Text() << " meets " << e.name;
    for (const TextLine& line : t.lines)
        EXPECT_FALSE(valueLine->Meets(line.box)) << "the value line meets \"" << line.text << "\"";

    for (const TextLine& line : t.lines) {
        const auto ink = Ink(picture, line);
        ASSERT_TRUE(ink.has_value()) << "\"" << line.text << "\" does not show at " << line.box.Text();
        // Whole: its ink spans nearly the whole advance, the side bearings
        // aside; a line cut or covered at either end falls short.
        const double width = line.box.right - line.box.left;
        EXPECT_GE(ink->right - ink->left, 0.85 * width - 2)
            << "\"" << line.text << "\" shows only " << ink->Text() << " of " << line.box.Text();
    }
}

}  // namespace
