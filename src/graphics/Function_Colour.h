// Colour built-ins: make_colour_rgb/hsv, colour_get_*, merge_colour.
#pragma once

// Enters the group's built-ins into the registry.
void InitColourFunctions();
