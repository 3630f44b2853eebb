/*
 * Chooses the source of the frame rate by g_IsVersion2 and supplies a fallback where no usable
 * rate is found.
 */
#include "base/GameSpeed.h"

#include "base/LayerHooks.h"
#include "base/RunFlags.h"
#include "base/Timing.h"

double GameSpeed_OfRoom(double roomSpeed) {
    return g_IsVersion2 ? g_FrameTiming.gameSpeed.GetFPS() : roomSpeed;
}

double GameSpeed_FramesPerSecond(double withoutRoom) {
    int32_t roomSpeed = 0;
    // With g_IsVersion2 set the room is not asked, and the 0 passed on goes unused.
    if (!g_IsVersion2 && !g_BaseHooks.currentRoomSpeed(&roomSpeed)) return withoutRoom;
    return GameSpeed_OfRoom(roomSpeed);
}

double GameSpeed_FramesPerSecondOrFallback() {
    const double speed = GameSpeed_FramesPerSecond(GAME_SPEED_FALLBACK);
    return speed > 0 ? speed : GAME_SPEED_FALLBACK;
}
