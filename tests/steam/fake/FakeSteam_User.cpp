// The fake's user, utilities and friends interfaces (the parts every Steam
// side asks of them).
#include <string>

#include "FakeSteam.h"

namespace {

constexpr uint64_t kFirstUser = 76561197960265728ull;

bool LoggedOn(void*) { return fake::SettingInt("logged_on", 1) != 0; }
uint64_t SteamId(void*) { return uint64_t(fake::SettingInt("steam_id", int64_t(kFirstUser + 22202))); }

uint32_t AppId(void*) { return fake::AppId(); }
bool OverlayEnabled(void*) { return fake::SettingInt("overlay_enabled", 1) != 0; }

const char* PersonaName(void*) {
    static std::string name;
    name = fake::Setting("persona", "Fake Player");
    return name.c_str();
}

// The user of downloaded entry n is kFirstUser + n: "persona.<n>" names it,
// else "Player <n>".
const char* FriendPersonaName(void*, uint64_t user) {
    static std::string name;
    const std::string index = std::to_string(user - kFirstUser);
    name = fake::Setting("persona." + index, "Player " + index);
    return name.c_str();
}

const bool kUser = fake::SetOperations(kSteamUser, {FAKE_OP(SteamUserOp::LoggedOn, LoggedOn),
                                                    FAKE_OP(SteamUserOp::GetSteamID, SteamId)});
const bool kUtils = fake::SetOperations(kSteamUtils, {FAKE_OP(SteamUtilsOp::GetAppID, AppId),
                                                      FAKE_OP(SteamUtilsOp::IsOverlayEnabled, OverlayEnabled)});
const bool kFriends = fake::SetOperations(kSteamFriends, {FAKE_OP(SteamFriendsOp::GetPersonaName, PersonaName),
                                                          FAKE_OP(SteamFriendsOp::GetFriendPersonaName,
                                                                  FriendPersonaName)});

}  // namespace
