// Workshop items: downloads, creating and updating items, subscriptions, and
// the folders of installed items, which the game may write into.
#include "platform/Steam_UGC.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "base/RValue_Getters.h"
#include "host/FileSystem.h"
#include "host/SteamApi_Services.h"
#include "io/LoadSave.h"
#include "platform/Steam_Requests.h"
#include "platform/Steam_UGCItems.h"

namespace {

using namespace SteamServiceCallbackId;

bool LoggedOn() { return SteamCall<bool>(kSteamUser, SteamUserOp::LoggedOn); }
uint64_t UserSteamId() { return SteamCall<uint64_t>(kSteamUser, SteamUserOp::GetSteamID); }

// Admits the item's install folder for writing when the library has one.
void AddItemFolder(uint64_t item) {
    char folder[1024] = {};
    // The library call fills in the size and the time stamp as well, but only the folder is used
    // here.
    uint64_t size = 0;
    uint32_t stamp = 0;
    const uint32_t state = UGC_Call<uint32_t>(SteamUGCOp::GetItemState, item);
    // An item that is subscribed but not yet installed has no folder, so nothing is admitted for
    // it now; OnItemInstalled does it later.
    if (!UGC_Call<bool>(SteamUGCOp::GetItemInstallInfo, item, &size, folder, (uint32_t)sizeof folder, &stamp)) return;
    // Ends the text even if the library filled all 1024 bytes.
    folder[sizeof folder - 1] = '\0';
    UGC_WhitelistInstallFolder(state, folder);
}

// ---- Notifications ----

void PostItemEvent(const char* eventType, uint64_t item) {
    const int32_t map = DsMap_Create();
    DsMap_AddString(map, "event_type", eventType);
    DsMap_AddInt64(map, "published_file_id", (int64_t)item);
    Steam_PostEvent(map);
}

void ReportSubscription(const SteamItemSubscribed& record, bool subscribed) {
    // Notices about another app's items are dropped before anything is logged or posted.
    if (record.appId != Steam_AppId()) return;
    // Only the low 32 bits of the item are logged, so item 0x100000005 shows as 5; the event below
    // carries the whole number.
    g_ReleaseConsole->Output(subscribed ? "Steam UGC - an item was subscribed (%ld)\n"
                                        : "Steam UGC - an item was unsubscribed (%ld)\n",
                             (long)(uint32_t)record.publishedFileId);
    PostItemEvent(subscribed ? "ugc_item_subscribed" : "ugc_item_unsubscribed", record.publishedFileId);
}
// Both notices bring the same record type, which does not say which of the two happened, so each
// has its own entry point.
void OnItemSubscribed(const SteamItemSubscribed& record) { ReportSubscription(record, true); }
void OnItemUnsubscribed(const SteamItemSubscribed& record) { ReportSubscription(record, false); }

void OnItemInstalled(const SteamItemInstalled& record) {
    if (record.appId != Steam_AppId()) return;
    g_ReleaseConsole->Output("SteamUGC - an item was installed (%x)\n", (uint32_t)record.publishedFileId);
    // The folder is admitted before the event is posted, so a game that reacts to the event can
    // write into it straight away.
    AddItemFolder(record.publishedFileId);
    PostItemEvent("ugc_item_installed", record.publishedFileId);
}

// Holds the three notifications as one object, so a single new in Steam_UGC_Init and a single
// delete in Steam_UGC_Shutdown cover them. The callback id is what separates subscribed from
// unsubscribed.
struct CUGCCallbacks {
    SteamNotification<SteamItemSubscribed> subscribed{ItemSubscribed, OnItemSubscribed};
    SteamNotification<SteamItemSubscribed> unsubscribed{ItemUnsubscribed, OnItemUnsubscribed};
    SteamNotification<SteamItemInstalled> installed{ItemInstalled, OnItemInstalled};
};
CUGCCallbacks* s_callbacks = nullptr;

// ---- Results ----

class CUGCDownloadResultHandler final : public SteamCallResult<SteamDownloadUGCResult> {
public:
    CUGCDownloadResultHandler(int32_t id, const char* destination)
        : SteamCallResult(DownloadUGCResult), m_id(id), m_destination(destination) {}

private:
    bool OnResult(const SteamDownloadUGCResult& record, bool ioFailure) override {
        const int32_t map = Steam_ResultMap(m_id, "ugc_download", record.result, ioFailure);
        // The record's name field need not end in a zero byte. The precision stops the read at the
        // size of the field, and the extra byte leaves room for the terminator when the name fills
        // the field completely.
        char original[sizeof record.fileName + 1] = {};
        std::snprintf(original, sizeof original, "%.*s", (int)sizeof record.fileName, record.fileName);
        DsMap_AddString(map, "original_filename", original);
        DsMap_AddString(map, "dest_filename", m_destination.c_str());
        DsMap_AddInt64(map, "ugc_handle", (int64_t)record.file);
        Steam_PostEvent(map);
        // The download reports once, so the handler is finished after this event.
        return false;
    }
    int32_t m_id;
    // The whole path the download was given, however long the save area's.
    std::string m_destination;
};

// Like the other fill routines, runs after "id", "event_type" and "result" are in the map and
// before the event is posted. It is called after an I/O failure too, when "result" is 0.
void FillCreatedItem(int32_t map, const SteamCreateItemResult& record) {
    DsMap_AddReal(map, "legal_agreement_required", record.legalAgreementRequired ? 1 : 0);
    DsMap_AddInt64(map, "published_file_id", (int64_t)record.publishedFileId);
}

// Adds no item id; the game matches this event to its update by the request id.
void FillUpdatedItem(int32_t map, const SteamSubmitItemUpdateResult& record) {
    DsMap_AddReal(map, "legal_agreement_required", record.legalAgreementRequired ? 1 : 0);
}

// Serves both subscribing and unsubscribing, which return the same record; "event_type" tells them
// apart.
void FillSubscription(int32_t map, const SteamSubscribeItemResult& record) {
    DsMap_AddInt64(map, "published_file_id", (int64_t)record.publishedFileId);
}

// A map argument that names a map (index 0 or more), emptied.
int32_t ClearedMap(RValue* args, int index) {
    const int32_t map = ZZGetInt32(args, index);
    if (map >= 0) DsMap_Clear(map);
    return map;
}

// The text setters of an update: (update handle, text) -> 1 / 0.
void SetUpdateText(RValue& result, RValue* args, int operation) {
    // The handle travels through the game as a signed 64-bit integer; the cast gives back the same
    // bits that F_SteamUgcStartItemUpdate returned.
    const uint64_t update = (uint64_t)ZZGetInt64(args, 0);
    const char* text = ZZGetString(args, 1);
    SetReal(result, UGC_Call<bool>(operation, update, text ? text : "") ? 1 : 0);
}

}  // namespace

