// Elements of an instance's array variables, read and stored by a written
// game run by the real program: in place, through a shared array that must
// copy before it changes, over a string element, with self named in the
// word or pushed below the index, and past the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WrittenCode.h"
#include "support/WrittenGame.h"

namespace {

// Prints a[0], a[1], a[2], b[0], b[1] and a[2] again after the string; the
// last read is past the end and ends the game with its report.
const char* const kCreate = R"(
    push.d 7
    pushi 2
    pop.v.v self a []          ; a[2] = 7 makes the array
    push.d 1
    pushi 0
    pop.v.v self a []          ; a[0] = 1
    push.d 2
    pushi -1
    pushi 1
    pop.v.v stack a []         ; self.a[1] = 2, self pushed
    push.v self a
    pop.v.v self b             ; b = a: one array, a its owner
    push.d 100
    pushi 0
    pop.v.v self a []          ; the owner writes in place
    push.d 50
    pushi 1
    pop.v.v self b []          ; b copies before it changes
    pushi 0
    push.v self a []
    call.i show_debug_message 1
    popz.v
    pushi -1
    pushi 1
    push.v stack a []
    call.i show_debug_message 1
    popz.v
    pushi 2
    push.v self a []
    call.i show_debug_message 1
    popz.v
    pushi 0
    push.v self b []
    call.i show_debug_message 1
    popz.v
    pushi 1
    push.v self b []
    call.i show_debug_message 1
    popz.v
    push.s "text"
    conv.s.v
    pushi 2
    pop.v.v self a []          ; a[2] = "text"
    push.d 9
    pushi 2
    pop.v.v self a []          ; a number over the string
    pushi 2
    push.v self a []
    call.i show_debug_message 1
    popz.v
    pushi 5
    push.v self a []           ; past the end
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
)";

std::vector<uint8_t> WriteArrayGame() {
    ImageWriter w;
    HeaderRecord header;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    ObjectRecord holder;
    holder.name = "oHolder";
    holder.events = {{0, 0, 0}};
    WriteChunk_OBJT(w, {holder}, header.bytecodeVersion);
    RoomRecord room;
    room.name = "rmOnly";
    room.instances = {{0, 0, 0, 100001}};
    WriteChunk_ROOM(w, {room});
    const std::vector<written::CodeUnit> units = {{"kvl_Object_oHolder_Create_0", kCreate}};
    const written::WrittenCode code = written::WriteCode(w, units, true, 1);
    EXPECT_EQ(code.error, "");
    written::WriteVariables(w, code, 1, true, [](const std::string&) { return written::VariablePlace{}; });
    written::WriteFunctions(w, code, true, {});
    return w.Finish();
}

TEST(ArrayElements, ReadAndStoredInPlaceCopiedWhenSharedAndReportedPastTheEnd) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(WriteArrayGame());
    EXPECT_EQ(run.output.rfind("100\n2\n7\n100\n50\n9\n", 0), 0u) << run.output << run.errors;
    const std::string all = run.output + run.errors;
    EXPECT_NE(all.find("Variable Index [0,5] out of range [1,3]"), std::string::npos) << all;
}

}  // namespace
