// Keyboard, mouse and typed-text state of the game.
#pragma once

// Forgets every key, button, wheel and typed-text state.
void IO_Clear();
