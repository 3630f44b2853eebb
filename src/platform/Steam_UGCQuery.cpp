// Workshop queries and item details: queries are made, filtered and sent by
// handle, and their matching items arrive as maps in one Steam event.
#include "platform/Steam_UGCQuery.h"

#include "base/DsMapBuilders.h"
#include "base/RValue_Getters.h"
#include "host/SteamApi_Services.h"
#include "platform/Steam_Requests.h"
#include "platform/Steam_UGCItems.h"

namespace {

using namespace SteamServiceCallbackId;

// Waits for the answer to one sent query and turns it into a "ugc_query" event. The id it carries
// is the one F_SteamUgcSendQuery returned to the script, so the script can match the event to its
// request.
class CQueryUGCResultHandler final : public SteamCallResult<SteamUGCQueryCompleted> {
public:
    explicit CQueryUGCResultHandler(int32_t id) : SteamCallResult(UGCQueryCompleted), m_id(id) {}

private:
    bool OnResult(const SteamUGCQueryCompleted& record, bool ioFailure) override {
        // When the call itself failed, the record's own result is not used. The 0 put in its place
        // fails the test for 1 below, so no items are read.
        const int32_t result = ioFailure ? 0 : record.result;
        const int32_t map = Steam_ResultMap(m_id, "ugc_query", result, false);
        DsMap_AddReal(map, "num_results", record.numResults);
        DsMap_AddReal(map, "total_matching", record.totalMatching);
        DsMap_AddInt64(map, "ugc_query_handle", (int64_t)record.query);
        DsMap_AddReal(map, "cached_data", record.cachedData ? 1 : 0);
        // "results_list" exists only after a success with at least one result, so scripts have to
        // check for the key before using it.
        if (result == 1 && record.numResults > 0) AddResults(map, record);
        // The release must follow AddResults, which still reads items through this handle. It also
        // runs after a failure, so a query handle is finished once its event is posted, whatever
        // the result.
        UGC_Call<bool>(SteamUGCOp::ReleaseQuery, record.query);
        Steam_PostEvent(map);
        return false;
    }
    static void AddResults(int32_t map, const SteamUGCQueryCompleted& record) {
        const int32_t list = DsList_Create();
        // The list is put into the event map while still empty, and the item maps are then added
        // through its id.
        DsMap_AddList(map, "results_list", list);
        // One heap record serves the whole loop. It is cleared before each read, so nothing from
        // the previous item can show up in the next.
        auto* item = new SteamUGCDetails;
        for (uint32_t i = 0; i < record.numResults; ++i) {
            *item = SteamUGCDetails{};
            // An item that can't be read is left out, so the list may be shorter than
            // "num_results": with 5 results and one failed read it holds 4 maps.
            if (!UGC_Call<bool>(SteamUGCOp::GetQueryResult, record.query, i, item)) continue;
            const int32_t itemMap = DsMap_Create();
            UGC_FillItemMap(itemMap, *item);
            DsList_AddMap(list, itemMap);
        }
        delete item;
    }
    int32_t m_id;
};

// Does the same for a single item's details, with a "ugc_item_details" event. There is no query
// handle to release, and the item's keys go straight into the event map instead of into a list.
class CRequestUGCDetailsResultHandler final : public SteamCallResult<SteamUGCDetailsResult> {
public:
    explicit CRequestUGCDetailsResultHandler(int32_t id) : SteamCallResult(UGCDetailsResult), m_id(id) {}

private:
    bool OnResult(const SteamUGCDetailsResult& record, bool ioFailure) override {
        // The result code sits inside the details record here; as with queries, a failed call
        // counts as 0.
        const int32_t result = ioFailure ? 0 : record.details.result;
        const int32_t map = Steam_ResultMap(m_id, "ugc_item_details", result, false);
        DsMap_AddReal(map, "cached_data", record.cachedData ? 1 : 0);
        // The item's own "result" key is already there with the same value.
        if (result == 1) UGC_FillItemMap(map, record.details);
        Steam_PostEvent(map);
        return false;
    }
    int32_t m_id;
};

// The setters: (query handle, value) -> 1 when the library accepted.
void SetQueryText(RValue& result, RValue* args, int operation) {
    // The cast gives back the unsigned handle that the create routines returned to the script as a
    // signed 64-bit value; the bits are the same.
    const uint64_t query = (uint64_t)ZZGetInt64(args, 0);
    const char* text = ZZGetString(args, 1);
    // A missing text is sent as an empty string, so the library never gets a null pointer from
    // here.
    SetReal(result, UGC_Call<bool>(operation, query, text ? text : "") ? 1 : 0);
}
void SetQueryFlag(RValue& result, RValue* args, int operation) {
    const uint64_t query = (uint64_t)ZZGetInt64(args, 0);
    // Every value other than 0 switches the flag on, negative numbers included.
    const bool on = ZZGetInt32(args, 1) != 0;
    SetReal(result, UGC_Call<bool>(operation, query, on) ? 1 : 0);
}
void SetQueryNumber(RValue& result, RValue* args, int operation) {
    const uint64_t query = (uint64_t)ZZGetInt64(args, 0);
    // The library takes an unsigned number, so a negative argument wraps: -1 is sent as
    // 4294967295.
    const uint32_t number = (uint32_t)ZZGetInt32(args, 1);
    SetReal(result, UGC_Call<bool>(operation, query, number) ? 1 : 0);
}

// Reads the arguments both user query built-ins share: list, matching type, sort order and page,
// in places 0 to 3. The callers differ only in where the account and the two app ids come from.
void CreateUserQuery(RValue& result, RValue* args, uint32_t account, uint32_t creatorApp, uint32_t consumerApp) {
    const int32_t list = ZZGetInt32(args, 0), matching = ZZGetInt32(args, 1), sort = ZZGetInt32(args, 2);
    const uint32_t page = (uint32_t)ZZGetInt32(args, 3);
    // The handle is returned as a 64-bit integer, since a real could lose its low bits and the
    // later setters and the send need it exact.
    Steam_SetInt64(result, (int64_t)UGC_Call<uint64_t>(SteamUGCOp::CreateQueryUser, account, list, matching, sort,
                                                  creatorApp, consumerApp, page));
}

// Queries over all users take no account or sort order, so the page is argument 2 here, not 3 as
// in CreateUserQuery.
void CreateAllQuery(RValue& result, RValue* args, uint32_t creatorApp, uint32_t consumerApp) {
    const int32_t queryType = ZZGetInt32(args, 0), matching = ZZGetInt32(args, 1);
    const uint32_t page = (uint32_t)ZZGetInt32(args, 2);
    Steam_SetInt64(result, (int64_t)UGC_Call<uint64_t>(SteamUGCOp::CreateQueryAll, queryType, matching, creatorApp,
                                                  consumerApp, page));
}

}  // namespace

