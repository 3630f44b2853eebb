// Room requests of the scripts: each sets the pending room request that the
// frame loop carries out after the step. A request for a missing room is a
// fatal error, and the game then quits through the frame loop.
#pragma once
#include <cstdint>

// The transition the next room change shows (0: none).
extern int32_t g_TransitionKind;

void Command_GotoRoom(int32_t roomIndex);
void Command_GotoPreviousRoom();
void Command_GotoNextRoom();
void Command_RestartRoom();
void Command_EndGame();
void Command_RestartGame();
