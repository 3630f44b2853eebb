// The built-ins of the two multimedia joysticks of older games.
#pragma once
#include <cstdint>

// Entered only for data older than version 2.
void InitJoystickFunctions();
// The keypad code of a joystick's position: 97-99 down, 100-102 middle,
// 103-105 up (left to right); 101 when the joystick does not answer.
int32_t Joystick_Direction(int32_t id);
