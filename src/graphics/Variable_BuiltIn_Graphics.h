// The graphics row of the global built-in variables.
#pragma once

// application_surface.
void Variable_BuiltIn_RegisterSurfaceRows();
