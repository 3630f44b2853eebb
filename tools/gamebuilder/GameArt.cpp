/*
 * Turns a sprite number and frame, or a background index, into a finished picture. DrawSpriteFrame
 * sizes a canvas from kSprites, clips it to the entry's rectangle and passes it to the drawing
 * code for that sprite; DrawBackground paints a full layer itself. Shapes are blended in call
 * order, from back to front, so moving a call changes what hides what. Positions are pixel numbers
 * in each sprite's own space and depend on the sizes in the tables.
 */
#include "GameArt.h"

#include <cmath>
#include <string>

#include "GameTables.h"

using namespace game_tables;

namespace {

// All are opaque except kPanel, which lets 15 percent of what lies behind it through.
const Rgba kLizard = Colour(0x5DBB63), kLizardDark = Colour(0x2E7D32), kLizardLight = Colour(0x9CCC65),
           kBelly = Colour(0xDCEDC8), kTongue = Colour(0xE8507A), kTongueDark = Colour(0xA52A55),
           kInk = Colour(0x1B1B1B), kWhite = Colour(0xFFFFFF), kMouth = Colour(0x5A1020),
           kWaspYellow = Colour(0xFFC107), kBugBrown = Colour(0x8D5524), kBugShell = Colour(0x6D3B1F),
           kGold = Colour(0xFFD54F), kPanel = Colour(0x263238, 0.85), kCream = Colour(0xFFF8E1);

std::string Bold() { return GameFontPath(true); }
std::string Book() { return GameFontPath(false); }

// Text with a dark outline, centred on cx.
void OutlinedText(Canvas& c, double size, double cx, double baseline, const std::string& text, const Rgba& fill,
                  const Rgba& outline, int width) {
    // Stamps the text at every whole-pixel offset within a disc of the given width, 13 times for
    // width 2 and 29 for width 3, then puts the fill on top. A translucent outline colour would
    // build up where the stamps overlap.
    for (int dy = -width; dy <= width; ++dy)
        for (int dx = -width; dx <= width; ++dx)
            if (dx * dx + dy * dy <= width * width) c.TextCentred(Bold(), size, cx + dx, baseline + dy, text, outline);
    c.TextCentred(Bold(), size, cx, baseline, text, fill);
}

// The marks of the eyes' attention on an edible creature: frame 0 unseen,
// 1 seen (a thin white ring), 2 to 6 a red arc closing as the focus rises.
void FocusMarks(Canvas& c, double cx, double cy, double r, int32_t frame) {
    if (frame == 0) return;
    c.Ring(cx, cy, r, 2, Colour(0xFFFFFF, 0.9));
    if (frame == 1) return;
    // Frame 2 gives 0.2 and frame 6 gives 1.0, a closed circle. The same share moves the colour
    // from orange to red, and the band thickens from 4 to 8 pixels.
    const double share = (frame - 1) / 5.0;
    const double width = 2 + frame;
    auto arc = [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        if (d > r || d < r - width) return false;
        double angle = std::atan2(x - cx, cy - y);  // clockwise from the top
        // atan2 is negative on the left half; without this shift that half would pass the test
        // below at every share. Frame 3 has share 0.4, so the arc stops at 144 degrees.
        if (angle < 0) angle += 2 * M_PI;
        return angle <= share * 2 * M_PI;
    };
    c.Fill(cx - r, cy - r, cx + r, cy + r, arc, Mix(Colour(0xFFAB40), Colour(0xE53935), share));
    // Four short ticks point inward from the band's inner edge. Their alpha climbs with the frame,
    // from 0.6 at frame 2 to 1.0 at frame 6.
    for (int k = 0; k < 4; ++k) {
        const double a = k * M_PI / 2;
        c.Line(cx + std::cos(a) * (r - width - 6), cy + std::sin(a) * (r - width - 6), cx + std::cos(a) * (r - width),
               cy + std::sin(a) * (r - width), 2, Colour(0xE53935, 0.4 + 0.1 * frame));
    }
}

void DrawBug(Canvas& c, int32_t frame) {
    const double cx = 47, cy = 46;
    // Legs and feelers come first so that the shell and head cover their inner ends.
    for (int side : {-1, 1})
        for (int leg = 0; leg < 3; ++leg) {
            const double y = cy - 12 + leg * 14;
            c.Line(cx + side * 16, y, cx + side * 34, y + (leg - 1) * 8 + 6, 3, kInk);
        }
    c.Line(cx - 5, 18, cx - 14, 5, 2, kInk);
    c.Line(cx + 5, 18, cx + 14, 5, 2, kInk);
    // The shade depends only on the distance from the middle line, reaching the dark shell colour
    // at the sides, 22 pixels out.
    c.Ellipse(cx, cy + 4, 22, 28, [=](double x, double y) {
        return Mix(kBugBrown, kBugShell, std::fabs(x - cx) / 22);
    });
    c.Line(cx, cy - 20, cx, cy + 31, 2, kBugShell);
    c.Circle(cx, 20, 11, kBugShell);
    c.Circle(cx - 5, 18, 3, kWhite);
    c.Circle(cx + 5, 18, 3, kWhite);
    for (double sy : {38.0, 56.0})
        for (double sx : {-10.0, 10.0}) c.Circle(cx + sx, sy, 4, Colour(0xF4D03F, 0.8));
    // Centred at y 43 instead of the body's 46, so that the radius of 42 spans rows 1 to 85 of a
    // picture 86 high.
    FocusMarks(c, 47, 43, 42, frame);
}

void DrawWasp(Canvas& c, int32_t frame) {
    const double cx = 42, cy = 38;
    c.Ellipse(cx - 6, cy - 17, 13, 9, Colour(0xE3F2FD, 0.7));
    c.Ellipse(cx + 8, cy - 19, 12, 8, Colour(0xE3F2FD, 0.7));
    for (int leg = 0; leg < 3; ++leg) c.Line(cx - 8 + leg * 8, cy + 8, cx - 12 + leg * 9, cy + 20, 2, kInk);
    c.Polygon({{cx + 20, cy - 4}, {cx + 33, cy + 1}, {cx + 20, cy + 6}}, kInk);
    c.Ellipse(cx + 2, cy + 1, 21, 12, [=](double x, double) {
        // Stripes 7 pixels wide. The floor matters left of cx: plain truncation would send
        // everything from -7 to 7 to zero and merge two stripes. At x - cx = -3 the floor is -1,
        // whose remainder is not 0, so the stripe is dark.
        return int(std::floor((x - cx) / 7)) % 2 == 0 ? kWaspYellow : kInk;
    });
    c.Circle(cx - 22, cy - 2, 9, kInk);
    c.Circle(cx - 25, cy - 4, 3, Colour(0xD32F2F));
    c.Line(cx - 26, cy - 9, cx - 32, cy - 19, 2, kInk);
    FocusMarks(c, 40, 35, 34, frame);
}

void DrawPlaceholder(Canvas& c, int32_t frame) {
    c.Circle(25, 25, 17, Colour(0x7E57C2));
    c.TextCentred(Bold(), 22, 25, 33, "?", kWhite);
    FocusMarks(c, 25, 25, 24, frame);
}

// The body is a large ellipse running from y 30 to 312; whatever falls beyond the sprite's clip is
// cut off, which gives the figure its flat base.
void DrawPlayer(Canvas& c) {
    const double cx = 107, base = 171;
    c.Ellipse(cx, base, 92, 141, [=](double x, double y) {
        // Mix clamps this ramp, so the centre stays fully light up to about 0.08 of the radius and
        // the full green is reached at about 0.92.
        return Mix(kLizardLight, kLizard, std::hypot((x - cx) / 92, (y - base) / 141) * 1.2 - 0.1);
    });
    c.Ellipse(cx, base + 10, 62, 70, kBelly);
    for (int row = 0; row < 5; ++row) c.Line(cx - 40, 115 + row * 12, cx + 40, 115 + row * 12, 2, Colour(0xAED581));
    const double spots[][3] = {{45, 95, 9}, {170, 100, 8}, {62, 60, 6}, {150, 58, 7}, {30, 140, 6}, {185, 145, 7}};
    for (const auto& s : spots) c.Circle(s[0], s[1], s[2], kLizardDark);
}

void DrawMouth(Canvas& c, int32_t frame) {
    // The ellipse grows by 15 pixels of half-height per frame while its centre rises by as much,
    // so the lower edge stays at y 130 and the mouth opens upward. Frame 0 has its centre at 115,
    // frame 3 at 70.
    const double cx = 104, outerY = 15 + 15.0 * frame;
    const double centreY = 130 - outerY;
    c.Ellipse(cx, centreY, 80, outerY, kLizardDark);
    // A closed mouth is only a line; the inner ellipse, tongue and teeth need the opening of later
    // frames.
    if (frame == 0) {
        c.Line(cx - 60, centreY, cx + 60, centreY, 4, kMouth);
        return;
    }
    c.Ellipse(cx, centreY, 70, outerY - 8, kMouth);
    // Offset and height both scale with the opening, so the tongue's lowest point stays at 0.95 of
    // the inner half-height, inside the mouth.
    c.Ellipse(cx, centreY + (outerY - 8) * 0.55, 40, (outerY - 8) * 0.4, kTongue);
    for (int tooth = -3; tooth <= 3; ++tooth) {
        const double x = cx + tooth * 17;
        // Solves the inner ellipse for its upper edge at the tooth's x, so the teeth hang along
        // the curve. In frame 2 the inner half-height is 37 around y 85: the middle tooth starts
        // at 48, the outermost, 51 pixels aside, at about 59.7.
        const double top = centreY - (outerY - 8) * std::sqrt(std::max(0.0, 1 - (tooth * 17 / 70.0) * (tooth * 17 / 70.0)));
        c.Polygon({{x - 5, top}, {x + 5, top}, {x, top + 8}}, kWhite);
    }
}

void DrawEye(Canvas& c) {
    c.Circle(37, 38, 34, kLizardDark);
    c.Circle(37, 38, 30, kWhite);
    c.Circle(52, 38, 15, Colour(0xF9A825));
    c.Circle(55, 38, 9, kInk);  // the pupil looks along +x
    c.Circle(51, 33, 3, kWhite);
}

// The tip leads: the bulb ends at the origin (the right edge), the body
// trails back toward the mouth.
void DrawTongueTip(Canvas& c) {
    // The rectangle runs 8 pixels into the bulb, whose left edge is at x 52, so no gap shows
    // between them.
    c.Rect(12, 19, 60, 37, kTongue);
    c.Ellipse(78, 27, 26, 23, kTongue);
    c.Ellipse(84, 22, 12, 9, Colour(0xF48FB1));
    c.Line(12, 28, 58, 28, 2, kTongueDark);
}

// The overlay subtracts this sprite from its black surface, so what is
// opaque here shows the room clear: the cone of plus and minus 15 degrees
// around the sprite's up direction, and a small disc at the eye; the edge
// fades out over the sprite's last degree and a half.
void DrawCone(Canvas& c) {
    // (ax, ay) is the eye's position. The outer angle is the one at which the cone's side meets
    // the sprite's top corners, atan(291.5 / 979) or about 16.6 degrees, so it depends on the
    // sprite's size.
    const double ax = 291, ay = 979, core = 15 * M_PI / 180, soft = std::atan2(291.5, 979.0), disc = 22;
    auto inside = [=](double x, double y) {
        if (std::hypot(x - ax, y - ay) <= disc) return true;
        if (y >= ay) return false;
        return std::fabs(std::atan2(x - ax, ay - y)) <= soft;
    };
    c.Fill(0, 0, 587, 1002, inside, [=](double x, double y) {
        const double angle = std::fabs(std::atan2(x - ax, ay - y));
        const bool inCore = angle <= core || std::hypot(x - ax, y - ay) <= disc;
        // Full alpha up to 15 degrees, then a linear fall to 0 at the outer angle. Pixel centres
        // just past that angle give a slightly negative alpha, which Blend treats as nothing to
        // paint.
        return Colour(0xFFFFFF, inCore ? 1.0 : 1 - (angle - core) / (soft - core));
    });
}

void DrawHealthBar(Canvas& c) {
    c.RoundRect(0, 0, 244, 11, 5, [](double x, double) {
        // Two ramps joined at the middle: t 0.25 is halfway from red to yellow and t 0.75 halfway
        // from yellow to green. A single mix from red to green would pass through a muddy brown
        // instead.
        const double t = x / 244;
        return t < 0.5 ? Mix(Colour(0xE53935), Colour(0xFDD835), t * 2) : Mix(Colour(0xFDD835), Colour(0x43A047), t * 2 - 1);
    });
    c.Rect(3, 1, 241, 3, Colour(0xFFFFFF, 0.35));
}

// The bar is drawn 59 px right and 34 px down of the frame's corner: its
// track lies there, the label above it.
void DrawHealthFrame(Canvas& c) {
    c.RoundRect(0, 3, 366, 56, 12, kPanel);
    // With the bar, 244 by 11, placed at (59, 34), this track leaves 5 pixels free at the left,
    // right and bottom and 4 at the top.
    c.RoundRect(54, 30, 308, 50, 6, Colour(0x000000, 0.6));
    c.Text(Bold(), 15, 59, 25, "HUNGER", kCream);
}

// The sprite's lines of the title lettering table.
void DrawLettering(Canvas& c, int32_t sprite) {
    // Scans the whole table, so a sprite may have several lines, and one without entries gets no
    // text.
    for (const ArtText& line : kTitleTexts)
        if (line.sprite == sprite)
            c.TextCentred(line.bold ? Bold() : Book(), line.size, line.centreX, line.baseline, line.text,
                          Colour(line.colour));
}

// A spiky burst with a word across it.
void DrawBurst(Canvas& c, double cx, double cy, double rx, double ry, int points, const Rgba& colour,
               const std::string& word, double size, const Rgba& ink) {
    std::vector<Point> star;
    for (int k = 0; k < points * 2; ++k) {
        // Outer and inner corners alternate, the inner ones at 0.72 of the radius. With 11 points
        // there are 22 corners, about 16.4 degrees apart.
        const double a = k * M_PI / points, scale = k % 2 ? 0.72 : 1.0;
        star.push_back({cx + std::cos(a) * rx * scale, cy + std::sin(a) * ry * scale});
    }
    c.Polygon(star, colour);
    // Lowers the baseline by roughly half the height of a capital, so the word sits centred on cy.
    OutlinedText(c, size, cx, cy + size * 0.36, word, ink, kWhite, 2);
}

void DrawSplat(Canvas& c) {
    const double blobs[][3] = {{73, 72, 44}, {40, 50, 22}, {110, 45, 24}, {35, 100, 20}, {112, 102, 22},
                               {73, 22, 18}, {73, 116, 16}, {14, 70, 10},  {136, 74, 12}};
    // The blobs overlap in one opaque colour and merge into a single outline; a translucent colour
    // would show every overlap.
    for (const auto& b : blobs) c.Circle(b[0], b[1], b[2], Colour(0x9E9D24));
    c.Circle(132, 20, 7, Colour(0x9E9D24));
    c.Circle(18, 122, 8, Colour(0x9E9D24));
    OutlinedText(c, 30, 73, 83, "YUCK", Colour(0x33691E), kWhite, 2);
}

// left and right are inclusive pixel columns, hence the right + 1 below. An empty label draws no
// text; arrow is -1 for left, 1 for right and 0 for none.
void DrawKeyCap(Canvas& c, int32_t left, int32_t right, bool pressed, const std::string& label, int arrow) {
    // Only the face and its marks move down when pressed. The face then spans y 5 to 36 on a base
    // that stays 40 high, so less of the base shows below it.
    const double sink = pressed ? 3 : 0;
    c.RoundRect(left, 0, right + 1, 40, 7, Colour(0x37474F));
    c.RoundRect(left + 3, 2 + sink, right - 2, 33 + sink, 5, pressed ? Colour(0xA5D6A7) : Colour(0xECEFF1));
    const double cx = (left + right + 1) / 2.0, cy = 17 + sink;
    if (!label.empty()) c.TextCentred(Bold(), 18, cx, cy + 7, label, kInk);
    if (arrow != 0) {
        const double d = 8.0 * arrow;
        // The sign of d mirrors the arrow. On the left key, cx is 20 and d is -8: the tip is at x
        // 12, the back of the head at 22 and the shaft starts at 28.
        c.Polygon({{cx + d, cy}, {cx - d * 0.25, cy - 8}, {cx - d * 0.25, cy + 8}}, kInk);
        c.Line(cx - d, cy, cx, cy, 4, kInk);
    }
}

// The state picks the colours, green for on and grey for off; the callers add the symbol on top.
void DrawToggleBase(Canvas& c, bool on) {
    c.RoundRect(0, 0, 38, 38, 8, on ? Colour(0x43A047) : Colour(0x78909C));
    c.RoundRect(2, 2, 36, 36, 6, on ? Colour(0x66BB6A) : Colour(0x90A4AE));
}

void StrikeOut(Canvas& c) { c.Line(7, 31, 31, 7, 4, Colour(0xC62828)); }

void DrawMusicToggle(Canvas& c, bool on) {
    DrawToggleBase(c, on);
    c.Ellipse(14, 27, 6, 4.5, kWhite);
    c.Ellipse(27, 24, 6, 4.5, kWhite);
    // Each stem starts inside the right edge of its note head, and the beam drawn next covers the
    // stems' upper ends.
    c.Line(19, 27, 19, 9, 2.5, kWhite);
    c.Line(32, 24, 32, 7, 2.5, kWhite);
    c.Polygon({{18, 8}, {33, 5}, {33, 10}, {18, 13}}, kWhite);
    if (!on) StrikeOut(c);
}

void DrawSoundToggle(Canvas& c, bool on) {
    DrawToggleBase(c, on);
    c.Rect(7, 14, 13, 24, kWhite);
    c.Polygon({{12, 14}, {21, 7}, {21, 31}, {12, 24}}, kWhite);
    if (on) {
        // Two sound waves, each a circular band 2 pixels wide around (21, 19). The x > 24 test
        // keeps only the part in front of the speaker, and the box just holds the larger band,
        // which reaches 14 pixels from the centre.
        for (double r : {8.0, 13.0}) {
            c.Fill(19, 5, 36, 33, [=](double x, double y) {
                const double d = std::hypot(x - 21, y - 19);
                return x > 24 && d <= r + 1 && d >= r - 1;
            }, kWhite);
        }
    } else {
        c.Line(25, 14, 32, 24, 2.5, kWhite);
        c.Line(32, 14, 25, 24, 2.5, kWhite);
    }
}

void DrawFullScreenToggle(Canvas& c, bool on) {
    DrawToggleBase(c, on);
    // Corner arrows pointing out (on) or in (off).
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            // sx and sy choose the corner, so one set of offsets serves all four; the outer points
            // lie 12 pixels from the centre at 19 and the inner ones 4.
            const double outerX = 19 + sx * 12, outerY = 19 + sy * 12, innerX = 19 + sx * 4, innerY = 19 + sy * 4;
            c.Line(outerX, outerY, innerX, innerY, 2.5, kWhite);
            const double tipX = on ? outerX : innerX, tipY = on ? outerY : innerY;
            // The head's other two corners must lie behind the tip along the shaft. For the right
            // side when on, the tip is at 31 and the back at 25; when off, the tip is at 23 and
            // the back at 29.
            const double back = on ? -6 : 6;
            c.Polygon({{tipX, tipY}, {tipX + sx * back, tipY}, {tipX, tipY + sy * back}}, kWhite);
        }
}

