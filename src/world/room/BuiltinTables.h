// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> LayerBuiltinRows();  // Function_Layer.cpp
std::span<const BuiltinRow> RoomBuiltinRows();  // Function_Room.cpp
std::span<const BuiltinRow> RoomResourceBuiltinRows();  // Function_RoomResource.cpp
std::span<const BuiltinRow> TileBuiltinRows();  // Function_Tile.cpp
std::span<const BuiltinRow> TilemapBuiltinRows();  // Function_Tilemap.cpp
