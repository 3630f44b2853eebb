// draw_self: an instance draws its own sprite with its own frame, scale,
// angle, blend and alpha.
#pragma once
#include "base/Builtin.h"

class CInstance;

void DrawSelf(CInstance* instance);
BUILTIN_ROUTINE(F_DrawSelf);
