// The shape of the Steam client library as the runtime meets it: the exports
// looked up by name, the interface objects the client object hands out (each
// starting with a pointer to its table of operations, called by position with
// the object first), the handler objects the library calls back, and the
// records it hands them. Shared by the runtime and any library built to it.
#pragma once
#include <cstdint>

// The library's file name, found through the system's library search.
inline constexpr const char* kSteamLibraryName = "libsteam_api.so";

using SteamCallHandle = uint64_t;  // an asynchronous operation; 0: none
using HSteamUser = int32_t;
using HSteamPipe = int32_t;
using SteamWarningHook = void (*)(int32_t severity, const char* text);

// A handler the library calls: once per notification of its id while
// registered, or once with the result of the call it was bound to.
class SteamCallbackBase {
public:
    SteamCallbackBase(int32_t callbackId) : m_iCallback(callbackId) {}
    virtual ~SteamCallbackBase() = default;
    SteamCallbackBase(const SteamCallbackBase&) = delete;
    SteamCallbackBase& operator=(const SteamCallbackBase&) = delete;

    // A notification's record.
    virtual void Run(void* record) = 0;
    // A call's result record.
    virtual void Run(void* record, bool ioFailure, SteamCallHandle call) = 0;
    virtual int32_t GetCallbackSizeBytes() = 0;

    int32_t CallbackId() const { return m_iCallback; }
    // Set by the library while the handler is registered.
    uint8_t m_nCallbackFlags = 0;

private:
    int32_t m_iCallback;
};

// The exports, in the order they are looked up.
using SteamAPI_InitFn = bool (*)();
using SteamAPI_InitSafeFn = bool (*)();
using SteamClientFn = void* (*)();
using SteamAPI_RunCallbacksFn = void (*)();
using SteamAPI_ShutdownFn = void (*)();
using SteamAPI_GetHSteamUserFn = HSteamUser (*)();
using SteamAPI_GetHSteamPipeFn = HSteamPipe (*)();
using SteamAPI_RegisterCallbackFn = void (*)(SteamCallbackBase* handler, int32_t callbackId);
using SteamAPI_UnregisterCallbackFn = void (*)(SteamCallbackBase* handler);
using SteamAPI_RegisterCallResultFn = void (*)(SteamCallbackBase* handler, SteamCallHandle call);
using SteamAPI_UnregisterCallResultFn = void (*)(SteamCallbackBase* handler, SteamCallHandle call);

inline constexpr const char* kSteamExportNames[] = {
    "SteamAPI_Init",          "SteamAPI_InitSafe",          "SteamClient",
    "SteamAPI_RunCallbacks",  "SteamAPI_Shutdown",          "SteamAPI_GetHSteamUser",
    "SteamAPI_GetHSteamPipe", "SteamAPI_RegisterCallback",  "SteamAPI_UnregisterCallback",
    "SteamAPI_RegisterCallResult", "SteamAPI_UnregisterCallResult",
};
inline constexpr int kSteamExportCount = sizeof(kSteamExportNames) / sizeof(kSteamExportNames[0]);

// The interfaces, in the order of the runtime's interface record.
enum SteamInterfaceSlot : int {
    kSteamUser, kSteamFriends, kSteamUtils, kSteamMatchmaking, kSteamUserStats, kSteamApps,
    kSteamMatchmakingServers, kSteamNetworking, kSteamRemoteStorage, kSteamScreenshots, kSteamHTTP,
    kSteamUnifiedMessages, kSteamController, kSteamUGC, kSteamAppList, kSteamMusic, kSteamMusicRemote,
    kSteamHTMLSurface, kSteamInventory, kSteamVideo, kSteamInterfaceCount
};

// Per interface: its version text and the client operation that hands it out.
struct SteamInterfaceVersion {
    const char* version;
    int clientOperation;
};
inline constexpr SteamInterfaceVersion kSteamInterfaceVersions[kSteamInterfaceCount] = {
    {"SteamUser018", 5},
    {"SteamFriends015", 8},
    {"SteamUtils007", 9},
    {"SteamMatchMaking009", 10},
    {"STEAMUSERSTATS_INTERFACE_VERSION011", 13},
    {"STEAMAPPS_INTERFACE_VERSION007", 15},
    {"SteamMatchMakingServers002", 11},
    {"SteamNetworking005", 16},
    {"STEAMREMOTESTORAGE_INTERFACE_VERSION013", 17},
    {"STEAMSCREENSHOTS_INTERFACE_VERSION002", 18},
    {"STEAMHTTP_INTERFACE_VERSION002", 23},
    {"STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", 24},
    {"SteamController003", 25},
    {"STEAMUGC_INTERFACE_VERSION007", 26},
    {"STEAMAPPLIST_INTERFACE_VERSION001", 27},
    {"STEAMMUSIC_INTERFACE_VERSION001", 28},
    {"STEAMMUSICREMOTE_INTERFACE_VERSION001", 29},
    {"STEAMHTMLSURFACE_INTERFACE_VERSION_003", 30},
    {"STEAMINVENTORY_INTERFACE_V001", 34},
    {"STEAMVIDEO_INTERFACE_V001", 35},
};
// The utilities interface is asked for with the pipe alone.
inline constexpr int kSteamClientSetWarningHook = 21;

