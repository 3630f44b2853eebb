// The built-ins of the two multimedia joysticks of older games.
#pragma once
#include <cstdint>

// The keypad code of a joystick's position: 97-99 down, 100-102 middle,
// 103-105 up (left to right); 101 when the joystick does not answer.
int32_t Joystick_Direction(int32_t id);

// Bit 0 joystick 1 present, bit 1 joystick 2, bit 16 a presence scan is due
// (at start-up, and when the window hears that devices changed).
constexpr uint32_t JOYSTICK_SCAN_DUE = 0x10000;
extern uint32_t JoystickPresence;