// A lizard lying along the picture, its head at the right end near the
// turning point; happy with raised arms, or flat and sad.
void DrawFigure(Canvas& c, bool happy, double width) {
    // The head keeps a fixed distance from the right edge, while body and limbs scale with the
    // width.
    const double headX = width - 86, headY = 174;
    std::vector<Point> tail;
    // This pass walks the tail's upper edge from its tip to the body, and the next one walks the
    // lower edge back, so the points form one closed outline. Both must use the same x and wave;
    // the gap between them is 2 + 66t, from 2 pixels at the tip to 68 at the body.
    for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0, x = (happy ? 9 : 0) + t * 260, wave = std::sin(t * M_PI * 1.5) * 40;
        tail.push_back({x, 330 - wave - t * 40 - 2 * t * 8});
    }
    for (int k = 40; k >= 0; --k) {
        const double t = k / 40.0, x = (happy ? 9 : 0) + t * 260, wave = std::sin(t * M_PI * 1.5) * 40;
        tail.push_back({x, 330 - wave - t * 40 + 2 + t * 50});
    }
    c.Polygon(tail, kLizard);
    // Legs, and the arms below, are drawn before the body so that it hides where they start.
    for (double legX : {width * 0.38, width * 0.68})
        for (double lean : {-22.0, 22.0}) c.Line(legX, 300, legX + lean, 405, 18, kLizardDark);
    for (double legX : {width * 0.38, width * 0.68}) c.Ellipse(legX, 410, 26, 8, kLizardDark);
    if (happy) {
        // The hands stay below the title drawn above the figure.
        const double handY = 100;
        c.Line(width * 0.66, 210, width * 0.57, handY, 16, kLizardDark);
        c.Line(width * 0.74, 210, width * 0.83, handY, 16, kLizardDark);
        c.Circle(width * 0.57, handY, 13, kLizardDark);
        c.Circle(width * 0.83, handY, 13, kLizardDark);
    }
    // The ramp starts at y 170, the top of this ellipse, so the back is light and the flank turns
    // to full green near the belly.
    c.Ellipse(width * 0.56, 262, width * 0.28, 92, [&](double, double y) { return Mix(kLizardLight, kLizard, (y - 170) / 180); });
    c.Ellipse(width * 0.56, 300, width * 0.2, 44, kBelly);
    c.Ellipse(headX, headY, 82, 68, kLizard);
    c.Ellipse(headX + 35, headY + 10, 45, 40, kLizardLight);
    c.Circle(headX - 10, headY - 35, 24, kWhite);
    c.Circle(headX - 4, headY - 33, 11, kInk);
    c.Circle(headX + 50, headY - 5, 4, kLizardDark);
    if (happy) {
        // Keeps the lower part of an elliptical band, which curves up into a smile. The distance
        // is in units of the ellipse's radii, so the band runs from 0.8 to 1.
        c.Fill(headX - 20, headY + 5, headX + 70, headY + 50, [=](double x, double y) {
            const double d = std::hypot((x - headX - 20) / 50, (y - headY - 8) / 34);
            return d <= 1 && d >= 0.8 && y > headY + 10;
        }, kMouth);
        c.Ellipse(headX + 28, headY + 44, 14, 8, kTongue);
    } else {
        // The same idea upside down: the ellipse sits lower and only its upper part is kept, so
        // the mouth curves down.
        c.Fill(headX - 10, headY + 20, headX + 60, headY + 60, [=](double x, double y) {
            const double d = std::hypot((x - headX - 25) / 40, (y - headY - 58) / 28);
            return d <= 1 && d >= 0.78 && y < headY + 50;
        }, kMouth);
        c.Ellipse(headX - 24, headY - 2, 5, 9, Colour(0x64B5F6));  // a tear
    }
}

