// Interaction built-ins: keyboard and mouse of the game side.
#pragma once
#include <cstdint>

struct RValue;

// show_video (file, full screen, loop): notes the splash's screen mode and
// shows nothing (there is no video player); the input state is cleared.
void Splash_ShowVideo(int argc, RValue* args);

// Empties the dialog queue and resets the splash settings for a new game.
void Interaction_PrepareForGame();

// The held test behind keyboard_check, also called by compiled scripts:
// key 0 is "no key held", key 1 "any key held", 2-255 that key.
bool KeyboardCheck(int32_t key);
// Mouse button tests of a device: -1 any of buttons 1-3, 0 none of them,
// 1-3 that button; devices outside 0-9 hold nothing.
bool MouseButtonTest(int32_t button, int32_t device);
bool MousePressedTest(int32_t button, int32_t device);
bool MouseReleasedTest(int32_t button, int32_t device);
