// The platform group, the Windows-8 group and the push group: every row in
// order, the answers and lines of the services this platform lacks, and the
// local achievement cache file in the save area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/Console.h"
#include "code/Code_Function.h"
#include "io/HTTP_Request.h"
#include "platform/AchievementCache.h"
#include "platform/BuiltinTables.h"
#include "platform/Function_Platform.h"
#include "code/scriptobject/BuiltinTables.h"
#include "code/scriptobject/JS_Builtins.h"
#include "world/room/Room_Draw.h"
#include "window/BuiltinTables.h"
#include "window/GameWindow.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "support/TempGameFolders.h"

namespace {

// Gives each test the function table with just the rows registered here, beside the temporary game
// and save folders. The achievement list is shared by the whole process, so TearDown clears it as
// well.
class PlatformServices : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        Function_Free();
        // The platform rows and the language's internal rows.
        Platform_PrepareForGame();
        // CallBuiltin finds a function by name, so a test that calls a row from another table
        // needs that table added here.
        RegisterTables({PlatformBuiltinRows, DeviceInputBuiltinRows, AchievementBuiltinRows, PlatformURLBuiltinRows, HashesBuiltinRows,
                        JSBuiltinRows, JSCallBuiltinRows, JSArrayObjectBuiltinRows, JSErrorBuiltinRows, JSForInBuiltinRows});
    }
    void TearDown() override {
        Function_Free();
        AchievementCache_Clear();
        TempGameFolders::TearDown();
    }

    // A missing file reads as an empty vector, the same as an empty file. A test that has to tell
    // the two apart must check that the file exists.
    std::vector<uint8_t> CacheFile() const {
        std::ifstream in(save + "/" + ACHIEVEMENT_CACHE_FILE, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Opening truncates the file, so an empty vector leaves a file of no bytes. The stream is a
    // temporary and is closed at the end of the statement, before anyone reads the file.
    void WriteCacheFile(const std::vector<uint8_t>& bytes) const {
        std::ofstream(save + "/" + ACHIEVEMENT_CACHE_FILE, std::ios::binary)
            .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
};

// A record of the cache file.
void PutRecord(std::vector<uint8_t>& out, uint32_t kind, const std::string& name, uint32_t value) {
    // A record is the kind in four bytes, low byte first, the name with its ending zero, then the
    // value in four bytes, low byte first. "ach0" takes 4 + 5 + 4 = 13 bytes.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(kind >> (8 * i)));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// One call and its expected traces. The answer and the console line must match in full, while the
// error is looked for with ErrorTrap's Says.
struct StubCase {
    const char* name;
    std::vector<RValue> args;
    const char* answer;  // the result as text: a number, "'text'" for a string, "" when left undefined
    const char* line;    // what the release console shows
    const char* error;   // the runtime error reported, or null
};

// The quotes keep an empty string, shown as '', apart from a result left undefined, shown as
// nothing. A kind that is neither string nor real also gives "", so an integer answer would look
// undefined here.
std::string AnswerText(const RValue& result) {
    if (result.Kind() == VALUE_STRING) return std::string("'") + result.str->text + "'";
    if (result.Kind() == VALUE_REAL) {
        std::ostringstream text;
        text << result.val;
        return text.str();
    }
    return "";
}

TEST_F(PlatformServices, StubsGiveTheirAnswersAndLines) {
    const RValue s = RValue::String("x"), n = RValue::Real(1);
    // Several rows are pairs around an edge. Advertising slot 4 is accepted, while 5 and -1 are
    // refused. analytics_event_ext takes a name and then string, number pairs: {s, s, n, n, n}
    // fails because its second pair starts with a number, while the lone string ending {s, s, n,
    // s} raises nothing.
    const StubCase cases[] = {
        {"xboxone_get_user_count", {}, "-1", "", nullptr},
        {"psn_unlock_trophy", {s, n}, "-1", "", nullptr},
        {"video_open", {n}, "-1", "", nullptr},
        {"win8_search_disable", {}, "0", "Windows8 functionality not supported\n", nullptr},
        {"push_local_notification", {n, n, s, s}, "0",
         "Push notification functionality not supported on this platform\n", nullptr},
        {"push_get_first_local_notification", {n}, "-1", "", nullptr},
        {"ads_get_display_width", {RValue::Real(4)}, "0", "", nullptr},
        {"ads_get_display_width", {RValue::Real(5)}, "", "", "Illegal advertising slot number"},
        {"ads_disable", {RValue::Real(-1)}, "", "", "Illegal advertising slot number"},
        {"ads_interstitial_available", {}, "0", "", nullptr},
        {"facebook_status", {}, "'IDLE'", "", nullptr},
        {"facebook_user_id", {}, "''", "", nullptr},
        {"openfeint_accept_challenge", {}, "''", "", nullptr},
        {"code_is_compiled", {}, "1", "", nullptr},
        {"Zizzle_GetDevice", {}, "-1", "", nullptr},
        {"os_check_permission", {s}, "0", "", nullptr},
        {"extension_stubfunc_string", {}, "''", "", nullptr},
        {"winphone_tile_title", {s}, "0", "Windows Phone functionality not supported on this platform\n", nullptr},
        {"winphone_tile_title", {n}, "0", "incorrect arguments to winphone_tile_title( title )\n", nullptr},
        {"winphone_tile_count", {n}, "", "Windows Phone functionality not supported on this platform\n", nullptr},
        {"winphone_tile_cycle_images", std::vector<RValue>(10, s), "0",
         "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n",
         "Illegal argument count"},
        {"analytics_event_ext", {s, s, n, n, n}, "", "", "malformed analytics parameter must be string, number pair"},
        {"analytics_event_ext", {s, s, n, s}, "", "", nullptr},
        {"achievement_post", {s}, "0", "", "Illegal argument count"},
        {"achievement_post", {n, n}, "0", "", "Illegal argument type"},
        {"achievement_post", {s, n}, "0", "", nullptr},
        {"achievement_available", {}, "0", "", nullptr},
        {"os_is_paused", {}, "0", "", nullptr},
    };
    for (const StubCase& c : cases) {
        // Both captures are made anew for each row and before the call, so a row sees just its own
        // errors and lines.
        ErrorTrap errors;
        ReleaseConsoleCapture printed;
        RValue result = CallBuiltin(c.name, c.args);
        EXPECT_EQ(AnswerText(result), c.answer) << c.name;
        EXPECT_EQ(printed.Text(), c.line) << c.name;
        if (c.error)
            EXPECT_TRUE(errors.Says(c.error)) << c.name << ": " << errors.Text();
        else
            EXPECT_FALSE(errors.Raised()) << c.name << ": " << errors.Text();
        // Released last, since AnswerText reads the string's text from the result.
        FreeRValue(result);
    }
}

TEST_F(PlatformServices, OsIsPausedAnswersOneForTheStepAfterADeactivation) {
    RegisterPauseEvent();
    RegisterPauseEvent();  // twice before a step: still one step
    // The capture starts after both registrations, so the two lines expected below are printed by
    // the ticks. The first tick turns the pending pause into an answer of 1 and the second takes
    // it back.
    ReleaseConsoleCapture printed;
    std::vector<double> answers;
    for (int step = 0; step < 3; ++step) {
        Platform_Tick();
        answers.push_back(CallBuiltin("os_is_paused", {}).val);
    }
    EXPECT_EQ(answers, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(printed.Text(), "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(PlatformServices, GuiSizeIsSetUntilMaximiseFollowsTheWindow) {
    EXPECT_EQ(CallBuiltin("display_set_gui_size", {RValue::Real(640), RValue::Real(480)}).val, 0.0);
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).val, 640.0);
    EXPECT_EQ(CallBuiltin("display_get_gui_height", {}).val, 480.0);
    // Three arguments give both scales and the x offset. The y offset is left out and must stay at
    // GUI_OFFSET_UNSET, and the width must follow the window again instead of the 640 set above.
    CallBuiltin("display_set_gui_maximise", {RValue::Real(2), RValue::Real(3), RValue::Real(10)});
    EXPECT_EQ(CallBuiltin("display_get_gui_width", {}).val, Window_GetClientWidth());
    EXPECT_TRUE(g_GuiSettings.maximise);
    EXPECT_EQ(g_GuiSettings.maximiseScaleY, 3.0f);
    EXPECT_EQ(g_GuiSettings.maximiseOffsetX, 10.0f);
    EXPECT_EQ(g_GuiSettings.maximiseOffsetY, GUI_OFFSET_UNSET);
    // The settings are global and the fixture does not reset them, so the defaults are put back
    // here for later tests.
    g_GuiSettings = GuiSettings{};
}

TEST_F(PlatformServices, CloudRowsGiveTheRequestCounterWithoutAdvancingIt) {
    const double first = CallBuiltin("cloud_string_save", {RValue::String("data"), RValue::String("d")}).val;
    // The counter is read after the call, so equality shows both that the answer is the counter
    // and that the call did not move it.
    EXPECT_EQ(first, g_AsyncRequests.nextId);
    EXPECT_EQ(CallBuiltin("cloud_string_save", {RValue::String("data"), RValue::String("d")}).val, first);
    EXPECT_EQ(CallBuiltin("cloud_synchronise", {}).val, first);
    // The file has to exist in the game folder: cloud_file_save gives the counter for a file it
    // can open, but 0 and a console line for one it cannot.
    std::ofstream(game + "/notes.txt") << "hello";
    EXPECT_EQ(CallBuiltin("cloud_file_save", {RValue::String("notes.txt"), RValue::String("d")}).val, first);
    ReleaseConsoleCapture printed;
    EXPECT_EQ(CallBuiltin("cloud_file_save", {RValue::String("nowhere.txt"), RValue::String("d")}).val, 0.0);
    EXPECT_EQ(printed.Text(), "ERROR!!! :: Failed to open file: nowhere.txt\n");
}

TEST_F(PlatformServices, CacheFileRoundTripsByteForByte) {
    std::vector<uint8_t> file;
    const float half = 1.5f;
    uint32_t bits = 0;
    // A value is stored as 32 raw bits whatever it means, so the float 1.5 goes in as 0x3FC00000
    // and must come back with the same bits.
    memcpy(&bits, &half, 4);
    PutRecord(file, 1, "a", 5);
    PutRecord(file, 2, "bb", bits);
    PutRecord(file, 7, "c", 0);
    WriteCacheFile(file);
    // The list is emptied first so that the three records can only come from the file.
    AchievementCache_Clear();
    AchievementCache_Load();
    const auto& records = AchievementCache_Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].name, "bb");
    EXPECT_EQ(records[1].value, bits);
    EXPECT_EQ(records[2].kind, 7u);
    // Emptying the file makes the later comparison prove that Platform_Save wrote the bytes, and
    // that they are not left over from the setup.
    WriteCacheFile({});
    Platform_Save();
    EXPECT_EQ(CacheFile(), file);
    // With the file gone, finding it afterwards shows that saving an empty list creates it.
    std::remove((save + "/" + ACHIEVEMENT_CACHE_FILE).c_str());
    AchievementCache_Clear();
    Platform_Save();
    EXPECT_TRUE(std::ifstream(save + "/" + ACHIEVEMENT_CACHE_FILE).good()) << "an empty list writes an empty file";
    EXPECT_TRUE(CacheFile().empty());
}

TEST_F(PlatformServices, CacheLoadsAtMostItsLimitAndTheWholeRecordsOfADamagedFile) {
    std::vector<uint8_t> file;
    // 2100 records are more than the list takes. The last one kept is "ach2048", and as the
    // numbering starts at 0 the limit is 2049 records.
    for (int i = 0; i < 2100; ++i) PutRecord(file, 1, "ach" + std::to_string(i), (uint32_t)i);
    WriteCacheFile(file);
    AchievementCache_Clear();
    AchievementCache_Load();
    ASSERT_EQ((int32_t)AchievementCache_Records().size(), ACHIEVEMENT_CACHE_LIMIT);
    EXPECT_EQ(AchievementCache_Records().back().name, "ach2048");
    AchievementCache_Add(1, "more", 1);
    EXPECT_EQ((int32_t)AchievementCache_Records().size(), ACHIEVEMENT_CACHE_LIMIT) << "a full list drops additions";

    // A file cut inside a record keeps the whole records before the cut
    // ("ach0" to "ach9" are 13 bytes each), and a save writes back every byte
    // read, the ones it could not take included.
    const struct { size_t cut; int32_t records; const char* printed; } cuts[] = {
        {file.size() - 2, ACHIEVEMENT_CACHE_LIMIT, ""},
        {13 * 3 + 12, 3, "The achievement cache playerachievementcache.dat holds 3 whole records and 12 bytes of a "
                         "damaged one, which are kept as they are.\n"},
        {3, 0, "The achievement cache playerachievementcache.dat holds 0 whole records and 3 bytes of a "
               "damaged one, which are kept as they are.\n"},
    };
    // The first cut damages a record beyond the limit, so the list is full and nothing is printed.
    // The second leaves 13 * 3 + 12 = 51 bytes: three whole records and 12 of the fourth's 13
    // bytes. The third ends inside the first record's kind field, so no record is whole.
    for (const auto& c : cuts) {
        const std::vector<uint8_t> damaged(file.begin(), file.begin() + (long)c.cut);
        WriteCacheFile(damaged);
        AchievementCache_Clear();
        ReleaseConsoleCapture printed;
        AchievementCache_Load();
        EXPECT_EQ((int32_t)AchievementCache_Records().size(), c.records) << c.cut;
        // Calling back() on an empty vector is undefined, so the last name is checked only when
        // some record was read.
        if (c.records > 0) { EXPECT_EQ(AchievementCache_Records().back().name, "ach" + std::to_string(c.records - 1)); }
        EXPECT_EQ(printed.Text(), c.printed);
        WriteCacheFile({});
        Platform_Save();
        // In the first round this covers the whole records past the limit too: they are not in the
        // list, yet their bytes must return to the file.
        EXPECT_EQ(CacheFile(), damaged) << c.cut;
    }
}

}  // namespace
