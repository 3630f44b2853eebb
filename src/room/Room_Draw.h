// Drawing the current room.
#pragma once
#include <cstdint>

// The index of the view being drawn (view_current).
extern int32_t g_ViewCurrent;

// Draws the current room with its views, layers and GUI.
void DrawRoom();
