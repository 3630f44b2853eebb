// Colour built-ins: make_colour_rgb/hsv, colour_get_*, merge_colour.
#pragma once

#include "base/Builtin.h"

// These handlers share one signature so that they fit the rows of the built-in table; the answer
// goes out through result, not a return value.
void F_MakeColourRGB(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Hue, saturation and value are arguments 0 to 2, each cut to its low byte.
void F_MakeColourHSV(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetRed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetGreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetBlue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetHue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetSaturation(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments 0 and 1 are the colours; argument 2 is the amount, read as a float.
void F_MergeColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
