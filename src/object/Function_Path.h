// Path built-ins: the path block of the resource group, and draw_path, which
// the graphic group enters.
#pragma once
#include "base/Builtin.h"

void F_DrawPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
