// The Function, Object and Array objects as scripts call them: each case
// calls the methods through the function objects the set-ups defined and
// shows the outcome as text. Where this runtime and ECMAScript 5 agree the
// same case runs under Node.js as well, when it is there.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ScriptObjectFixture.h"
#include "code/GlobalInit.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_ArraySort.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_FunctionObject.h"
#include "code/scriptobject/JS_NumberText.h"
#include "code/scriptobject/JS_ObjectObject.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_StringObject.h"
#include "code/scriptobject/JS_Text.h"

namespace {

// Stands for a missing element when a case lists the elements of an array. Show prints an unset
// slot inside an array as "_", but an unset value on its own as "unset", so a hole and a missing
// result stay distinct in the expected texts.
const RValue kHole = RValue::Unset();

RValue Num(double d) { return RValue::Real(d); }
RValue Str(const char* s) { return RValue::String(s); }

// Records how it was called: this object's "tag" (or "none") and the
// arguments shown one by one.
void F_Recorder(RValue& result, CInstance* self, CInstance*, int argc, RValue* args);
// Answers "x" whatever it is given.
void F_AnswerX(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::String("x"); }

// Callbacks of the sort and iteration cases; g_log collects what they saw.
std::string g_log;
// Reads one argument as a number for the callbacks below. The index is checked against argc before
// the slot is touched, and a missing or non-number argument gives 0 instead of whatever the
// value's number field holds.
double NumberArg(int argc, RValue* args, int i) { return i < argc && args[i].Kind() == VALUE_REAL ? args[i].val : 0; }
// An ascending comparison: negative when the first argument is smaller, 0 when equal. For 3 and 1
// it answers 2, which puts the 3 after the 1. F_EmptyingCompare ends with it too.
void F_Subtract(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    r = RValue::Real(NumberArg(argc, args, 0) - NumberArg(argc, args, 1));
}
void F_Half(RValue& r, CInstance*, CInstance*, int, RValue*) { r = RValue::Real(0.5); }
void F_Double(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { r = RValue::Real(2 * NumberArg(argc, args, 0)); }
// Adds one "c" to g_log for each call, so the length of the log tells how far an iteration got.
// Over 2, 3, 4 "every" gives "cc": 2 passes, 3 fails and 4 is not asked. fmod of an odd negative
// number is -1, which is still not 0.
void F_Even(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    g_log += "c";
    r = RValue::Bool(std::fmod(NumberArg(argc, args, 0), 2) == 0);
}
// Counts its calls in g_log as F_Even does, because the number of calls is what tells a reduce
// that starts from the first element from one that is given a start value.
void F_Add(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    g_log += "c";
    r = RValue::Real(NumberArg(argc, args, 0) + NumberArg(argc, args, 1));
}
// Takes the running value first and the element second, and reads both without looking at argc, so
// it must be called with at least two arguments. Starting from "" and walking 1, 2, 3 from the
// right, the result grows as "3", "32", "321".
void F_Concatenate(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    RValue a, b;
    F_JS_ToString(a, args[0]);
    F_JS_ToString(b, args[1]);
    r = RValue::String((std::string(a.str->text) + b.str->text).c_str());
}
// Logs the index it is called with; pushes 9 onto the array it is given.
void F_LogIndex(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The index is the second argument of an iteration callback. The separator is added only when
    // something is logged already, so visits to 0 and 2 give "0 2" without a space at either end.
    g_log.append(g_log.empty() ? "" : " ").append(std::to_string((int)NumberArg(argc, args, 1)));
}
// Relies on the callback order element, index, array: the third argument is used as an array
// object unchecked. It goes to the push routine as its this value, which these routines take as a
// CInstance pointer, hence the cast.
void F_PushNine(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_LogIndex(r, self, other, argc, args);
    RValue nine = RValue::Real(9);
    JS_Array_Push(r, reinterpret_cast<CInstance*>(args[2].obj), nullptr, 1, &nine);
}
// Answers the text of its second argument.
void F_SecondText(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    // With fewer than two arguments the result is left as the caller set it. As a replacement
    // function its second argument is the position of the match, which is how the case below makes
    // the offset visible.
    if (argc >= 2) F_JS_ToString(r, args[1]);
}
// A comparison that empties the array it sorts (held in g_sorted) first.
RValue g_sorted;
// Shortens the array on each comparison, not just the first, while the sort that called it is
// still running. g_sorted must hold an object by then, since its pointer is used directly. The
// comparison itself still uses the two arguments, so it gives a proper order.
void F_EmptyingCompare(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue zero = RValue::Real(0);
    JS_Put(g_sorted.obj, zero, "length", false);
    F_Subtract(r, self, other, argc, args);
}

// Turns a value into the text that the expected strings are written in. The show function of the
// Node.js program further down must give the same text for the same value, so a change of format
// here has to be made there and in the table as well. Strings are put in quotes without escaping,
// and nested arrays recurse, so an array that contains itself would not end.
std::string Show(const RValue& v) {
    switch (v.Kind()) {
    case VALUE_UNSET: return "unset";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return v.val != 0 ? "true" : "false";
    case VALUE_STRING: return std::string("\"") + v.str->text + "\"";
    case VALUE_REAL: {
        char text[64];
        // The runtime's own number conversion is used, not printf, so that a whole number such as
        // 3 reads "3" and not "3.000000" and can match what String(v) gives under Node.js.
        JS_NumberToText(text, &v.val, 0, sizeof text);
        return text;
    }
    case VALUE_OBJECT: break;
    default: return KindName(v);
    }
    // Only arrays are opened up. Plain objects, functions and String objects all read as "object",
    // so a case that cares about their contents has to fetch the properties itself.
    ZZObjectBase* store = JS_HasClass(v.obj, JS_CLASS_ARRAY) ? JS_ElementStore(v.obj) : nullptr;
    if (!store) return "object";
    std::string text = "[";
    // The loop runs over the element store and not over the "length" property, so the text shows
    // what is really held.
    for (int32_t i = 0; i < store->slot_count; ++i) {
        if (i > 0) text += ",";
        // The slot is tested before recursing, because Show would answer "unset" for it. Undefined
        // is a different kind and does go through Show, so [1, undefined] and [1, hole] give
        // different texts.
        text += store->slots[i].kind == VALUE_UNSET ? "_" : Show(store->slots[i]);
    }
    return text + "]";
}

// Makes the effect of apply and call readable. With a this object tagged "o" and the arguments 1
// and "b" it answers the text o 1 "b". The tag is looked up by an ordinary property read, and one
// that is not a string counts as "none", as does a null this.
void F_Recorder(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue tag;
    if (self) JS_GetProperty(reinterpret_cast<ZZObjectBase*>(self), tag, "tag");
    std::string text = tag.Kind() == VALUE_STRING ? tag.str->text : "none";
    for (int i = 0; i < argc; ++i) text.append(" ").append(Show(args[i]));
    result = RValue::String(text.c_str());
}

// Holds the prepared runtime and the helpers of the cases. The helpers are static so that the
// lambdas in the table can use them without a fixture object, but they read the global object and
// the realm, so they work only between SetUp and TearDown.
class CoreObjects : public ScriptObjectTest {
protected:
    // The global object is made before the four initialisers run, because the constructors are
    // later looked up by name on it.
    void SetUp() override {
        ScriptObjectTest::SetUp();
        g_pGlobalObject = NewObject();
        // Marks the global object for F_Recorder: a call whose this is undefined or left out must
        // come out as "global", which shows that the global object was put in its place.
        JS_StoreProperty(g_pGlobalObject, "tag", Str("global"), JS_ATTR_ASSIGNED);
        JS_InitFunctionObject();
        JS_InitObjectObject();
        JS_InitArrayObject();
        JS_InitStringObject();
    }
    // The constructor, prototypes and boxing state are process-wide and would otherwise still
    // refer to this test's objects when the next one starts. They are dropped before the base
    // class tears down what lies under them.
    void TearDown() override {
        g_JSObjectConstructor = RValue();
        g_pGlobalObject = nullptr;
        g_JSRealm.functionPrototype = g_JSRealm.arrayPrototype = g_JSRealm.stringPrototype = nullptr;
        g_JSBoxing = {};
        ScriptObjectTest::TearDown();
    }

public:
    using ScriptObjectTest::Get;
    static RValue Global(const char* name) { return Get(g_pGlobalObject, name); }
    // Calls the method that target's chain holds under name with self as this.
    static RValue Method(const RValue& self, const RValue& target, const char* name, std::vector<RValue> args = {}) {
        // Lookup and this value are separate on purpose. With target set to Array.prototype and
        // self to a plain object, a method can be run on an object that does not inherit it, as
        // the sort and apply cases do. The target must be an object, since its pointer is used
        // without a test.
        RValue function = Get(target.obj, name);
        RValue result;
        // A method that is not there gives an ordinary string, which matches no expected text, so
        // the row fails with a readable message and nothing is called through a missing function.
        if (function.Kind() != VALUE_OBJECT) return RValue::String("no method");
        // Only an object can be passed as this; any other value becomes null. That is why string
        // cases wrap their text with Text first, and why Static can pass an undefined value for
        // self.
        JS_Call(self.Kind() == VALUE_OBJECT ? self.obj : nullptr, result, function.obj, (int32_t)args.size(),
                        args.data());
        return result;
    }
    static RValue Call(const RValue& self, const char* name, std::vector<RValue> args = {}) {
        return Method(self, self, name, std::move(args));
    }
    // Runs a constructor's own method, such as Object.keys, with a null this. The function is
    // found by reading the constructor from the global object and then the name from the
    // constructor.
    static RValue Static(const char* constructor, const char* name, std::vector<RValue> args = {}) {
        return Method(RValue(), Global(constructor), name, std::move(args));
    }
    // Calls the constructor routine directly. The difference from Literal matters: elements made
    // here are not enumerable, so Object.keys answers [] for them, while getOwnPropertyNames still
    // lists "0", "1" and "length".
    static RValue Construct(std::vector<RValue> args) {
        RValue result;
        JS_Array_Constructor(result, nullptr, nullptr, (int)args.size(), args.data());
        return result;
    }
    // An array literal: enumerable elements, kHole for a hole.
    static RValue Literal(std::vector<RValue> elements) {
        RValue result;
        F_JS_NewArray(result, nullptr, nullptr, (int)elements.size(), elements.data());
        return result;
    }
    // Writes the properties by quiet assignment in the order given, which makes them enumerable. A
    // property may be given an undefined value, which one descriptor case below depends on.
    static RValue Object(std::vector<std::pair<const char*, RValue>> properties) {
        RValue o = RValue::Object(NewObject());
        for (auto& [name, value] : properties) JS_Put(o.obj, value, name, false);
        return o;
    }
    // A String object of the text.
    static RValue Text(const char* text) {
        RValue argument = RValue::String(text), result;
        JS_String_Construct(result, nullptr, nullptr, 1, &argument);
        return result;
    }
    static RValue Function(TRoutine routine) { return RValue::Object(JS_NewNativeFunction(routine, 0)); }
    // Shows an answer next to the array it came from. Both values are turned into text here, after
    // the arguments have been evaluated, so a method call passed as the first one has already
    // changed the array when the second is shown.
    static std::string Both(const RValue& a, const RValue& b) { return Show(a) + " | " + Show(b); }
};

// One case with up to two ways to run it: run drives this runtime, js the same steps under
// Node.js. Both are held against the one expected text, so a case where the two differ must leave
// js null.
struct Row {
    const char* why;
    const char* js;  // a function body returning what is shown; null: no Node side
    // Either the text that Show builds or the bare name of an error kind, such as RangeError, when
    // the case is meant to throw.
    std::string expected;
    // Kept as a function so that the work happens inside the error trap of the test that runs it,
    // not while the table is being built.
    std::function<std::string()> run;
};

// Either the error's kind or the text the case gave.
std::string Outcome(ErrorTrap& trap, const std::string& text) {
    // A raised error outweighs the text. Cases that expect a throw therefore still end with a
    // normal return, and what they return is dropped.
    if (!trap.Raised()) return text;
    const std::string message = trap.Text();
    for (const char* kind : {"TypeError", "RangeError", "ReferenceError"})
        if (message.find(kind) != std::string::npos) return kind;
    // An error of some other kind keeps its full message, so the failed comparison shows what was
    // raised.
    return "error: " + message;
}

// Builds the table anew for each test that asks for it. The rows share g_log and g_sorted, so a
// case that uses one of them has to set it up itself and must not count on the rows before it.
std::vector<Row> Rows() {
    using T = CoreObjects;
    return {
        // The Array constructor.
        {"new Array(3) has three holes", "return show(new Array(3))", "[_,_,_]",
         [] { return Show(T::Construct({Num(3)})); }},
        {"a fractional length", "return show(new Array(3.5))", "RangeError", [] { return Show(T::Construct({Num(3.5)})); }},
        {"a negative length", "return show(new Array(-1))", "RangeError", [] { return Show(T::Construct({Num(-1)})); }},
        {"a length past 32 bits", "return show(Array(4294967296))", "RangeError",
         [] { return Show(T::Construct({Num(4294967296.0)})); }},
        {"NaN reads as 0", nullptr, "[]", [] { return Show(T::Construct({Num(NAN)})); }},
        {"a length no store may hold", nullptr, "RangeError", [] { return Show(T::Construct({Num(4294967295.0)})); }},
        {"a string is one element", "return show(new Array('3'))", "[\"3\"]", [] { return Show(T::Construct({Str("3")})); }},
        {"two numbers are elements", "return show(new Array(1, 2))", "[1,2]",
         [] { return Show(T::Construct({Num(1), Num(2)})); }},
        {"no arguments", "return show(new Array())", "[]", [] { return Show(T::Construct({})); }},
        // join, toString, toLocaleString.
        {"a hole drops its separator", nullptr, "\"1,3\"",
         [] { return Show(T::Call(T::Literal({Num(1), kHole, Num(3)}), "join")); }},
        {"undefined keeps its separator", "return show([1, undefined, 3].join())", "\"1,,3\"",
         [] { return Show(T::Call(T::Literal({Num(1), RValue(), Num(3)}), "join")); }},
        {"an undefined separator is its text", nullptr, "\"1undefined2\"",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2)}), "join", {RValue()})); }},
        {"an empty array joins to nothing", "return show([].join())", "\"\"",
         [] { return Show(T::Call(T::Literal({}), "join")); }},
        {"a separator", "return show([1, 'a', null].join('-'))", "\"1-a-\"",
         [] { return Show(T::Call(T::Literal({Num(1), Str("a"), RValue::Null()}), "join", {Str("-")})); }},
        {"toString joins", "return show([1, 2].toString())", "\"1,2\"",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2)}), "toString")); }},
        {"toString without a join function", "var a = [1]; a.join = 5; return show(a.toString())",
         "\"[object Array]\"", [] {
             // An own property hides the inherited join. Since 5 cannot be called, toString has to
             // fall back to the class text instead of failing.
             RValue a = T::Literal({Num(1)});
             JS_Put(a.obj, Num(5), "join", false);
             return Show(T::Call(a, "toString"));
         }},
        {"toLocaleString calls each element's",
         "var o = {toLocaleString: function () { return 'x'; }}; return show([o, null, o].toLocaleString())",
         "\"x,,x\"", [] {
             // The null between the two objects has no method to call and gives an empty piece, so
             // "x", "" and "x" joined by commas make "x,,x".
             RValue o = T::Object({{"toLocaleString", T::Function(F_AnswerX)}});
             return Show(T::Call(T::Literal({o, RValue::Null(), o}), "toLocaleString"));
         }},
        // push, pop, shift, reverse.
        {"push appends and answers the length", "var a = [1]; return show(a.push(2, 3)) + ' | ' + show(a)", "3 | [1,2,3]",
         [] {
             RValue a = T::Literal({Num(1)});
             return T::Both(T::Call(a, "push", {Num(2), Num(3)}), a);
         }},
        {"push of nothing", "var a = []; return show(a.push()) + ' | ' + show(a)", "0 | []", [] {
             RValue a = T::Literal({});
             return T::Both(T::Call(a, "push"), a);
         }},
        {"pop of an empty array", "var a = []; return show(a.pop()) + ' | ' + show(a.length)", "undefined | 0", [] {
             // The length is read back afterwards because taking from an empty array must leave it
             // at 0 and not count down to -1.
             RValue a = T::Literal({});
             return T::Both(T::Call(a, "pop"), T::Get(a.obj, "length"));
         }},
        {"pop takes the last", "var a = [1, 2]; return show(a.pop()) + ' | ' + show(a)", "2 | [1]", [] {
             RValue a = T::Literal({Num(1), Num(2)});
             return T::Both(T::Call(a, "pop"), a);
         }},
        {"shift takes the first", "var a = [1, 2, 3]; return show(a.shift()) + ' | ' + show(a)", "1 | [2,3]", [] {
             RValue a = T::Literal({Num(1), Num(2), Num(3)});
             return T::Both(T::Call(a, "shift"), a);
         }},
        {"shift of an empty array", "return show([].shift())", "undefined",
         [] { return Show(T::Call(T::Literal({}), "shift")); }},
        {"reverse keeps a hole a hole", "return show([1, , 3].reverse())", "[3,_,1]",
         [] { return Show(T::Call(T::Literal({Num(1), kHole, Num(3)}), "reverse")); }},
        // Moving the hole deletes the element it lands on, which [[Delete]]
        // leaves present and undefined (Node.js keeps a hole).
        {"a hole moved by reverse leaves an undefined element", nullptr, "[4,undefined,2,1]",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2), kHole, Num(4)}), "reverse")); }},
        // concat, slice, splice.
        {"concat adds other items as text and closes holes", nullptr, "[1,2,\"3\",4,5]", [] {
             // The number 3 is added as the text "3", while the array argument is opened up and
             // its hole left out. Two elements, one text and two numbers make five elements, not
             // six.
             return Show(T::Call(T::Literal({Num(1), Num(2)}), "concat",
                                 {Num(3), T::Literal({Num(4), kHole, Num(5)})}));
         }},
        {"concat of arrays", "return show([1].concat([2], ['a']))", "[1,2,\"a\"]",
         [] { return Show(T::Call(T::Literal({Num(1)}), "concat", {T::Literal({Num(2)}), T::Literal({Str("a")})})); }},
        {"slice from the end", "return show([1, 2, 3].slice(-2))", "[2,3]",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2), Num(3)}), "slice", {Num(-2)})); }},
        {"slice to a negative end", "return show([1, 2, 3].slice(1, -1))", "[2]",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2), Num(3)}), "slice", {Num(1), Num(-1)})); }},
        {"slice past the end", "return show([1, 2, 3].slice(5))", "[]",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2), Num(3)}), "slice", {Num(5)})); }},
        {"splice replaces", "var a = [1, 2, 3, 4]; return show(a.splice(1, 2, 'a')) + ' | ' + show(a)",
         "[2,3] | [1,\"a\",4]", [] {
             // Starting at 1 and deleting 2 takes out the 2 and the 3. One item goes in, so the 4
             // moves down from index 3 to index 2 and the length drops from 4 to 3.
             RValue a = T::Literal({Num(1), Num(2), Num(3), Num(4)});
             return T::Both(T::Call(a, "splice", {Num(1), Num(2), Str("a")}), a);
         }},
        {"splice inserts more than it deletes",
         "var a = [1, 2, 3, 4]; return show(a.splice(1, 1, 'a', 'b', 'c')) + ' | ' + show(a)",
         "[2] | [1,\"a\",\"b\",\"c\",3,4]", [] {
             // One element goes out and three come in, so the tail 3, 4 has to move up by two,
             // from indices 2 and 3 to 4 and 5, and the length grows from 4 to 6.
             RValue a = T::Literal({Num(1), Num(2), Num(3), Num(4)});
             return T::Both(T::Call(a, "splice", {Num(1), Num(1), Str("a"), Str("b"), Str("c")}), a);
         }},
        {"splice from the end", "var a = [1, 2, 3]; return show(a.splice(-1, 5)) + ' | ' + show(a)", "[3] | [1,2]",
         [] {
             // A negative start counts from the end: 3 - 1 gives index 2. Only one element is left
             // from there, so the count of 5 is cut to 1.
             RValue a = T::Literal({Num(1), Num(2), Num(3)});
             return T::Both(T::Call(a, "splice", {Num(-1), Num(5)}), a);
         }},
        {"splice without a count deletes nothing", nullptr, "[] | [1,2,3,4]", [] {
             // A missing count is taken as 0 here. Node.js would remove everything from index 1
             // on, which is why the row has no script.
             RValue a = T::Literal({Num(1), Num(2), Num(3), Num(4)});
             return T::Both(T::Call(a, "splice", {Num(1)}), a);
         }},
        // Element writes.
        {"writing past the end fills with undefined", nullptr, "[undefined,undefined,7]", [] {
             // The write to index 2 creates slots 0 and 1 as well, and they hold undefined instead
             // of being holes. Under Node.js they would be holes and show as "_".
             RValue a = T::Literal({});
             JS_Put(a.obj, Num(7), "2", false);
             return Show(a);
         }},
        {"an index name with leading zeros", nullptr, "[undefined,1]", [] {
             // The name is read as the number 1, so the array grows to two elements. In ECMAScript
             // "01" is not an array index and would become an ordinary property.
             RValue a = T::Literal({});
             JS_Put(a.obj, Num(1), "01", false);
             return Show(a);
         }},
        {"an index beyond 32 signed bits", nullptr, "RangeError", [] {
             // 2147483648 is 2 to the power 31, one more than the largest signed 32-bit number, so
             // it must be refused and not wrap round to a negative slot.
             RValue a = T::Literal({});
             JS_Put(a.obj, Num(1), "2147483648", false);
             return Show(a);
         }},
        {"an index beyond what a store may hold", nullptr, "RangeError", [] {
             // This index does fit 32 signed bits, so it passes that bound and is refused by the
             // smaller limit on the size of an element store.
             RValue a = T::Literal({});
             JS_Put(a.obj, Num(1), "100000000", false);
             return Show(a);
         }},
        // sort.
        {"the default order is by text", "return show([10, 9, 1].sort())", "[1,10,9]",
         [] { return Show(T::Call(T::Literal({Num(10), Num(9), Num(1)}), "sort")); }},
        {"undefined sorts last", "return show(['b', undefined, 'a'].sort())", "[\"a\",\"b\",undefined]",
         [] { return Show(T::Call(T::Literal({Str("b"), RValue(), Str("a")}), "sort")); }},
        {"holes take part in the sort", "return show([3, , 1].sort())", "[1,3,_]",
         [] { return Show(T::Call(T::Literal({Num(3), kHole, Num(1)}), "sort")); }},
        {"a hole sorts by the text of an unset value", nullptr, "[1,3,_,true]",
         [] { return Show(T::Call(T::Literal({Num(3), kHole, Num(1), RValue::Bool(true)}), "sort")); }},
        {"a comparison function", "return show([3, 1, 2].sort(function (a, b) { return a - b; }))", "[1,2,3]",
         [] { return Show(T::Call(T::Literal({Num(3), Num(1), Num(2)}), "sort", {T::Function(F_Subtract)})); }},
        {"a result of 0.5 means equal: equal elements keep their order", nullptr, "[\"a\",\"b\",\"c\"]",
         [] { return Show(T::Call(T::Literal({Str("a"), Str("b"), Str("c")}), "sort", {T::Function(F_Half)})); }},
        {"an undefined comparison", nullptr, "TypeError",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2)}), "sort", {RValue()})); }},
        {"a comparison that empties the array sorts a copy", nullptr, "[]", [] {
             // The array sits in a global because a comparison function is given only the two
             // elements and has no other way to reach the array being sorted.
             g_sorted = T::Literal({Num(3), Num(1), Num(2)});
             T::Call(g_sorted, "sort", {T::Function(F_EmptyingCompare)});
             // The handle is moved to a local and the global cleared, so that the global does not
             // keep the array past the end of this test.
             RValue sorted = g_sorted;
             g_sorted = RValue();
             return Show(sorted);
         }},
        {"sort of an object that is no array", nullptr, "TypeError",
         [] { return Show(T::Method(T::Object({}), RValue::Object(g_JSRealm.arrayPrototype), "sort")); }},
        // The callback methods.
        {"every and some of an empty array", "var c = 0; return show([[].every(even), [].some(even)])",
         "[true,false]", [] {
             return Show(T::Literal({T::Call(T::Literal({}), "every", {T::Function(F_Even)}),
                                     T::Call(T::Literal({}), "some", {T::Function(F_Even)})}));
         }},
        {"every stops at the first false", "log.s = ''; return show([2, 3, 4].every(even)) + ' ' + log.s", "false cc", [] {
             // The log is shared by the rows and has to be emptied first. In the next line the
             // string addition takes g_log by reference, so it is read only after the left side,
             // which makes the calls, has finished.
             g_log.clear();
             return Show(T::Call(T::Literal({Num(2), Num(3), Num(4)}), "every", {T::Function(F_Even)})) + " " + g_log;
         }},
        {"some stops at the first true", "log.s = ''; return show([1, 2, 3].some(even)) + ' ' + log.s", "true cc", [] {
             g_log.clear();
             return Show(T::Call(T::Literal({Num(1), Num(2), Num(3)}), "some", {T::Function(F_Even)})) + " " + g_log;
         }},
        {"forEach skips holes", "log.s = ''; [1, , 3].forEach(logIndex); return log.s", "0 2", [] {
             g_log.clear();
             T::Call(T::Literal({Num(1), kHole, Num(3)}), "forEach", {T::Function(F_LogIndex)});
             return g_log;
         }},
        {"forEach visits only the first length", "log.s = ''; var a = [1, 2]; a.forEach(pushNine); return log.s + ' ' + show(a)",
         "0 1 [1,2,9,9]", [] {
             // Each of the two visits pushes a 9, so the array ends with four elements. Visiting
             // up to the current length instead of the first one would meet the new elements, push
             // again for each and not come to an end.
             g_log.clear();
             RValue a = T::Literal({Num(1), Num(2)});
             T::Call(a, "forEach", {T::Function(F_PushNine)});
             return g_log + " " + Show(a);
         }},
        {"map keeps holes", "return show([1, , 3, ,].map(function (x) { return 2 * x; }))", "[2,_,6,_]",
         [] { return Show(T::Call(T::Literal({Num(1), kHole, Num(3), kHole}), "map", {T::Function(F_Double)})); }},
        {"filter", "return show([1, 2, 3, 4].filter(even))", "[2,4]",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2), Num(3), Num(4)}), "filter", {T::Function(F_Even)})); }},
        {"reduce from the first element", "log.s = ''; return show([1, 2, 3].reduce(add)) + ' ' + log.s", "6 cc", [] {
             // Without a start value the 1 is taken as the running value, so three elements need
             // two calls: 1 + 2 = 3, then 3 + 3 = 6.
             g_log.clear();
             return Show(T::Call(T::Literal({Num(1), Num(2), Num(3)}), "reduce", {T::Function(F_Add)})) + " " + g_log;
         }},
        {"reduce from a start", "log.s = ''; return show([1, 2, 3].reduce(add, 10)) + ' ' + log.s", "16 ccc", [] {
             // With a start value each element gets a call: 10 + 1 = 11, 11 + 2 = 13, 13 + 3 = 16,
             // hence three marks in the log.
             g_log.clear();
             return Show(T::Call(T::Literal({Num(1), Num(2), Num(3)}), "reduce", {T::Function(F_Add), Num(10)})) + " " + g_log;
         }},
        {"reduce of nothing", nullptr, "unset",
         [] { return Show(T::Call(T::Literal({}), "reduce", {T::Function(F_Add)})); }},
        {"reduceRight walks down", "return show([1, 2, 3].reduceRight(function (a, b) { return '' + a + b; }, ''))",
         "\"321\"",
         [] { return Show(T::Call(T::Literal({Num(1), Num(2), Num(3)}), "reduceRight", {T::Function(F_Concatenate), Str("")})); }},
        {"map without a callback", "return [1].map(5)", "TypeError",
         [] { return Show(T::Call(T::Literal({Num(1)}), "map", {Num(5)})); }},
        // String objects and String.prototype.
        {"a String object counts UTF-16 units", "return show(new String('h\u00e9llo').length)", "5",
         [] { return Show(T::Get(T::Text("h\u00e9llo").obj, "length")); }},
        {"an index reads one character", "return show(new String('h\u00e9llo')[1])", "\"\u00e9\"",
         [] { return Show(T::Get(T::Text("h\u00e9llo").obj, "1")); }},
        {"an index is enumerable", "return show(Object.keys(new String('a')))", "[\"0\"]",
         [] { return Show(T::Static("Object", "keys", {T::Text("a")})); }},
        {"charAt outside the text", "return show('abc'.charAt(5))", "\"\"",
         [] { return Show(T::Call(T::Text("abc"), "charAt", {Num(5)})); }},
        {"charCodeAt outside the text", nullptr, "0", [] { return Show(T::Call(T::Text("abc"), "charCodeAt", {Num(5)})); }},
        {"charCodeAt of a surrogate", "return show('\xf0\x9f\x98\x80'.charCodeAt(1))", "56832",
         [] { return Show(T::Call(T::Text("\xf0\x9f\x98\x80"), "charCodeAt", {Num(1)})); }},
        {"replace the first match with $&", "return show('a-b-c'.replace('-', '[$&]'))", "\"a[-]b-c\"",
         [] { return Show(T::Call(T::Text("a-b-c"), "replace", {Str("-"), Str("[$&]")})); }},
        {"replace with $$", "return show('abc'.replace('b', '$$'))", "\"a$c\"",
         [] { return Show(T::Call(T::Text("abc"), "replace", {Str("b"), Str("$$")})); }},
        {"replace with an unknown pattern", "return show('abc'.replace('b', '$x'))", "\"a$xc\"",
         [] { return Show(T::Call(T::Text("abc"), "replace", {Str("b"), Str("$x")})); }},
        {"replace with the parts around", "return show('abc'.replace('b', \"$`$'\"))", "\"aacc\"",
         [] { return Show(T::Call(T::Text("abc"), "replace", {Str("b"), Str("$`$'")})); }},
        {"replace with a trailing $", "return show('abc'.replace('b', 'x$'))", "\"ax$c\"",
         [] { return Show(T::Call(T::Text("abc"), "replace", {Str("b"), Str("x$")})); }},
        {"replace without a match", "return show('abc'.replace('z', 'y'))", "\"abc\"",
         [] { return Show(T::Call(T::Text("abc"), "replace", {Str("z"), Str("y")})); }},
        {"a replacement function gets a byte offset", nullptr, "\"\u00e92\"",
         [] { return Show(T::Call(T::Text("\u00e9b"), "replace", {Str("b"), T::Function(F_SecondText)})); }},
        {"slice from the end", "return show('abcdef'.slice(-2))", "\"ef\"",
         [] { return Show(T::Call(T::Text("abcdef"), "slice", {Num(-2)})); }},
        {"slice counts UTF-16 units", "return show('x\xf0\x9f\x98\x80" "y'.slice(1, 3))", "\"\xf0\x9f\x98\x80\"",
         [] { return Show(T::Call(T::Text("x\xf0\x9f\x98\x80" "y"), "slice", {Num(1), Num(3)})); }},
        {"substring swaps", "return show('abcdef'.substring(4, 1))", "\"bcd\"",
         [] { return Show(T::Call(T::Text("abcdef"), "substring", {Num(4), Num(1)})); }},
        {"indexOf in UTF-16 units", "return show('x\xf0\x9f\x98\x80" "y'.indexOf('y'))", "3",
         [] { return Show(T::Call(T::Text("x\xf0\x9f\x98\x80" "y"), "indexOf", {Str("y")})); }},
        {"indexOf from a position", "return show('abab'.indexOf('b', 2))", "3",
         [] { return Show(T::Call(T::Text("abab"), "indexOf", {Str("b"), Num(2)})); }},
        {"lastIndexOf", "return show(['abca'.lastIndexOf('a'), 'abca'.lastIndexOf('a', 2), 'a'.lastIndexOf('abc')])",
         "[3,0,-1]", [] {
             // In "abca" the letter stands at 0 and 3. Searching down from position 2 passes over
             // the one at 3 and finds 0. The last call looks for something longer than the text
             // itself, which must give -1 and not a negative start position.
             RValue t = T::Text("abca");
             return Show(T::Literal({T::Call(t, "lastIndexOf", {Str("a")}), T::Call(t, "lastIndexOf", {Str("a"), Num(2)}),
                                     T::Call(T::Text("a"), "lastIndexOf", {Str("abc")})}));
         }},
        {"trim the set",
         "return show((String.fromCharCode(32, 9, 10, 12, 13, 160, 8232, 8233) + 'ab c' + String.fromCharCode(8233)).trim())",
         "\"ab c\"",
         [] { return Show(T::Call(T::Text(" \t\n\f\r\u00a0\u2028\u2029ab c\u2029"), "trim")); }},
        {"trim keeps a vertical tab and U+3000", nullptr, "\"\vab\u3000\"",
         [] { return Show(T::Call(T::Text("\vab\u3000"), "trim")); }},
        {"toUpperCase", "return show('h\u00e9llo'.toUpperCase())", "\"H\u00c9LLO\"",
         [] { return Show(T::Call(T::Text("h\u00e9llo"), "toUpperCase")); }},
        {"simple mappings only", nullptr, "[\"\u00df\",\"i\"]", [] {
             return Show(T::Literal({T::Call(T::Text("\u00df"), "toUpperCase"), T::Call(T::Text("\u0130"), "toLowerCase")}));
         }},
        {"fromCharCode joins a pair", "return show(String.fromCharCode(0xD83D, 0xDE00, 65.7))", "\"\xf0\x9f\x98\x80" "A\"",
         [] { return Show(T::Static("String", "fromCharCode", {Num(0xD83D), Num(0xDE00), Num(65.7)})); }},
        {"fromCharCode stops at 0", nullptr, "\"A\"",
         [] { return Show(T::Static("String", "fromCharCode", {Num(65), Num(0), Num(66)})); }},
        {"toString of String.prototype", nullptr, "TypeError",
         [] { return Show(T::Call(RValue::Object(g_JSRealm.stringPrototype), "toString")); }},
        {"String called as a function", "return show([String(5), String()])", "[\"5\",\"\"]", [] {
             RValue five = Num(5), a, b;
             JS_String_Call(a, nullptr, nullptr, 1, &five);
             JS_String_Call(b, nullptr, nullptr, 0, nullptr);
             return Show(T::Literal({a, b}));
         }},
        {"concat", "return show('a'.concat(1, 'b'))", "\"a1b\"",
         [] { return Show(T::Call(T::Text("a"), "concat", {Num(1), Str("b")})); }},
        {"localeCompare", "return show(['a'.localeCompare('b'), 'b'.localeCompare('b')])", "[-1,0]", [] {
             return Show(T::Literal({T::Call(T::Text("a"), "localeCompare", {Str("b")}), T::Call(T::Text("b"), "localeCompare", {Str("b")})}));
         }},
        {"match is not built", nullptr, "ReferenceError", [] { return Show(T::Call(T::Text("a"), "match", {Str("a")})); }},
        // split.
        {"split keeps empty pieces", "return show('a,b,,c'.split(','))", "[\"a\",\"b\",\"\",\"c\"]",
         [] { return Show(T::Call(T::Text("a,b,,c"), "split", {Str(",")})); }},
        {"split between characters", "return show('a\u00e9\u20ac'.split(''))", "[\"a\",\"\u00e9\",\"\u20ac\"]",
         [] { return Show(T::Call(T::Text("a\u00e9\u20ac"), "split", {Str("")})); }},
        {"split of the empty text", "return show([''.split(','), ''.split('')])", "[[\"\"],[]]", [] {
             // The empty text splits into one empty piece at a comma, but into no pieces between
             // characters, so the two results have lengths 1 and 0.
             return Show(T::Literal({T::Call(T::Text(""), "split", {Str(",")}), T::Call(T::Text(""), "split", {Str("")})}));
         }},
        {"split with a limit", "return show(['a,b,c'.split(',', 2), 'a,b,c'.split(',', 0)])",
         "[[\"a\",\"b\"],[]]", [] {
             RValue t = T::Text("a,b,c");
             return Show(T::Literal({T::Call(t, "split", {Str(","), Num(2)}), T::Call(t, "split", {Str(","), Num(0)})}));
         }},
        {"an undefined limit gives nothing", nullptr, "[]",
         [] { return Show(T::Call(T::Text("a,b"), "split", {Str(","), RValue()})); }},
        {"split without a separator", "return show('a,b'.split())", "[\"a,b\"]",
         [] { return Show(T::Call(T::Text("a,b"), "split")); }},
        {"an undefined separator is its text", nullptr, "[\"x\",\"y\"]",
         [] { return Show(T::Call(T::Text("xundefinedy"), "split", {RValue()})); }},
        {"a separator at the end", "return show('x,'.split(','))", "[\"x\",\"\"]",
         [] { return Show(T::Call(T::Text("x,"), "split", {Str(",")})); }},
        // The Object constructor's statics and Object.prototype.
        {"keys lists enumerable names", "return show(Object.keys({a: 1}))", "[\"a\"]",
         [] { return Show(T::Static("Object", "keys", {T::Object({{"a", Num(1)}})})); }},
        {"keys of a literal array", "return show(Object.keys(['a', 'b']))", "[\"0\",\"1\"]",
         [] { return Show(T::Static("Object", "keys", {T::Literal({Str("a"), Str("b")})})); }},
        {"keys of a constructed array lists no elements", nullptr, "[]",
         [] { return Show(T::Static("Object", "keys", {T::Construct({Str("a"), Str("b")})})); }},
        {"own names of an array", "return show(Object.getOwnPropertyNames(new Array('a', 'b')))",
         "[\"0\",\"1\",\"length\"]",
         [] { return Show(T::Static("Object", "getOwnPropertyNames", {T::Construct({Str("a"), Str("b")})})); }},
        {"own names of an empty object", "return show(Object.getOwnPropertyNames({}))", "[]",
         [] { return Show(T::Static("Object", "getOwnPropertyNames", {T::Object({})})); }},
        {"the prototype of Object.prototype", "return show(Object.getPrototypeOf(Object.prototype))", "null",
         [] { return Show(T::Static("Object", "getPrototypeOf", {RValue::Object(g_JSRealm.objectPrototype)})); }},
        {"getPrototypeOf of a number", nullptr, "TypeError",
         [] { return Show(T::Static("Object", "getPrototypeOf", {Num(5)})); }},
        {"create with no prototype", "return show(Object.getPrototypeOf(Object.create(null)))", "null",
         [] { return Show(T::Static("Object", "getPrototypeOf", {T::Static("Object", "create", {RValue::Null()})})); }},
        {"create with properties",
         "var p = {}; var o = Object.create(p, {a: {value: 1}});"
         " return show(o.a) + ' | ' + show(Object.getPrototypeOf(o) === p && !('a' in p))",
         "1 | true", [] {
             // The outer object of the second argument names the properties, and each value in it
             // is a descriptor: a is defined from {value: 1}.
             RValue p = T::Object({});
             RValue o = T::Static("Object", "create", {p, T::Object({{"a", T::Object({{"value", Num(1)}})}})});
             // Checks that the new object points to p itself and that the property went onto the
             // new object and not onto p. Reading a name that is found nowhere gives an unset
             // value.
             const bool linked = o.obj->prototype == p.obj && T::Get(p.obj, "a").kind == VALUE_UNSET;
             return T::Both(T::Get(o.obj, "a"), RValue::Bool(linked));
         }},
        {"create with undefined properties", nullptr, "TypeError",
         [] { return Show(T::Static("Object", "create", {T::Object({}), RValue()})); }},
        {"one bad descriptor defines nothing",
         "var o = {}; try { Object.defineProperties(o, {a: {value: 1}, b: {get: 5}}); } catch (e) {"
         " return e.name + ' ' + show('a' in o) }",
         "TypeError false", [] {
             RValue o = T::Object({});
             // The case needs a trap of its own, because it goes on to look at the object after
             // the error. The row's outer trap must stay clear, or Outcome would answer just
             // "TypeError" and drop the second half of the text.
             ErrorTrap trap;
             // The first descriptor is good and the second is not, as 5 cannot be a getter. That
             // "a" is absent afterwards shows that the descriptors are checked before any of them
             // is applied.
             T::Static("Object", "defineProperties",
                       {o, T::Object({{"a", T::Object({{"value", Num(1)}})}, {"b", T::Object({{"get", Num(5)}})}})});
             return std::string(trap.Raised() ? "TypeError " : "none ") + Show(RValue::Bool(JS_FindOwnValue(o.obj, "a")));
         }},
        {"defineProperty then the descriptor",
         "var o = {}; Object.defineProperty(o, 'x', {value: 2, writable: true});"
         " var d = Object.getOwnPropertyDescriptor(o, 'x'); return show([d.value, d.writable, d.enumerable])",
         "[2,true,false]", [] {
             RValue o = T::Object({});
             T::Static("Object", "defineProperty", {o, Str("x"), T::Object({{"value", Num(2)}, {"writable", RValue::Bool(true)}})});
             RValue d = T::Static("Object", "getOwnPropertyDescriptor", {o, Str("x")});
             return Show(T::Literal({T::Get(d.obj, "value"), T::Get(d.obj, "writable"), T::Get(d.obj, "enumerable")}));
         }},
        {"a property whose value is undefined has no descriptor", nullptr, "undefined", [] {
             // The property exists but holds undefined, and the descriptor lookup treats that like
             // a missing one. Node.js would answer a descriptor object, so there is no script.
             RValue o = T::Object({{"x", RValue()}});
             return Show(T::Static("Object", "getOwnPropertyDescriptor", {o, Str("x")}));
         }},
        {"sealed, not frozen", "var o = Object.seal({a: 1}); return show([Object.isSealed(o), Object.isFrozen(o)])",
         "[true,false]", [] {
             RValue o = T::Static("Object", "seal", {T::Object({{"a", Num(1)}})});
             return Show(T::Literal({T::Static("Object", "isSealed", {o}), T::Static("Object", "isFrozen", {o})}));
         }},
        {"only enumerable properties count for isFrozen", nullptr, "true", [] {
             RValue o = T::Object({});
             // The property is stored directly with the hidden attribute, and nothing freezes it.
             // Extensions have to be switched off as well, since an object that can still grow
             // does not count as frozen.
             JS_StoreProperty(o.obj, "w", Num(1), JS_ATTR_HIDDEN);
             T::Static("Object", "preventExtensions", {o});
             return Show(T::Static("Object", "isFrozen", {o}));
         }},
        {"a frozen object ignores a quiet write",
         "var o = Object.freeze({a: 1}); o.a = 2; o.b = 3; return show([o.a, o.b, Object.isFrozen(o)])",
         "[1,undefined,true]", [] {
             RValue o = T::Static("Object", "freeze", {T::Object({{"a", Num(1)}})});
             JS_Put(o.obj, Num(2), "a", false);
             JS_Put(o.obj, Num(3), "b", false);
             RValue b = T::Get(o.obj, "b");
             // The refused property reads as unset here, where a script sees undefined. Without
             // this step it would land in the literal as a hole and show as "_".
             return Show(T::Literal({T::Get(o.obj, "a"), b.kind == VALUE_UNSET ? RValue() : b,
                                     T::Static("Object", "isFrozen", {o})}));
         }},
        {"a frozen object refuses a strict write", "'use strict'; var o = Object.freeze({a: 1}); o.a = 2;",
         "TypeError", [] {
             RValue o = T::Static("Object", "freeze", {T::Object({{"a", Num(1)}})});
             // The last argument asks for a strict write, which throws where the quiet writes of
             // the row before are ignored.
             JS_Put(o.obj, Num(2), "a", true);
             return Show(o);
         }},
        {"a frozen array keeps its elements", "var a = Object.freeze([1, 2]); a[0] = 9; return show(a)", "[1,2]", [] {
             RValue a = T::Static("Object", "freeze", {T::Literal({Num(1), Num(2)})});
             JS_Put(a.obj, Num(9), "0", false);
             return Show(a);
         }},
        {"pushing onto a frozen array throws and adds nothing",
         "var a = Object.freeze([1, 2]); try { a.push(3); } catch (e) {} return show(a)", "[1,2]", [] {
             RValue a = T::Static("Object", "freeze", {T::Literal({Num(1), Num(2)})});
             {
                 ErrorTrap caught;  // the catch around the push
                 T::Call(a, "push", {Num(3)});
                 // A push that fails to throw, or throws something else, comes back as a text of
                 // its own, so the row fails with the reason and not with a comparison of two
                 // arrays that might even agree.
                 if (!caught.Says("TypeError")) return std::string("pushed without a TypeError");
             }
             return Show(a);
         }},
        {"freezing twice with NaN inside", "var o = {n: NaN}; Object.freeze(o); Object.freeze(o); return show('ok')",
         "\"ok\"", [] {
             RValue o = T::Object({{"n", Num(NAN)}});
             T::Static("Object", "freeze", {o});
             // The second freeze meets a property that may no longer change. NaN is not equal to
             // itself, so comparing the old and new value with a plain == would take it for a
             // change and refuse.
             T::Static("Object", "freeze", {o});
             return Show(Str("ok"));
         }},
        {"isExtensible after preventExtensions", "return show(Object.isExtensible(Object.preventExtensions({})))",
         "false", [] {
             return Show(T::Static("Object", "isExtensible", {T::Static("Object", "preventExtensions", {T::Object({})})}));
         }},
        {"hasOwnProperty", "var o = {a: 1}; return show([o.hasOwnProperty('a'), o.hasOwnProperty('toString')])",
         "[true,false]", [] {
             RValue o = T::Object({{"a", Num(1)}});
             return Show(T::Literal({T::Call(o, "hasOwnProperty", {Str("a")}), T::Call(o, "hasOwnProperty", {Str("toString")})}));
         }},
        {"propertyIsEnumerable gives a number", nullptr, "[0,1]", [] {
             // The method answers 0 or 1 instead of false or true. Show keeps numbers and booleans
             // apart, so the row cannot be shared with Node.js.
             RValue o = T::Object({{"a", Num(1)}});
             return Show(T::Literal({T::Call(o, "propertyIsEnumerable", {Str("x")}), T::Call(o, "propertyIsEnumerable", {Str("a")})}));
         }},
        {"isPrototypeOf of a number", "return show(Object.prototype.isPrototypeOf(3))", "false",
         [] { return Show(T::Call(RValue::Object(g_JSRealm.objectPrototype), "isPrototypeOf", {Num(3)})); }},
        {"toString of an object", "return show(({}).toString())", "\"[object Object]\"",
         [] { return Show(T::Call(T::Object({}), "toString")); }},
        {"toString of Function.prototype", nullptr, "\"[object [[Function]]]\"", [] {
             // The method is taken from Object.prototype, because the toString that
             // Function.prototype itself offers throws on this object, as a later row shows.
             return Show(T::Method(RValue::Object(g_JSRealm.functionPrototype), RValue::Object(g_JSRealm.objectPrototype), "toString"));
         }},
        {"Object() makes an object", "return show(typeof Object() + ' ' + typeof Object(null))", "\"object object\"",
         [] {
             std::string text;
             for (RValue argument : {RValue::Null(), RValue()}) {
                 RValue made;
                 // The argument count comes from the comparison: 1 for null and 0 for undefined.
                 // The two rounds therefore cover Object(null) and Object() without arguments.
                 JS_Object_CallAsFunction(made, nullptr, nullptr, argument.Kind() == VALUE_NULL, &argument);
                 text += text.empty() ? "" : " ";
                 text += made.Kind() == VALUE_OBJECT && JS_HasClass(made.obj, JS_CLASS_OBJECT) ? "object" : "other";
             }
             return Show(Str(text.c_str()));
         }},
        // Function.prototype.
        {"apply with null passes nothing", "return show(f.apply(o, null))", "\"o\"",
         [] { return Show(T::Call(T::Function(F_Recorder), "apply", {T::Object({{"tag", Str("o")}}), RValue::Null()})); }},
        {"apply with undefined this takes the global object", "return show(f.apply(undefined, [1, 2]))",
         "\"global 1 2\"",
         [] { return Show(T::Call(T::Function(F_Recorder), "apply", {RValue(), T::Literal({Num(1), Num(2)})})); }},
        {"apply truncates the length", "return show(f.apply(o, {length: 2.7, 0: 'a', 1: 'b', 2: 'c'}))",
         "\"o \"a\" \"b\"\"", [] {
             // The length 2.7 is cut to 2, so "a" and "b" are passed on and the element at 2 is
             // not. The list is a plain object, which also shows that apply does not insist on an
             // array.
             RValue list = T::Object({{"length", Num(2.7)}, {"0", Str("a")}, {"1", Str("b")}, {"2", Str("c")}});
             return Show(T::Call(T::Function(F_Recorder), "apply", {T::Object({{"tag", Str("o")}}), list}));
         }},
        {"apply passes a missing element unset", nullptr, "\"o \"a\" unset\"", [] {
             // The length promises two elements but only "0" exists. The second argument is still
             // passed, and keeps the unset kind instead of becoming undefined.
             RValue list = T::Object({{"length", Num(2)}, {"0", Str("a")}});
             return Show(T::Call(T::Function(F_Recorder), "apply", {T::Object({{"tag", Str("o")}}), list}));
         }},
        {"apply of a number list", "return f.apply(o, 3)", "TypeError",
         [] { return Show(T::Call(T::Function(F_Recorder), "apply", {T::Object({}), Num(3)})); }},
        {"apply of a huge length", "return f.apply(o, {length: 4294967295})", "RangeError", [] {
             return Show(T::Call(T::Function(F_Recorder), "apply", {T::Object({}), T::Object({{"length", Num(4294967295.0)}})}));
         }},
        {"apply on what cannot be called", "return Function.prototype.apply.call({}, null)", "TypeError",
         [] { return Show(T::Method(T::Object({}), RValue::Object(g_JSRealm.functionPrototype), "apply")); }},
        {"call passes the rest", "return show(f.call(o, 1, 'b'))", "\"o 1 \"b\"\"",
         [] { return Show(T::Call(T::Function(F_Recorder), "call", {T::Object({{"tag", Str("o")}}), Num(1), Str("b")})); }},
        {"call with nothing", "return show(f.call())", "\"global\"",
         [] { return Show(T::Call(T::Function(F_Recorder), "call")); }},
        {"Function.prototype answers undefined", "return show(Function.prototype())", "undefined",
         [] { return Show(T::Call(RValue::Object(g_JSRealm.functionPrototype), "call")); }},
        {"toString of a built-in", nullptr, "\"function () {}\"",
         [] { return Show(T::Call(T::Function(F_Recorder), "toString")); }},
        {"toString of Function.prototype itself", nullptr, "TypeError",
         [] { return Show(T::Call(RValue::Object(g_JSRealm.functionPrototype), "toString")); }},
        {"bind is not built", nullptr, "ReferenceError",
         [] { return Show(T::Call(T::Function(F_Recorder), "bind", {T::Object({})})); }},
    };
}

