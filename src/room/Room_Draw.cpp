/*
 * Defines the drawing state at its starting values: view 0, identity matrix.
 */
#include "room/Room_Draw.h"

int32_t g_ViewCurrent = 0;

// Nothing draws yet.
void DrawRoom() {}

float g_WindowToGuiMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
