/*
 * Serves the achievement and cloud script calls from one table of rows, several script names often
 * sharing a handler. The posting and cloud-save handlers put 0 in the result first and then run a
 * shared argument check that raises its own error, so an early return still leaves a number. The
 * cloud handlers answer with the current g_AsyncRequests.nextId instead of a fixed number.
 */
#include "platform/Function_Achievement.h"

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"
#include "platform/AchievementCache.h"
#include "platform/BuiltinTables.h"

namespace {

// Indexes args without looking at argc, so a caller must first have checked that argument i
// exists.
bool IsString(RValue* args, int i) { return args[i].Kind() == VALUE_STRING; }

// Exactly two arguments, a name and a number; false after the report.
bool NameAndNumber(int argc, RValue* args) {
    if (argc != 2) {
        ShowRuntimeError("Illegal argument count", false);
        return false;
    }
    // Reached only with two arguments, which makes reading args[1] valid here.
    if (!IsString(args, 0) || args[1].Kind() != VALUE_REAL) {
        ShowRuntimeError("Illegal argument type", false);
        return false;
    }
    return true;
}

// Exactly two arguments, at least one a string; false after the report (a
// single argument that is no string is reported by the string getter).
bool TwoTexts(int argc, RValue* args) {
    if (argc != 2) {
        ShowRuntimeError("Illegal argument count", false);
        return false;
    }
    // One string is enough to pass: (5, "x") goes on to the getters below, while (5, 6) is refused
    // here.
    if (!IsString(args, 0) && !IsString(args, 1)) {
        ShowRuntimeError("Illegal argument type", false);
        return false;
    }
    ZZGetString(args, 0);
    ZZGetString(args, 1);
    return true;
}

}  // namespace

// The platform's login, logout, show and reset hooks are empty.
void F_AchievementHook(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Platform_PrepareForGame switches the service off when a game starts, so scripts read 0 unless it
// is enabled after that.
void F_AchievementAvailable(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, AchievementService_Enabled() ? 1.0 : 0.0);
}

// With no service enabled, nothing is posted.
void F_AchievementPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set before the check, so a refused call also returns 0.
    SetReal(result, 0.0);
    if (!NameAndNumber(argc, args)) return;
    ZZGetString(args, 0);
    ZZGetFloat(args, 1);
}

// Differs from F_AchievementPost only in reading the number as an integer instead of a float.
void F_AchievementPostScore(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0.0);
    if (!NameAndNumber(argc, args)) return;
    ZZGetString(args, 0);
    ZZGetInt32(args, 1);
}

void F_AchievementEvent(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_ThirdConsole->Output("Calling F_Zizzle_AchievementEvent\n");
    SetReal(result, 0.0);
    ArgString(argc, args, 0);
}

void F_AchievementShow(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ArgInt32(argc, args, 0);
    ArgString(argc, args, 1);
}

// The request number is read, not advanced: a live cloud service would
// advance it when it files the request.
void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0.0);
    if (!TwoTexts(argc, args)) return;
    const char* file = ZZGetString(args, 0);
    int32_t length = 0;
    // The save area wins when both places hold the name. The whole file is read only to learn
    // whether it can be; neither the bytes nor the length is used further.
    uint8_t* bytes = LoadSave_SaveFileExists(file) ? LoadSave_ReadSaveFile(file, &length)
                                                   : LoadSave_ReadBundleFile(file, &length);
    if (!bytes) {
        g_ReleaseConsole->Output("ERROR!!! :: Failed to open file: %s\n", file);
        return;
    }
    // The buffer belongs to this function once the read succeeds, so it is released before the
    // answer is given.
    MemFree(bytes);
    // Only a readable file gets this far; after a failed open the 0 from the top stands.
    SetReal(result, g_AsyncRequests.nextId);
}

// The second call of the pair opens no file: once both texts pass the check, the request number is
// the answer.
void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0.0);
    if (!TwoTexts(argc, args)) return;
    SetReal(result, g_AsyncRequests.nextId);
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, g_AsyncRequests.nextId); }

// The table is static, so the returned span stays valid after the call. achievement_increment runs
// the same handler as achievement_post, so the two cannot be told apart in there.
std::span<const BuiltinRow> AchievementBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"Zizzle_LoginAchievements", F_AchievementHook, 0, 0},
        {"Zizzle_LogoutAchievements", F_AchievementHook, 0, 0},
        {"Zizzle_PostAchievement", F_AchievementPost, 2, 0},
        {"Zizzle_PostScore", F_AchievementPostScore, 2, 0},
        {"Zizzle_AchievementsAvailable", F_AchievementAvailable, 0, 0},
        {"achievement_available", F_AchievementAvailable, 0, 0},
        {"achievement_post_score", F_AchievementPostScore, 2, 0},
        {"achievement_post", F_AchievementPost, 2, 0},
        {"achievement_increment", F_AchievementPost, 2, 0},
        {"achievement_event", F_AchievementEvent, 1, 0},
        {"achievement_login", F_AchievementHook, 0, 0},
        {"achievement_logout", F_AchievementHook, 0, 0},
        {"achievement_reset", F_AchievementHook, 0, 0},
        {"achievement_show_achievements", F_AchievementHook, 0, 0},
        {"achievement_show", F_AchievementShow, 2, 0},
        {"achievement_show_leaderboards", F_AchievementHook, 0, 0},
        {"achievement_load_friends", F_AchievementHook, 0, 0},
        {"achievement_get_challenges", F_AchievementHook, 0, 0},
        {"cloud_file_save", F_CloudFileSave, 2, 1},
        {"cloud_string_save", F_CloudStringSave, 2, 1},
        {"cloud_synchronise", F_CloudSynchronise, 0, 1},
    };
    return rows;
}
