// The fake's workshop interface. Settings: "subscribed" (comma-separated item
// ids), "state.<id>", "folder.<id>" (its install folder; none: not
// installed), "download.<id>" ("done,total"), "update_status",
// "query_result", "query_results" (results returned), "query_skip" (an index
// that cannot be read), "details_result.<id>", "notify_app" (the app id of the
// item notifications a subscribe sends). A query searching "fail" fails.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FakeSteam.h"
#include "host/SteamApi_Services.h"

namespace {

using fake::Record;
using fake::Setting;
using fake::SettingInt;
using namespace SteamServiceCallbackId;

// Stands in for the workshop service: most operations log their arguments through Record and then
// answer from settings or fixed numbers. The settings are read anew on each call, so a change
// between two calls shows in the second. Slow operations return a handle from fake::CompleteCall
// that carries the prepared result. The query functions share a handle counter and a set of
// failing handles, so a text must be set before the query is sent to affect its result.
// Subscribing and updating change nothing that later reads return; only settings do that. The
// table at the end connects each function to its operation number.
std::string Id(uint64_t item) { return std::to_string(item); }

// Empty text gives no ids and a trailing comma adds none, while an empty piece between two commas
// becomes id 0, since strtoull yields 0 when it finds no digits.
std::vector<uint64_t> Subscribed() {
    std::vector<uint64_t> ids;
    const std::string list = Setting("subscribed");
    for (size_t at = 0; at < list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        ids.push_back(std::strtoull(list.substr(at, comma - at).c_str(), nullptr, 10));
        // Steps past the comma. For "12,34" the position goes 0, 3, 6, and 6 is beyond the size of
        // 5, which ends the loop after two ids.
        at = comma + 1;
    }
    return ids;
}

uint32_t NumSubscribed(void*) { return uint32_t(Subscribed().size()); }
// Writes at most capacity ids and returns how many were written, which can be fewer than
// NumSubscribed reports.
uint32_t GetSubscribed(void*, uint64_t* ids, uint32_t capacity) {
    const std::vector<uint64_t> all = Subscribed();
    uint32_t n = 0;
    for (; n < capacity && n < all.size(); ++n) ids[n] = all[n];
    return n;
}
uint32_t ItemState(void*, uint64_t item) { return uint32_t(SettingInt("state." + Id(item), 0)); }
// Leaves all three outputs untouched when the item has no folder setting. A path longer than the
// buffer is cut to capacity - 1 characters plus the terminator, and the call still succeeds.
bool InstallInfo(void*, uint64_t item, uint64_t* size, char* folder, uint32_t capacity, uint32_t* stamp) {
    const std::string path = Setting("folder." + Id(item));
    if (path.empty()) return false;
    *size = 4096;
    *stamp = 1;
    std::snprintf(folder, capacity, "%s", path.c_str());
    return true;
}
bool DownloadInfo(void*, uint64_t item, uint64_t* done, uint64_t* total) {
    const std::string info = Setting("download." + Id(item));
    if (info.empty()) return false;
    // Both numbers must parse: "100,400" gives done 100 and total 400, whereas "100" alone writes
    // done but still returns false.
    return std::sscanf(info.c_str(), "%" SCNu64 ",%" SCNu64, done, total) == 2;
}

SteamCallHandle CreateItem(void*, uint32_t app, int32_t fileType) {
    Record("CreateItem %u %d", app, fileType);
    return fake::CompleteCall(CreateItemResult, SteamCreateItemResult{1, 5005, true});
}
// The update handle is derived from the item id, so log lines of later setters can be traced back
// to it: item 5005 gives 1000000138d in hex. It needs more than 32 bits, so a caller that narrows
// it logs a different number.
uint64_t StartItemUpdate(void*, uint32_t app, uint64_t item) {
    Record("StartItemUpdate %u %" PRIu64, app, item);
    return 0x10000000000ull + item;
}
// The registered functions have no parameter that tells them which setter was called, so the name
// is a template argument. It must be a named array with static storage, because a string literal
// is not allowed there.
template <const char* Name>
bool SetText(void*, uint64_t update, const char* text) {
    Record("%s %" PRIx64 " %s", Name, update, text);
    return true;
}
constexpr char kTitle[] = "SetItemTitle", kDescription[] = "SetItemDescription", kContent[] = "SetItemContent",
               kPreview[] = "SetItemPreview";
bool SetVisibility(void*, uint64_t update, int32_t visibility) {
    Record("SetItemVisibility %" PRIx64 " %d", update, visibility);
    return true;
}
bool SetTags(void*, uint64_t update, const SteamParamStringArray* tags) {
    std::string joined;
    // The comma goes before every tag but the first; a count of 0 logs an empty list.
    for (int32_t i = 0; i < tags->count; ++i) joined.append(i ? "," : "").append(tags->strings[i]);
    Record("SetItemTags %" PRIx64 " %d %s", update, tags->count, joined.c_str());
    return true;
}
SteamCallHandle SubmitUpdate(void*, uint64_t update, const char* note) {
    Record("SubmitItemUpdate %" PRIx64 " %s", update, note);
    return fake::CompleteCall(SubmitItemUpdateResult, SteamSubmitItemUpdateResult{1, false}, true);
}
// Both numbers exceed 4294967295, so a caller that keeps only 32 bits reports visibly different
// progress.
int32_t UpdateProgress(void*, uint64_t, uint64_t* processed, uint64_t* total) {
    *processed = 5000000000ull;
    *total = 6000000000ull;
    return int32_t(SettingInt("update_status", 3));
}

// Hands over two notifications, subscribed then installed, before completing the call itself. The
// "subscribed" setting is not changed, so the item does not join the list by this.
SteamCallHandle Subscribe(void*, uint64_t item) {
    Record("SubscribeItem %" PRIu64, item);
    // Defaults to the fake's own app; another id makes the notifications belong to a different
    // game.
    const uint32_t app = uint32_t(SettingInt("notify_app", fake::AppId()));
    SteamItemSubscribed subscribed{item, app};
    fake::Notify(ItemSubscribed, &subscribed, sizeof subscribed);
    // The two structures hold their fields in opposite order: item then app above, app then item
    // here.
    SteamItemInstalled installed{app, item};
    fake::Notify(ItemInstalled, &installed, sizeof installed);
    return fake::CompleteCall(SubscribeItemResult, SteamSubscribeItemResult{1, item});
}
SteamCallHandle Unsubscribe(void*, uint64_t item) {
    Record("UnsubscribeItem %" PRIu64, item);
    // The unsubscribed notification uses the same structure as the subscribed one; only the
    // callback id tells them apart.
    SteamItemSubscribed unsubscribed{item, uint32_t(SettingInt("notify_app", fake::AppId()))};
    fake::Notify(ItemUnsubscribed, &unsubscribed, sizeof unsubscribed);
    return fake::CompleteCall(UnsubscribeItemResult, SteamSubscribeItemResult{2, item});
}

// ---- Queries: handles 0x7000 and up ----

uint64_t s_lastQuery = 0x7000;
// Queries whose search text is "fail" answer with result 2.
std::set<uint64_t> s_failing;

// Shares its counter with QueryAll and increments before returning, so the first handle is 0x7001
// and no two queries get the same one.
uint64_t QueryUser(void*, uint32_t account, int32_t list, int32_t matching, int32_t sort, uint32_t creator,
                   uint32_t consumer, uint32_t page) {
    Record("CreateQueryUser %u %d %d %d %u %u %u", account, list, matching, sort, creator, consumer, page);
    return ++s_lastQuery;
}
uint64_t QueryAll(void*, int32_t type, int32_t matching, uint32_t creator, uint32_t consumer, uint32_t page) {
    Record("CreateQueryAll %d %d %u %u %u", type, matching, creator, consumer, page);
    return ++s_lastQuery;
}
template <const char* Name>
bool QueryText(void*, uint64_t query, const char* text) {
    Record("%s %" PRIx64 " %s", Name, query, text);
    // Needs the exact, whole text, which must not be null. The test sits in the shared template,
    // so a tag or file name filter of "fail" marks the query too. The mark outlives ReleaseQuery,
    // but handles only count up, so it cannot reach a later query.
    if (std::string(text) == "fail") s_failing.insert(query);
    return true;
}
template <const char* Name>
bool QueryFlag(void*, uint64_t query, bool on) {
    Record("%s %" PRIx64 " %d", Name, query, on);
    return true;
}
template <const char* Name>
bool QueryNumber(void*, uint64_t query, uint32_t number) {
    Record("%s %" PRIx64 " %u", Name, query, number);
    return true;
}
constexpr char kFilter[] = "SetCloudFileNameFilter", kAnyTag[] = "SetMatchAnyTag", kSearch[] = "SetSearchText",
               kTrend[] = "SetRankedByTrendDays", kRequired[] = "AddRequiredTag", kExcluded[] = "AddExcludedTag",
               kLong[] = "SetReturnLongDescription", kTotal[] = "SetReturnTotalOnly",
               kCached[] = "SetAllowCachedResponse";

SteamCallHandle SendQuery(void*, uint64_t query) {
    Record("SendQuery %" PRIx64, query);
    // A marked query gets result 2 whatever "query_result" says.
    SteamUGCQueryCompleted done{query, s_failing.count(query) ? 2 : int32_t(SettingInt("query_result", 1)),
                                uint32_t(SettingInt("query_results", 2)), 7, true};
    return fake::CompleteCall(UGCQueryCompleted, done);
}
void FillItem(SteamUGCDetails* item, uint64_t id, int32_t result) {
    *item = SteamUGCDetails{};
    item->publishedFileId = id;
    item->result = result;
    item->consumerAppId = fake::AppId();
    std::snprintf(item->title, sizeof item->title, "Item %" PRIu64, id);
    // Too large for a double to hold exactly, so an id that passes through one comes out changed.
    item->ownerSteamId = 0x01100001F0000001ull;
    // One more than the largest signed 32-bit value, so reading the votes as signed turns them
    // negative.
    item->votesUp = 0x80000000u;
    std::snprintf(item->tags, sizeof item->tags, "a,b");
}
bool QueryResult(void*, uint64_t query, uint32_t index, SteamUGCDetails* item) {
    // The index is widened from unsigned, so it is never negative and the default of -1 skips
    // nothing. The index is not checked against "query_results"; index 2 gives item 9002.
    if (int64_t(index) == SettingInt("query_skip", -1)) return false;
    FillItem(item, 9000 + index, 1);
    (void)query;
    return true;
}
bool ReleaseQuery(void*, uint64_t query) {
    Record("ReleaseQuery %" PRIx64, query);
    return true;
}
SteamCallHandle RequestDetails(void*, uint64_t item, uint32_t maxAge) {
    Record("RequestItemDetails %" PRIu64 " %u", item, maxAge);
    SteamUGCDetailsResult result{};
    // The configured result goes inside the details, and the other fields are filled in even when
    // it stands for a failure.
    FillItem(&result.details, item, int32_t(SettingInt("details_result." + Id(item), 1)));
    return fake::CompleteCall(UGCDetailsResult, result);
}

// The initialiser does the registering, so the table is entered during static initialisation
// without an explicit call. Functions sharing a template appear once for each name.
const bool kUGC = fake::SetOperations(
    kSteamUGC,
    {FAKE_OP(SteamUGCOp::CreateQueryUser, QueryUser), FAKE_OP(SteamUGCOp::CreateQueryAll, QueryAll),
     FAKE_OP(SteamUGCOp::SendQuery, SendQuery), FAKE_OP(SteamUGCOp::GetQueryResult, QueryResult),
     FAKE_OP(SteamUGCOp::ReleaseQuery, ReleaseQuery), FAKE_OP(SteamUGCOp::AddRequiredTag, QueryText<kRequired>),
     FAKE_OP(SteamUGCOp::AddExcludedTag, QueryText<kExcluded>),
     FAKE_OP(SteamUGCOp::SetReturnLongDescription, QueryFlag<kLong>),
     FAKE_OP(SteamUGCOp::SetReturnTotalOnly, QueryFlag<kTotal>),
     FAKE_OP(SteamUGCOp::SetAllowCachedResponse, QueryNumber<kCached>),
     FAKE_OP(SteamUGCOp::SetCloudFileNameFilter, QueryText<kFilter>),
     FAKE_OP(SteamUGCOp::SetMatchAnyTag, QueryFlag<kAnyTag>), FAKE_OP(SteamUGCOp::SetSearchText, QueryText<kSearch>),
     FAKE_OP(SteamUGCOp::SetRankedByTrendDays, QueryNumber<kTrend>),
     FAKE_OP(SteamUGCOp::RequestItemDetails, RequestDetails), FAKE_OP(SteamUGCOp::CreateItem, CreateItem),
     FAKE_OP(SteamUGCOp::StartItemUpdate, StartItemUpdate), FAKE_OP(SteamUGCOp::SetItemTitle, SetText<kTitle>),
     FAKE_OP(SteamUGCOp::SetItemDescription, SetText<kDescription>),
     FAKE_OP(SteamUGCOp::SetItemVisibility, SetVisibility), FAKE_OP(SteamUGCOp::SetItemTags, SetTags),
     FAKE_OP(SteamUGCOp::SetItemContent, SetText<kContent>), FAKE_OP(SteamUGCOp::SetItemPreview, SetText<kPreview>),
     FAKE_OP(SteamUGCOp::SubmitItemUpdate, SubmitUpdate), FAKE_OP(SteamUGCOp::GetItemUpdateProgress, UpdateProgress),
     FAKE_OP(SteamUGCOp::SubscribeItem, Subscribe), FAKE_OP(SteamUGCOp::UnsubscribeItem, Unsubscribe),
     FAKE_OP(SteamUGCOp::GetNumSubscribedItems, NumSubscribed),
     FAKE_OP(SteamUGCOp::GetSubscribedItems, GetSubscribed), FAKE_OP(SteamUGCOp::GetItemState, ItemState),
     FAKE_OP(SteamUGCOp::GetItemInstallInfo, InstallInfo),
     FAKE_OP(SteamUGCOp::GetItemDownloadInfo, DownloadInfo)});

}  // namespace
