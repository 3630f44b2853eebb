#include "room/Room_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Room_Free() {}
