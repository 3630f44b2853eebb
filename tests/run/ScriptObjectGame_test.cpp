// A whole game in variable-list mode, run by the real program over three
// rooms: objects with methods, arrays, JSON, error objects caught by try,
// for-in, Date, the "kv" and "resource" objects and the placeholders.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace objcode;

// Room 1: an object with a script method, arrays, JSON there and back.
std::string FirstRoom() {
    std::string code;
    // Script 100000 is scr_twice, stored as a property of the object. Called as o.twice(), it
    // finds o as its this and answers 21 * 2 = 42.
    code += Store(Builtin("@@NewObject@@", {Text("n"), Number(21), Text("twice"), Builtin("@@script_ref@@", {"push.i 100000"})}),
                  "o");
    code += PrintLine("method", {Method(Self("o"), "twice")});
    code += Store(CallOn(Global("Array"), Global("Array"), {Number(3), Number(1), Number(2)}), "a");
    // sort changes the array in place, so its result is dropped and the next line joins the same
    // "a".
    code += Drop(Method(Self("a"), "sort"));
    code += PrintLine("sorted", {Method(Self("a"), "join")});
    code += Store(Builtin("@@NewObject@@", {Text("k"), Text("v"), Text("m"), Number(3)}), "j");
    code += Store(Method(Global("JSON"), "stringify", {Self("j")}), "s");
    // Parsing makes a new object from the text, so "v 3" shows that both the string and the number
    // survived the trip.
    code += Store(Method(Global("JSON"), "parse", {Self("s")}), "back");
    code += PrintLine("json", {Member(Self("back"), "k"), Member(Self("back"), "m")});
    // The room change comes last; the object in the next room carries on with its own create
    // event.
    return code + Drop(Builtin("room_goto_next", {}));
}

// Room 2: errors of the runtime caught with their kind, placeholders, for-in.
std::string SecondRoom() {
    std::string code;
    // A single number is taken as a length, and -1 is refused with a RangeError. The two
    // instanceof calls name the class first and print 1 for RangeError and 0 for TypeError. The
    // error carries no text of its own, so toString fills in "NoMessage".
    code += Try(Drop(CallOn(Global("Array"), Global("Array"), {Number(-1)})),
                PrintLine("range", {Member(Self("e"), "name"), Builtin("@@instanceof@@", {Global("RangeError"), Self("e")}),
                                    Builtin("@@instanceof@@", {Global("TypeError"), Self("e")})}) +
                    PrintLine("range_text", {Method(Self("e"), "toString")}));
    code += Try(Drop(CallOn(Global("RegExp"), Global("RegExp"), {})),
                PrintLine("regexp", {Member(Self("e"), "name"), Member(Self("e"), "message")}));
    code += Try(Drop(CallOn(Global("global"), Global("encodeURI"), {Text("a b")})),
                PrintLine("uri", {Member(Self("e"), "message")}));
    // The first TypeError is made and dropped, which shows that making an error does not throw it.
    // The second goes through @@throw@@ and reaches the handler.
    code += Try(Drop(New(Global("TypeError"), {Text("mine")})) + Builtin("@@throw@@", {New(Global("TypeError"), {Text("mine")})}) +
                    "\npopz.v\n",
                PrintLine("thrown", {Method(Self("e"), "toString")}));
    code += Store(Builtin("@@NewObject@@", {Text("p"), Number(1), Text("q"), Number(2), Text("r"), Number(3)}), "fo");
    code += Store(Number(0), "count");
    code += Store(Builtin("@@ForInIterator@@", {Self("fo")}), "it");
    // The count goes 1, 2, 3 for the keys p, q and r; the fourth GetNext answers undefined and
    // leaves the loop.
    code += "forin:\n" + Store(Builtin("@@ForInIteratorGetNext@@", {Self("it")}), "name") +
            Builtin("@@typeof@@", {Self("name")}) + "\n" + Text("undefined") + "\nset.v.v eq\nbt forinEnd\n" +
            Store(Self("count") + "\n" + Number(1) + "\nadd.v.v", "count") + "b forin\nforinEnd:\n" +
            Drop(Builtin("@@ForInIteratorDelete@@", {Self("it")}));
    code += PrintLine("forin", {Self("count")});
    return code + Drop(Builtin("room_goto_next", {}));
}

