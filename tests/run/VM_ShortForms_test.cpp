// The interpreter's short forms as a written game meets them, run by the
// real program: scripts that name no local (their locals made only when a
// pushed scope reaches them), elements of self's arrays at a local's index,
// and whole globals read and stored, each beside the general form it falls
// back to (no array yet, a shared array, a string value).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/WrittenCode.h"
#include "support/WrittenGame.h"

namespace {

// The stores take their value first, then the target when it is pushed, then the index converted
// to an integer. The loop adds i = 0, 1, 2 into s through scr_add, so s goes 0, 1, 3 and 3 is
// printed. After it, i becomes 2.75 and every element index below comes from that local, so each
// array access also tests the cut to 2. The closing game_end call lets the process finish by
// itself.
const char* const kCreate = R"(
    push.d 0
    pop.v.d local s
    pushi 0
    pop.v.i local i
loop:
    pushloc i
    push.i 3
    set.i.v lt
    bf done
    pushloc s
    pushloc i
    call.i scr_add 2
    pop.v.v local s            ; s = scr_add(s, i)
    pushloc i
    pushi 1
    add.i.v
    pop.v.v local i
    b loop
done:
    pushloc s
    call.i show_debug_message 1
    popz.v
    call.i scr_pushed_local 0
    call.i show_debug_message 1
    popz.v
    push.d 2.75
    pop.v.d local i            ; the index truncates to 2
    push.d 7
    pushloc i
    conv.v.i
    pop.v.v self a []          ; a[2] = 7 makes the array
    push.d 8
    pushloc i
    conv.v.i
    pop.v.v self a []          ; a[2] = 8 in place
    pushloc i
    conv.v.i
    push.v self a []
    call.i show_debug_message 1
    popz.v
    push.d 9
    pushi -1
    pushloc i
    conv.v.i
    pop.v.v stack a []         ; self.a[2] = 9, self pushed
    pushi -1
    pushloc i
    conv.v.i
    push.v stack a []
    call.i show_debug_message 1
    popz.v
    push.v self a
    pop.v.v self b             ; b shares a
    push.d 50
    pushloc i
    conv.v.i
    pop.v.v self b []          ; b copies before it changes
    pushloc i
    conv.v.i
    push.v self a []
    call.i show_debug_message 1
    popz.v
    pushloc i
    conv.v.i
    push.v self b []
    call.i show_debug_message 1
    popz.v
    push.s "text"
    conv.s.v
    pushloc i
    conv.v.i
    pop.v.v self a []          ; a string element
    pushloc i
    conv.v.i
    push.v self a []
    call.i show_debug_message 1
    popz.v
    push.d 1
    conv.d.v
    pop.v.v global g           ; the first store makes the global
    pushglb g
    pushi 2
    add.i.v
    pop.v.v global g           ; g = g + 2
    push.v global g
    call.i show_debug_message 1
    popz.v
    push.s "word"
    conv.s.v
    pop.v.v global g           ; a string over the number
    pushglb g
    call.i show_debug_message 1
    popz.v
    push.d 4
    conv.d.v
    pop.v.v global g           ; a number over the string
    pushglb g
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
)";

// Arguments only: no local named in its code.
const char* const kAdd = R"(
    push.v self argument0
    push.v self argument1
    add.v.v
    ret.v
)";

// A local reached only through a pushed scope.
const char* const kPushedLocal = R"(
    push.d 42
    conv.d.v
    pushi -7
    pop.v.v stack tmp
    pushi -7
    push.v stack tmp
    ret.v
)";

// Builds the whole game image in memory. The last numbers in the script table, 1 and 2, are places
// in units, so the order of that list must not change without them.
std::vector<uint8_t> WriteShortFormsGame() {
    ImageWriter w;
    HeaderRecord header;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    WriteChunk_SCPT(w, {{true, "scr_add", 1}, {true, "scr_pushed_local", 2}});
    ObjectRecord holder;
    holder.name = "oHolder";
    holder.events = {{0, 0, 0}};
    WriteChunk_OBJT(w, {holder}, header.bytecodeVersion);
    RoomRecord room;
    room.name = "rmOnly";
    room.instances = {{0, 0, 0, 100001}};
    WriteChunk_ROOM(w, {room});
    const std::vector<written::CodeUnit> units = {{"kvl_Object_oHolder_Create_0", kCreate},
                                                  {"kvl_Script_scr_add", kAdd},
                                                  {"kvl_Script_scr_pushed_local", kPushedLocal}};
    // EXPECT_EQ is used because a fatal ASSERT cannot stand in a function that returns a value;
    // after a failed assembly the image is still finished and handed back.
    const written::WrittenCode code = written::WriteCode(w, units, true, 3);
    EXPECT_EQ(code.error, "");
    // The names a and b are left out on purpose and take the default place from the lookup below.
    // The local slots 0, 1 and 2 must agree with the lists given to WriteFunctions.
    const std::map<std::string, written::VariablePlace> places = {
        {"i", {written::kLocal, 0}},
        {"s", {written::kLocal, 1}},
        {"tmp", {written::kLocal, 2}},
        {"g", {written::kGlobal, written::kNextSlot}},
        {"argument0", {written::kInstance, written::kBuiltIn}},
        {"argument1", {written::kInstance, written::kBuiltIn}}};
    written::WriteVariables(w, code, 3, true, [&](const std::string& name) {
        const auto place = places.find(name);
        return place != places.end() ? place->second : written::VariablePlace{};
    });
    // Lists locals for the Create code and the pushed-scope script; scr_add names none and gets no
    // entry. The name pointers come from units, which outlives this call.
    written::WriteFunctions(w, code, true,
                            {{units[0].name.c_str(), {{0, "i"}, {1, "s"}}}, {units[2].name.c_str(), {{2, "tmp"}}}});
    return w.Finish();
}

TEST(ShortForms, GiveTheGeneralFormsResults) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(WriteShortFormsGame());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // One line per show_debug_message, in script order. The pair 9 and 50 shows the shared array:
    // after b[2] = 50, a[2] must still read 9, and a write without the copy would print 50 twice.
    // The last three lines follow g from 1 + 2 = 3 to a string and back to a number, so the
    // global's earlier kind must not leak into the next value.
    EXPECT_EQ(run.output, "3\n42\n8\n9\n9\n50\ntext\n3\nword\n4\n") << run.errors;
}

}  // namespace
