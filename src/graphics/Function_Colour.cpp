#include "graphics/Function_Colour.h"

#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Graphics_Colour.h"

namespace {

BUILTIN_ROUTINE(F_MakeColourRGB) {
    int32_t red = ArgInt32(argc, args, 0), green = ArgInt32(argc, args, 1), blue = ArgInt32(argc, args, 2);
    SetReal(result, double(int32_t(uint32_t(red) + uint32_t(green) * 256u + uint32_t(blue) * 65536u)));
}

BUILTIN_ROUTINE(F_MakeColourHSV) {
    ColourRecord hsv = HSVRecord_Make(uint8_t(ArgInt32(argc, args, 0)), uint8_t(ArgInt32(argc, args, 1)),
                                      uint8_t(ArgInt32(argc, args, 2)));
    SetReal(result, double(HSVToColor(hsv)));
}

BUILTIN_ROUTINE(F_ColourGetRed) { SetReal(result, ArgInt32(argc, args, 0) % 256); }
BUILTIN_ROUTINE(F_ColourGetGreen) { SetReal(result, (ArgInt32(argc, args, 0) / 256) % 256); }
BUILTIN_ROUTINE(F_ColourGetBlue) { SetReal(result, (ArgInt32(argc, args, 0) / 65536) % 256); }
BUILTIN_ROUTINE(F_ColourGetHue) { SetReal(result, ColorToHSV(uint32_t(ArgInt32(argc, args, 0))).bytes[0]); }
BUILTIN_ROUTINE(F_ColourGetSaturation) { SetReal(result, ColorToHSV(uint32_t(ArgInt32(argc, args, 0))).bytes[1]); }
BUILTIN_ROUTINE(F_ColourGetValue) { SetReal(result, ColorToHSV(uint32_t(ArgInt32(argc, args, 0))).bytes[2]); }

BUILTIN_ROUTINE(F_MergeColour) {
    uint32_t merged = GR_MergeColor(uint32_t(ArgInt32(argc, args, 0)), uint32_t(ArgInt32(argc, args, 1)),
                                    ArgFloat(argc, args, 2));
    SetReal(result, double(merged));
}

// Names with "colour" are entered again with "color".
void AddBoth(const char* colourName, const char* colorName, TRoutine routine, int argc) {
    Function_Add(colourName, routine, argc, 1);
    Function_Add(colorName, routine, argc, 1);
}

}  // namespace

void InitColourFunctions() {
    AddBoth("make_colour_rgb", "make_color_rgb", F_MakeColourRGB, 3);
    AddBoth("make_colour", "make_color", F_MakeColourRGB, 3);
    AddBoth("make_colour_hsv", "make_color_hsv", F_MakeColourHSV, 3);
    AddBoth("colour_get_red", "color_get_red", F_ColourGetRed, 1);
    AddBoth("colour_get_green", "color_get_green", F_ColourGetGreen, 1);
    AddBoth("colour_get_blue", "color_get_blue", F_ColourGetBlue, 1);
    AddBoth("colour_get_hue", "color_get_hue", F_ColourGetHue, 1);
    AddBoth("colour_get_saturation", "color_get_saturation", F_ColourGetSaturation, 1);
    AddBoth("colour_get_value", "color_get_value", F_ColourGetValue, 1);
    AddBoth("merge_colour", "merge_color", F_MergeColour, 3);
}
