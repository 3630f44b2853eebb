// The smaller Steam services: the overlay, persona names, screenshots the
// player asks for, the user's state and ids, the app id and the languages.
#include "platform/Steam_Friends.h"

#include <iterator>

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "base/RValue_Getters.h"
#include "host/SteamApi_Services.h"
#include "platform/BuiltinTables.h"
#include "platform/Steam_Main.h"
#include "platform/Steam_Requests.h"

namespace {

using namespace SteamServiceCallbackId;

// Fixes the interface to kSteamFriends, so callers name only the operation and its arguments. The
// result type must be given, as it cannot be deduced.
template <class Result, class... Args>
Result Friends(int operation, Args... args) {
    return SteamCall<Result>(kSteamFriends, operation, args...);
}

uint64_t UserSteamId() { return SteamCall<uint64_t>(kSteamUser, SteamUserOp::GetSteamID); }

// The position is the dialog number games pass to steam_activate_overlay, 0 for "Friends" up to 5
// for "Achievements", so reordering the list changes what existing games open.
const char* const kOverlayDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup",
                                       "Achievements"};

// The overlay-active flag follows the last overlay notification.
struct CSteamFriendsCallbacks {
    bool flag = false;
    // The notification lives and dies with its holder. Its handler is static and has no object of
    // its own, so it reaches the flag through s_friends.
    SteamNotification<SteamGameOverlayActivated> overlay{GameOverlayActivated, OnOverlay};
    static void OnOverlay(const SteamGameOverlayActivated& record);
};
CSteamFriendsCallbacks* s_friends = nullptr;

void CSteamFriendsCallbacks::OnOverlay(const SteamGameOverlayActivated& record) {
    // A notification that comes when no holder is set is ignored.
    if (!s_friends) return;
    s_friends->flag = record.active != 0;
    g_ReleaseConsole->Output(record.active ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
}

// The requested flag is set by the notification and read once by the game.
struct ScreenshotCallbacks {
    bool flag = false;
    SteamNotification<SteamScreenshotRequested> requested{ScreenshotRequested, OnRequested};
    static void OnRequested(const SteamScreenshotRequested&);
};
ScreenshotCallbacks* s_screenshots = nullptr;

void ScreenshotCallbacks::OnRequested(const SteamScreenshotRequested&) {
    // Requests are not counted: several before the game looks leave the flag set just once.
    if (s_screenshots) s_screenshots->flag = true;
}

// Turns a null text from the library into an empty one.
void NewText(RValue& result, const char* text) { ZZCreateString(result, text ? text : ""); }

}  // namespace

// Pair each call with Steam_Friends_Shutdown, since the pointer is simply overwritten here.
void Steam_Friends_Init() { s_friends = new CSteamFriendsCallbacks; }

void Steam_Friends_Shutdown() {
    delete s_friends;
    s_friends = nullptr;
}

void Steam_Screenshots_Init() {
    s_screenshots = new ScreenshotCallbacks;
    // The holder exists before the hook is set, so a request that follows finds a flag to raise.
    SteamCall<void>(kSteamScreenshots, SteamScreenshotsOp::HookScreenshots, true);
}

void Steam_Screenshots_Shutdown() {
    delete s_screenshots;
    s_screenshots = nullptr;
}

// The dialog number is read before the Steam check.
void F_SteamActivateOverlay(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t dialog = ZZGetInt32(args, 0);
    // This built-in is registered directly, without the WhenOn wrapper of the others, and so has
    // to test for Steam itself.
    if (!g_bSteamInitialised) {
        SetReal(result, -1);
        return;
    }
    // With six dialogs, 5 is the last number accepted; -1 and 6 both give 0 and open nothing.
    if (!SteamInterface(kSteamFriends) || dialog < 0 || dialog >= (int32_t)std::size(kOverlayDialogs)) {
        SetReal(result, 0);
        return;
    }
    Friends<void>(SteamFriendsOp::ActivateGameOverlay, kOverlayDialogs[dialog]);
    SetReal(result, 1);
}

void F_SteamIsOverlayEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const bool enabled =
        SteamInterface(kSteamUtils) && SteamCall<bool>(kSteamUtils, SteamUtilsOp::IsOverlayEnabled);
    SetReal(result, enabled ? 1 : 0);
}

void F_SteamIsOverlayActivated(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, s_friends && s_friends->flag ? 1 : 0);
}

void F_SteamActivateOverlayBrowser(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* address = ZZGetString(args, 0);
    Friends<void>(SteamFriendsOp::ActivateGameOverlayToWebPage, address ? address : "");
    // The library call returns nothing, so 1 means that the overlay was asked, not that it opened.
    SetReal(result, 1);
}