void DrawTwoLineTitle(Canvas& c, double width, const std::string& first, const std::string& second, const Rgba& fill) {
    OutlinedText(c, 54, width / 2, 60, first, fill, kInk, 3);
    OutlinedText(c, 54, width / 2, 124, second, fill, kInk, 3);
}

// The title screen draws the key pictures over this panel's upper right
// (about x 227..462, y 101..142 here) and the demonstration eyes under them
// (y 150..224): the words keep to the left of them and below.
void DrawHowToPlay(Canvas& c) {
    c.RoundRect(0, 0, 510, 453, 22, Colour(0x5D4037));
    c.RoundRect(6, 6, 504, 447, 18, kCream);
    // The creature functions draw from their own origin, so each gets a small canvas that is then
    // placed on the panel. Frame 0 leaves out the focus marks.
    Canvas bug(95, 86), wasp(80, 70);
    DrawBug(bug, 0);
    DrawWasp(wasp, 0);
    c.Draw(bug, 16, 290);
    c.Draw(wasp, 250, 298);
    DrawLettering(c, sHowToPlay);
}

// Where the title's mouth opens, drawn under the logo: the head leaves it
// clear and the backdrop fills it.
constexpr double kMouthWindowX = 121, kMouthWindowY = 84, kMouthWindowRX = 48, kMouthWindowRY = 57;

