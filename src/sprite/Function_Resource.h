// Resource built-ins: scripts query and edit the sprites, backgrounds,
// sounds, fonts, scripts, paths, timelines, objects and rooms of the game,
// look assets up by name and run scripts by index.
#pragma once
#include <cstdint>

// The group's blocks up to the script rows (sprites, backgrounds, sounds,
// fonts, scripts); the world's registrar (InitResourceFunctions) enters them
// first. Which rows and argument counts depends on the game data's format
// marker and major version.
void RegisterResourceRowsThroughScripts();