void F_SteamActivateOverlayUser(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* dialog = ZZGetString(args, 0);
    // The id travels through scripts as a signed 64-bit integer; the cast keeps all its bits.
    const uint64_t user = (uint64_t)ZZGetInt64(args, 1);
    Friends<void>(SteamFriendsOp::ActivateGameOverlayToUser, dialog ? dialog : "", user);
    SetReal(result, 1);
}

void F_SteamActivateOverlayStore(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t app = (uint32_t)ZZGetInt32(args, 0);
    Friends<void>(SteamFriendsOp::ActivateGameOverlayToStore, app, 0);
    SetReal(result, 1);
}

void F_SteamGetPersonaName(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!SteamInterface(kSteamFriends)) {
        NewText(result, "Unknown");
        return;
    }
    NewText(result, Friends<const char*>(SteamFriendsOp::GetPersonaName));
}

// A name the library already knows is posted at once; one it must fetch
// first gives no event.
void F_SteamGetUserPersonaName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint64_t user = (uint64_t)ZZGetInt64(args, 0);
    // Taken before the library is asked, so the game gets an id to match against whether or not an
    // event is posted.
    const int32_t id = Steam_TakeRequestId();
    // False means that the library already has the user's data; the argument true limits the
    // request to the name.
    if (!Friends<bool>(SteamFriendsOp::RequestUserInformation, user, true)) {
        const int32_t map = DsMap_Create();
        DsMap_AddReal(map, "id", id);
        DsMap_AddString(map, "event_type", "user_persona_name");
        const char* name = Friends<const char*>(SteamFriendsOp::GetFriendPersonaName, user);
        DsMap_AddString(map, "persona_name", name ? name : "");
        DsMap_AddInt64(map, "steamid", (int64_t)user);
        Steam_PostEvent(map);
    }
    SetReal(result, id);
}

void F_SteamIsScreenshotRequested(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const bool requested = s_screenshots && s_screenshots->flag;
    // Reading clears the flag, so a second call gives 0 until the player asks again.
    if (requested) s_screenshots->flag = false;
    SetReal(result, requested ? 1 : 0);
}

void F_SteamSendScreenshot(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = ZZGetString(args, 0);
    const int32_t width = ZZGetInt32(args, 1);
    const int32_t height = ZZGetInt32(args, 2);
    char path[1024];
    // The library needs a path on disk, so the game's file name is resolved first; a name that
    // cannot be resolved gives -1 and nothing is added.
    if (!Steam_FindLocalFile(name, path, sizeof path)) {
        g_ReleaseConsole->Output("steam_send_screenshot: failed to find file %s\n", name ? name : "");
        SetReal(result, -1);
        return;
    }
    // The casts settle the argument types: a bare nullptr would be passed as nullptr_t instead of
    // const char*. The null stands for no thumbnail file.
    const uint32_t handle = SteamCall<uint32_t>(kSteamScreenshots, SteamScreenshotsOp::AddScreenshotToLibrary,
                                                (const char*)path, (const char*)nullptr, width, height);
    SetReal(result, handle);
}

void F_SteamIsUserLoggedOn(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, SteamCall<bool>(kSteamUser, SteamUserOp::LoggedOn) ? 1 : 0);
}

void F_SteamGetUserSteamId(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Kept as a 64-bit integer because a Steam id is larger than 2^53, beyond which a real no
    // longer holds every whole number.
    Steam_SetInt64(result, (int64_t)UserSteamId());
}

void F_SteamGetUserAccountId(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The cast keeps the low 32 bits of the Steam id, which are the account number; that much fits
    // a real exactly.
    SetReal(result, (uint32_t)UserSteamId());
}

void F_SteamGetAppId(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, Steam_AppId()); }

void F_SteamCurrentGameLanguage(RValue& result, CInstance*, CInstance*, int, RValue*) {
    NewText(result, SteamCall<const char*>(kSteamApps, SteamAppsOp::GetCurrentGameLanguage));
}

void F_SteamAvailableLanguages(RValue& result, CInstance*, CInstance*, int, RValue*) {
    NewText(result, SteamCall<const char*>(kSteamApps, SteamAppsOp::GetAvailableGameLanguages));
}

// Holds just the built-in that checks for Steam itself. Most of the others call the library
// without a test and must be registered through WhenOn.
std::span<const BuiltinRow> SteamFriendsBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"steam_activate_overlay", F_SteamActivateOverlay, 1, 0},
    };
    return rows;
}
