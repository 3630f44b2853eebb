// A fatal error of a built-in stops the script inside the failing call: the
// report is written and the process ends with the error exit code, so
// nothing the script does afterwards runs or writes. Written games run by
// the real program, with and without script objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace objcode;

struct Case {
    const char* label;
    uint32_t optionFlags;  // 0x8000: script objects
    int index;             // the array_get index: -1 is out of range
    bool fails;
};

TEST(FatalErrorStops, NothingAfterTheFailingCallRunsOrWrites) {
    const Case cases[] = {
        {"plain, in range", 0, 1, false},
        {"plain, out of range", 0, -1, true},
        {"script objects, in range", 0x8000, 2, false},
        {"script objects, out of range", 0x8000, -1, true},
    };
    for (const Case& c : cases) {
        const std::string code =
            PrintLine("before", {}) +
            Drop(Builtin("array_get", {Builtin("array_create", {Number(3)}), Number(c.index)})) +
            Drop(Builtin("ds_map_secure_save", {Builtin("ds_map_create", {}), Text("after.dat")})) +
            PrintLine("after", {}) + Drop(Builtin("game_end", {}));
        WrittenGame game = OneInstanceGame(code);
        game.header.optionFlags = c.optionFlags;
        GameFolder folder;
        const std::string home = (folder / "home").string();
        std::filesystem::create_directories(home);
        const GameFolder::Result run =
            folder.Run(game.Write(), "", "HOME='" + home + "' XDG_DATA_HOME='" + home + "'");

        EXPECT_NE(run.output.find("before"), std::string::npos) << c.label << "\n" << run.output;
        EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << c.label << "\n" << run.errors;
        if (!c.fails) {
            EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.errors;
            EXPECT_NE(run.output.find("after"), std::string::npos) << c.label;
            EXPECT_TRUE(WrittenUnder(folder.Path(), "after.dat")) << c.label;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << c.label << "\n" << run.errors;
        EXPECT_NE(run.errors.find("array_get :: Index [0,-1] out of range"), std::string::npos)
            << c.label << "\n" << run.errors << run.output;
        EXPECT_EQ(run.output.find("after"), std::string::npos) << c.label << "\n" << run.output;
        EXPECT_FALSE(WrittenUnder(folder.Path(), "after.dat")) << c.label;
    }
}

}  // namespace
