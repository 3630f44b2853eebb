// Room request built-ins: room changes, game end and restart, saved games,
// transitions and sleep.
#pragma once

// Enters the group's built-ins into the registry.
void InitRoomFunctions();
