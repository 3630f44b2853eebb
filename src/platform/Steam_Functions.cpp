// The Steam group's registration: the start of Steam, then every steam_*
// built-in in its fixed order. While Steam is off no built-in touches the
// library; each gives its Steam-off result instead.
#include "platform/Function_Platform.h"

#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "platform/BuiltinTables.h"
#include "platform/Steam_Friends.h"
#include "platform/Steam_Main.h"
#include "platform/Steam_RemoteStorage.h"
#include "platform/Steam_Requests.h"
#include "platform/Steam_UGC.h"
#include "platform/Steam_UGCQuery.h"
#include "platform/Steam_UserStats.h"

namespace {

// What a built-in gives while Steam is off.
enum class Off { MinusOne, Zero, Int64MinusOne, EmptyText, Unchanged };

// Wraps a built-in so that it runs only while Steam is on. Routine and off-result are template
// arguments, so each pair becomes a plain function with the signature the table needs and carries
// no state. WhenOn<F_SteamGetAppId>, for example, gives -1 while Steam is off.
template <TRoutine Routine, Off off = Off::MinusOne>
void WhenOn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Tested on every call and not at registration, so the same rows serve before Steam starts,
    // while it runs and after it is taken down.
    if (g_bSteamInitialised) return Routine(result, self, other, argc, args);
    // The choice is fixed for each instance of the template. There is no default case, so a new
    // enumerator needs its own line here or it would act like Unchanged.
    switch (off) {
        // The usual answer. For yes-or-no built-ins it makes a third value: -1 for Steam off, 0
        // for no and 1 for yes.
        case Off::MinusOne: return SetReal(result, -1);
        // Used by the overlay calls for the browser, a user and the store, which give 1 when they
        // run, and by steam_get_user_persona_name in place of a request id.
        case Off::Zero: return SetReal(result, 0);
        // Used for the user's Steam id and the query handles, so that the result is a 64-bit
        // integer whether Steam is on or off.
        case Off::Int64MinusOne: return Steam_SetInt64(result, -1);
        // For built-ins that give text, so that a game can go on treating the result as a string.
        case Off::EmptyText: return ZZCreateString(result, "");
        // The result keeps whatever the caller had put in it; steam_ugc_start_item_update is the
        // one row that asks for this.
        case Off::Unchanged: return;
    }
}

// Registered without the wrapper, because it has to answer 0 while Steam is off, where WhenOn
// would give -1.
void F_SteamInitialised(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_bSteamInitialised ? 1 : 0);
}

}  // namespace

