#include "room/Room_SaveGame.h"

// Nothing queues a load yet.
bool Game_ApplyPendingLoad() { return false; }
