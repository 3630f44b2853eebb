// Colour built-ins: make_colour_rgb/hsv, colour_get_*, merge_colour. The
// graphic group's registrar enters them.
#pragma once

#include "base/Builtin.h"

BUILTIN_ROUTINE(F_MakeColourRGB);
BUILTIN_ROUTINE(F_MakeColourHSV);
BUILTIN_ROUTINE(F_ColourGetRed);
BUILTIN_ROUTINE(F_ColourGetGreen);
BUILTIN_ROUTINE(F_ColourGetBlue);
BUILTIN_ROUTINE(F_ColourGetHue);
BUILTIN_ROUTINE(F_ColourGetSaturation);
BUILTIN_ROUTINE(F_ColourGetValue);
BUILTIN_ROUTINE(F_MergeColour);