void Steam_UGC_Init() {
    // Made before the early returns below, so the notifications are in place even when the
    // interface is absent or no item is subscribed.
    s_callbacks = new CUGCCallbacks;
    if (LoggedOn()) g_ReleaseConsole->Output("Logged in steam user id %ld\n", (long)(uint32_t)UserSteamId());
    // The calls further down go through this interface, so they must stay behind the check.
    if (!SteamInterface(kSteamUGC)) {
        g_ReleaseConsole->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = UGC_Call<uint32_t>(SteamUGCOp::GetNumSubscribedItems);
    g_ReleaseConsole->Output("Found %d subscribed items\n", (int)count);
    if (count == 0) return;
    std::vector<uint64_t> items(count);
    const uint32_t fetched = UGC_Call<uint32_t>(SteamUGCOp::GetSubscribedItems, items.data(), count);
    // Admits the folders of items that are already installed, for which no install notice need
    // come in this run. Both bounds count: with room for 5, an answer of 3 handles 3 items and an
    // answer of 7 stops at 5.
    for (uint32_t i = 0; i < fetched && i < count; ++i) AddItemFolder(items[i]);
}

void Steam_UGC_Shutdown() {
    delete s_callbacks;
    s_callbacks = nullptr;
}

// The destination passes the save area's write rule, so a name cannot lead
// out of it; a refused name starts no download.
void F_SteamUgcDownload(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t content = (uint64_t)ZZGetInt64(args, 0);
    const char* name = ZZGetString(args, 1);
    char destination[2048];
    // A refusal comes before an id is taken, so it uses up no id and no event follows; -1 tells
    // the game so.
    if (!name || !LoadSave_SavePath(destination, sizeof destination, name)) {
        SetReal(result, -1);
        return;
    }
    const int32_t id = Steam_TakeRequestId();
    // The handler keeps its own copy of the path, because this array is gone when the built-in
    // returns and the result comes later.
    auto* handler = new CUGCDownloadResultHandler(id, destination);
    // The cast matters since argument types are deduced: the bare array would be passed on as
    // char*, not const char*.
    handler->Bind(SteamCall<SteamCallHandle>(kSteamRemoteStorage, SteamRemoteStorageOp::DownloadToLocation, content,
                                             (const char*)destination, 0u));
    SetReal(result, id);
}

// Gives the request id at once; the new item's number comes later in the "ugc_create_item" event
// with that id.
void F_SteamUgcCreateItem(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t app = (uint32_t)ZZGetInt32(args, 0);
    const int32_t fileType = ZZGetInt32(args, 1);
    SetReal(result, Steam_Request<SteamCreateItemResult>(CreateItemResult, "ugc_create_item", FillCreatedItem,
                                                         kSteamUGC, SteamUGCOp::CreateItem, app, fileType));
}

// The first step of an update: the handle it gives is the first argument of the setters, and
// F_SteamUgcSubmitItemUpdate then sends what they set. It is a 64-bit integer because a real could
// lose its low bits.
void F_SteamUgcStartItemUpdate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t app = (uint32_t)ZZGetInt32(args, 0);
    const uint64_t item = (uint64_t)ZZGetInt64(args, 1);
    Steam_SetInt64(result, (int64_t)UGC_Call<uint64_t>(SteamUGCOp::StartItemUpdate, app, item));
}

