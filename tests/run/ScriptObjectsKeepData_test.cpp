// Script objects keep their data, each case run by the real program and
// checked against Node.js running the same JavaScript: frozen and sealed
// arrays refuse the methods and writes that would change them before making
// any, accessors defined on array indices read and write as on other
// properties (the array methods included), for-in lists a name once and
// every element a store adds, sort keeps equal elements in order, JSON.parse
// and json_decode keep every integer's value, and the typed right shift
// reads a number result as unsigned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptObjectCases.h"

namespace {

using namespace objcases;

// This is code that reads self.a, not the array itself. A case's setup has to store its array in
// self.a before its expression uses this text.
const std::string kArray = Self("a");

// how names the function of Object to call, "freeze" or "seal". Both give back the array they were
// handed, which is why the call's result can go straight into self.a.
std::string Restricted(const char* how, const std::vector<double>& values) {
    std::vector<std::string> items;
    for (double v : values) items.push_back(Number(v));
    return Store(Method(Global("Object"), how, {NewArray(items)}), "a");
}
// Runs the statement's value and drops it, or drops the error it throws.
std::string Attempt(const std::string& value) { return Try(Drop(value), ""); }
// "join/length" of self.a, as the JavaScript a.join() + '/' + a.length.
std::string Kept() {
    // The length is added because join alone can't tell some arrays apart: an empty array and one
    // holding a single hole both join to an empty text, but give "/0" and "/1" here. The inner add
    // runs first and makes a text, so the length is appended as digits: [1, 2, 3] gives "1,2,3/3".
    return Binary(Binary(Method(kArray, "join"), Text("/"), "add.v.v variant=1"), Member(kArray, "length"),
                  "add.v.v variant=1");
}
// descriptor is a flat list of names and values, so {Text("get"), ScriptRef(0)} becomes {get:
// script 0}. Attributes left out keep their setting on a property that exists and are false on a
// new one. The forInHidden case rests on the second rule: its new property x is not enumerable.
std::string Define(const std::string& object, const char* name, const std::vector<std::string>& descriptor) {
    return Drop(Method(Global("Object"), "defineProperty", {object, Text(name), Builtin("@@NewObject@@", descriptor)}));
}
// The names for-in lists from self.o, one after the other (label: the
// loop's own).
std::string ListedNames(const std::string& label) {
    // The loop leaves each name in self.k and the body appends it to self.s without a separator.
    // Names x and y give "xy", and a name listed twice would show as "xyx".
    return Store(Text(""), "s") + ForIn(Self("o"), Store(Binary(Self("s"), Self("k"), "add.v.v variant=1"), "s"), label);
}
std::string Parsed(const std::string& json) { return Method(Global("JSON"), "parse", {Text(json)}); }

// A restricted array refuses the change, and keeps what it held.
Case Refused(const char* tag, const char* how, const std::vector<double>& values, const std::string& call,
             const std::string& jsCall) {
    // The values are written for JavaScript as whole numbers, since std::to_string of a double
    // would give "1.000000". The cast cuts off fractions, so the cases must pass whole numbers for
    // both sides to start from the same array.
    std::string list;
    for (double v : values) list += (list.empty() ? "" : ", ") + std::to_string((int)v);
    // The call is the case's expression and has no Try around it, so the error it throws is itself
    // what gets compared. RefusedKeeps covers the other half, the state the array is left in.
    return {tag, Restricted(how, values), call, std::string("var a = Object.") + how + "([" + list + "]);", jsCall};
}
Case RefusedKeeps(const char* tag, const char* how, const std::vector<double>& values, const std::string& change,
                  const std::string& jsChange) {
    // Kept() takes the place of the call, and the change moves to the end of the setup, after the
    // array has been restricted. On the JavaScript side a try is always put around the change. On
    // the game's side the caller decides: method calls, which throw, come wrapped in Attempt,
    // while plain stores to an element or to length are passed bare and have to be ignored
    // silently.
    Case c = Refused(tag, how, values, Kept(), "a.join() + '/' + a.length");
    c.setup += change;
    c.jsSetup += " try { " + jsChange + "; } catch (e) {}";
    return c;
}

// Script 0 is a getter giving 7, script 1 a setter keeping its argument in
// this.seen (the start-up's run of every script has no arguments object);
// then the callbacks and comparators of the array methods, reading
// argument0 and argument1 (they return at once in the start-up's run,
// which passes none).
std::vector<WrittenScript> Accessors() {
    // The position in this list is the script number that ScriptRef takes, so the order is shared
    // with the Callback values below. New scripts belong at the end, or those values must change
    // too.
    const std::string arguments = Local("arguments");
    const std::string a = Self("argument0"), b = Self("argument1");
    // Jumps to the script's own idle label when argument_count is 0. Each script that starts with
    // this text has to end with "idle:", or the branch has no target.
    const std::string given = "push.v self argument_count\n" + Number(0) + "\nset.v.v eq\nbt idle\n";
    // scr_seven needs no guard because it reads no argument. scr_keep stores into self, so when it
    // runs as a setter the value lands on the array whose element was written, where the cases
    // read it as seen.
    return {{"scr_seven", Number(7) + "\nret.v\n"},
            {"scr_keep", Builtin("@@typeof@@", {arguments}) + "\n" + Text("undefined") + "\nset.v.v eq\nbt idle\n" +
                             Store(Key(arguments, Number(0)), "seen") + "idle:\n"},
            {"scr_double", given + Binary(a, Number(2), "mul.v.v") + "\nret.v\nidle:\n"},
            {"scr_add", given + Binary(a, b, "add.v.v variant=1") + "\nret.v\nidle:\n"},
            {"scr_big", given + Binary(a, Number(5), "set.v.v gt") + "\nret.v\nidle:\n"},
            {"scr_numbers", given + Binary(a, b, "sub.v.v variant=1") + "\nret.v\nidle:\n"},
            {"scr_by_key", given + Binary(Member(a, "k"), Member(b, "k"), "sub.v.v variant=1") + "\nret.v\nidle:\n"},
            {"scr_place", given + Member(a, "i") + "\nret.v\nidle:\n"}};
}
// These are the JavaScript twins of the scripts above, in the same order. A change to what a
// script computes has to be made here as well, or the two sides no longer run the same case.
const char kJsAccessors[] =
    "function seven() { return 7; } function keep(v) { this.seen = v; } function double(x) { return x * 2; }"
    " function add(a, b) { return a + b; } function big(x) { return x > 5; } function numbers(a, b) { return a - b; }"
    " function byKey(a, b) { return a.k - b.k; } function place(o) { return o.i; }";
// Counting starts at 2 because scripts 0 and 1 are the getter and the setter, which the cases name
// by number. kPlace comes out as 7, the position of scr_place.
enum Callback { kDouble = 2, kAdd, kBig, kNumbers, kByKey, kPlace };
// Gives the game the scripts and declares the variable names they use. It is needed by the cases
// that hold a ScriptRef, which are those of the array and sort tests; the for-in and number tests
// run without it.
void PrepareAccessors(WrittenGame& game) {
    game.scripts = Accessors();
    game.localVariables = {"arguments"};
    game.builtinVariables = {"argument0", "argument1", "argument_count"};
}

std::vector<Case> ArrayCases() {
    // Element 1 holds 2 but reads as 7 through the getter, so join gives 1,7,3 and indexOf(7)
    // gives 1. A method that looked at the stored elements directly would still see the 2.
    const std::string threeWithGetter = Store(NewArray({Number(1), Number(2), Number(3)}), "a") +
                                        Define(kArray, "1", {Text("get"), ScriptRef(0)});
    const std::string jsThreeWithGetter =
        std::string(kJsAccessors) + " var a = [1, 2, 3]; Object.defineProperty(a, '1', {get: seven});";
    // The getter sits at index 0 because reduce without a start value takes its first value from
    // there: 7 + 2 + 3 = 12, or 112 when started from 100. The getter's 7 is also the one value
    // above 5, so some is true and filter gives 7; with the stored 1 they would give false and an
    // empty list.
    const std::string threeAtZero = Store(NewArray({Number(1), Number(2), Number(3)}), "a") +
                                    Define(kArray, "0", {Text("get"), ScriptRef(0)});
    const std::string jsThreeAtZero =
        std::string(kJsAccessors) + " var a = [1, 2, 3]; Object.defineProperty(a, '0', {get: seven});";
    // The sort has to order 7, 2, 3 and write back 2, 3, 7. With a getter alone the write of 2 to
    // index 0 throws. In setterSort, which adds a setter, that 2 goes to seen and index 0 still
    // reads 7, so the result is "2/7,3,7"; sorting the stored 5 instead would end in 5.
    const std::string fiveAtZero = Store(NewArray({Number(5), Number(2), Number(3)}), "a") +
                                   Define(kArray, "0", {Text("get"), ScriptRef(0)});
    const std::string jsFiveAtZero =
        std::string(kJsAccessors) + " var a = [5, 2, 3]; Object.defineProperty(a, '0', {get: seven});";
    // [1, 2, 3, 4] with element 1 deleted and the length 3, sealed.
    const std::string deletedSealed = Store(NewArray({Number(1), Number(2), Number(3), Number(4)}), "a") + Number(1) +
                                      "\n" + kArray + "\npop.v.del -10 0\n" + Put(Number(3), kArray, "length") +
                                      Drop(Method(Global("Object"), "seal", {kArray}));
    // The length is cut before the seal, which would otherwise keep element 3 from being removed.
    // That leaves 1, a hole and 3. A shift would have to move the hole down by deleting element 0,
    // which the seal forbids, so it throws at its first step and the array still reads "1,,3/3/1".
    const std::string jsDeletedSealed = "var a = [1, 2, 3, 4]; delete a[1]; a.length = 3; Object.seal(a);";
    // A sealed array refuses a change before making any of it.
    auto sealedKeeps = [&](const char* tag, const std::string& change, const std::string& jsChange,
                           const char* ours = nullptr) {
        // ours stays null where Node's answer is the expected one and holds a text where this
        // program differs. For a.shift() Node first writes 2 and 3 down and then fails to delete
        // the last element, leaving "2,3,3/3", while here "1,2,3/3" is expected. The growing
        // splice needs no such text: Node's first step there is to add element 3, which already
        // fails.
        Case c = RefusedKeeps(tag, "seal", {1, 2, 3}, Attempt(change), jsChange);
        c.ours = ours;
        return c;
    };
    // Not every sealed case is a refusal. Sealing forbids adding and deleting but not writing, so
    // the splice that replaces one element gives "1,9,3/3" and reverse gives "3,2,1/3". In
    // grownPops the store at index 3 makes the length 4 and two pops leave two holes, ",/2"; in
    // grownShortened one hole is left, "/1". In setterWrite the setter keeps the 5 and the element
    // still reads 7, and as both are numbers the add gives 12.
    return {
        {"deletedSealedShift", deletedSealed, Method(kArray, "shift"), jsDeletedSealed, "a.shift()"},
        {"deletedSealedShiftKeeps", deletedSealed + Attempt(Method(kArray, "shift")),
         Binary(Kept(), Binary(Text("/"), Key(kArray, Number(0)), "add.v.v variant=1"), "add.v.v variant=1"),
         jsDeletedSealed + " try { a.shift(); } catch (e) {}", "a.join() + '/' + a.length + '/' + a[0]"},
        // Node moves the elements down before the last one's delete refuses;
        // here nothing moves.
        sealedKeeps("sealedShiftKeeps", Method(kArray, "shift"), "a.shift()", "1,2,3/3"),
        sealedKeeps("sealedSpliceKeeps", Method(kArray, "splice", {Number(0), Number(1)}), "a.splice(0, 1)", "1,2,3/3"),
        sealedKeeps("sealedSpliceGrowKeeps", Method(kArray, "splice", {Number(0), Number(0), Number(9)}),
                    "a.splice(0, 0, 9)"),
        sealedKeeps("sealedSpliceReplaces", Method(kArray, "splice", {Number(1), Number(1), Number(9)}),
                    "a.splice(1, 1, 9)"),
        sealedKeeps("sealedReverses", Method(kArray, "reverse"), "a.reverse()"),
        Refused("frozenPop", "freeze", {1, 2, 3}, Method(kArray, "pop"), "a.pop()"),
        RefusedKeeps("frozenPopKeeps", "freeze", {1, 2, 3}, Attempt(Method(kArray, "pop")), "a.pop()"),
        Refused("sealedPush", "seal", {1, 2}, Method(kArray, "push", {Number(3)}), "a.push(3)"),
        RefusedKeeps("sealedPushKeeps", "seal", {1, 2}, Attempt(Method(kArray, "push", {Number(3)})), "a.push(3)"),
        RefusedKeeps("frozenPushKeeps", "freeze", {1, 2}, Attempt(Method(kArray, "push", {Number(3)})), "a.push(3)"),
        RefusedKeeps("sealedPopKeeps", "seal", {1, 2, 3}, Attempt(Method(kArray, "pop")), "a.pop()"),
        RefusedKeeps("frozenShiftKeeps", "freeze", {1, 2, 3}, Attempt(Method(kArray, "shift")), "a.shift()"),
        RefusedKeeps("frozenUnshiftKeeps", "freeze", {1, 2, 3}, Attempt(Method(kArray, "unshift", {Number(0)})),
                     "a.unshift(0)"),
        RefusedKeeps("sealedUnshiftKeeps", "seal", {1, 2, 3}, Attempt(Method(kArray, "unshift", {Number(0)})),
                     "a.unshift(0)"),
        RefusedKeeps("frozenSpliceKeeps", "freeze", {1, 2, 3}, Attempt(Method(kArray, "splice", {Number(0), Number(1)})),
                     "a.splice(0, 1)"),
        RefusedKeeps("frozenReverseKeeps", "freeze", {1, 2, 3}, Attempt(Method(kArray, "reverse")), "a.reverse()"),
        Refused("frozenSort", "freeze", {3, 1, 2}, Method(kArray, "sort"), "a.sort()"),
        RefusedKeeps("frozenSortKeeps", "freeze", {3, 1, 2}, Attempt(Method(kArray, "sort")), "a.sort()"),
        RefusedKeeps("sealedShortenedKeeps", "seal", {1, 2, 3}, Put(Number(1), kArray, "length"), "a.length = 1"),
        RefusedKeeps("frozenElementKeeps", "freeze", {1, 2, 3}, PutKeyed(Number(9), Number(0), kArray), "a[0] = 9"),
        Refused("frozenRedefine", "freeze", {1, 2, 3},
                Method(Global("Object"), "defineProperty",
                       {kArray, Text("0"), Builtin("@@NewObject@@", {Text("value"), Number(9)})}),
                "Object.defineProperty(a, '0', {value: 9})"),
        // Elements a write or a longer length make are ordinary ones, which
        // pop and a shorter length remove.
        {"grownPops", Store(NewArray({}), "a") + PutKeyed(Number(1), Number(3), kArray) +
                          Drop(Method(kArray, "pop")) + Drop(Method(kArray, "pop")),
         Kept(), "var a = []; a[3] = 1; a.pop(); a.pop();", "a.join() + '/' + a.length"},
        {"grownShortened", Store(NewArray({}), "a") + Put(Number(5), kArray, "length") + Put(Number(1), kArray, "length"),
         Kept(), "var a = []; a.length = 5; a.length = 1;", "a.join() + '/' + a.length"},
        // Accessors on indices.
        {"getterRead", threeWithGetter, Key(kArray, Number(1)), jsThreeWithGetter, "a[1]"},
        {"getterJoin", threeWithGetter, Method(kArray, "join"), jsThreeWithGetter, "a.join()"},
        {"getterDescriptor", threeWithGetter,
         Builtin("@@typeof@@",
                 {Member(Method(Global("Object"), "getOwnPropertyDescriptor", {kArray, Text("1")}), "get")}),
         jsThreeWithGetter, "typeof Object.getOwnPropertyDescriptor(a, '1').get"},
        {"getterIndexOf", threeWithGetter, Method(kArray, "indexOf", {Number(7)}), jsThreeWithGetter, "a.indexOf(7)"},
        // concat copies the value the getter gives, as a plain element.
        {"getterConcat", threeWithGetter,
         Member(Method(Global("Object"), "getOwnPropertyDescriptor", {Method(kArray, "concat"), Text("1")}), "value"),
         jsThreeWithGetter, "Object.getOwnPropertyDescriptor(a.concat(), '1').value"},
        // The methods that walk the elements run an index getter too.
        {"getterMap", threeAtZero, Method(Method(kArray, "map", {ScriptRef(kDouble)}), "join"), jsThreeAtZero,
         "a.map(double).join()"},
        {"getterReduce", threeAtZero, Method(kArray, "reduce", {ScriptRef(kAdd)}), jsThreeAtZero, "a.reduce(add)"},
        {"getterReduceRight", threeAtZero, Method(kArray, "reduceRight", {ScriptRef(kAdd)}), jsThreeAtZero,
         "a.reduceRight(add)"},
        {"getterReduceFrom", threeAtZero, Method(kArray, "reduce", {ScriptRef(kAdd), Number(100)}), jsThreeAtZero,
         "a.reduce(add, 100)"},
        {"getterFilter", threeAtZero, Method(Method(kArray, "filter", {ScriptRef(kBig)}), "join"), jsThreeAtZero,
         "a.filter(big).join()"},
        {"getterSome", threeAtZero, Method(kArray, "some", {ScriptRef(kBig)}), jsThreeAtZero, "a.some(big)"},
        {"getterEvery", threeAtZero, Method(kArray, "every", {ScriptRef(kBig)}), jsThreeAtZero, "a.every(big)"},
        {"getterIndexOfFirst", threeAtZero, Method(kArray, "indexOf", {Number(7)}), jsThreeAtZero, "a.indexOf(7)"},
        {"getterConcatFirst", threeAtZero, Method(Method(kArray, "concat", {NewArray({Number(4)})}), "join"),
         jsThreeAtZero, "a.concat([4]).join()"},
        // sort takes the getter's value and writes back through [[Put]]: a
        // getter without a setter refuses, one with a setter is called.
        {"getterSort", fiveAtZero, Method(kArray, "sort", {ScriptRef(kNumbers)}), jsFiveAtZero, "a.sort(numbers)"},
        {"getterSortKeeps", fiveAtZero + Attempt(Method(kArray, "sort", {ScriptRef(kNumbers)})), Kept(), jsFiveAtZero,
         "(function () { try { a.sort(numbers); } catch (e) {} return a.join() + '/' + a.length; })()"},
        {"setterSort",
         Store(NewArray({Number(5), Number(2), Number(3)}), "a") +
             Define(kArray, "0", {Text("get"), ScriptRef(0), Text("set"), ScriptRef(1)}) +
             Drop(Method(kArray, "sort", {ScriptRef(kNumbers)})),
         Binary(Binary(Member(kArray, "seen"), Text("/"), "add.v.v variant=1"), Method(kArray, "join"),
                "add.v.v variant=1"),
         std::string(kJsAccessors) +
             " var a = [5, 2, 3]; Object.defineProperty(a, '0', {get: seven, set: keep}); a.sort(numbers);",
         "a.seen + '/' + a.join()"},
        {"setterWrite",
         Store(NewArray({Number(1)}), "a") +
             Define(kArray, "0", {Text("get"), ScriptRef(0), Text("set"), ScriptRef(1)}) +
             PutKeyed(Number(5), Number(0), kArray),
         Binary(Member(kArray, "seen"), Key(kArray, Number(0)), "add.v.v variant=1"),
         std::string(kJsAccessors) + " var a = [1]; Object.defineProperty(a, '0', {get: seven, set: keep}); a[0] = 5;",
         "a.seen + a[0]"},
    };
}

// s gets "name=value," for each name for-in lists from self.a.
std::string ListedElements(const std::string& label) {
    // The element is read through the listed name, so an entry shows both that the name was listed
    // and that it leads to the right value, as in "1=Y".
    const std::string entry = Binary(Binary(Self("k"), Text("="), "add.v.v variant=1"), Key(kArray, Self("k")),
                                     "add.v.v variant=1");
    // self.s has to start as a text before the loop appends to it. For the pushed case the result
    // is "0=x,1=p,3=w,": index 2 was never stored, and a hole is not listed.
    return Store(Text(""), "s") +
           ForIn(kArray,
                 Store(Binary(Binary(Self("s"), entry, "add.v.v variant=1"), Text(","), "add.v.v variant=1"), "s"),
                 label);
}
// This goes after the JavaScript that declares a, and it has to build the same text as
// ListedElements, down to the comma after the last entry.
const char kJsListed[] = " var s = ''; for (var k in a) s += k + '=' + a[k] + ',';";

std::vector<Case> ForInCases() {
    // Both objects end up with an x, so the name could be met twice on the way up the prototype
    // chain. In forInOnce o's own x is listed and p's is skipped, giving "xy".
    const std::string prototype = Store(NewObject(), "p") + Put(Number(1), Self("p"), "x") + Put(Number(2), Self("p"), "y");
    // In forInHidden the x of o is not enumerable but still hides the enumerable x of p, so "y"
    // alone is listed. An implementation that skipped hidden names without remembering them would
    // give x as well.
    const std::string child = Store(Method(Global("Object"), "create", {Self("p")}), "o");
    return {
        {"forInOnce", prototype + child + Put(Number(1), Self("o"), "x") + ListedNames("once"), Self("s"),
         "var p = {x: 1, y: 2}, o = Object.create(p); o.x = 1; var s = ''; for (var k in o) s += k;", "s"},
        {"forInHidden", prototype + child + Define(Self("o"), "x", {Text("value"), Number(1)}) + ListedNames("hidden"), Self("s"),
         "var p = {x: 1, y: 2}, o = Object.create(p); Object.defineProperty(o, 'x', {value: 1});"
         " var s = ''; for (var k in o) s += k;",
         "s"},
        // A text's length counts UTF-16 units, read without boxing the text.
        {"textLength", "", Member(Text("h\xc3\xa9llo \xf0\x9f\x98\x80"), "length"), "", "'h\\u00e9llo \\u{1F600}'.length"},
        // Elements an index store or push adds are listed like the others.
        {"forInStoredByIndex",
         Store(NewArray({Text("x"), Text("y")}), "a") + PutKeyed(Text("Y"), Text("1"), kArray) +
             PutKeyed(Text("Z"), Text("2"), kArray) + ListedElements("stored"),
         Self("s"), std::string("var a = ['x', 'y']; a['1'] = 'Y'; a['2'] = 'Z';") + kJsListed, "s"},
        {"forInPushed",
         Store(NewArray({Text("x")}), "a") + Drop(Method(kArray, "push", {Text("p")})) +
             PutKeyed(Text("w"), Number(3), kArray) + ListedElements("pushed"),
         Self("s"), std::string("var a = ['x']; a.push('p'); a[3] = 'w';") + kJsListed, "s"},
    };
}

// 300 objects {k: (i * 7) % 4, i: i} sorted by k: equal keys keep their
// order, as Node's sort keeps them; the same numbers' keys by the default
// order and falling numbers by a comparator.
std::vector<Case> SortCases() {
    // The keys run 0, 3, 2, 1 and repeat, so each of the four is shared by 75 objects. The field i
    // records where an object started: after a stable sort the places begin 0, 4, 8 for key 0, and
    // key 1 follows with 3, 7, 11. The keys alone could not show whether equal elements changed
    // places.
    const std::string fill = Store(NewArray({}), "a") +
                             Repeat(300,
                                    PutKeyed(Builtin("@@NewObject@@", {Text("k"), Binary(Binary(Self("i"), Number(7), "mul.v.v"),
                                                                                          Number(4), "mod.v.v"),
                                                                       Text("i"), Self("i")}),
                                             Self("i"), kArray),
                                    "objects");
    const char jsFill[] = "var a = []; for (var i = 0; i < 300; i++) a[i] = {k: (i * 7) % 4, i: i};";
    // Every key is a single digit, so the default text order is also the number order. The result
    // must hold 75 each of 0, 1, 2 and 3, which shows an element lost or doubled among equal ones.
    const std::string keys = Store(NewArray({}), "a") +
                             Repeat(300, PutKeyed(Binary(Binary(Self("i"), Number(7), "mul.v.v"), Number(4), "mod.v.v"),
                                                  Self("i"), kArray),
                                    "keys");
    const char jsKeys[] = "var a = []; for (var i = 0; i < 300; i++) a[i] = (i * 7) % 4;";
    // The numbers fall from 300 to 1, so the sort has to turn the whole array round. The
    // comparator matters: by the default text order 10 would come before 2.
    const std::string falling =
        Store(NewArray({}), "a") + Repeat(300, PutKeyed(Binary(Number(300), Self("i"), "sub.v.v"), Self("i"), kArray), "falling");
    const char jsFalling[] = "var a = []; for (var i = 0; i < 300; i++) a[i] = 300 - i;";
    // On the game's side the sort's own result is dropped and self.a is read afterwards, so the
    // array must have been sorted in place. The JavaScript may join the result of a.sort()
    // directly because sort gives back the same array.
    return {
        {"sortStable", fill + Drop(Method(kArray, "sort", {ScriptRef(kByKey)})),
         Method(Method(kArray, "map", {ScriptRef(kPlace)}), "join"), std::string(kJsAccessors) + " " + jsFill + " a.sort(byKey);",
         "a.map(place).join()"},
        {"sortDefaultKeys", keys + Drop(Method(kArray, "sort")), Method(kArray, "join"), jsKeys, "a.sort().join()"},
        {"sortFalling", falling + Drop(Method(kArray, "sort", {ScriptRef(kNumbers)})), Method(kArray, "join"),
         std::string(kJsAccessors) + " " + jsFalling, "a.sort(numbers).join()"},
    };
}

std::vector<Case> NumberCases() {
    // 3000000000 is above the largest int32, 2147483647, and 18446744073709551615 is 2^64 - 1,
    // above the largest int64. Cut to 32 bits they would come out as -1294967296 and -1.
    // json_decode gives a map, so the values are read with ds_map_find_value.
    const std::string decoded = Builtin("json_decode", {Text("{\"big\": 3000000000, \"far\": 18446744073709551615}")});
    // The shifts are written as raw instructions to fix the operand types; the suffix names the
    // top of the stack first, so a double shifted by an int32 is shr.i.d. Shifting -8 right by 1
    // gives -4, which reads as 4294967292 when its 32 bits are taken as unsigned. The left shift
    // stays signed and gives -16.
    return {
        {"parseBig", "", Parsed("3000000000"), "", "JSON.parse('3000000000')"},
        {"parseNegative", "", Parsed("-4294967297"), "", "JSON.parse('-4294967297')"},
        {"parseHuge", "", Parsed("12345678901234567890"), "", "JSON.parse('12345678901234567890')"},
        {"parseFarInArray", "", Key(Member(Parsed("{\"a\": [18446744073709551615]}"), "a"), Number(0)), "",
         "JSON.parse('{\"a\": [18446744073709551615]}').a[0]"},
        {"decodeBig", Store(decoded, "m"), Builtin("ds_map_find_value", {Self("m"), Text("big")}), "",
         "JSON.parse('{\"big\": 3000000000}').big"},
        {"decodeFar", Store(decoded, "m"), Builtin("ds_map_find_value", {Self("m"), Text("far")}), "",
         "JSON.parse('{\"far\": 18446744073709551615}').far"},
        // The typed right shift of a number reads the shifted bits as
        // unsigned: -8.0 by 1 is 2^64 - 4; an int32 by a number, 2^32 - 4.
        {"shrNumber", "", "push.d -8\npush.i 1\nshr.i.d\nconv.d.v", "", "2 ** 64 - 4"},
        {"shrVariables", "", Number(-8) + "\npush.i 1\nconv.i.v\nshr.v.v", "", "2 ** 64 - 4"},
        {"shrInt32ByNumber", "", "push.i -8\npush.d 1\nshr.d.i\nconv.d.v", "", "(-8 >> 1) >>> 0"},
        {"shlNumber", "", "push.d -8\npush.i 1\nshl.i.d\nconv.d.v", "", "-8 * 2"},
    };
}

// PrepareAccessors must be passed along here, since the getter, setter and callback cases refer to
// scripts by number.
TEST(ScriptObjectsKeepData, RestrictedArraysAndIndexAccessorsAsNodeHasThem) {
    RunAgainstNode(ArrayCases(), "keep_arrays", PrepareAccessors);
}

TEST(ScriptObjectsKeepData, SortKeepsEqualElementsInOrderAsNodeDoes) {
    RunAgainstNode(SortCases(), "keep_sort", PrepareAccessors);
}

TEST(ScriptObjectsKeepData, ForInListsEachNameOnce) { RunAgainstNode(ForInCases(), "keep_for_in"); }

TEST(ScriptObjectsKeepData, NumbersKeepTheirValue) { RunAgainstNode(NumberCases(), "keep_numbers"); }

// json_encode writes an int64 whole.
TEST(ScriptObjectsKeepData, JsonEncodeKeepsAWholeInt64) {
    // 9007199254740993 is 2^53 + 1, the first whole number a double can't hold; passing through
    // one would turn it into 9007199254740992. It is therefore handed to int64 as a text. The
    // expected line is spelled out here, with the spaces json_encode puts inside the braces, and
    // Node is not asked.
    const std::string code = Store(Builtin("ds_map_create", {}), "m") +
                             Drop(Builtin("ds_map_add", {Self("m"), Text("a"), Builtin("int64", {Text("9007199254740993")})})) +
                             PrintLine("encoded", {Builtin("json_encode", {Self("m")})}) + Drop(Builtin("game_end", {}));
    const GameFolder::Result run = GameFolder().Run(OneInstanceGame(code).Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(Printed(run.output, "encoded"), "{ \"a\": 9007199254740993 }") << run.output;
}

}  // namespace
