// The game speed: how many frames a second the game runs at, read here by
// every part of the runtime. Newer game data keep it in the game-speed timer
// (g_FrameTiming.gameSpeed, set by game_set_speed and room_speed); older data
// run at the current room's speed, which the world holds and reports through
// g_BaseHooks.currentRoomSpeed.
#pragma once
#include <cstdint>

// The speed read where there is none to read: a measured speed before its
// first frame, and for some readers an older room without a speed above 0.
constexpr double GAME_SPEED_FALLBACK = 30.0;

// Frames per second: newer data's game-speed timer (its fixed rate, else the
// measured one, else the fallback); older data's current room speed, or
// withoutRoom before a room exists.
double GameSpeed_FramesPerSecond(double withoutRoom);
// As GameSpeed_FramesPerSecond, for a room that runs at roomSpeed (older data).
double GameSpeed_OfRoom(double roomSpeed);
// As GameSpeed_FramesPerSecond, with no room or an older room's speed of 0 or
// less read as the fallback.
double GameSpeed_FramesPerSecondOrFallback();

// The one conversion between a rate and the length of its frame.
inline double GameSpeed_MicrosecondsPerFrame(double framesPerSecond) { return 1000000.0 / framesPerSecond; }
inline double GameSpeed_FramesPerSecondOf(double microsecondsPerFrame) { return 1000000.0 / microsecondsPerFrame; }