void F_SteamUgcSetItemTitle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetUpdateText(result, args, SteamUGCOp::SetItemTitle);
}

void F_SteamUgcSetItemDescription(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetUpdateText(result, args, SteamUGCOp::SetItemDescription);
}

void F_SteamUgcSetItemVisibility(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t update = (uint64_t)ZZGetInt64(args, 0);
    const int32_t visibility = ZZGetInt32(args, 1);
    SetReal(result, UGC_Call<bool>(SteamUGCOp::SetItemVisibility, update, visibility) ? 1 : 0);
}

// A second argument that is no array holds no tags: 0, nothing sent.
void F_SteamUgcSetItemTags(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t update = (uint64_t)ZZGetInt64(args, 0);
    std::vector<const char*> tags = UGC_TagsOf(args[1]);
    if (tags.empty()) {
        SetReal(result, 0);
        return;
    }
    // The list only points at the vector's storage, so tags must stay alive and unchanged until
    // the call returns.
    const SteamParamStringArray list{tags.data(), (int32_t)tags.size()};
    SetReal(result, UGC_Call<bool>(SteamUGCOp::SetItemTags, update, &list) ? 1 : 0);
}

namespace {

// A content folder found in the save area, else among the game's files.
bool FindContentFolder(const char* name, char* out, int room) {
    if (!name) return false;
    if (LoadSave_SavePath(out, room, name) && Host_DirectoryExists(out)) return true;
    return LoadSave_BundlePath(out, room, name) && Host_DirectoryExists(out);
}

// The folder or file setters: the name resolved by find, handed to the
// library, each step logged in the words of its kind.
struct UpdatePathKind {
    bool (*find)(const char* name, char* out, int room);
    int operation;
    const char* missing;
    const char* found;
    const char* answer;
};
const UpdatePathKind kContent = {FindContentFolder, SteamUGCOp::SetItemContent,
                                 "ERROR:failed to find content directory %s\n", "Found content directory: %s\n",
                                 "SetItemContent result=%d\n"};
const UpdatePathKind kPreview = {Steam_FindLocalFile, SteamUGCOp::SetItemPreview,
                                 "ERROR:failed to find preview file %s\n", "found preview file: %s\n",
                                 "SetItemPreview result=%d\n"};

void SetUpdatePath(RValue& result, RValue* args, const UpdatePathKind& kind) {
    const uint64_t update = (uint64_t)ZZGetInt64(args, 0);
    const char* name = ZZGetString(args, 1);
    char path[1024];
    if (!kind.find(name, path, sizeof path)) {
        // The name can be null here, which %s must not be given.
        g_ReleaseConsole->Output(kind.missing, name ? name : "");
        SetReal(result, 0);
        return;
    }
    g_ReleaseConsole->Output(kind.found, path);
    const bool set = UGC_Call<bool>(kind.operation, update, (const char*)path);
    g_ReleaseConsole->Output(kind.answer, set ? 1 : 0);
    SetReal(result, set ? 1 : 0);
}

}  // namespace