void F_SteamUgcCreateQueryUser(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t user = SteamCall<uint64_t>(kSteamUser, SteamUserOp::GetSteamID);
    // The cast keeps the low 32 bits of the signed-in user's Steam id, which are the account
    // number the query wants. The creator app is passed as 0 and the consumer app is this game.
    CreateUserQuery(result, args, (uint32_t)user, 0, Steam_AppId());
}

void F_SteamUgcCreateQueryUserEx(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The script's own account, creator app and consumer app follow the four shared arguments.
    CreateUserQuery(result, args, (uint32_t)ZZGetInt32(args, 4), (uint32_t)ZZGetInt32(args, 5),
                    (uint32_t)ZZGetInt32(args, 6));
}

void F_SteamUgcCreateQueryAll(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CreateAllQuery(result, args, 0, Steam_AppId());
}

void F_SteamUgcCreateQueryAllEx(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The app ids follow the three shared arguments, hence places 3 and 4.
    CreateAllQuery(result, args, (uint32_t)ZZGetInt32(args, 3), (uint32_t)ZZGetInt32(args, 4));
}

void F_SteamUgcQuerySetCloudFilenameFilter(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetQueryText(result, args, SteamUGCOp::SetCloudFileNameFilter);
}

void F_SteamUgcQuerySetMatchAnyTag(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetQueryFlag(result, args, SteamUGCOp::SetMatchAnyTag);
}

void F_SteamUgcQuerySetSearchText(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetQueryText(result, args, SteamUGCOp::SetSearchText);
}

void F_SteamUgcQuerySetRankedByTrendDays(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetQueryNumber(result, args, SteamUGCOp::SetRankedByTrendDays);
}

void F_SteamUgcQueryAddRequiredTag(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetQueryText(result, args, SteamUGCOp::AddRequiredTag);
}

void F_SteamUgcQueryAddExcludedTag(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetQueryText(result, args, SteamUGCOp::AddExcludedTag);
}

void F_SteamUgcQuerySetReturnLongDescription(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetQueryFlag(result, args, SteamUGCOp::SetReturnLongDescription);
}

void F_SteamUgcQuerySetReturnTotalOnly(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetQueryFlag(result, args, SteamUGCOp::SetReturnTotalOnly);
}

void F_SteamUgcQuerySetAllowCachedResponse(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The value is a maximum age in seconds, not an on/off switch, so it goes through the number
    // setter.
    SetQueryNumber(result, args, SteamUGCOp::SetAllowCachedResponse);
}

void F_SteamUgcSendQuery(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t query = (uint64_t)ZZGetInt64(args, 0);
    // The id is taken before the send because the handler needs it to label the event that arrives
    // later.
    const int32_t id = Steam_TakeRequestId();
    auto* handler = new CQueryUGCResultHandler(id);
    // Binding ties the handler to this one call. The script gets its id at once, and the items
    // follow in the event.
    handler->Bind(UGC_Call<SteamCallHandle>(SteamUGCOp::SendQuery, query));
    SetReal(result, id);
}

void F_SteamUgcRequestItemDetails(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t item = (uint64_t)ZZGetInt64(args, 0);
    const uint32_t maxAge = (uint32_t)ZZGetInt32(args, 1);
    const int32_t id = Steam_TakeRequestId();
    auto* handler = new CRequestUGCDetailsResultHandler(id);
    // Takes an item id and not a query handle; maxAge says how old, in seconds, a cached answer
    // may be.
    handler->Bind(UGC_Call<SteamCallHandle>(SteamUGCOp::RequestItemDetails, item, maxAge));
    SetReal(result, id);
}
