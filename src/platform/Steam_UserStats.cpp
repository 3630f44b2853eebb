/*
 * Gives scripts access to Steam achievements and statistics. Init binds the notifications and
 * requests the current values; until they arrive, s_statsReady stays false, changes return 0
 * without reaching the library and reads give 0. An accepted change or a reset raises
 * s_storeNeeded. Steam_UserStats_Store then sends the pending changes in one call and lowers the
 * flag when that call succeeds.
 */
#include "platform/Steam_UserStats.h"

#include "base/Console.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "platform/BuiltinTables.h"
#include "platform/Steam_Leaderboards.h"
#include "platform/Steam_Library.h"
#include "platform/Steam_Main.h"

namespace {

namespace Op = SteamUserStatsOp;

// The three notification handlers, bound while the side is up.
struct UserStatCallbacks {
    SteamNotification<SteamUserStatsStored> stored;
    SteamNotification<SteamUserAchievementStored> achievementStored;
    SteamNotification<SteamUserStatsReceived> received;
};
// Owned here, and null while the side is down.
UserStatCallbacks* s_callbacks = nullptr;
// Raised by the first successful receive; the routines test it before they touch a value.
bool s_statsReady = false;
// Changes wait for a store while this is set.
bool s_storeNeeded = false;

void OnStatsReceived(const SteamUserStatsReceived& record) {
    // Notifications can concern another game, so each handler drops those whose game id is not
    // ours.
    if (!Steam_IsThisGame(record.gameId)) return;
    if (record.result == 1) {
        g_ReleaseConsole->Output("Received stats and achievements from Steam\n");
        s_statsReady = true;
    } else {
        // A failed request leaves s_statsReady as it was, so after Init the routines go on
        // refusing changes.
        g_ReleaseConsole->Output("RequestStats - failed: %d\n", record.result);
    }
}

void OnStatsStored(const SteamUserStatsStored& record) {
    if (!Steam_IsThisGame(record.gameId)) return;
    // This handler only logs. Whether another store is needed was already decided by the return
    // value of the StoreStats call.
    if (record.result == 1)
        g_ReleaseConsole->Output("StoreStats - success\n");
    else if (record.result == 8)
        g_ReleaseConsole->Output("StoreStats - some failed to validate\n");
    else
        g_ReleaseConsole->Output("Error storing stats\n");
}

void OnAchievementStored(const SteamUserAchievementStored& record) {
    if (!Steam_IsThisGame(record.gameId)) return;
    g_ReleaseConsole->Output("achievement store SUCCESS\n");
}

// A name argument; a value of another kind reads as no name.
const char* Name(RValue* args, int index) {
    const char* name = ZZGetString(args, index);
    return name ? name : "";
}

// A change the library accepted marks the store as needed.
double Changed(bool accepted) {
    // A refused change leaves the flag alone, so it can't cancel a store that an earlier change
    // still needs.
    if (accepted) s_storeNeeded = true;
    return accepted ? 1.0 : 0.0;
}

template <class... Args>
double Change(int position, Args... args) {
    // Before the values have arrived the call is skipped and the script gets 0, the same answer as
    // for a refused change.
    if (!s_statsReady) return 0.0;
    // The argument types are deduced from the caller and passed on as they are, which is why
    // callers cast to float where the library expects one.
    return Changed(SteamCall<bool>(kSteamUserStats, position, args...));
}

// This is a macro because it has to return from the routine that uses it. It needs a variable
// named result in scope. Scripts can thus tell -1, Steam not running, from 0, refused or not
// ready.
#define STEAM_OFF_IS(value)     \
    if (!g_bSteamInitialised) { \
        SetReal(result, value); \
        return;                 \
    }

void F_SteamSetAchievement(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    STEAM_OFF_IS(-1.0);
    SetReal(result, Change(Op::SetAchievement, Name(args, 0)));
}

void F_SteamClearAchievement(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    STEAM_OFF_IS(-1.0);
    SetReal(result, Change(Op::ClearAchievement, Name(args, 0)));
}

void F_SteamGetAchievement(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    STEAM_OFF_IS(-1.0);
    bool achieved = false;
    // The library is asked only when the values are ready, and achieved counts only if the read
    // succeeded. An unknown name therefore gives 0, like a locked achievement.
    const bool read = s_statsReady && SteamCall<bool>(kSteamUserStats, Op::GetAchievement, Name(args, 0), &achieved);
    SetReal(result, read && achieved ? 1.0 : 0.0);
}

void F_SteamSetStatInt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    STEAM_OFF_IS(-1.0);
    SetReal(result, Change(Op::SetStatInt, Name(args, 0), ZZGetInt32(args, 1)));
}

