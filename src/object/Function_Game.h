// Game built-ins: instances, motion and rooms.
#pragma once

// Enters the group's built-ins into the registry.
void InitGameFunctions();
