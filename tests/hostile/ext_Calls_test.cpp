// external_define can name any library function, the C library's `system`
// among them: a game that may call out can run any command. "-ext" and the
// header's no-external-calls option switch that off, loading no library.
#include "hostile/vm_Game.h"

namespace {

using namespace hostile_vm;

constexpr uint32_t kNoExternalCallsOption = 0x1000;

// external_call(external_define("libc.so.6", "system", cdecl, real, 1, string), command)
std::string CallSystem(const std::string& command) {
    return "push.s \"" + command + "\"\nconv.s.v\n" + R"(
        push.d 1
        conv.d.v
        push.d 1
        conv.d.v
        push.d 0
        conv.d.v
        push.d 0
        conv.d.v
        push.s "system"
        conv.s.v
        push.s "libc.so.6"
        conv.s.v
        call.i external_define 6
        call.i external_call 2
        popz.v
    )";
}

struct ExtCase {
    const char* name;
    std::vector<std::string> arguments;
    uint32_t optionFlags;
    bool runs;  // the command runs
};

class ExternalSystemCall : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ExternalSystemCall, RunsOnlyWhileExternalCallsAreOn) {
    const ExtCase& c = GetParam();
    Folder folder;
    const fs::path marker = folder.Root() / "marker";
    Game game;
    game.optionFlags = c.optionFlags;
    game.create = CallSystem("touch " + marker.string()) + kEnd;
    ASSERT_TRUE(Place(folder, game));
    const RunResult run = RunGame(folder, c.arguments);
    ASSERT_FALSE(run.Failed()) << run.Describe();
    EXPECT_EQ(fs::exists(marker), c.runs) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Switches, ExternalSystemCall,
                         ::testing::Values(ExtCase{"On", {}, 0, true}, ExtCase{"CommandLineOff", {"-ext"}, 0, false},
                                           ExtCase{"HeaderOff", {}, kNoExternalCallsOption, false}),
                         [](const ::testing::TestParamInfo<ExtCase>& info) { return std::string(info.param.name); });

}  // namespace