void F_SteamUgcSetItemContent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetUpdatePath(result, args, kContent);
}

void F_SteamUgcSetItemPreview(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetUpdatePath(result, args, kPreview);
}

// Closes the sequence begun by F_SteamUgcStartItemUpdate. The answer is a request id, and the
// outcome follows in the "ugc_update_item" event; a missing change note is sent as "".
void F_SteamUgcSubmitItemUpdate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t update = (uint64_t)ZZGetInt64(args, 0);
    const char* note = ZZGetString(args, 1);
    SetReal(result, Steam_Request<SteamSubmitItemUpdateResult>(SubmitItemUpdateResult, "ugc_update_item",
                                                               FillUpdatedItem, kSteamUGC,
                                                               SteamUGCOp::SubmitItemUpdate, update, note ? note : ""));
}

void F_SteamUgcGetItemUpdateProgress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t update = (uint64_t)ZZGetInt64(args, 0);
    // Both start at 0, so a query that fills in nothing reports 0 bytes. The total can therefore
    // be 0, and a game working out a percentage has to test it before dividing.
    uint64_t processed = 0, total = 0;
    const int32_t status = UGC_Call<int32_t>(SteamUGCOp::GetItemUpdateProgress, update, &processed, &total);
    const int32_t map = ClearedMap(args, 1);
    if (map >= 0) {
        DsMap_AddReal(map, "status_code", status);
        DsMap_AddString(map, "status_string", UGC_UpdateStatusName(status));
        DsMap_AddReal(map, "bytes_processed", (double)processed);
        DsMap_AddReal(map, "bytes_total", (double)total);
    }
    // The answer is 1 whatever the status; the state of the update is told only through the map.
    SetReal(result, 1);
}

void F_SteamUgcSubscribeItem(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t item = (uint64_t)ZZGetInt64(args, 0);
    SetReal(result, Steam_Request<SteamSubscribeItemResult>(SubscribeItemResult, "ugc_subscribe_item",
                                                            FillSubscription, kSteamUGC, SteamUGCOp::SubscribeItem,
                                                            item));
}

// Uses the record and fill routine of subscribing, but with its own callback id and event type, so
// the handler waits for the right result and the game can tell the events apart.
void F_SteamUgcUnsubscribeItem(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t item = (uint64_t)ZZGetInt64(args, 0);
    SetReal(result, Steam_Request<SteamSubscribeItemResult>(UnsubscribeItemResult, "ugc_unsubscribe_item",
                                                            FillSubscription, kSteamUGC, SteamUGCOp::UnsubscribeItem,
                                                            item));
}

void F_SteamUgcNumSubscribedItems(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, UGC_Call<uint32_t>(SteamUGCOp::GetNumSubscribedItems));
}

