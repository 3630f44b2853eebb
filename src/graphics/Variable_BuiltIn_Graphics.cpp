/*
 * Adds one script variable to the built-in table; its getter takes the application surface's id on
 * each call.
 */
#include "graphics/Variable_BuiltIn_Graphics.h"

#include "code/Variable_BuiltIn.h"
#include "graphics/GR_Surface.h"

namespace {

bool Get_application_surface(CInstance*, int32_t, RValue& out) {
    return Variable_NumberOut(out, g_ApplicationSurface.id);
}

}  // namespace

void Variable_BuiltIn_RegisterSurfaceRows() {
    Variable_BuiltIn_Add("application_surface", Get_application_surface, nullptr);
}
