// A game in variable-list mode builds arrays and objects with the standard
// Array and Object the start-up made, calls their methods as function
// values and prints what they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace objcode;

// Each statement works on what the earlier ones left in self.a, self.o, self.f and self.s, so the
// expected texts hold for this order alone. Self gives code text, not a value: wherever a, o or f
// is used, the variable is read again.
std::string CreateCode() {
    const std::string a = Self("a"), o = Self("o"), f = Self("f");
    std::string code;
    code += Store(CallOn(Global("Array"), Global("Array"), {Number(1), Number(2), Number(3)}), "a");
    code += Drop(Method(a, "push", {Number(4)}));
    code += PrintLine("joined", {Method(a, "join", {Text("-")})});
    // The arguments have to be evaluated from left to right: pop takes the 4 first, and the length
    // read after it is 3.
    code += PrintLine("popped", {Method(a, "pop"), Member(a, "length")});
    code += Drop(Method(a, "reverse"));
    code += PrintLine("reversed", {Method(a, "join")});
    // The array is 3,2,1 here. The splice gives back the removed 3 and leaves x,y,2,1.
    code += Store(Method(a, "splice", {Number(0), Number(1), Text("x"), Text("y")}), "s");
    code += PrintLine("spliced", {Method(Self("s"), "join"), Method(a, "join")});
    // -2 counts from the end, so the copy starts at index 4 - 2 = 2; self.a keeps its four
    // elements.
    code += Store(Method(a, "slice", {Number(-2)}), "s");
    code += PrintLine("sliced", {Method(Self("s"), "join")});
    // concat spreads the array argument and appends the 8 as one element. It makes a new array, so
    // the apply step below still extends x,y,2,1.
    code += Store(Method(a, "concat", {CallOn(Global("Array"), Global("Array"), {Text("p")}), Number(8)}), "s");
    code += PrintLine("concatenated", {Method(Self("s"), "join", {Text("+")})});
    // Array.prototype.push.apply(a, Array(5, 6))
    code += Drop(CallOn(Member(a, "push"), Member(Member(a, "push"), "apply"),
                        {a, CallOn(Global("Array"), Global("Array"), {Number(5), Number(6)})}));
    code += PrintLine("applied", {Method(a, "join")});

    code += Store(CallOn(Global("Object"), Global("Object"), {}), "o");
    code += Number(1) + "\n" + o + "\npop.v.v -9 x\n";
    code += Text("b") + "\n" + o + "\npop.v.v -9 y\n";
    code += PrintLine("keys", {Member(Method(Global("Object"), "keys", {o}), "length")});
    code += Drop(Method(Global("Object"), "freeze", {o}));
    code += PrintLine("frozen", {Method(Global("Object"), "isFrozen", {o}), Method(Global("Object"), "isExtensible", {o})});
    code += Store(CallOn(Global("Array"), Global("Array"), {Number(1), Number(2)}), "f");
    code += Drop(Method(Global("Object"), "freeze", {f}));
    // Pushing onto it throws the TypeError and leaves it as it was.
    code += Try(Drop(Method(f, "push", {Number(3)})), PrintLine("pushRefused", {Member(Self("e"), "name")}));
    // Both are printed because a push that failed halfway could have written the third element or
    // raised the length before it threw.
    code += PrintLine("frozenArray", {Method(f, "join"), Member(f, "length")});
    code += PrintLine("own", {Method(o, "hasOwnProperty", {Text("x")}), Method(o, "propertyIsEnumerable", {Text("y")}),
                              Method(o, "toString")});
    // A frozen object keeps its value through an assignment.
    code += Number(5) + "\n" + o + "\npop.v.v -9 x\n";
    // The store of 5 stands outside a Try, so its refusal has to be silent: x still reads 1 and
    // the script goes on.
    code += PrintLine("kept", {Member(o, "x")});
    code += Store(CallOn(Global("Array"), Global("Array"), {Number(10), Number(9), Number(1)}), "s");
    // Without a comparator sort compares the elements as text, which puts 10 before 9.
    code += Drop(Method(Self("s"), "sort"));
    code += PrintLine("sorted", {Method(Self("s"), "join")});
    // Object(text) boxes the text in a String object.
    const std::string boxed = CallOn(Global("Object"), Global("Object"), {Text("a,b,c")});
    // boxed is code, so using it twice makes two String objects; the 5 is the length of the whole
    // text, commas included.
    code += PrintLine("split", {Method(Method(boxed, "split", {Text(",")}), "join", {Text("|")}),
                                Method(Global("String"), "fromCharCode", {Number(72), Number(105)}),
                                Member(boxed, "length")});
    return code;
}

WrittenGame ObjectsGame() {
    WrittenGame game;
    game.header.projectName = "ScriptObjects";
    game.header.optionFlags = 0x8000;  // variable-list mode
    game.header.lastInstanceId = 100001;
    WrittenObject holder;
    holder.record.name = "oHolder";
    // game_end comes last, so the run ends by itself once the lines are printed; popz.v drops the
    // call's result.
    holder.events = {{0, 0, CreateCode() + "call.i game_end 0\npopz.v\n"}};
    game.objects = {holder};
    RoomRecord room;
    room.name = "rmObjects";
    // The third number picks the object by its place in game.objects; the fourth is the instance's
    // id, the same as lastInstanceId.
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game;
}

TEST(ScriptObjectsImage, ArraysAndObjectsOfTheStartUpAnswerAGame) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(ObjectsGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const struct {
        const char* tag;
        const char* expected;
    } lines[] = {
        {"joined", "1-2-3-4"},
        {"popped", "4 3"},
        {"reversed", "3,2,1"},
        {"spliced", "3 x,y,2,1"},
        {"sliced", "2,1"},
        {"concatenated", "x+y+2+1+p+8"},
        {"applied", "x,y,2,1,5,6"},
        {"keys", "2"},
        {"frozen", "1 0"},
        {"pushRefused", "TypeError"},
        {"frozenArray", "1,2 2"},
        {"own", "1 1 [object Object]"},
        {"kept", "1"},
        {"sorted", "1,10,9"},
        {"split", "a|b|c Hi 5"},
    };
    for (const auto& line : lines) EXPECT_EQ(Printed(run.output, line.tag), line.expected) << line.tag << "\n" << run.output;
}

}  // namespace
