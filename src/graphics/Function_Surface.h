// The surface built-ins.
#pragma once
#include <cstdint>

// Enters the surface built-ins into the registry (the drawing registrar
// calls it after the tile built-ins).
void InitSurfaceFunctions();
// Enters shader_enable_corner_id (the drawing registrar calls it after its
// own built-ins).
void InitCornerIdFunction();
// surface_set_target for compiled scripts.
bool SurfaceSetTarget(int32_t id);
// surface_reset_target for compiled scripts.
void SurfaceResetTarget();