// Room 3: Date, the built-in scope object, resource names, parseInt.
std::string ThirdRoom() {
    std::string code;
    // Months count from zero, so 2020, 0, 2 is 2 January 2020.
    code += Store(Method(Global("Date"), "UTC", {Number(2020), Number(0), Number(2)}), "t");
    code += PrintLine("date", {Method(New(Global("Date"), {Self("t")}), "toISOString")});
    // A built-in function and a built-in constant are both read as members of "kv", and typeof
    // tells them apart.
    code += PrintLine("kv", {Builtin("@@typeof@@", {Member(Global("kv"), "show_debug_message")}),
                             Builtin("@@typeof@@", {Member(Global("kv"), "pi")})});
    // "shared" names both object 0 and room 1. The expected 1 shows that the room's index is the
    // one found; rmLast is room 2.
    code += PrintLine("resource", {Member(Global("resource"), "shared"), Member(Global("resource"), "rmLast")});
    // parseInt skips the blanks, keeps the sign and reads 0x1A as 16 + 10, giving -26. parseFloat
    // stops at the "x" and gives 350.
    code += PrintLine("parse", {CallOn(Global("global"), Global("parseInt"), {Text("  -0x1A")}),
                                CallOn(Global("global"), Global("parseFloat"), {Text("3.5e2x")})});
    return code + Drop(Builtin("game_end", {}));
}

WrittenGame ObjectGame() {
    WrittenGame game;
    game.header.projectName = "ObjectGame";
    game.header.optionFlags = 0x8000;  // variable-list mode
    // This is the highest id handed out below: the three instances get 100001 to 100003.
    game.header.lastInstanceId = 100003;
    const char* names[] = {"shared", "oSecond", "oThird"};
    const std::string creates[] = {FirstRoom(), SecondRoom(), ThirdRoom()};
    const char* rooms[] = {"rmFirst", "shared", "rmLast"};
    // Object i stands alone in room i, so going to the next room runs the next create event. The
    // order of the three arrays is therefore the order of the game.
    for (int i = 0; i < 3; ++i) {
        WrittenObject object;
        object.record.name = names[i];
        object.events = {{0, 0, creates[i]}};
        game.objects.push_back(object);
        RoomRecord room;
        room.name = rooms[i];
        room.instances = {{0, 0, i, (int32_t)(100001 + i)}};
        game.rooms.push_back(room);
    }
    // this.n * 2 (at load, on the global object, there is no n: nothing is done)
    game.scripts = {{"scr_twice", Builtin("@@typeof@@", {Member("call.i @@This@@ 0", "n")}) + "\n" + Text("number") +
                                      "\nset.v.v eq\nbf idle\n" + Member("call.i @@This@@ 0", "n") + "\n" +
                                      Number(2) + "\nmul.v.v\nret.v\nidle:\n"}};
    return game;
}

TEST(ScriptObjectGame, ThreeRoomsOfStandardObjectsPrintWhatTheyShould) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(ObjectGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // A zero exit code is not enough here: the error output must not contain "ERROR" either.
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    const std::map<std::string, std::string> expected = {
        {"method", "42"},
        {"sorted", "1,2,3"},
        {"json", "v 3"},
        {"range", "RangeError 1 0"},
        {"range_text", "RangeError: NoMessage"},
        {"regexp", "ReferenceError unimplemented function"},
        {"uri", "unimplemented function"},
        {"thrown", "TypeError: mine"},
        {"forin", "3"},
        {"date", "2020-01-02T00:00:00.000Z"},
        {"kv", "function number"},
        {"resource", "1 2"},
        {"parse", "-26 350"},
    };
    for (const auto& [tag, line] : expected) EXPECT_EQ(Printed(run.output, tag), line) << tag << "\n" << run.output;
}

}  // namespace
