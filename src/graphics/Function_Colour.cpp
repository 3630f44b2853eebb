/*
 * Packs script colours into integers and takes them apart again, with red in the lowest byte,
 * green in the next and blue in the third. Packing and the red, green and blue reads are plain
 * arithmetic here, while HSV conversion and merging go through HSVToColor, ColorToHSV and
 * GR_MergeColor. No state is kept between calls: a handler reads its arguments and puts one number
 * in result. ColourBuiltinRows ties the handlers to their script names, with both spellings of a
 * name sharing one handler.
 */
#include "graphics/Function_Colour.h"

#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/BuiltinTables.h"
#include "graphics/Graphics_Colour.h"

void F_MakeColourRGB(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t red = ArgInt32(argc, args, 0), green = ArgInt32(argc, args, 1), blue = ArgInt32(argc, args, 2);
    // Red 255, green 128, blue 0 gives 255 + 32768 = 33023. Channels are not clamped, so red 256
    // carries over into green 1. The sum is unsigned so that large inputs wrap instead of
    // overflowing a signed int.
    SetReal(result, double(int32_t(uint32_t(red) + uint32_t(green) * 256u + uint32_t(blue) * 65536u)));
}

void F_MakeColourHSV(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The casts keep the low byte of each component: 256 becomes 0 and -1 becomes 255.
    ColourRecord hsv = HSVRecord_Make(uint8_t(ArgInt32(argc, args, 0)), uint8_t(ArgInt32(argc, args, 1)),
                                      uint8_t(ArgInt32(argc, args, 2)));
    SetReal(result, double(HSVToColor(hsv)));
}

void F_ColourGetRed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ArgInt32(argc, args, 0) % 256);
}
void F_ColourGetGreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // 33023 / 256 is 128, and the remainder step then removes blue, which would still sit above
    // green.
    SetReal(result, (ArgInt32(argc, args, 0) / 256) % 256);
}
void F_ColourGetBlue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, (ArgInt32(argc, args, 0) / 65536) % 256);
}
void F_ColourGetHue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ColorToHSV(uint32_t(ArgInt32(argc, args, 0))).bytes[0]);
}
void F_ColourGetSaturation(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ColorToHSV(uint32_t(ArgInt32(argc, args, 0))).bytes[1]);
}
void F_ColourGetValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ColorToHSV(uint32_t(ArgInt32(argc, args, 0))).bytes[2]);
}

void F_MergeColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The amount is passed on as given, with no clamping here.
    uint32_t merged = GR_MergeColor(uint32_t(ArgInt32(argc, args, 0)), uint32_t(ArgInt32(argc, args, 1)),
                                    ArgFloat(argc, args, 2));
    SetReal(result, double(merged));
}

std::span<const BuiltinRow> ColourBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"make_color", F_MakeColourRGB, 3, 1},
        {"make_colour", F_MakeColourRGB, 3, 1},
        {"make_color_rgb", F_MakeColourRGB, 3, 1},
        {"make_colour_rgb", F_MakeColourRGB, 3, 1},
        {"make_color_hsv", F_MakeColourHSV, 3, 1},
        {"make_colour_hsv", F_MakeColourHSV, 3, 1},
        {"color_get_red", F_ColourGetRed, 1, 1},
        {"colour_get_red", F_ColourGetRed, 1, 1},
        {"color_get_green", F_ColourGetGreen, 1, 1},
        {"colour_get_green", F_ColourGetGreen, 1, 1},
        {"color_get_blue", F_ColourGetBlue, 1, 1},
        {"colour_get_blue", F_ColourGetBlue, 1, 1},
        {"color_get_hue", F_ColourGetHue, 1, 1},
        {"colour_get_hue", F_ColourGetHue, 1, 1},
        {"color_get_saturation", F_ColourGetSaturation, 1, 1},
        {"colour_get_saturation", F_ColourGetSaturation, 1, 1},
        {"color_get_value", F_ColourGetValue, 1, 1},
        {"colour_get_value", F_ColourGetValue, 1, 1},
        {"merge_color", F_MergeColour, 3, 1},
        {"merge_colour", F_MergeColour, 3, 1},
    };
    return rows;
}
