#include "platform/Steam_Leaderboards.h"

void Leaderboards_Create() {}
void Leaderboards_Free() {}
void RegisterLeaderboardFunctions() {}
