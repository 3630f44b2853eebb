// Game built-ins: instances, motion and rooms.
#pragma once

// Enters the group's built-ins into the registry.
void InitGameFunctions();

// Direct entries compiled code calls without the registry.
// Ends the game once the current frame is over.
void game_end();
// Requests the room after the current one in the room order; nothing when
// the current room is the last.
void room_goto_next();