// The distance is scaled by the two radii, so 1 is the edge of the ellipse.
bool InMouthWindow(double x, double y) {
    return std::hypot((x - kMouthWindowX) / kMouthWindowRX, (y - kMouthWindowY) / kMouthWindowRY) <= 1;
}

void DrawLogo(Canvas& c) {
    // The opening is left out of the head's own test, because blending can only add alpha and
    // could not cut a hole afterwards. The lettering uses OutlinedText instead of DrawLettering,
    // so it is bold whatever the table's bold flag says.
    c.Fill(12, 1, 218, 177, [](double x, double y) {
        return std::hypot((x - 115) / 103, (y - 89) / 88) <= 1 && !InMouthWindow(x, y);
    }, [](double x, double y) { return Mix(kLizardLight, kLizard, std::hypot(x - 80, y - 40) / 160); });
    c.Circle(113, 38, 32, kLizardDark);
    c.Circle(113, 116, 32, kLizardDark);
    c.Circle(196, 70, 4, kLizardDark);
    c.Circle(196, 84, 4, kLizardDark);
    // The name on a cream edge, legible on the head and on the card.
    for (const ArtText& line : kTitleTexts)
        if (line.sprite == sLogo)
            OutlinedText(c, line.size, line.centreX, line.baseline, line.text, Colour(line.colour), kCream, 2);
}

