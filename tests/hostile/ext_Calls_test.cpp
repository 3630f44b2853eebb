// external_define can name any function of a library the game brings, and
// such a library can do anything, run a command among them: a game that may
// call out can run any command. "-ext" and the header's no-external-calls
// option switch that off, loading no library; and only libraries in the
// game's folder load, so the C library's `system` is out of reach.
#include <filesystem>

#include "hostile/vm_Game.h"

namespace {

using namespace hostile_vm;

constexpr uint32_t kNoExternalCallsOption = 0x1000;
constexpr const char* kGameLibrary = "ext.so";  // the test library, copied beside the game

// external_call(external_define(library, function, cdecl, real, 1, string), command)
std::string CallCommand(const std::string& library, const std::string& function, const std::string& command) {
    return "push.s \"" + command + "\"\nconv.s.v\n" + R"(
        push.d 1
        conv.d.v
        push.d 1
        conv.d.v
        push.d 0
        conv.d.v
        push.d 0
        conv.d.v
        push.s ")" + function + R"("
        conv.s.v
        push.s ")" + library + R"("
        conv.s.v
        call.i external_define 6
        call.i external_call 2
        popz.v
    )";
}

struct ExtCase {
    const char* name;
    const char* library;
    const char* function;
    std::vector<std::string> arguments;
    uint32_t optionFlags;
    bool runs;  // the command runs
};

class ExternalSystemCall : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ExternalSystemCall, RunsOnlyWhileExternalCallsAreOnAndTheLibraryIsTheGames) {
    const ExtCase& c = GetParam();
    Folder folder;
    fs::copy_file(KORVANE_TEST_EXTENSION, folder.Game() / kGameLibrary);
    const fs::path marker = folder.Root() / "marker";
    Game game;
    game.optionFlags = c.optionFlags;
    game.create = CallCommand(c.library, c.function, "touch " + marker.string()) + kEnd;
    ASSERT_TRUE(Place(folder, game));
    const RunResult run = RunGame(folder, c.arguments);
    ASSERT_FALSE(run.Failed()) << run.Describe();
    EXPECT_EQ(fs::exists(marker), c.runs) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ExternalSystemCall,
    ::testing::Values(ExtCase{"On", kGameLibrary, "run_command", {}, 0, true},
                      ExtCase{"CommandLineOff", kGameLibrary, "run_command", {"-ext"}, 0, false},
                      ExtCase{"HeaderOff", kGameLibrary, "run_command", {}, kNoExternalCallsOption, false},
                      ExtCase{"SystemLibraryByName", "libc.so.6", "system", {}, 0, false},
                      ExtCase{"SystemLibraryByPath", "/lib/x86_64-linux-gnu/libc.so.6", "system", {}, 0, false}),
    [](const ::testing::TestParamInfo<ExtCase>& info) { return std::string(info.param.name); });

}  // namespace
