// The container built-ins' settings that reach into the registry.
#pragma once
#include <cstdint>

// Binds ds_grid_set and ds_grid_get to the checked routines (flag not 0) or
// to the unchecked ones, which skip the out-of-bounds message but never the
// bounds.
void SetDsGridAccessors(uint8_t flag);
