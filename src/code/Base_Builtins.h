// Base's own built-ins (the containers) enter the registry from here: base
// sits below the registry, so the registry pulls base's table.
#pragma once
#include <cstdint>

// Registers all container built-ins in their fixed order.
void InitDsFunctions();
// Binds ds_grid_set and ds_grid_get to the checked routines (flag not 0) or
// to the unchecked ones, which skip the out-of-bounds message but never the
// bounds.
void SetDsGridAccessors(uint8_t flag);
