#include "room/Room_Draw.h"

int32_t g_ViewCurrent = 0;

// Nothing draws yet.
void DrawRoom() {}
