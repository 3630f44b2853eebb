// The fake's user-statistics interface: statistics and achievements kept in
// memory, leaderboards that are found, missing or failing as the settings
// say ("board.<name>" = found | missing | ioerror | ioerror1), and downloads
// of "entries" entries with "entry_details" details each.
#include <map>
#include <string>

#include "FakeSteam.h"

namespace {

using fake::Record;
using fake::Setting;
using fake::SettingInt;

// Answers statistics, achievement and leaderboard calls from maps that live as long as the
// process, with settings choosing the failures. Integer and float statistics share one map of
// doubles, which holds both kinds exactly, so a value set as 2.75 reads back as 2 through the
// integer getter. Leaderboard calls go from a name to a handle in FindResult, and later calls turn
// that handle back into the name for the log. Results of slow calls go through fake::CompleteCall,
// while statistics events go through fake::Notify.
std::map<std::string, double> s_stats;
// A name never set reads as not achieved, since looking it up creates a false entry.
std::map<std::string, bool> s_achievements;

// Compares with the whole setting, so one name can be refused at a time.
bool Refused(const char* name) { return Setting("refuse") == name; }

// Always reports that the request was accepted; a failure is shown only by the result in the
// notification. "stats_game" can make that notification belong to another game.
bool RequestCurrentStats(void*) {
    Record("RequestCurrentStats");
    SteamUserStatsReceived received{};
    received.gameId = uint64_t(SettingInt("stats_game", fake::AppId()));
    received.result = int32_t(SettingInt("stats_result", 1));
    fake::Notify(SteamCallbackId::UserStatsReceived, &received, sizeof received);
    return true;
}

// Loads a "stat.<name>" preset on first use and keeps it in the map. The map is checked first, so
// a value set by the caller wins over the preset and later changes to the setting have no effect.
// A preset that is not a number makes std::stod throw.
bool StatKnown(const char* name) {
    if (s_stats.count(name)) return true;
    const std::string preset = Setting(std::string("stat.") + name);
    if (preset.empty()) return false;
    s_stats[name] = std::stod(preset);
    return true;
}
bool GetStatFloat(void*, const char* name, float* value) {
    Record("GetStatFloat %s", name);
    if (!StatKnown(name)) return false;
    *value = float(s_stats[name]);
    return true;
}
bool GetStatInt(void*, const char* name, int32_t* value) {
    Record("GetStatInt %s", name);
    if (!StatKnown(name)) return false;
    *value = int32_t(s_stats[name]);
    return true;
}
bool SetStatFloat(void*, const char* name, float value) {
    Record("SetStatFloat %s %g", name, value);
    if (Refused(name)) return false;
    s_stats[name] = value;
    return true;
}
bool SetStatInt(void*, const char* name, int32_t value) {
    Record("SetStatInt %s %d", name, value);
    if (Refused(name)) return false;
    // No StatKnown check here: setting a name creates it, and the getters then find it.
    s_stats[name] = value;
    return true;
}
bool UpdateAvgRateStat(void*, const char* name, float count, double duration) {
    Record("UpdateAvgRateStat %s %g %g", name, count, duration);
    if (Refused(name)) return false;
    // Each call replaces the stored rate instead of adding to it: 30 over 4 gives 7.5. A duration
    // of zero or less stores 0, which avoids the division.
    s_stats[name] = duration > 0 ? count / duration : 0;
    return true;
}
bool GetAchievement(void*, const char* name, bool* achieved) {
    Record("GetAchievement %s", name);
    if (Refused(name)) return false;
    *achieved = s_achievements[name];
    return true;
}
bool SetAchievement(void*, const char* name) {
    Record("SetAchievement %s", name);
    if (Refused(name)) return false;
    s_achievements[name] = true;
    return true;
}
bool ClearAchievement(void*, const char* name) {
    Record("ClearAchievement %s", name);
    if (Refused(name)) return false;
    s_achievements[name] = false;
    return true;
}
// The notified result and the return value come from separate settings, and the notification is
// sent even when the call returns false.
bool StoreStats(void*) {
    Record("StoreStats");
    SteamUserStatsStored stored{fake::AppId(), int32_t(SettingInt("store_callback_result", 1))};
    fake::Notify(SteamCallbackId::UserStatsStored, &stored, sizeof stored);
    return SettingInt("store_ok", 1) != 0;
}
bool ResetAllStats(void*, bool achievementsToo) {
    Record("ResetAllStats %d", achievementsToo);
    return true;
}

// ---- Leaderboards: handle 100 + the order a name was first seen ----

std::map<std::string, uint64_t> s_boards;
// Lookups so far for each "ioerror1" board; the other kinds never touch it.
std::map<std::string, int> s_findFailures;

uint64_t BoardHandle(const std::string& name) {
    const auto known = s_boards.find(name);
    if (known != s_boards.end()) return known->second;
    // The right side of an assignment is evaluated first since C++17, so the size is read before
    // the new key goes in: the first board gets 100, the second 101.
    return s_boards[name] = 100 + s_boards.size();
}

SteamCallHandle FindResult(const std::string& name, bool create) {
    const std::string kind = Setting("board." + name, "found");
    SteamLeaderboardFindResult result{};
    // "ioerror" fails each lookup, "ioerror1" just the first one of that name: the count is 0 then
    // and 1 on the retry, which succeeds.
    bool ioFailure = kind == "ioerror" || (kind == "ioerror1" && s_findFailures[name]++ == 0);
    if (!ioFailure) {
        // Creating finds even a "missing" board. A board not found gets handle 0 and is not
        // entered in the map.
        result.found = create || kind != "missing";
        result.leaderboard = result.found ? BoardHandle(name) : 0;
    }
    return fake::CompleteCall(SteamCallbackId::LeaderboardFindResult, result, ioFailure);
}
SteamCallHandle FindOrCreateLeaderboard(void*, const char* name, int32_t sort, int32_t display) {
    Record("FindOrCreateLeaderboard %s %d %d", name, sort, display);
    return FindResult(name, true);
}
SteamCallHandle FindLeaderboard(void*, const char* name) {
    Record("FindLeaderboard %s", name);
    return FindResult(name, false);
}
// The returned pointer refers to the map's own key, which stays in place because nothing erases
// boards. An unknown handle gives empty text.
const char* LeaderboardName(void*, uint64_t handle) {
    for (const auto& [name, known] : s_boards)
        if (known == handle) return name.c_str();
    return "";
}
SteamCallHandle DownloadEntries(void* self, uint64_t handle, int32_t kind, int32_t start, int32_t end) {
    Record("DownloadLeaderboardEntries %s %d %d %d", LeaderboardName(self, handle), kind, start, end);
    // The entries handle is derived from the board's: board 100 gives 0x5064. The requested range
    // is logged but does not limit the count.
    SteamLeaderboardScoresDownloaded result{handle, 0x5000 + handle, int32_t(SettingInt("entries", 3))};
    return fake::CompleteCall(SteamCallbackId::LeaderboardScoresDownloaded, result,
                              SettingInt("download_ioerror", 0) != 0);
}
bool DownloadedEntry(void*, uint64_t entries, int32_t index, SteamLeaderboardEntry* entry, int32_t* details,
                     int32_t capacity) {
    // The same base number as kFirstUser in the friends interface, so entry 2 belongs to the user
    // named "Player 2" by default.
    entry->steamIdUser = 76561197960265728ull + uint64_t(index);
    entry->globalRank = index + 1;
    entry->score = 1000 - index;
    entry->detailCount = int32_t(SettingInt("entry_details", 0));
    entry->content = 0;
    // detailCount keeps the full number while writing stops at capacity. Entry 2 gets 200, 201 and
    // so on.
    for (int32_t k = 0; k < entry->detailCount && k < capacity; ++k) details[k] = index * 100 + k;
    return true;
}
SteamCallHandle UploadScore(void* self, uint64_t handle, int32_t method, int32_t score, const int32_t* details,
                            int32_t count) {
    std::string values;
    // Each value brings its own leading space, so the format has none before the last %s. With a
    // count of 0 the details pointer is never read.
    for (int32_t k = 0; k < count; ++k) values.append(" ").append(std::to_string(details[k]));
    Record("UploadLeaderboardScore %s %d %d %d%s", LeaderboardName(self, handle), method, score, count, values.c_str());
    SteamLeaderboardScoreUploaded result{};
    result.success = SettingInt("upload_success", 1) != 0;
    result.leaderboard = handle;
    result.score = score;
    result.scoreChanged = SettingInt("upload_changed", 1) != 0;
    return fake::CompleteCall(SteamCallbackId::LeaderboardScoreUploaded, result);
}

const bool kUserStats = fake::SetOperations(
    kSteamUserStats,
    {FAKE_OP(SteamUserStatsOp::RequestCurrentStats, RequestCurrentStats),
     FAKE_OP(SteamUserStatsOp::GetStatFloat, GetStatFloat), FAKE_OP(SteamUserStatsOp::GetStatInt, GetStatInt),
     FAKE_OP(SteamUserStatsOp::SetStatFloat, SetStatFloat), FAKE_OP(SteamUserStatsOp::SetStatInt, SetStatInt),
     FAKE_OP(SteamUserStatsOp::UpdateAvgRateStat, UpdateAvgRateStat),
     FAKE_OP(SteamUserStatsOp::GetAchievement, GetAchievement),
     FAKE_OP(SteamUserStatsOp::SetAchievement, SetAchievement),
     FAKE_OP(SteamUserStatsOp::ClearAchievement, ClearAchievement), FAKE_OP(SteamUserStatsOp::StoreStats, StoreStats),
     FAKE_OP(SteamUserStatsOp::ResetAllStats, ResetAllStats),
     FAKE_OP(SteamUserStatsOp::FindOrCreateLeaderboard, FindOrCreateLeaderboard),
     FAKE_OP(SteamUserStatsOp::FindLeaderboard, FindLeaderboard),
     FAKE_OP(SteamUserStatsOp::GetLeaderboardName, LeaderboardName),
     FAKE_OP(SteamUserStatsOp::DownloadLeaderboardEntries, DownloadEntries),
     FAKE_OP(SteamUserStatsOp::GetDownloadedLeaderboardEntry, DownloadedEntry),
     FAKE_OP(SteamUserStatsOp::UploadLeaderboardScore, UploadScore)});

}  // namespace
