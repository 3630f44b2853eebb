// Path built-ins: the path resource rows and draw_path.
#pragma once
#include "base/Builtin.h"

void F_DrawPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
