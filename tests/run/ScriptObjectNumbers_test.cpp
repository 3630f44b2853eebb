// A game's string arguments reach number arguments of built-ins through the
// script language's ToNumber grammar: hexadecimal wraps to a signed 32-bit
// integer, and the white space test is the runtime's own. An object argument
// reads as the number its valueOf gives.
#include <gtest/gtest.h>

#include "support/ScriptObjectCode.h"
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

// Number and String objects handed to the containers' and arrays' own
// built-ins and to the interpreter's: each reads its object's valueOf.
TEST(ScriptObjectNumbers, ObjectArgumentsReadTheirValueOf) {
    using namespace objcode;
    const std::string numberThree = New(Global("Number"), {Number(3)});
    const std::string textFour = New(Global("String"), {Text(" 0x4 ")});
    const std::string numberMinusFive = New(Global("Number"), {Number(-5)});
    const struct {
        const char* tag;
        std::string call;
        double number;
    } cases[] = {
        {"array", Builtin("array_length_1d", {Builtin("array_create", {numberThree})}), 3},
        {"grid", Builtin("ds_grid_width", {Builtin("ds_grid_create", {textFour, Number(1)})}), 4},
        {"abs", Builtin("abs", {numberMinusFive}), 5},
    };
    std::string code;
    for (const auto& c : cases) code += PrintLine(c.tag, {c.call});
    GameFolder folder;
    const GameFolder::Result run = folder.Run(OneInstanceGame(code + Drop(Builtin("game_end", {}))).Write());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const auto& c : cases) {
        const std::vector<double> printed = PrintedNumbers(run.output, c.tag);
        ASSERT_EQ(printed.size(), 1u) << c.tag << "\n" << run.output;
        EXPECT_EQ(printed[0], c.number) << c.tag;
    }
}

}  // namespace
