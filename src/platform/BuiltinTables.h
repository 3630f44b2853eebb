// The built-in rows of this folder, one table per file, each beside the
// bodies it registers. Start-up enters them in the registry's order.
#pragma once
#include <span>

#include "base/Builtin.h"

std::span<const BuiltinRow> AchievementBuiltinRows();  // Function_Achievement.cpp
std::span<const BuiltinRow> DesktopBuiltinRows();  // Function_Desktop.cpp
std::span<const BuiltinRow> ExternalBuiltinRows();  // Function_External.cpp
std::span<const BuiltinRow> HashesBuiltinRows();  // Function_Hashes.cpp
std::span<const BuiltinRow> PlatformBuiltinRows();  // Function_Platform.cpp
std::span<const BuiltinRow> PlatformURLBuiltinRows();  // Platform_URL.cpp
std::span<const BuiltinRow> SteamFriendsBuiltinRows();  // Steam_Friends.cpp
std::span<const BuiltinRow> SteamFunctionsBuiltinRows();  // Steam_Functions.cpp
std::span<const BuiltinRow> SteamLeaderboardsBuiltinRows();  // Steam_Leaderboards.cpp
std::span<const BuiltinRow> SteamUserStatsBuiltinRows();  // Steam_UserStats.cpp