TEST_F(CoreObjects, MethodsGiveTheirCases) {
    for (const Row& row : Rows()) {
        // Each row gets a new trap, so an error in one cannot be taken for the outcome of the
        // next. The comparison below does not stop the test, so one run reports all the rows that
        // fail.
        ErrorTrap trap;
        const std::string text = row.run();
        EXPECT_EQ(Outcome(trap, text), row.expected) << row.why;
    }
}

TEST_F(CoreObjects, SortingAMillionNumbersWithAFunctionStaysOffTheStack) {
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 generator(98);
    // Whole numbers: the comparison's result is truncated to an integer.
    std::uniform_int_distribution<int32_t> number(-1000000, 1000000);
    // A million values are enough that a working copy, or a recursion as deep as the array is
    // long, would overflow an ordinary stack. Differences reach at most 2000000 either way, so the
    // comparison's result fits a 32-bit integer.
    std::vector<RValue> values(1000000);
    for (RValue& v : values) v = Num((double)number(generator));
    RValue array = Literal(values);
    values.clear();
    ErrorTrap trap;
    // The answer is not kept: the sort works in place, and the checks below read the array's own
    // store.
    Call(array, "sort", {Function(F_Subtract)});
    EXPECT_FALSE(trap.Raised()) << trap.Text();
    ZZObjectBase* store = Store(array.obj);
    // Has to stop the test on failure, because the loop below would otherwise judge a store of the
    // wrong size.
    ASSERT_EQ(store->slot_count, 1000000);
    int32_t unordered = 0;
    // Counts the neighbours that stand in the wrong order and checks the sum once, so a broken
    // sort gives one message instead of up to a million.
    for (int32_t i = 1; i < store->slot_count; ++i) unordered += store->slots[i - 1].val > store->slots[i].val;
    EXPECT_EQ(unordered, 0);
}