// A new built-in that calls the library belongs in WhenOn, with the off-result that fits the type
// it gives while Steam is on. A row without the wrapper must test g_bSteamInitialised in its own
// routine, as steam_activate_overlay does; that one is listed in SteamFriendsBuiltinRows instead.
std::span<const BuiltinRow> SteamFunctionsBuiltinRows() {
    // Static, because the function hands out a span, which refers to the array without owning it;
    // a local array would be gone by the time the caller read it.
    static const BuiltinRow rows[] = {
        {"steam_is_overlay_enabled", WhenOn<F_SteamIsOverlayEnabled>, 0, 0},
        {"steam_is_overlay_activated", WhenOn<F_SteamIsOverlayActivated>, 0, 0},
        {"steam_get_persona_name", WhenOn<F_SteamGetPersonaName, Off::EmptyText>, 0, 0},
        {"steam_initialised", F_SteamInitialised, 0, 0},
        {"steam_is_cloud_enabled_for_app", WhenOn<F_SteamIsCloudEnabledForApp>, 0, 0},
        {"steam_is_cloud_enabled_for_account", WhenOn<F_SteamIsCloudEnabledForAccount>, 0, 0},
        {"steam_file_persisted", WhenOn<F_SteamFilePersisted>, 1, 0},
        {"steam_get_quota_total", WhenOn<F_SteamGetQuotaTotal>, 0, 0},
        {"steam_get_quota_free", WhenOn<F_SteamGetQuotaFree>, 0, 0},
        {"steam_file_write", WhenOn<F_SteamFileWrite>, 3, 0},
        {"steam_file_write_file", WhenOn<F_SteamFileWriteFile>, 2, 0},
        {"steam_file_read", WhenOn<F_SteamFileRead, Off::EmptyText>, 1, 0},
        {"steam_file_delete", WhenOn<F_SteamFileDelete>, 1, 0},
        {"steam_file_exists", WhenOn<F_SteamFileExists>, 1, 0},
        {"steam_file_size", WhenOn<F_SteamFileSize>, 1, 0},
        {"steam_file_share", WhenOn<F_SteamFileShare>, 1, 0},
        {"steam_publish_workshop_file", WhenOn<F_SteamPublishWorkshopFile>, 4, 0},
        {"steam_is_screenshot_requested", WhenOn<F_SteamIsScreenshotRequested>, 0, 0},
        {"steam_send_screenshot", WhenOn<F_SteamSendScreenshot>, 3, 0},
        {"steam_is_user_logged_on", WhenOn<F_SteamIsUserLoggedOn>, 0, 0},
        {"steam_get_user_steam_id", WhenOn<F_SteamGetUserSteamId, Off::Int64MinusOne>, 0, 0},
        {"steam_current_game_language", WhenOn<F_SteamCurrentGameLanguage, Off::EmptyText>, 1, 0},
        {"steam_available_languages", WhenOn<F_SteamAvailableLanguages, Off::EmptyText>, 1, 0},
        {"steam_activate_overlay_browser", WhenOn<F_SteamActivateOverlayBrowser, Off::Zero>, 1, 0},
        {"steam_activate_overlay_user", WhenOn<F_SteamActivateOverlayUser, Off::Zero>, 2, 0},
        {"steam_activate_overlay_store", WhenOn<F_SteamActivateOverlayStore, Off::Zero>, 1, 0},
        {"steam_get_user_persona_name", WhenOn<F_SteamGetUserPersonaName, Off::Zero>, 1, 0},
        {"steam_get_app_id", WhenOn<F_SteamGetAppId>, 0, 0},
        {"steam_get_user_account_id", WhenOn<F_SteamGetUserAccountId>, 0, 0},
        {"steam_ugc_download", WhenOn<F_SteamUgcDownload>, 2, 0},
        {"steam_ugc_create_item", WhenOn<F_SteamUgcCreateItem>, 2, 0},
        {"steam_ugc_start_item_update", WhenOn<F_SteamUgcStartItemUpdate, Off::Unchanged>, 2, 0},
        {"steam_ugc_set_item_title", WhenOn<F_SteamUgcSetItemTitle>, 2, 0},
        {"steam_ugc_set_item_description", WhenOn<F_SteamUgcSetItemDescription>, 2, 0},
        {"steam_ugc_set_item_visibility", WhenOn<F_SteamUgcSetItemVisibility>, 2, 0},
        {"steam_ugc_set_item_tags", WhenOn<F_SteamUgcSetItemTags>, 2, 0},
        {"steam_ugc_set_item_content", WhenOn<F_SteamUgcSetItemContent>, 2, 0},
        {"steam_ugc_set_item_preview", WhenOn<F_SteamUgcSetItemPreview>, 2, 0},
        {"steam_ugc_submit_item_update", WhenOn<F_SteamUgcSubmitItemUpdate>, 2, 0},
        {"steam_ugc_get_item_update_progress", WhenOn<F_SteamUgcGetItemUpdateProgress>, 2, 0},
        {"steam_ugc_subscribe_item", WhenOn<F_SteamUgcSubscribeItem>, 1, 0},
        {"steam_ugc_unsubscribe_item", WhenOn<F_SteamUgcUnsubscribeItem>, 1, 0},
        {"steam_ugc_num_subscribed_items", WhenOn<F_SteamUgcNumSubscribedItems>, 0, 0},
        {"steam_ugc_get_subscribed_items", WhenOn<F_SteamUgcGetSubscribedItems>, 1, 0},
        {"steam_ugc_get_item_install_info", WhenOn<F_SteamUgcGetItemInstallInfo>, 2, 0},
        {"steam_ugc_get_item_update_info", WhenOn<F_SteamUgcGetItemUpdateInfo>, 2, 0},
        {"steam_ugc_request_item_details", WhenOn<F_SteamUgcRequestItemDetails>, 2, 0},
        {"steam_ugc_create_query_user", WhenOn<F_SteamUgcCreateQueryUser, Off::Int64MinusOne>, 4, 0},
        {"steam_ugc_create_query_user_ex", WhenOn<F_SteamUgcCreateQueryUserEx, Off::Int64MinusOne>, 7, 0},
        {"steam_ugc_create_query_all", WhenOn<F_SteamUgcCreateQueryAll, Off::Int64MinusOne>, 3, 0},
        {"steam_ugc_create_query_all_ex", WhenOn<F_SteamUgcCreateQueryAllEx, Off::Int64MinusOne>, 5, 0},
        {"steam_ugc_query_set_cloud_filename_filter", WhenOn<F_SteamUgcQuerySetCloudFilenameFilter>, 2, 0},
        {"steam_ugc_query_set_match_any_tag", WhenOn<F_SteamUgcQuerySetMatchAnyTag>, 2, 0},
        {"steam_ugc_query_set_search_text", WhenOn<F_SteamUgcQuerySetSearchText>, 2, 0},
        {"steam_ugc_query_set_ranked_by_trend_days", WhenOn<F_SteamUgcQuerySetRankedByTrendDays>, 2, 0},
        {"steam_ugc_query_add_required_tag", WhenOn<F_SteamUgcQueryAddRequiredTag>, 2, 0},
        {"steam_ugc_query_add_excluded_tag", WhenOn<F_SteamUgcQueryAddExcludedTag>, 2, 0},
        {"steam_ugc_query_set_return_long_description", WhenOn<F_SteamUgcQuerySetReturnLongDescription>, 2, 0},
        {"steam_ugc_query_set_return_total_only", WhenOn<F_SteamUgcQuerySetReturnTotalOnly>, 2, 0},
        {"steam_ugc_query_set_allow_cached_response", WhenOn<F_SteamUgcQuerySetAllowCachedResponse>, 2, 0},
        {"steam_ugc_send_query", WhenOn<F_SteamUgcSendQuery>, 1, 0},
    };
    return rows;
}
