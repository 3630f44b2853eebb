// A second fixture game: one object whose create event asks for a room the
// game does not have, and whose room end and game end events say they ran.
#pragma once
#include <cstdint>
#include <vector>

enum MissingRoomCode : int32_t {
    MISSING_ROOM_CODE_CREATE = 0,
    MISSING_ROOM_CODE_ROOM_END = 1,
    MISSING_ROOM_CODE_GAME_END = 2,
    MISSING_ROOM_CODE_COUNT = 3,
};
// The room the create event asks for; the game has only room 0.
constexpr int32_t MISSING_ROOM_INDEX = 5;

std::vector<uint8_t> BuildMissingRoomImage();
