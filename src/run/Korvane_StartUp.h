// Start-up and shut-down of one pass of the restart loop, and the run-wide
// game values with their defaults.
#pragma once
#include <cstdint>

#include "base/RunFlags.h"        // g_RunState, g_DrawEnabled
#include "window/GameWindow.h"  // g_CursorSprite

struct RefString;
class CRoom;

// Game globals: reset by ResetGameGlobals, freed by FreeGameGlobals.
extern bool g_Paused;
// The score, lives and health of the run, whether the caption shows them and
// the captions' texts (allocator-owned; null until the run sets them).
struct ScoreBoard {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100.0;
    bool showScore = true;
    bool showScoreSet = false;
    bool showLives = false;
    bool showHealth = false;
    RefString* captionScore = nullptr;
    RefString* captionLives = nullptr;
    RefString* captionHealth = nullptr;
};
extern ScoreBoard g_ScoreBoard;
// Puts a new caption (null reads as empty) in place of the slot's old one.
void ReplaceCaption(RefString*& slot, const char* text);
// The last start-up pass could not load or prepare its game.
extern bool g_GameLoadFailed;
// Marks the load failed and says so on standard error, with the reason
// (when there is one) after the game's path; returns false.
bool ReportGameLoadFailure(const char* reason);
extern int32_t g_FrameCounter;


// Everything that does not depend on the game image; always true.
bool InitSystems();
// Loads the game, enters the built-ins, makes the window and the device,
// shows the splash, prepares the game and enters the first room.
bool StartGame();
bool LoadAndPrepareGame();
// Enters every group of built-ins, in a fixed order.
void InitKVLFunctions();
void ShowSplash();
bool SplashAvailable();
// Draws splash frame index; a negative index frees the splash data.
void DrawSplash(int index);
// The game-end work of a pass.
void EndGame();
// Stops input recording, sound and the profiler.
void CloseDown();
// Frees every table and destroys the window.
void FreeEverything();
// Turns a pending game change or an "-exit" file into the next pass.
void GameChangeRestart();
void ResetGameGlobals();
void FreeGameGlobals();
