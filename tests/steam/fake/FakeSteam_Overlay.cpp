// The fake's overlay, user information, screenshots and languages. Settings:
// "overlay_after_open" (the active values, comma-separated, notified after
// each dialog opens), "screenshot_requests" (requests notified once
// screenshots are hooked), "user_info_pending" (a persona name must first be
// fetched).
#include <cinttypes>
#include <string>

#include "FakeSteam.h"
#include "host/SteamApi_Services.h"

namespace {

using fake::Record;
using fake::Setting;
using fake::SettingInt;
using namespace SteamServiceCallbackId;

// Supplies the routines for the friends, screenshots and apps interfaces. Each routine that acts
// records its arguments, so a test can check what the game passed. Opening a dialog and hooking
// screenshots also queue notifications, which the game receives when it next runs the callbacks.
// The constants at the end put the routines into the tables while the library loads, before the
// game can call an export.
void OpenOverlay(void*, const char* dialog) {
    Record("ActivateGameOverlay %s", dialog);
    // "1,0" queues an activation and then a deactivation, in that order. Every other character is
    // skipped, so the comma is only a separator, and without the setting a single activation
    // follows.
    for (char c : Setting("overlay_after_open", "1")) {
        if (c != '0' && c != '1') continue;
        SteamGameOverlayActivated activated{uint8_t(c - '0')};
        fake::Notify(GameOverlayActivated, &activated, sizeof activated);
    }
}
// Only recorded: unlike OpenOverlay, this and the two below queue no activation.
void OverlayToUser(void*, const char* dialog, uint64_t user) {
    Record("ActivateGameOverlayToUser %s %" PRIu64, dialog, user);
}
void OverlayToWebPage(void*, const char* address) { Record("ActivateGameOverlayToWebPage %s", address); }
void OverlayToStore(void*, uint32_t app, int32_t flag) { Record("ActivateGameOverlayToStore %u %d", app, flag); }
bool RequestUserInformation(void*, uint64_t user, bool nameOnly) {
    Record("RequestUserInformation %" PRIu64 " %d", user, nameOnly);
    return SettingInt("user_info_pending", 0) != 0;
}

void HookScreenshots(void*, bool hook) {
    Record("HookScreenshots %d", hook);
    // Counts down from the setting, so 0 or a negative number queues nothing.
    for (int64_t i = SettingInt("screenshot_requests", 0); i > 0; --i) {
        SteamScreenshotRequested requested{};
        fake::Notify(ScreenshotRequested, &requested, sizeof requested);
    }
}
uint32_t AddScreenshot(void*, const char* path, const char* thumbnail, int32_t width, int32_t height) {
    Record("AddScreenshotToLibrary %s %s %d %d", path, thumbnail ? thumbnail : "(none)", width, height);
    // The top bit is set, so the handle is correct only as an unsigned value; read as a signed
    // 32-bit number it would be -2147483643.
    return 0x80000005u;
}

// Both language texts are literals that live as long as the library, so the caller has nothing to
// free.
const char* Language(void*) { return "english"; }
const char* Languages(void*) { return "english,german"; }

// The constants are never read; initialising them is what performs the call.
const bool kFriends = fake::SetOperations(
    kSteamFriends, {FAKE_OP(SteamFriendsOp::ActivateGameOverlay, OpenOverlay),
                    FAKE_OP(SteamFriendsOp::ActivateGameOverlayToUser, OverlayToUser),
                    FAKE_OP(SteamFriendsOp::ActivateGameOverlayToWebPage, OverlayToWebPage),
                    FAKE_OP(SteamFriendsOp::ActivateGameOverlayToStore, OverlayToStore),
                    FAKE_OP(SteamFriendsOp::RequestUserInformation, RequestUserInformation)});
const bool kScreenshots =
    fake::SetOperations(kSteamScreenshots, {FAKE_OP(SteamScreenshotsOp::HookScreenshots, HookScreenshots),
                                            FAKE_OP(SteamScreenshotsOp::AddScreenshotToLibrary, AddScreenshot)});
const bool kApps = fake::SetOperations(kSteamApps, {FAKE_OP(SteamAppsOp::GetCurrentGameLanguage, Language),
                                                    FAKE_OP(SteamAppsOp::GetAvailableGameLanguages, Languages)});

}  // namespace
