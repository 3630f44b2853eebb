// The Steam client library's workshop, cloud-file, overlay, screenshot and
// app operations (positions in their interfaces' tables) and the records its
// handlers receive for them. Shared by the runtime and any library built to it.
#pragma once
#include <cstdint>

// A list of texts handed to the library (tags).
struct SteamParamStringArray {
    const char** strings;
    int32_t count;
};

// Operations of the workshop (UGC) interface.
namespace SteamUGCOp {
enum : int {
    // (u32 account, list, matching, sort, u32 creator app, u32 consumer app, u32 page) -> u64
    CreateQueryUser = 0,
    CreateQueryAll = 1,          // (query type, matching, u32 creator app, u32 consumer app, u32 page) -> u64
    SendQuery = 3,               // (u64 query) -> call
    GetQueryResult = 4,          // (u64 query, u32 index, SteamUGCDetails*) -> bool
    ReleaseQuery = 13,           // (u64 query) -> bool
    AddRequiredTag = 14,         // (u64 query, text) -> bool
    AddExcludedTag = 15,         // (u64 query, text) -> bool
    SetReturnLongDescription = 17,  // (u64 query, bool) -> bool
    SetReturnTotalOnly = 21,     // (u64 query, bool) -> bool
    SetAllowCachedResponse = 23,  // (u64 query, u32 seconds) -> bool
    SetCloudFileNameFilter = 24,  // (u64 query, text) -> bool
    SetMatchAnyTag = 25,         // (u64 query, bool) -> bool
    SetSearchText = 26,          // (u64 query, text) -> bool
    SetRankedByTrendDays = 27,   // (u64 query, u32 days) -> bool
    RequestItemDetails = 29,     // (u64 item, u32 seconds) -> call
    CreateItem = 30,             // (u32 consumer app, file type) -> call
    StartItemUpdate = 31,        // (u32 app, u64 item) -> u64 update
    SetItemTitle = 32,           // (u64 update, text) -> bool
    SetItemDescription = 33,     // (u64 update, text) -> bool
    SetItemVisibility = 36,      // (u64 update, visibility) -> bool
    SetItemTags = 37,            // (u64 update, const SteamParamStringArray*) -> bool
    SetItemContent = 38,         // (u64 update, folder) -> bool
    SetItemPreview = 39,         // (u64 update, file) -> bool
    SubmitItemUpdate = 42,       // (u64 update, change note) -> call
    GetItemUpdateProgress = 43,  // (u64 update, u64* processed, u64* total) -> status code
    SubscribeItem = 48,          // (u64 item) -> call
    UnsubscribeItem = 49,        // (u64 item) -> call
    GetNumSubscribedItems = 50,  // () -> u32
    GetSubscribedItems = 51,     // (u64* ids, u32 capacity) -> u32
    GetItemState = 52,           // (u64 item) -> u32
    GetItemInstallInfo = 53,     // (u64 item, u64* size, char* folder, u32 capacity, u32* stamp) -> bool
    GetItemDownloadInfo = 54,    // (u64 item, u64* downloaded, u64* total) -> bool
};
}

// Operations of the remote-storage interface.
namespace SteamRemoteStorageOp {
enum : int {
    FileWrite = 0,                // (name, data, i32 bytes) -> bool
    FileRead = 1,                 // (name, buffer, i32 bytes) -> i32 read
    BeforeWrite = 5,              // (name) -> bool, called before every write
    FileDelete = 6,               // (name) -> bool
    FileShare = 7,                // (name) -> call
    SetSyncPlatforms = 8,         // (name, u32 platforms) -> bool
    FileExists = 13,              // (name) -> bool
    FilePersisted = 14,           // (name) -> bool
    GetFileSize = 15,             // (name) -> i32
    GetQuota = 20,                // (i32* total, i32* available) -> bool
    IsCloudEnabledForAccount = 21,  // () -> bool
    IsCloudEnabledForApp = 22,    // () -> bool
    PublishWorkshopFile = 30,     // (file, preview, u32 app, title, description, visibility, tags*, file type) -> call
    DownloadToLocation = 54,      // (u64 content, path, u32 priority) -> call
};
}

// More of the friends interface.
namespace SteamFriendsOp {
enum : int {
    ActivateGameOverlay = 28,          // (dialog)
    ActivateGameOverlayToUser = 29,    // (dialog, u64 user)
    ActivateGameOverlayToWebPage = 30,  // (address)
    ActivateGameOverlayToStore = 31,   // (u32 app, i32 flag)
    RequestUserInformation = 37,       // (u64 user, bool name only) -> bool, true while it is fetched
};
}

namespace SteamScreenshotsOp {
enum : int {
    AddScreenshotToLibrary = 1,  // (path, thumbnail path, i32 width, i32 height) -> u32 handle
    HookScreenshots = 3,         // (bool)
};
}

namespace SteamAppsOp {
enum : int {
    GetCurrentGameLanguage = 4,     // () -> text
    GetAvailableGameLanguages = 5,  // () -> text
};
}

namespace SteamServiceCallbackId {
enum : int32_t {
    GameOverlayActivated = 331,
    FileShareResult = 1307,
    PublishFileResult = 1309,
    SubscribeItemResult = 1313,
    UnsubscribeItemResult = 1315,
    DownloadUGCResult = 1317,
    ItemSubscribed = 1321,
    ItemUnsubscribed = 1322,
    ScreenshotRequested = 2302,
    UGCQueryCompleted = 3401,
    UGCDetailsResult = 3402,
    CreateItemResult = 3403,
    SubmitItemUpdateResult = 3404,
    ItemInstalled = 3405,
};
}

// The library's record of one workshop item.
struct SteamUGCDetails {
    uint64_t publishedFileId;
    int32_t result;
    int32_t fileType;
    uint32_t creatorAppId;
    uint32_t consumerAppId;
    char title[129];
    char description[8000];
    uint64_t ownerSteamId;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    bool banned;
    bool acceptedForUse;
    bool tagsTruncated;
    char tags[1025];
    uint64_t fileHandle;
    uint64_t previewFileHandle;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
};

struct SteamGameOverlayActivated {
    uint8_t active;
};
struct SteamScreenshotRequested {
    uint8_t unused;
};
struct SteamFileShareResult {
    int32_t result;
    uint64_t file;
    char fileName[260];
};
struct SteamPublishFileResult {
    int32_t result;
    uint64_t publishedFileId;
    bool legalAgreementRequired;
};
struct SteamSubscribeItemResult {  // also the unsubscribe result
    int32_t result;
    uint64_t publishedFileId;
};
struct SteamDownloadUGCResult {
    int32_t result;
    uint64_t file;
    uint32_t appId;
    int32_t sizeInBytes;
    char fileName[260];
    uint64_t ownerSteamId;
};
struct SteamItemSubscribed {  // also the unsubscribed notification
    uint64_t publishedFileId;
    uint32_t appId;
};
struct SteamItemInstalled {
    uint32_t appId;
    uint64_t publishedFileId;
};
struct SteamUGCQueryCompleted {
    uint64_t query;
    int32_t result;
    uint32_t numResults;
    uint32_t totalMatching;
    bool cachedData;
};
struct SteamUGCDetailsResult {
    SteamUGCDetails details;
    bool cachedData;
};
struct SteamCreateItemResult {
    int32_t result;
    uint64_t publishedFileId;
    bool legalAgreementRequired;
};
struct SteamSubmitItemUpdateResult {
    int32_t result;
    bool legalAgreementRequired;
};