void DrawLogoBack(Canvas& c) {
    c.RoundRect(2, 26, 224, 250, 30, [](double, double y) { return Mix(Colour(0xFFE082, 0.9), Colour(0xFF8A65, 0.9), (y - 26) / 224); });
    // One pixel larger than the opening in the logo, so that the two soft edges overlap and no
    // seam shows between them.
    c.Ellipse(kMouthWindowX, kMouthWindowY, kMouthWindowRX + 1, kMouthWindowRY + 1, kLizardDark);
}

void DrawCredit(Canvas& c) {
    const SpriteEntry& box = kSprites[sCredit];
    // The table's right and bottom are inclusive, while RoundRect excludes its far edges, hence
    // the plus one.
    c.RoundRect(box.left, box.top, box.right + 1, box.bottom + 1, 14, kPanel);
    DrawLettering(c, sCredit);
}

void DrawButtonPanel(Canvas& c) {
    c.RoundRect(0, 0, 156, 65, 18, Colour(0x1B5E20));
    c.RoundRect(4, 4, 152, 61, 14, [](double, double y) { return Mix(Colour(0x81C784), Colour(0x388E3C), y / 65); });
}

}  // namespace

// The sprite number must be a valid index into kSprites, as it is used unchecked. The frame
// matters only to the bug, the wasp, the mouth and sprite3; the other pictures ignore it.
Canvas DrawSpriteFrame(int32_t sprite, int32_t frame) {
    const SpriteEntry& s = kSprites[sprite];
    Canvas c(s.width, s.height);
    // Set before anything is drawn, so shapes may run past the sprite's rectangle and are trimmed
    // to it.
    c.Clip(s.left, s.top, s.right, s.bottom);
    switch (sprite) {
        case sPlayerBase: DrawPlayer(c); break;
        case sprite1: DrawButtonPanel(c); break;
        case sEye: DrawEye(c); break;
        case sprite3: DrawPlaceholder(c, frame); break;
        case sBugPlaceholder: DrawBug(c, frame); break;
        case sTongue: DrawTongueTip(c); break;
        case sTongueLength:
            // The picture is the same in both columns, so it can be repeated or stretched along
            // the tongue without a visible change.
            c.Rect(0, 7, 2, 21, kTongue);
            c.Rect(0, 13, 2, 15, kTongueDark);
            break;
        case sLoSCone: DrawCone(c); break;
        case sMouth: DrawMouth(c, frame); break;
        case sHealthBar: DrawHealthBar(c); break;
        case sHealthBarBG: DrawHealthFrame(c); break;
        case sYum: DrawBurst(c, 65, 40, 72, 38, 11, kGold, "YUM!", 28, Colour(0xD84315)); break;
        case sYuck: DrawSplat(c); break;
        case sWasp: DrawWasp(c, frame); break;
        case sWhite2px: c.Rect(0, 0, 2, 2, kWhite); break;
        case sHowToPlay: DrawHowToPlay(c); break;
        case sLogo: DrawLogo(c); break;
        case sCredit: DrawCredit(c); break;
        case sAButtonPressed: DrawKeyCap(c, 0, 40, true, "A", 0); break;
        case sDButtonPressed: DrawKeyCap(c, 0, 40, true, "D", 0); break;
        case sLeftButtonPressed: DrawKeyCap(c, 0, 39, true, "", -1); break;
        case sRightButtonPressed: DrawKeyCap(c, 2, 41, true, "", 1); break;
        case sAButton: DrawKeyCap(c, 0, 40, false, "A", 0); break;
        case sDButton: DrawKeyCap(c, 0, 40, false, "D", 0); break;
        case sLeftButton: DrawKeyCap(c, 0, 39, false, "", -1); break;
        case sRightButton: DrawKeyCap(c, 2, 41, false, "", 1); break;
        case sWinLizzard: DrawFigure(c, true, s.width); break;
        case sYouWinText: DrawTwoLineTitle(c, s.width, "You", "win!", kGold); break;
        case sLostLizzard: DrawFigure(c, false, s.width); break;
        case sYouLostText: DrawTwoLineTitle(c, s.width, "You", "lost", Colour(0x90CAF9)); break;
        case sLogoBack: DrawLogoBack(c); break;
        case sMusicOn: DrawMusicToggle(c, true); break;
        case sMusicOff: DrawMusicToggle(c, false); break;
        case sSFXOff: DrawSoundToggle(c, false); break;
        case sSFXOn: DrawSoundToggle(c, true); break;
        case sFullScreenOn: DrawFullScreenToggle(c, true); break;
        case sFullScreenOff: DrawFullScreenToggle(c, false); break;
        // A sprite without a case stays a fully transparent canvas of the right size.
        default: break;
    }
    return c;
}

