// Drawing the current room.
#pragma once

// Draws the current room with its views, layers and GUI.
void DrawRoom();