// The value is read as an integer, its fraction dropped.
void F_SteamSetStatFloat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    STEAM_OFF_IS(-1.0);
    SetReal(result, Change(Op::SetStatFloat, Name(args, 0), float(ZZGetInt32(args, 1))));
}

void F_SteamSetStatAvgRate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    STEAM_OFF_IS(-1.0);
    // The second argument is the amount gathered in this session, sent as a float; the third is
    // the session's length, sent as a double.
    SetReal(result, Change(Op::UpdateAvgRateStat, Name(args, 0), float(ZZGetReal(args, 1)), ZZGetReal(args, 2)));
}

void F_SteamGetStatInt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    STEAM_OFF_IS(-1.0);
    int32_t value = 0;
    const bool read = s_statsReady && SteamCall<bool>(kSteamUserStats, Op::GetStatInt, Name(args, 0), &value);
    // A failed read and a statistic that really is 0 look the same to the script;
    // steam_stats_ready tells whether the values have arrived.
    SetReal(result, read ? value : 0);
}

// Also the average-rate query: both read the float statistic.
void F_SteamGetStatFloat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    STEAM_OFF_IS(-1.0);
    float value = 0;
    const bool read = s_statsReady && SteamCall<bool>(kSteamUserStats, Op::GetStatFloat, Name(args, 0), &value);
    SetReal(result, read ? double(value) : 0.0);
}

void ResetAll(bool achievementsToo) {
    // The reset built-ins return no value, so when Steam is off they leave quietly instead of
    // setting -1.
    if (!g_bSteamInitialised || !s_statsReady || !SteamInterface(kSteamUserStats)) return;
    SteamCall<bool>(kSteamUserStats, Op::ResetAllStats, achievementsToo);
    // The reset is sent with the step's store, like other changes.
    s_storeNeeded = true;
}
void F_SteamResetAllStats(RValue&, CInstance*, CInstance*, int, RValue*) { ResetAll(false); }
void F_SteamResetAllStatsAchievements(RValue&, CInstance*, CInstance*, int, RValue*) { ResetAll(true); }

void F_SteamStatsReady(RValue& result, CInstance*, CInstance*, int, RValue*) {
    STEAM_OFF_IS(-1.0);
    SetReal(result, s_statsReady ? 1.0 : 0.0);
}

}  // namespace

void Steam_UserStats_Init() {
    // Deleting first means a repeated Init does not leave two sets of handlers bound. On the first
    // call the pointer is null and the delete does nothing.
    delete s_callbacks;
    s_callbacks = new UserStatCallbacks{{SteamCallbackId::UserStatsStored, OnStatsStored},
                                        {SteamCallbackId::UserAchievementStored, OnAchievementStored},
                                        {SteamCallbackId::UserStatsReceived, OnStatsReceived}};
    Leaderboards_Create();
    // Both flags are cleared before the request goes out, so values from an earlier run can't pass
    // as current and the answer's flag is not overwritten.
    s_statsReady = false;
    s_storeNeeded = false;
    SteamCall<bool>(kSteamUserStats, Op::RequestCurrentStats);
}

void Steam_UserStats_Shutdown() {
    delete s_callbacks;
    // Nulling the pointer keeps the delete in a later Init or Shutdown harmless.
    s_callbacks = nullptr;
    Leaderboards_Free();
}

void Steam_UserStats_Store() {
    if (!s_statsReady || !s_storeNeeded) return;
    g_ReleaseConsole->Output("StoreStats called\n");
    // If the call fails the flag stays set, so the store is tried again on the next call. After a
    // success nothing is sent until something changes.
    s_storeNeeded = !SteamCall<bool>(kSteamUserStats, Op::StoreStats);
}

std::span<const BuiltinRow> SteamUserStatsBuiltinRows() {
    // The table is static because the returned span only points at it and has to stay valid after
    // the return.
    static const BuiltinRow rows[] = {
        {"steam_set_achievement", F_SteamSetAchievement, 1, 0},
        {"steam_get_achievement", F_SteamGetAchievement, 1, 0},
        {"steam_clear_achievement", F_SteamClearAchievement, 1, 0},
        {"steam_set_stat_int", F_SteamSetStatInt, 2, 0},
        {"steam_set_stat_float", F_SteamSetStatFloat, 2, 0},
        {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3, 0},
        {"steam_get_stat_int", F_SteamGetStatInt, 1, 0},
        {"steam_get_stat_float", F_SteamGetStatFloat, 1, 0},
        {"steam_get_stat_avg_rate", F_SteamGetStatFloat, 1, 0},
        {"steam_reset_all_stats", F_SteamResetAllStats, 0, 0},
        {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0, 0},
        {"steam_stats_ready", F_SteamStatsReady, 0, 0},
    };
    return rows;
}