// Index 0 gives the opaque landscape, and any other value gives the foreground on a transparent
// canvas.
Canvas DrawBackground(int32_t index) {
    const double w = kBackgroundWidth, h = kBackgroundHeight;
    Canvas c(kBackgroundWidth, kBackgroundHeight);
    auto all = [](double, double) { return true; };
    if (index == 0) {
        // Sky, sun and two rows of hills; the edges meet when tiled.
        c.Fill(0, 0, w, h, all, [=](double, double y) { return Mix(Colour(0x81D4FA), Colour(0xE1F5FE), y / h); });
        c.Circle(780, 110, 60, Colour(0xFFF59D));
        // The halo is blended over the disc in the same colour, so it shows only outside the disc.
        c.Circle(780, 110, 80, Colour(0xFFF59D, 0.3));
        // Builds the inside test for one row of hills. The number of waves has to be whole, so
        // that the sine has the same value at both side edges.
        auto hill = [=](double base, double amplitude, double waves) {
            return [=](double x, double y) { return y >= base - amplitude * std::sin(x / w * 2 * M_PI * waves); };
        };
        // Painted from far to near. Each box starts above its row's highest crest, here 340 - 50 =
        // 290 against a top of 200, or the crests would be cut flat.
        c.Fill(0, 200, w, h, hill(340, 50, 2), Colour(0xA5D6A7));
        c.Fill(0, 250, w, h, hill(420, 35, 3), Colour(0x81C784));
        c.Fill(0, 440, w, h, hill(480, 12, 6), Colour(0x66BB6A));
        return c;
    }
    // The game's foreground: leafy branches from both sides and grass along
    // the bottom, clear in between.
    for (int side : {0, 1}) {
        // dir mirrors the branches, which grow inward from either edge; those on the right also
        // hang 40 pixels lower.
        const double x0 = side ? w : 0, dir = side ? -1 : 1;
        for (int branch = 0; branch < 3; ++branch) {
            const double y0 = 60 + branch * 150 + side * 40, length = 170 - branch * 25;
            c.Line(x0, y0, x0 + dir * length, y0 + 30, 10, Colour(0x6D4C41));
            for (int leaf = 0; leaf < 5; ++leaf) {
                // Leaves sit at 1/6 to 5/6 of the branch, so none falls on its ends. They follow
                // its slope of 30 pixels and alternate 16 above and below it.
                const double t = (leaf + 1) / 6.0;
                const double lx = x0 + dir * length * t, ly = y0 + 30 * t + (leaf % 2 ? -16 : 16);
                c.Ellipse(lx, ly, 22, 11, Colour(leaf % 2 ? 0x388E3C : 0x43A047));
            }
        }
    }
    c.Fill(0, 470, w, h, [=](double x, double y) {
        // Position within a blade 12 pixels wide. The term with fabs below is 0 at the blade's
        // sides and 1 at its middle, and the sine varies the height between 6 and 30 pixels, so
        // the highest tip is at y 470, where the filled box begins.
        const double phase = std::fmod(x, 12.0) / 12.0;
        return y >= 500 - 30 * (1 - std::fabs(phase * 2 - 1)) * (0.6 + 0.4 * std::sin(x / w * 2 * M_PI * 8));
    }, Colour(0x2E7D32));
    return c;
}
