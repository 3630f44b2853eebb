#include "platform/Function_Achievement.h"

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"
#include "platform/AchievementCache.h"

namespace {

bool IsString(RValue* args, int i) { return args[i].Kind() == VALUE_STRING; }

// Exactly two arguments, a name and a number; false after the report.
bool NameAndNumber(int argc, RValue* args) {
    if (argc != 2) {
        ShowRuntimeError("Illegal argument count", false);
        return false;
    }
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

void F_AchievementAvailable(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, AchievementService_Enabled() ? 1.0 : 0.0);
}

// With no service enabled, nothing is posted.
void F_AchievementPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0.0);
    if (!NameAndNumber(argc, args)) return;
    ZZGetString(args, 0);
    ZZGetFloat(args, 1);
}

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
    uint8_t* bytes = LoadSave_SaveFileExists(file) ? LoadSave_ReadSaveFile(file, &length)
                                                   : LoadSave_ReadBundleFile(file, &length);
    if (!bytes) {
        g_ReleaseConsole->Output("ERROR!!! :: Failed to open file: %s\n", file);
        return;
    }
    MemFree(bytes);
    SetReal(result, AsyncRequestId);
}

void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0.0);
    if (!TwoTexts(argc, args)) return;
    SetReal(result, AsyncRequestId);
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, AsyncRequestId); }