// A String object with its index placeholders made at once, between
// "[[PrimitiveValue_UTF16]]" and "length", as the construct routine lays it
// out; the runtime's own String objects list them only when needed.
RValue StringLaidOut(const char* text) {
    RValue result;
    // Starts from an ordinary object and turns it into a String object by hand: the class name,
    // the prototype that carries the methods, and the hook that answers for its own properties.
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* o = result.obj;
    o->class_name = JS_CLASS_STRING;
    o->prototype = g_JSRealm.stringPrototype;
    o->own_property_hook = JS_String_GetOwnProperty;
    // The order of the stores from here to "length" is part of what is tested, because Listing
    // compares names in walk order.
    JS_StoreProperty(o, JS_PROP_PRIMITIVE_VALUE, RValue::String(text), 0);
    auto* units = new C_UTF16String(text);
    // The flag hands the UTF-16 text over to the property, so it must not be deleted here. The
    // loop may go on using the pointer because the object is still alive.
    JS_StoreProperty(o, JS_PROP_PRIMITIVE_VALUE_UTF16, RValue::Ptr(units), RVFLAG_OWNS_OBJECT);
    // One placeholder for each UTF-16 unit, not for each byte: a word of five letters with one
    // accented letter gets five, though its UTF-8 text has six bytes. The stored value is
    // undefined, and the hook is what supplies the character.
    for (int32_t i = 0; i < units->length; ++i)
        JS_StoreProperty(o, std::to_string(i).c_str(), RValue(), JS_ATTR_MASK);
    JS_StoreProperty(o, "length", RValue::Real(units->length), 0);
    return result;
}

