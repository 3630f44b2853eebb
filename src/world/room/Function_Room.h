// Room request built-ins: room changes, game end and restart, saved games,
// transitions and sleep.
#pragma once
#include <cstdint>

// The saved-game routines, which live with the application (it installs
// them); unset, the built-ins do nothing.
struct SavedGameHooks {
    void (*save)(const char* fileName) = nullptr;
    void (*load)(const char* fileName) = nullptr;
    bool (*saveToBuffer)(int32_t buffer) = nullptr;
    bool (*queueLoad)(int32_t buffer) = nullptr;
};
extern SavedGameHooks g_SavedGameHooks;
