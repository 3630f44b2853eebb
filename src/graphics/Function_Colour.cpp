#include "graphics/Function_Colour.h"

#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Graphics_Colour.h"

void F_MakeColourRGB(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t red = ArgInt32(argc, args, 0), green = ArgInt32(argc, args, 1), blue = ArgInt32(argc, args, 2);
    SetReal(result, double(int32_t(uint32_t(red) + uint32_t(green) * 256u + uint32_t(blue) * 65536u)));
}

void F_MakeColourHSV(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ColourRecord hsv = HSVRecord_Make(uint8_t(ArgInt32(argc, args, 0)), uint8_t(ArgInt32(argc, args, 1)),
                                      uint8_t(ArgInt32(argc, args, 2)));
    SetReal(result, double(HSVToColor(hsv)));
}

void F_ColourGetRed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ArgInt32(argc, args, 0) % 256);
}
void F_ColourGetGreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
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
    uint32_t merged = GR_MergeColor(uint32_t(ArgInt32(argc, args, 0)), uint32_t(ArgInt32(argc, args, 1)),
                                    ArgFloat(argc, args, 2));
    SetReal(result, double(merged));
}
