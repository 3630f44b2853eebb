// A game's string arguments reach number arguments of built-ins through the
// script language's ToNumber grammar: hexadecimal wraps to a signed 32-bit
// integer, and the white space test is the runtime's own.
#include <gtest/gtest.h>

#include "support/WrittenGame.h"

namespace {

TEST(ScriptObjectNumbers, StringArgumentsConvertByTheLanguagesGrammar) {
    const struct {
        const char* tag;
        const char* text;
        double number;
    } cases[] = {
        {"wraps", "0xFFFFFFFF", 1},          // -1, then abs
        {"wrapsToZero", "0x100000000", 0},
        {"spaced", "\xE2\x80\x8B 7 ", 7},   // a zero-width space is white space here
        {"decimal", " -2.5e1 ", 25},
        {"notANumber", "12px", 0},           // NaN reads 0 in a getter
    };
    std::string code;
    for (const auto& c : cases)
        code += PrintLine(c.tag, {"push.s \"" + std::string(c.text) + "\"\nconv.s.v\ncall.i abs 1"});
    WrittenGame game;
    game.header.lastInstanceId = 100001;
    WrittenObject printer;
    printer.record.name = "oPrinter";
    printer.events = {{0, 0, code + "call.i game_end 0\npopz.v\n"}};
    game.objects = {printer};
    RoomRecord room;
    room.name = "rmNumbers";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};

    GameFolder folder;
    const GameFolder::Result run = folder.Run(game.Write());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const auto& c : cases) {
        const std::vector<double> printed = PrintedNumbers(run.output, c.tag);
        ASSERT_EQ(printed.size(), 1u) << c.tag << "\n" << run.output;
        EXPECT_EQ(printed[0], c.number) << c.tag;
    }
}

}  // namespace
