// Resource built-ins: scripts query and edit the sprites, backgrounds,
// sounds, fonts, scripts, paths, timelines, objects and rooms of the game,
// look assets up by name and run scripts by index.
#pragma once
#include <cstdint>