// Every own name with its value and attribute bits, in walk order.
std::string Listing(ZZObjectBase* o) {
    std::string out;
    for (const std::string& name : JS_OwnPropertyNames(o, 0)) {
        RValue own;
        // The value is asked for through the own-property lookup and not taken from the stored
        // entry, so an index shows its character instead of the undefined placeholder.
        JS_GetOwnProperty(o, own, name.c_str());
        // The flags are masked, so only the attribute bits count and a difference in other bits
        // does not make two listings unequal.
        out += name + "=" + Show(own) + "/" + std::to_string(own.flags & JS_ATTR_MASK) + " ";
    }
    return out;
}

// Puts two String objects of the same text through the same steps, one with its indices laid out
// from the start and one that adds them on demand. Their listings must agree in names, order,
// values and attributes after each stage, so a script could not tell which kind it holds.
TEST_F(CoreObjects, AStringObjectListsItsIndicesLateWhereTheyWouldStand) {
    const std::string wide(40, 'w');
    for (const char* text : {"", "a", "abc", "h\u00e9llo", "a text long enough to fill every bucket of the list ..."}) {
        // The counts cover no extra properties, a few, and more than the longest text has
        // characters, so that late placeholders also have to be fitted in front of a long run of
        // other names.
        for (int added : {0, 3, 70}) {
            RValue laidOut = StringLaidOut(text), boxed = Text(text);
            // Taken before anything touches the object, as the base for the check that neither the
            // writes nor the read of "0" adds placeholders.
            const int32_t unlisted = boxed.obj->variable_list->count;
            // Properties added before anything lists the indices; reads
            // through the hook list nothing.
            for (int i = 0; i < added; ++i) {
                const std::string name = std::string("p").append(std::to_string(i));
                for (const RValue& s : {laidOut, boxed}) JS_Put(s.obj, Num(i), name.c_str(), false);
            }
            EXPECT_EQ(Show(Get(boxed.obj, "0")), Show(Get(laidOut.obj, "0"))) << text;
            // The count may have grown only by the properties added by hand. This has to come
            // before the first call of Listing, which does bring the indices in.
            EXPECT_EQ(boxed.obj->variable_list->count, unlisted + added) << text;
            EXPECT_EQ(Listing(boxed.obj), Listing(laidOut.obj)) << text << " after " << added;
            // Deleting an index, defining one and adding a number name.
            for (const RValue& s : {laidOut, boxed}) {
                RValue deleted;
                JS_Delete(s.obj, deleted, "1", false);
                // For a text that starts with "a" this defines the value the index already has,
                // for the others a different one, and for the empty text a new property. What each
                // definition does is not spelled out; both objects just have to react alike.
                JS_DefineOwnProperty(s.obj, "0", With(RValue::String(text[0] == 'a' ? "a" : "?"), 0), false);
                // 90 lies beyond the end of each text, so the name looks like an index but belongs
                // to an added property.
                JS_Put(s.obj, Str("x"), "90", false);
            }
            EXPECT_EQ(Listing(boxed.obj), Listing(laidOut.obj)) << text;
        }
    }
    // The first index name looked up directly lists them all, in place.
    RValue laidOut = StringLaidOut(wide.c_str()), boxed = Text(wide.c_str());
    for (const RValue& s : {laidOut, boxed}) JS_Put(s.obj, Num(1), "q", false);
    RValue deleted;
    // Here nothing has listed the boxed object yet, so the delete itself is the first to need an
    // index. All forty placeholders have to appear ahead of "q", which was added earlier, before
    // the result can match the other object.
    JS_Delete(boxed.obj, deleted, "7", false);
    JS_Delete(laidOut.obj, deleted, "7", false);
    EXPECT_EQ(Listing(boxed.obj), Listing(laidOut.obj));
}