// Every interface object (the client object too) starts with its table.
struct SteamInterfaceObject {
    void* const* operations;
};

// Calls the operation at position on the object.
template <class Result, class... Args>
Result SteamOperation(void* object, int position, Args... args) {
    auto* target = static_cast<SteamInterfaceObject*>(object);
    return reinterpret_cast<Result (*)(void*, Args...)>(target->operations[position])(object, args...);
}

// Client operations: interface by version (user, pipe, version) except the
// utilities (pipe, version); the warning hook (hook).

// Operations of the user-statistics interface.
namespace SteamUserStatsOp {
enum : int {
    RequestCurrentStats = 0,   // () -> bool
    GetStatFloat = 1,          // (name, float*) -> bool
    GetStatInt = 2,            // (name, int32*) -> bool
    SetStatFloat = 3,          // (name, float) -> bool
    SetStatInt = 4,            // (name, int32) -> bool
    UpdateAvgRateStat = 5,     // (name, float count, double duration) -> bool
    GetAchievement = 6,        // (name, bool*) -> bool
    SetAchievement = 7,        // (name) -> bool
    ClearAchievement = 8,      // (name) -> bool
    StoreStats = 10,           // () -> bool
    ResetAllStats = 21,        // (bool achievementsToo) -> bool
    FindOrCreateLeaderboard = 22,  // (name, sort method, display type) -> call
    FindLeaderboard = 23,          // (name) -> call
    GetLeaderboardName = 24,       // (handle) -> const char*
    DownloadLeaderboardEntries = 28,  // (handle, kind, start, end) -> call
    GetDownloadedLeaderboardEntry = 30,  // (entries, index, SteamLeaderboardEntry*, int32* details, max) -> bool
    UploadLeaderboardScore = 31,   // (handle, method, score, const int32* details, count) -> call
};
}
namespace SteamUserOp {
enum : int { LoggedOn = 1, GetSteamID = 2 };  // () -> bool; () -> u64
}
namespace SteamFriendsOp {
enum : int { GetPersonaName = 0, GetFriendPersonaName = 7 };  // () / (u64) -> const char*
}
namespace SteamUtilsOp {
enum : int { GetAppID = 9, IsOverlayEnabled = 17 };  // () -> u32; () -> bool
}

// Notification and call-result ids.
namespace SteamCallbackId {
enum : int32_t {
    UserStatsReceived = 1101,
    UserStatsStored = 1102,
    UserAchievementStored = 1103,
    LeaderboardFindResult = 1104,
    LeaderboardScoresDownloaded = 1105,
    LeaderboardScoreUploaded = 1106,
};
}

// Records handed to handlers.
struct SteamUserStatsReceived {
    uint64_t gameId;
    int32_t result;
    uint64_t steamIdUser;
};
struct SteamUserStatsStored {
    uint64_t gameId;
    int32_t result;
};
struct SteamUserAchievementStored {
    uint64_t gameId;
    bool groupAchievement;
    char achievementName[128];
    uint32_t currentProgress;
    uint32_t maxProgress;
};
struct SteamLeaderboardFindResult {
    uint64_t leaderboard;
    uint8_t found;
};
struct SteamLeaderboardScoresDownloaded {
    uint64_t leaderboard;
    uint64_t entries;
    int32_t entryCount;
};
struct SteamLeaderboardScoreUploaded {
    uint8_t success;
    uint64_t leaderboard;
    int32_t score;
    uint8_t scoreChanged;
    int32_t globalRankNew;
    int32_t globalRankPrevious;
};
// One downloaded leaderboard entry.
struct SteamLeaderboardEntry {
    uint64_t steamIdUser;
    int32_t globalRank;
    int32_t score;
    int32_t detailCount;
    uint64_t content;
};
