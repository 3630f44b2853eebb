// Colour conversions, merges, the HSV model and the colour built-ins.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/Function_Graphic.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Matrix.h"
#include "support/BuiltinCall.h"
#include "run/Builtin_Order.h"

namespace {

class ColourBuiltins : public BuiltinTable {
protected:
    ColourBuiltins() : BuiltinTable([] { RegisterBuiltinGroup("Graphic.."); }) {}
};

TEST_F(ColourBuiltins, TheirResultsFollowTheColourLayouts) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // Red sits in the low byte and blue in the third, so pure blue is 255 * 65536 = 16711680.
    // Components are not clamped: red 256 carries into green. Hue runs from 0 to 255, so 85 is a
    // third of the circle, green. Merging 0 and 255 by 2 gives 510, whose low byte is 254.
    const Case cases[] = {
        {"make_colour_rgb", {255, 0, 0}, 255},
        {"make_color_rgb", {0, 0, 255}, 16711680},
        {"make_colour", {256, 0, 0}, 256},
        {"make_colour_hsv", {0, 0, 255}, 16777215},
        {"make_colour_hsv", {0, 255, 255}, 255},
        {"make_color_hsv", {85, 255, 255}, 65280},
        {"make_colour_hsv", {255, 255, 255}, 255},
        {"make_colour_hsv", {256, 0, 255}, 16777215},
        {"colour_get_hue", {65280}, 85},
        {"colour_get_saturation", {65280}, 255},
        {"color_get_value", {8421504}, 128},
        {"colour_get_red", {-1}, -1},
        {"colour_get_blue", {-1}, 0},
        {"colour_get_green", {256}, 1},
        {"merge_colour", {0, 16777215, 0.5}, 8421504},
        {"merge_color", {0, 255, 2}, 254},
    };
    for (const Case& c : cases) {
        RValue r = CallReals(c.name, c.args);
        EXPECT_EQ(r.val, c.expected) << c.name << " " << c.args[0];
    }
}

TEST(Colour, AlphaBytesAndVertexColours) {
    // The product with 255 is truncated, not rounded: 0.5 gives 127.5 and so 127. Out-of-range
    // values clamp, and NaN becomes 0.
    EXPECT_EQ(AlphaToByte(0.999f), 254u);
    EXPECT_EQ(AlphaToByte(2.0f), 255u);
    EXPECT_EQ(AlphaToByte(-1.0f), 0u);
    EXPECT_EQ(AlphaToByte(0.5f), 127u);
    EXPECT_EQ(AlphaToByte(std::nanf("")), 0u);
    // The top byte AA gives way to the alpha passed in, and red 11 and blue 33 change places.
    EXPECT_EQ(ColorToBatchARGB(0xAA332211u, 0x80), 0x80112233u);
    EXPECT_EQ(ReplaceAlphaByte(0xFF112233u, 0x10), 0x10112233u);
    for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0x80FF80u}) {
        ColourRecord hsv = ColorToHSV(colour);
        EXPECT_EQ(HSVToColor(hsv), colour) << std::hex << colour;
    }
    float v[3] = {3, 0, 4};
    // Source and target are the same array; the length is 5, so 3 and 4 become 0.6 and 0.8.
    Vector_Normalize(v, v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

}  // namespace
