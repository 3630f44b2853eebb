// Platform, Steam and push-notification built-ins, achievements.
#pragma once

// Loads the local achievement cache (the service off until a game turns it
// on) and registers the platform's variables, for a new game.
void Platform_PrepareForGame();
// Writes the achievement cache.
void Platform_Save();
// The game window lost activation to another application: os_is_paused
// answers 1 during the next step.
void RegisterPauseEvent();

// A game change asked for by zzg_player_run (allocator-owned texts, null
// when none is pending): the game to run, the game to return to afterwards
// and the save folder the new game starts with.
extern char* g_PlayerRunGame;

// Locks the screen orientations allowed (each 0 or 1); this platform has a
// fixed orientation, so nothing changes.
void Platform_SetOrientation(int landscape, int portrait, int landscapeFlipped, int portraitFlipped);
extern char* g_PlayerReturnGame;
extern char* g_PlayerSaveFolder;

// The platform services' tick of the step.
void Platform_Tick();
// The usage report of the first step; whether it is sent is its own decision.
void Platform_SendUsageReport();
