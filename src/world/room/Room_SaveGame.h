// Saved games: the records of a room's slots and runtime tiles.
#pragma once

class IBuffer;
struct BufferItemReader;
struct RoomBackground;
struct RoomTile;
struct RoomView;

// The records of a room's background slots, view slots and runtime tiles.
void RoomBackground_Write(IBuffer* buffer, const RoomBackground& slot);
void RoomBackground_Read(BufferItemReader& reader, RoomBackground& slot);
void RoomView_Write(IBuffer* buffer, const RoomView& view);
void RoomView_Read(BufferItemReader& reader, RoomView& view);
void RoomTile_Write(IBuffer* buffer, const RoomTile& tile);
void RoomTile_Read(BufferItemReader& reader, RoomTile& tile);
