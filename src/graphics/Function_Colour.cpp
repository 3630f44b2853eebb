#include "graphics/Function_Colour.h"

#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Graphics_Colour.h"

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
