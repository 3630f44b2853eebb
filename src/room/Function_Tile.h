// The built-ins of the current room's runtime tiles (tile_* and tile_layer_*),
// which the graphic group enters among its own.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> TileRows();
