// Drawing the current room.
#pragma once
#include <cstdint>

// The index of the view being drawn (view_current).
extern int32_t g_ViewCurrent;

// Draws the current room with its views, layers and GUI.
void DrawRoom();

// Maps a window position to a GUI position (row vectors: x' = m0 x + m4 y +
// m12, y' = m1 x + m5 y + m13); identity until the room drawing sets it.
extern float g_WindowToGuiMatrix[16];