// Asks the shell whether it can find the command and throws the output away; only the exit status
// counts.
bool NodeAvailable() { return std::system("command -v node >/dev/null 2>&1") == 0; }

TEST_F(CoreObjects, AgreesWithNodeWhereTheLanguageDoes) {
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    // The start of the program mirrors the C++ side: show matches Show, and even, add, logIndex
    // and pushNine match the native callbacks. The test "i in v" is what tells a hole from
    // undefined. Each body is run through new Function, so a leading 'use strict' holds for that
    // body alone, and run prints one line for it: the result, or the name of the error.
    std::string program =
        "function show(v) {\n"
        "  if (Array.isArray(v)) { var s = []; for (var i = 0; i < v.length; i++) s.push(i in v ? show(v[i]) : '_');"
        " return '[' + s.join(',') + ']'; }\n"
        "  if (typeof v === 'string') return '\"' + v + '\"';\n"
        "  if (v === null) return 'null';\n"
        "  if (typeof v === 'object' || typeof v === 'function') return 'object';\n"
        "  return String(v);\n"
        "}\n"
        "var o = {tag: 'o'}; globalThis.tag = 'global'; var log = {s: ''};\n"
        "function even(x) { log.s += 'c'; return x % 2 === 0; }\n"
        "function add(a, b) { log.s += 'c'; return a + b; }\n"
        "function logIndex(x, i) { log.s += (log.s ? ' ' : '') + i; }\n"
        "function pushNine(x, i, a) { logIndex(x, i); a.push(9); }\n"
        "function f() { var t = this && this.tag !== undefined ? this.tag : 'none';"
        " for (var i = 0; i < arguments.length; i++) t += ' ' + show(arguments[i]); return t; }\n"
        "function run(body) { try { var r = new Function('show', 'f', 'o', 'log', 'even', 'add', 'logIndex', 'pushNine', body)"
        "(show, f, o, log, even, add, logIndex, pushNine);"
        " console.log(r === undefined ? 'undefined' : r); } catch (e) { console.log(e.name); } }\n";
    std::vector<Row> checked;
    for (const Row& row : Rows()) {
        if (!row.js) continue;
        // The kept rows stay in the order of the calls written to the program, since a line of
        // output is matched to its row by position alone.
        checked.push_back(row);
        const std::string body = row.js;
        program += "run('";
        // The body goes into a single-quoted script string, and only single quotes are escaped. A
        // js text in the table must therefore contain no backslash or line break, as the outer
        // string would read the first as an escape and be cut by the second.
        for (char c : body) program += c == '\'' ? std::string("\\'") : std::string(1, c);
        program += "');\n";
    }
    const std::string path = ::testing::TempDir() + "standard_objects.js";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before node is started on it.
    std::ofstream(path) << program;
    FILE* node = popen(("node " + path).c_str(), "r");
    ASSERT_NE(node, nullptr);
    // A line that does not fit would be split over two reads and shift each later row by one, so
    // what a case prints has to stay shorter than this buffer.
    char line[512];
    for (const Row& row : checked) {
        // A missing line means the script ended early, and nothing after it could be matched to a
        // row, so the test stops here.
        ASSERT_NE(fgets(line, sizeof line, node), nullptr) << row.why;
        std::string got(line);
        if (!got.empty() && got.back() == '\n') got.pop_back();
        EXPECT_EQ(got, row.expected) << row.why << "\n  " << row.js;
    }
    // Waits for node to finish and checks its exit status, which catches a failure that the lines
    // read so far did not show.
    EXPECT_EQ(pclose(node), 0);
}

}  // namespace
