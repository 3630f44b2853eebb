// draw_self: an instance draws its own sprite with its own frame, scale,
// angle, blend and alpha.
#pragma once
#include "base/Builtin.h"

class CInstance;

void DrawSelf(CInstance* instance);
void F_DrawSelf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
