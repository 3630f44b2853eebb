// Script objects as a game in variable-list mode reaches them through the
// real program, each case checked against Node.js running the same
// JavaScript: operators on script values, keyed reads of arrays and boxed
// strings, members of primitives, calls of unset names, the Arguments object
// of value calls and callbacks, delete, stores by keys that are not whole
// numbers, unshift's elements, throws out of for-in bodies,
// descriptors of "enumerable" alone, JSON.parse arrays, and the fixed depth
// that refuses a deep prototype chain or a deeply nested array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptObjectCases.h"

namespace {

using namespace objcases;

std::string Quotient(double a, double b) { return Binary(Number(a), Number(b), "div.v.v variant=1"); }
std::string Null() { return Method(Global("Object"), "getPrototypeOf", {Member(Global("Object"), "prototype")}); }

// Script 0 tells what its Arguments object holds; the start-up's run of
// every script (no arguments object) returns at once.
std::vector<WrittenScript> Scripts() {
    const std::string arguments = Local("arguments");
    const std::string body = Binary(Binary(Binary(Text(""), Builtin("@@typeof@@", {arguments}), "add.v.v variant=1"),
                                           Member(arguments, "length"), "add.v.v variant=1"),
                                    Key(arguments, Number(0)), "add.v.v variant=1") +
                             "\nret.v\n";
    const std::string join = Member(Member(Global("Array"), "prototype"), "join");
    const std::string deleteSecond = Number(1) + "\n" + arguments + "\npop.v.del -10 0\n" +
                                     CallOn(arguments, join, {}) + "\nret.v\n";
    return {{"scr_arguments", Builtin("@@typeof@@", {arguments}) + "\n" + Text("undefined") + "\nset.v.v eq\nbt idle\n" +
                                  body + "idle:\n"},
            {"scr_delete_argument", Builtin("@@typeof@@", {arguments}) + "\n" + Text("undefined") +
                                        "\nset.v.v eq\nbt idle\n" + deleteSecond + "idle:\n"}};
}

// o[key] = 'v' with a key that is not a whole number, read back by the
// key's text.
Case KeyedStore(const char* tag, const std::string& key, const char* jsKey, const char* text) {
    const std::string o = Self("o");
    return {tag, Store(NewObject(), "o") + PutKeyed(Text("v"), key, o), Key(o, Text(text)),
            std::string("var o = {}; o[") + jsKey + "] = 'v';", std::string("o['") + text + "']"};
}

std::vector<Case> Cases() {
    const std::string o = Self("o"), a = Self("a");
    return {
        // Operators on script values.
        {"addText", "", Binary(Text("1"), Number(2), "add.v.v variant=1"), "", "'1' + 2"},
        {"addNumbers", "", Binary(Text("1"), Number(2), "add.v.v variant=2"), "", "+'1' + 2"},
        {"addArray", "", Binary(NewArray({Number(1), Number(2)}), Text("!"), "add.v.v variant=1"), "", "[1, 2] + '!'"},
        {"addObject", "", Binary(NewObject(), Number(1), "add.v.v variant=1"), "", "({}) + 1"},
        {"sub", "", Binary(Text("3"), Number(1), "sub.v.v variant=1"), "", "'3' - 1"},
        {"mul", "", Binary(Text("4"), Number(2.5), "mul.v.v variant=1"), "", "'4' * 2.5"},
        {"div", "", Binary(Number(1), Number(0), "div.v.v variant=1"), "", "1 / 0"},
        {"mod", "", Binary(Number(7.5), Number(-2), "mod.v.v variant=1"), "", "7.5 % -2"},
        {"modZero", "", Binary(Number(5), Number(0), "mod.v.v variant=1"), "", "5 % 0"},
        {"neg", "", Text("12") + "\nneg.v variant=1", "", "-'12'"},
        {"not", "", Text("") + "\nnot.v variant=1\nconv.b.v", "", "!''"},
        {"bitNot", "", Number(5) + "\nnot.v variant=2", "", "~5"},
        {"and", "", Binary(Number(5), Text("3"), "and.v.v variant=1"), "", "5 & '3'"},
        {"or", "", Binary(Number(5), Number(8), "or.v.v variant=1"), "", "5 | 8"},
        {"xor", "", Binary(Number(5), Number(1), "xor.v.v variant=1"), "", "5 ^ 1"},
        {"shl", "", Binary(Number(1), Number(33), "shl.v.v variant=1"), "", "1 << 33"},
        {"shr", "", Binary(Number(-8), Number(1), "shr.v.v variant=1"), "", "-8 >> 1"},
        {"ushr", "", Binary(Number(-8), Number(1), "shr.v.v variant=1 unsigned"), "", "-8 >>> 1"},
        {"less", "", Binary(Text("10"), Text("9"), "set.v.v variant=7") + "\nconv.b.v", "", "'10' < '9'"},
        {"lessNaN", "", Binary(Undefined(), Number(1), "set.v.v variant=10") + "\nconv.b.v", "", "undefined >= 1"},
        {"looseEq", "", Binary(Text("1"), Number(1), "set.v.v variant=12") + "\nconv.b.v", "", "'1' == 1"},
        {"strictEq", "", Binary(Text("1"), Number(1), "set.v.v variant=14") + "\nconv.b.v", "", "'1' === 1"},
        {"in", Store(NewObject(), "o") + Put(Number(1), o, "x"),
         Binary(Text("x"), o, "set.v.v variant=11") + "\nconv.b.v", "var o = {x: 1};", "'x' in o"},
        {"inNumber", "", Binary(Text("x"), Number(7), "set.v.v variant=11") + "\nconv.b.v", "", "'x' in 7"},
        {"truth", "", Text("0") + "\nconv.v.b variant=1\nconv.b.v", "", "!!'0'"},
        {"unsetOperand", "", Binary(Self("neverSet"), Number(1), "sub.v.v variant=1"), "", "neverSet - 1"},
        // Keyed reads.
        {"element", Store(NewArray({Number(10), Number(20), Number(30)}), "a"), Key(a, Number(1)),
         "var a = [10, 20, 30];", "a[1]"},
        {"elementByText", Store(NewArray({Number(10), Number(20), Number(30)}), "a"), Key(a, Text("length")),
         "var a = [10, 20, 30];", "a['length']"},
        {"boxedString", "", Key(New(Global("String"), {Text("h\xc3\xa9llo")}), Number(1)), "",
         "new String('h\\u00e9llo')[1]"},
        // Members of primitives.
        {"textLength", "", Member(Text("abc"), "length"), "", "'abc'.length"},
        {"radix", "", Method(Number(255), "toString", {Number(16)}), "", "(255).toString(16)"},
        {"boolText", "", Method(True(), "toString"), "", "true.toString()"},
        {"undefinedMember", Store(Undefined(), "u"), Member(Self("u"), "prop"), "var u;", "u.prop"},
        {"unsetCall", "", CallOn(Global("Object"), Self("noSuchFunction"), {}), "", "noSuchFunction()"},
        // The Arguments object of a value call and of a callback.
        {"valueCall", "", CallOn(Global("Object"), ScriptRef(0), {Number(4), Number(5)}),
         "function f() { return '' + typeof arguments + arguments.length + arguments[0]; }", "f(4, 5)"},
        {"callback", "", Method(Method(NewArray({Number(7)}), "map", {ScriptRef(0)}), "join"),
         "function f() { return '' + typeof arguments + arguments.length + arguments[0]; }", "[7].map(f).join()"},
        // delete through [[Delete]]. A deleted element stays present and
        // undefined here (Node.js makes a hole: `in` and Object.keys miss it).
        {"deleteNamed", Store(NewObject(), "o") + Put(Number(1), o, "x") + o + "\npop.v.del -9 x\n",
         Binary(Text("x"), o, "set.v.v variant=11") + "\nconv.b.v", "var o = {x: 1}; delete o.x;", "'x' in o"},
        {"deleteElement",
         Store(NewArray({Number(10), Number(20), Number(30)}), "a") + Number(1) + "\n" + a + "\npop.v.del -10 0\n",
         Binary(Binary(Binary(Number(1), a, "set.v.v variant=11") + "\nconv.b.v", Text(""), "add.v.v variant=1"),
                Key(a, Number(1)), "add.v.v variant=1"),
         "var a = [10, 20, 30]; delete a[1];", "(1 in a) + '' + a[1]", "trueundefined"},
        {"deleteElementKeys",
         Store(NewArray({Number(10), Number(20), Number(30)}), "a") + Number(1) + "\n" + a + "\npop.v.del -10 0\n",
         Binary(Method(Global("Object"), "keys", {a}), Member(a, "length"), "add.v.v variant=1"),
         "var a = [10, 20, 30]; delete a[1];", "Object.keys(a) + a.length", "0,1,23"},
        // Deleting an element leaves it present and undefined.
        {"deleteJoin",
         Store(NewArray({Number(1), Number(2), Number(3)}), "a") + Number(1) + "\n" + a + "\npop.v.del -10 0\n",
         Method(a, "join"), "var a = [1, 2, 3]; delete a[1];", "a.join()"},
        {"deleteArgument", "", CallOn(Global("Object"), ScriptRef(1), {Number(1), Number(2), Number(3)}),
         "function f() { delete arguments[1]; return Array.prototype.join.call(arguments); }", "f(1, 2, 3)"},
        // A script function's prototype deletes through the [[Delete]] of
        // its chain.
        {"deletePrototypeMember",
         Store(ScriptRef(0), "f") + Put(Number(1), Member(Self("f"), "prototype"), "m") + Member(Self("f"), "prototype") +
             "\npop.v.del -9 m\n",
         Binary(Text("m"), Member(Self("f"), "prototype"), "set.v.v variant=11") + "\nconv.b.v",
         "function f() {} f.prototype.m = 1; delete f.prototype.m;", "'m' in f.prototype"},
        // Elements unshift puts in are ordinary ones: writable.
        {"unshiftWritable",
         Store(NewArray({Number(1)}), "a") + Drop(Method(a, "unshift", {Number(0)})) + PutKeyed(Number(5), Number(0), a),
         Method(a, "join"), "var a = [1]; a.unshift(0); a[0] = 5;", "a.join()"},
        {"unshiftShift",
         Store(NewArray({Number(0), Number(1), Number(2)}), "a") + Drop(Method(a, "unshift", {Text("u")})) +
             Drop(Method(a, "shift")),
         Method(a, "join"), "var a = [0, 1, 2]; a.unshift('u'); a.shift();", "a.join()"},
        // A real key reads the element its whole part names (Node.js looks
        // for a property "2.9").
        {"realKey", Store(NewArray({Number(10), Number(20), Number(30)}), "a"), Key(a, Number(2.9)),
         "var a = [10, 20, 30];", "a[2.9]", "30"},
        // Stores by keys that are not whole numbers convert the key to text
        // as reads do.
        KeyedStore("storeFraction", Number(1.5), "1.5", "1.5"),
        KeyedStore("storeNaN", Quotient(0, 0), "0 / 0", "NaN"),
        KeyedStore("storeInfinity", Quotient(-1, 0), "-1 / 0", "-Infinity"),
        KeyedStore("storeHuge", Number(1e300), "1e300", "1e+300"),
        KeyedStore("storeBool", True(), "true", "true"),
        KeyedStore("storeNull", Null(), "null", "null"),
        KeyedStore("storeUndefined", Undefined(), "undefined", "undefined"),
        KeyedStore("storeObject", NewObject(), "{}", "[object Object]"),
        // A throw out of a for-in body leaves the loop (its iterator freed
        // on the way, which the leak check at exit sees); one caught inside
        // the body leaves the loop going.
        {"forInThrow",
         Store(NewObject(), "o") + Put(Number(1), o, "x") + Put(Number(2), o, "y") + Store(Number(0), "n") +
             Repeat(1000, Try(ForIn(o, Throw(Self("k")), "leave"), Increment("n")), "throws"),
         Self("n"), "var o = {x: 1, y: 2}, n = 0; for (var i = 0; i < 1000; ++i) try { for (var k in o) throw k; } catch (e) { ++n; }",
         "n"},
        {"forInCatchInside",
         Store(NewObject(), "o") + Put(Number(1), o, "x") + Put(Number(2), o, "y") + Store(Number(0), "n") +
             ForIn(o, Try(Throw(Self("k")), "") + Increment("n"), "stay"),
         Self("n"), "var o = {x: 1, y: 2}, n = 0; for (var k in o) { try { throw k; } catch (e) {} ++n; }", "n"},
        // JSON.parse makes real arrays.
        {"jsonArray", "", Method(Method(Global("JSON"), "parse", {Text("[1,[2,3]]")}), "join", {Text("-")}), "",
         "JSON.parse('[1,[2,3]]').join('-')"},
        // Parsed objects, strings and numbers; each parsed array answers its
        // own length; a text json-c stops in is a SyntaxError.
        {"jsonObjects", Store(Method(Global("JSON"), "parse", {Text("{\"a\":[1,{\"b\":\"xy\"}],\"n\":-0.5e1}")}), "p"),
         Binary(Binary(Member(Key(Member(Self("p"), "a"), Number(1)), "b"), Member(Member(Self("p"), "a"), "length"),
                       "add.v.v variant=1"),
                Member(Self("p"), "n"), "add.v.v variant=1"),
         "var p = JSON.parse('{\"a\":[1,{\"b\":\"xy\"}],\"n\":-0.5e1}');", "p.a[1].b + p.a.length + p.n"},
        {"jsonLengthsApart",
         Store(Method(Global("JSON"), "parse", {Text("[[1,2,3],[4,5]]")}), "p") +
             Put(Number(1), Key(Self("p"), Number(0)), "length"),
         Binary(Binary(Text(""), Member(Key(Self("p"), Number(0)), "length"), "add.v.v variant=1"),
                Member(Key(Self("p"), Number(1)), "length"), "add.v.v variant=1"),
         "var p = JSON.parse('[[1,2,3],[4,5]]'); p[0].length = 1;", "'' + p[0].length + p[1].length"},
        {"jsonError", "", Method(Global("JSON"), "parse", {Text("{\"a\":1} x")}), "", "JSON.parse('{\"a\":1} x')"},
        // Smaller items. An array's length, a native accessor, is described
        // by its value; a time past the clipped range is formatted here
        // (Node.js refuses it).
        {"lengthDescriptor",
         Store(Method(Global("Object"), "getOwnPropertyDescriptor", {NewArray({Number(1), Number(2), Number(3)}), Text("length")}), "d"),
         Binary(Member(Self("d"), "value"), Builtin("@@typeof@@", {Member(Self("d"), "get")}), "add.v.v variant=1"),
         "var d = Object.getOwnPropertyDescriptor([1, 2, 3], 'length');", "d.value + typeof d.get"},
        // A descriptor of "enumerable" alone redefines the value as undefined
        // here; Node.js keeps 5.
        {"defineEnumerableAlone",
         Store(NewObject(), "o") + Put(Number(5), o, "x") + Store(NewObject(), "d") + Put(Bool(false), Self("d"), "enumerable") +
             Drop(Method(Global("Object"), "defineProperty", {o, Text("x"), Self("d")})),
         Binary(AsText(Member(o, "x")),
                Member(Method(Global("Object"), "keys", {o}), "length"),
                "add.v.v variant=1"),
         "var o = {x: 5}; Object.defineProperty(o, 'x', {enumerable: false});",
         "'' + o.x + Object.keys(o).length", "undefined0"},
        {"defineEnumerableNew",
         Store(NewObject(), "o") +
             Drop(Method(Global("Object"), "defineProperty",
                         {o, Text("y"), Builtin("@@NewObject@@", {Text("enumerable"), True()})})),
         Binary(AsText(Member(o, "y")), Method(Global("Object"), "keys", {o}), "add.v.v variant=1"),
         "var o = {}; Object.defineProperty(o, 'y', {enumerable: true});", "'' + o.y + Object.keys(o)"},
        {"farDate", "", Method(New(Global("Date"), {Number(8.64e15 + 1)}), "toISOString"), "",
         "new Date(8.64e15 + 1).toISOString()", "275760-09-13T00:00:00.001Z"},
        // Fixed depths: a 100,000-deep prototype chain is refused by for-in
        // here (Node.js walks it), a 20,000-deep array by String() in both.
        {"deepChain",
         Store(NewObject(), "o") + Repeat(100000, Store(Method(Global("Object"), "create", {o}), "o"), "chain"),
         Builtin("@@ForInIterator@@", {o}) + "\npopz.v\n" + Text("walked"),
         "var o = {}; for (var i = 0; i < 100000; ++i) o = Object.create(o);", "(function () { for (var k in o); return 'walked'; })()",
         "RangeError"},
        {"deepArray", Store(NewArray({}), "a") + Repeat(20000, Store(NewArray({a}), "a"), "nest"),
         CallOn(Global("String"), Global("String"), {a}),
         "var a = []; for (var i = 0; i < 20000; ++i) a = [a];", "String(a)"},
    };
}

void RunAgainstNode(const std::vector<Case>& cases) {
    objcases::RunAgainstNode(cases, "script_object_reach", [](WrittenGame& game) {
        game.scripts = Scripts();
        game.localVariables = {"arguments"};
        game.instanceVariableSlots = {{"prototype", 0}};
    });
}

// The depth errors with no handler: the report, which converts the error to
// text while still deep, ends the game with the error's own text.
TEST(ScriptObjectReach, AnUncaughtDepthErrorEndsTheGameWithItsText) {
    for (const Case& c : Cases()) {
        if (std::string(c.tag) != "deepChain" && std::string(c.tag) != "deepArray") continue;
        const std::string code = c.setup + Drop(c.value) + PrintLine("after", {}) + Drop(Builtin("game_end", {}));
        const GameFolder::Result run = GameFolder().Run(OneInstanceGame(code).Write());
        EXPECT_NE(run.errors.find("Unable to find a handler for exception RangeError: Maximum call stack size exceeded"),
                  std::string::npos)
            << c.tag << "\n" << run.errors << run.output;
        EXPECT_EQ(run.output.find("after"), std::string::npos) << c.tag;
        EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << c.tag << "\n" << run.errors;
    }
}

TEST(ScriptObjectReach, AGameMeetsTheLanguageAsNodeDoes) { RunAgainstNode(Cases()); }

}  // namespace
