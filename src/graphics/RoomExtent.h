// The size of the current room, which drawing covers in places (a camera
// without a view rectangle, tiled surfaces and tiled backgrounds) while the
// room lives above drawing: the application installs the query.
#pragma once

// Fills the size and answers true while a room is current.
extern bool (*g_CurrentRoomSize)(float& width, float& height);

// The current room's size; false (sizes untouched) without a room.
inline bool CurrentRoomSize(float& width, float& height) {
    return g_CurrentRoomSize && g_CurrentRoomSize(width, height);
}
