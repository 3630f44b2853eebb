// The game speed a test reads (base/GameSpeed.h): older data with a current
// room of a given speed or no room, or newer data with a fixed rate. All of it
// is put back when the scope ends.
#pragma once
#include <cstdint>

#include "base/LayerHooks.h"
#include "base/RunFlags.h"
#include "base/Timing.h"

class GameSpeedScope {
public:
    GameSpeedScope()
        : m_hook(g_BaseHooks.currentRoomSpeed), m_version(g_IsVersion2), m_timer(g_FrameTiming.gameSpeed) {
        g_BaseHooks.currentRoomSpeed = RoomSpeed;
        g_FrameTiming.gameSpeed = GameSpeedTimer{};
        NoRoom();
    }
    ~GameSpeedScope() {
        g_BaseHooks.currentRoomSpeed = m_hook;
        g_IsVersion2 = m_version;
        g_FrameTiming.gameSpeed = m_timer;
    }
    GameSpeedScope(const GameSpeedScope&) = delete;
    GameSpeedScope& operator=(const GameSpeedScope&) = delete;

    void OlderRoom(int32_t speed) { Older(true, speed); }
    void NoRoom() { Older(false, 0); }
    // Newer data at a fixed rate; 0 measures it (30 before any frame).
    void Newer(double fixedRate) {
        g_IsVersion2 = true;
        g_FrameTiming.gameSpeed.FixedFPS = fixedRate;
    }

private:
    static inline bool s_hasRoom = false;
    static inline int32_t s_speed = 0;
    static bool RoomSpeed(int32_t* speed) {
        *speed = s_speed;
        return s_hasRoom;
    }
    void Older(bool hasRoom, int32_t speed) {
        g_IsVersion2 = false;
        s_hasRoom = hasRoom;
        s_speed = speed;
    }

    bool (*m_hook)(int32_t*);
    bool m_version;
    GameSpeedTimer m_timer;
};
