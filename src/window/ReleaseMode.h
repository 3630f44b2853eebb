// The release-mode switch of kvl_release_mode.
#pragma once

// Set by kvl_release_mode: bounds-testing built-ins give way to fast ones.
extern bool g_ReleaseMode;

// Release mode on: the grids' checks flag clears, ds_grid_set/ds_grid_get and
// the vertex writers take their unguarded routines; off restores the guarded
// ones.
void SetReleaseMode(bool release);
