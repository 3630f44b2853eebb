#include "run/Run_Frame.h"

#include "base/RunFlags.h"
#include "base/Timing.h"
#include "run/Korvane_StartUp.h"

namespace {
constexpr int64_t DEFAULT_SPEED = 60;
}

// Without a step yet a frame only waits out its period and carries out a
// request to end or quit the game.
int64_t RoomSpeedSync() {
    Timing_Sleep(1000000 / DEFAULT_SPEED);
    if (g_PendingRoomRequest == ROOM_REQUEST_END_GAME || g_PendingRoomRequest == ROOM_REQUEST_QUIT) {
        g_RunState = false;
    }
    return DEFAULT_SPEED;
}
