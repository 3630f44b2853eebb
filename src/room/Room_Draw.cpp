#include "room/Room_Draw.h"

// Nothing draws yet.
void DrawRoom() {}
