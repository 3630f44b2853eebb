// The surface built-ins.
#pragma once
#include <cstdint>

// surface_set_target for compiled scripts.
bool SurfaceSetTarget(int32_t id);
// surface_reset_target for compiled scripts.
void SurfaceResetTarget();