void F_SteamUgcGetSubscribedItems(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t list = ZZGetInt32(args, 0);
    const uint32_t count = UGC_Call<uint32_t>(SteamUGCOp::GetNumSubscribedItems);
    uint32_t fetched = 0;
    // With a negative list index nothing is fetched and the answer is 0, even if items are
    // subscribed. A valid list is emptied even when there are none, so old entries do not remain.
    if (list >= 0) {
        DsList_Clear(list);
        if (count > 0) {
            std::vector<uint64_t> items(count);
            // Cut to the room in the vector, so the loop cannot run past its end: with a count of
            // 4, an answer of 6 becomes 4 and an answer of 3 stays 3. The built-in returns this
            // number, which is what the list really holds.
            fetched = std::min(UGC_Call<uint32_t>(SteamUGCOp::GetSubscribedItems, items.data(), count), count);
            for (uint32_t i = 0; i < fetched; ++i) DsList_AddInt64(list, (int64_t)items[i]);
        }
    }
    SetReal(result, fetched);
}

void F_SteamUgcGetItemInstallInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t item = (uint64_t)ZZGetInt64(args, 0);
    const int32_t map = ZZGetInt32(args, 1);
    std::vector<char> folder(512, '\0');
    uint64_t size = 0;
    uint32_t stamp = 0;
    const uint32_t state = UGC_Call<uint32_t>(SteamUGCOp::GetItemState, item);
    // The 512 passed here must match the size of the vector above, as it is the library's only
    // limit when writing the folder.
    const bool available = UGC_Call<bool>(SteamUGCOp::GetItemInstallInfo, item, &size, folder.data(), 512u, &stamp);
    folder.back() = '\0';
    if (map >= 0) {
        // Emptied even when no install is known, so the game finds an empty map and not the
        // details of another item.
        DsMap_Clear(map);
        if (available) {
            DsMap_AddReal(map, "size_on_disk", (double)size);
            DsMap_AddReal(map, "legacy_item", (state & kItemLegacy) ? 1 : 0);
            DsMap_AddString(map, "folder", folder.data());
        }
    }
    // Does not depend on the map: asking about an installed item admits its folder for writing
    // even when the map index is negative.
    if (available) UGC_WhitelistInstallFolder(state, folder.data());
    SetReal(result, available ? 1 : 0);
}

void F_SteamUgcGetItemUpdateInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t item = (uint64_t)ZZGetInt64(args, 0);
    const int32_t map = ZZGetInt32(args, 1);
    uint64_t downloaded = 0, total = 0;
    const bool available = UGC_Call<bool>(SteamUGCOp::GetItemDownloadInfo, item, &downloaded, &total);
    const uint32_t state = UGC_Call<uint32_t>(SteamUGCOp::GetItemState, item);
    if (map >= 0) {
        DsMap_Clear(map);
        // The state flags are held back along with the byte counts: if the library has no download
        // details, the map stays empty and the answer is 0, although the state was read.
        if (available) {
            // Turns one flag of the state into 1 or 0. A state with only kItemInstalled and
            // kItemNeedsUpdate set gives 1 for "is_installed" and "needs_update" and 0 for the
            // other three flags.
            auto bit = [state](uint32_t b) { return (state & b) ? 1.0 : 0.0; };
            DsMap_AddReal(map, "needs_update", bit(kItemNeedsUpdate));
            DsMap_AddReal(map, "is_downloading", bit(kItemDownloading));
            DsMap_AddReal(map, "bytes_downloaded", (double)downloaded);
            DsMap_AddReal(map, "bytes_total", (double)total);
            DsMap_AddReal(map, "is_legacy", bit(kItemLegacy));
            DsMap_AddReal(map, "is_download_pending", bit(kItemDownloadPending));
            DsMap_AddReal(map, "is_installed", bit(kItemInstalled));
        }
    }
    SetReal(result, available ? 1 : 0);
}
