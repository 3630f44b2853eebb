// A written game run by the program writes and reads typed number items the
// way a player's game does: each width in a fixed buffer until one no longer
// fits, numbers beyond an item's range, aligned items in a growing buffer,
// and a wrap buffer whose cursor comes round to the start.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

constexpr const char* kFixed = "0";
constexpr const char* kGrow = "1";
constexpr const char* kWrap = "2";
constexpr const char* kU8 = "1";
constexpr const char* kS8 = "2";
constexpr const char* kU16 = "3";
constexpr const char* kS16 = "4";
constexpr const char* kU32 = "5";
constexpr const char* kS32 = "6";
constexpr const char* kF64 = "9";

std::string Write(const char* buffer, const char* type, const std::string& value) {
    return Call("buffer_write", {buffer, type, value});
}
std::string Read(const char* buffer, const char* type) { return Call("buffer_read", {buffer, type}); }
std::string ToStart(const char* buffer) { return Do("buffer_seek", {buffer, "0", "0"}); }

std::string ControlCreate() {
    // 1 + 1 + 2 + 2 + 4 bytes fit in 12; the f64 after them does not.
    std::string code = Set("self.f", "buffer_create", {"12", kFixed, "1"});
    code += PrintLine("fixed-writes", {Write("self.f", kU8, "300"), Write("self.f", kS8, "-1"),
                                       Write("self.f", kU16, "70000"), Write("self.f", kS16, "-2"),
                                       Write("self.f", kS32, "-123456"), Write("self.f", kF64, "2.5"),
                                       Call("buffer_tell", {"self.f"})});
    code += ToStart("self.f");
    code += PrintLine("fixed-reads", {Read("self.f", kU8), Read("self.f", kS8), Read("self.f", kU16),
                                      Read("self.f", kS16), Read("self.f", kS32), Call("buffer_tell", {"self.f"})});
    // Beyond the 32-bit range an item holds the lowest 32-bit number's bytes.
    code += ToStart("self.f");
    code += Do("buffer_write", {"self.f", kS32, "3000000000"}) + Do("buffer_write", {"self.f", kU8, "-3000000000"});
    code += ToStart("self.f");
    code += PrintLine("range", {Read("self.f", kS32), Read("self.f", kU8), Read("self.f", kU8)});
    // Just past either end of the 32-bit range, and numbers that are not finite.
    for (const auto& [label, s32, f64] : {std::tuple{"low-edge", "-2147483648.5", "nan"},
                                          std::tuple{"high-edge", "2147483648", "inf"},
                                          std::tuple{"not-a-number", "nan", "-inf"}}) {
        code += ToStart("self.f") + Do("buffer_write", {"self.f", kS32, s32}) +
                Do("buffer_write", {"self.f", kF64, f64}) + ToStart("self.f");
        code += PrintLine(label, {Read("self.f", kS32), Read("self.f", kF64)});
    }

    // Alignment 4: the s32 starts at 4, the f64 at 8; the buffer grows to hold them.
    code += Set("self.g", "buffer_create", {"1", kGrow, "4"});
    code += PrintLine("aligned-writes", {Write("self.g", kU8, "7"), Write("self.g", kS32, "5"),
                                         Write("self.g", kF64, "1.25"), Call("buffer_tell", {"self.g"})});
    code += ToStart("self.g");
    code += PrintLine("aligned-reads", {Read("self.g", kU8), Read("self.g", kU32), Read("self.g", kF64),
                                        Call("buffer_tell", {"self.g"}), Call("buffer_peek", {"self.g", "4", kS32})});

    // Three bytes: the fourth item lands on the first.
    code += Set("self.w", "buffer_create", {"3", kWrap, "1"});
    for (const char* n : {"1", "2", "3", "4"}) code += Do("buffer_write", {"self.w", kU8, n});
    code += PrintLine("wrap", {Call("buffer_tell", {"self.w"}), Call("buffer_peek", {"self.w", "0", kU8}),
                               Call("buffer_peek", {"self.w", "2", kU8})});
    return code;
}

WrittenGame BufferItemGame() {
    WrittenGame game;
    game.header.displayName = "BufferItems";
    WrittenObject control;
    control.record.name = "oControl";
    control.events = {
        {0, 0, "push.d 0\npop.v.d self steps\n" + ControlCreate()},
        {3, 0, CountStepsAndEndAt(1)},
    };
    game.objects = {control};
    RoomRecord room;
    room.name = "rmItems";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

TEST(WrittenBufferItems, TypedNumberItemsKeepTheirBytesBoundsAndAlignment) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(BufferItemGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const char* expected[] = {
        "fixed-writes 0 0 0 0 0 -2 10\n",
        "fixed-reads 44 -1 4464 -2 -123456 10\n",
        "range -2147483648 0 255\n",
        "low-edge -2147483648 0\n",
        "high-edge -2147483648 0\n",
        "not-a-number 0 0\n",
        "aligned-writes 0 0 0 16\n",
        "aligned-reads 7 5 1.25 16 5\n",
        "wrap 1 4 3\n",
    };
    for (const char* line : expected) EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

}  // namespace
