// [[DefineOwnProperty]] row by row; the rows where this runtime and
// ECMAScript 5 agree are checked against Node.js as well, when it is there.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "NodeOracle.h"
#include "ScriptObjectFixture.h"
#include "code/Variable_List.h"

namespace {

// The suite tells these getters apart by which function object is stored and never runs them, so
// the numbers they return matter only to a reader.
void F_One(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(1); }
void F_Two(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(2); }

// A property or descriptor: absent (or, as a descriptor, generic), a number,
// undefined, or an accessor whose getter is g1 or g2; with attribute bits.
struct Prop {
    enum Kind { NONE, NUMBER, UNDEFINED, G1, G2 } kind;
    double number;
    // Bit 1 is enumerable, bit 2 configurable and bit 4 writable, so 7 sets all three and 3 is the
    // most an accessor carries in these tables.
    uint32_t flags;
};
// As a current property this stores nothing at all; as a descriptor it becomes an unset value.
constexpr Prop None{Prop::NONE, 0, 0};
constexpr Prop N(double n, uint32_t flags) { return {Prop::NUMBER, n, flags}; }
constexpr Prop Undef(uint32_t flags) { return {Prop::UNDEFINED, 0, flags}; }
constexpr Prop G1(uint32_t flags) { return {Prop::G1, 0, flags}; }
constexpr Prop G2(uint32_t flags) { return {Prop::G2, 0, flags}; }

struct Row {
    const char* why;
    Prop current;
    bool extensible;
    Prop descriptor;
    // For example, "1 n:5 7" means accepted, the number 5 stored, all three flags set. EveryRule
    // also reads the first character on its own to learn whether a rejection is due, so the answer
    // digit has to stay in front.
    const char* expected;  // "accepted stored flags"
    // Rows marked false run only against this runtime; the Node.js comparison leaves them out.
    bool es5;  // ECMAScript 5 gives the same
};

// In the row names, "fixed" means that bit 2 is clear. In the last row the enumerable bit comes
// from the current accessor (0) while configurable and writable come from the descriptor (2 + 4),
// which gives 6; ECMAScript would give 7, hence the false.
const Row kRows[] = {
    {"new property", None, true, N(5, 7), "1 n:5 7", true},
    {"new property on a closed object", None, false, N(5, 7), "0 none 0", true},
    {"an own undefined counts as absent", Undef(7), false, N(5, 7), "0 undefined 7", false},
    {"generic descriptor changes nothing", N(5, 7), true, None, "1 n:5 7", true},
    {"fixed property, same value and flags", N(5, 0), true, N(5, 0), "1 n:5 0", true},
    {"fixed property, another value", N(5, 0), true, N(6, 0), "0 n:5 0", true},
    {"fixed property made writable", N(5, 0), true, N(5, 4), "0 n:5 0", true},
    {"fixed property made configurable", N(5, 0), true, N(5, 2), "0 n:5 0", true},
    {"fixed property made enumerable", N(5, 0), true, N(5, 1), "0 n:5 0", true},
    {"fixed writable property takes a value", N(5, 4), true, N(6, 4), "1 n:6 4", true},
    {"configurable property takes a value", N(5, 2), true, N(6, 2), "1 n:6 2", true},
    {"only enumerable given: the value becomes undefined", N(5, 7), true, Undef(1), "1 undefined 1", false},
    {"data to accessor", N(5, 7), true, G1(3), "1 g1 3", true},
    {"fixed data to accessor", N(5, 4), true, G1(0), "0 n:5 4", true},
    {"accessor redefined as an accessor", G1(3), true, G2(3), "1 g2 3", true},
    {"fixed accessor, another getter", G1(1), true, G2(1), "0 g1 1", true},
    {"fixed accessor, the same getter", G1(1), true, G1(1), "1 g1 1", true},
    {"accessor to data", G1(3), true, N(7, 7), "1 n:7 7", true},
    {"accessor to data keeps only the current enumerable bit", G1(2), true, N(7, 7), "1 n:7 6", false},
};

class DefineOwnProperty : public ScriptObjectTest {
protected:
    // Each test gets its own pair of function objects, and both the stored properties and the
    // descriptors of that test share them. That sharing is what lets Show recognise a getter by
    // its pointer.
    void SetUp() override {
        ScriptObjectTest::SetUp();
        m_g1 = JS_NewNativeFunction(F_One, 0);
        m_g2 = JS_NewNativeFunction(F_Two, 0);
    }
    // Builds both the stored property and the descriptor. An accessor gets a new pair object on
    // every call, so in "fixed accessor, the same getter" the two pairs differ and only their
    // getter is equal; the row passes only if the define compares the functions and not the pairs.
    RValue Make(const Prop& p) {
        RValue v;
        switch (p.kind) {
        // Returns before flags are attached, since a generic descriptor has none to give.
        case Prop::NONE: return RValue::Unset();
        case Prop::NUMBER: v = RValue::Real(p.number); break;
        // A default RValue already reads as undefined, so only the flags are added to it.
        case Prop::UNDEFINED: break;
        case Prop::G1: v = RValue::Object(JS_NewAccessorPair(m_g1, nullptr)); break;
        case Prop::G2: v = RValue::Object(JS_NewAccessorPair(m_g2, nullptr)); break;
        }
        return With(v, p.flags);
    }
    // "accepted stored flags" of the stored property, as the Node.js side
    // prints it.
    std::string Show(int32_t answer, ZZObjectBase* o) {
        // Looks at the object's own value without running a getter. A missing property keeps the
        // defaults and prints "none 0", which differs from an own property that holds undefined.
        const RValue* stored = JS_FindOwnValue(o, "p");
        std::string shown = "none";
        uint32_t flags = 0;
        if (stored) {
            flags = stored->flags & JS_ATTR_MASK;
            if (JS_IsAccessorPair(*stored)) {
                const RValue* getter = JS_PeekSlot(stored->obj, 0);
                // Slot 0 of a pair is its getter. Anything but the two known functions prints
                // "g?", which no row expects, so a lost or swapped getter fails the comparison.
                shown = getter && getter->obj == m_g1 ? "g1" : getter && getter->obj == m_g2 ? "g2" : "g?";
            } else if (stored->Kind() == VALUE_UNDEFINED) {
                shown = "undefined";
            } else {
                char text[32];
                // The %g format prints 5 as "5", just as JavaScript does when it joins a number to
                // a string; a fixed number of decimals would break the match with the Node.js
                // lines.
                snprintf(text, sizeof text, "n:%g", stored->val);
                shown = text;
            }
        }
        // Only JS_DEFINE_DONE counts as accepted. Every other answer prints 0, so the kind of
        // rejection has to be checked through the raw answer.
        return std::to_string(answer == JS_DEFINE_DONE ? 1 : 0) + " " + shown + " " + std::to_string(flags);
    }
    // Works on a new object each time, so a row can be run twice without the first definition
    // affecting the second.
    std::string Run(const Row& row, bool throwFlag, int32_t* answer) {
        ZZObjectBase* o = NewObject();
        if (row.current.kind != Prop::NONE) JS_StoreProperty(o, "p", Make(row.current), row.current.flags);
        // The object is closed only after its current property is in place, the same order NodeRow
        // uses.
        if (!row.extensible) o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
        *answer = JS_DefineOwnProperty(o, "p", Make(row.descriptor), throwFlag);
        return Show(*answer, o);
    }

    ZZObjectBase* m_g1 = nullptr;
    ZZObjectBase* m_g2 = nullptr;
};

TEST_F(DefineOwnProperty, EveryRule) {
    for (const Row& row : kRows) {
        int32_t answer = 0;
        EXPECT_EQ(Run(row, false, &answer), row.expected) << row.why;
        // The expected text holds no throw flag, so its leading digit serves both runs of a row.
        const bool rejected = row.expected[0] == '0';
        // The second run wants only the answer code; the shown text is dropped because the first
        // run has compared it.
        Run(row, true, &answer);
        EXPECT_EQ(answer, rejected ? JS_DEFINE_REJECTED_THROW : JS_DEFINE_DONE) << row.why;
    }
    // A rejection under the throw flag comes back as an answer code and must not raise a script
    // error by itself.
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// The descriptor as a script object literal.
std::string JsDescriptor(const Prop& p) {
    // Yields the JavaScript words for one attribute bit.
    auto flag = [&](uint32_t bit) { return (p.flags & bit) ? "true" : "false"; };
    // These two fields suit both kinds of property. Writable is added only for data properties,
    // because Object.defineProperty throws a TypeError when a descriptor has both get and
    // writable.
    const std::string common = std::string("enumerable:") + flag(1) + ", configurable:" + flag(2);
    switch (p.kind) {
    case Prop::NONE: return "{}";
    case Prop::G1: return "{get:g1, " + common + "}";
    case Prop::G2: return "{get:g2, " + common + "}";
    case Prop::UNDEFINED: return "{value:undefined, " + common + ", writable:" + flag(4) + "}";
    case Prop::NUMBER: break;
    }
    char number[32];
    snprintf(number, sizeof number, "%g", p.number);
    // For N(5, 3) this gives "{value:5, enumerable:true, configurable:true, writable:false}". All
    // fields are written out, so no attribute falls back to a default on the Node.js side.
    return std::string("{value:") + number + ", " + common + ", writable:" + flag(4) + "}";
}

// What the Node.js side defines first: the two getters and the line that
// shows the property as Show does.
constexpr char kNodeShow[] =
    "'use strict';\n"
    "function g1() { return 1; }\nfunction g2() { return 2; }\n"
    "function show(ok, o) {\n"
    "  const d = Object.getOwnPropertyDescriptor(o, 'p');\n"
    "  const v = !d ? 'none' : ('get' in d) ? (d.get === g1 ? 'g1' : 'g2')\n"
    "          : d.value === undefined ? 'undefined' : 'n:' + d.value;\n"
    "  const f = d ? (d.enumerable ? 1 : 0) | (d.configurable ? 2 : 0) | (d.writable ? 4 : 0) : 0;\n"
    "  console.log(ok + ' ' + v + ' ' + f);\n"
    "}\n";

// One block: the current property, then the definition and its answer.
std::string NodeRow(const Prop& current, bool extensible, const std::string& descriptor) {
    // The braces give every row its own scope; without them the repeated const o and let ok would
    // be redeclarations, and the whole program would fail to parse.
    std::string block = "{ const o = {};\n";
    if (current.kind != Prop::NONE) block += "  Object.defineProperty(o, 'p', " + JsDescriptor(current) + ");\n";
    if (!extensible) block += "  Object.preventExtensions(o);\n";
    // Object.defineProperty reports a rejection by throwing, so the catch turns it into the 0 that
    // Show prints. The property is shown in either case, which also proves that a rejected
    // definition left it unchanged.
    return block + "  let ok = 1;\n  try { Object.defineProperty(o, 'p', " + descriptor +
           "); } catch (e) { ok = 0; }\n  show(ok, o);\n}\n";
}

TEST_F(DefineOwnProperty, AgreesWithNodeWhereTheLanguageDoes) {
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    std::string program = kNodeShow;
    // Remembers which row each output line belongs to, since skipped rows make the line number
    // differ from the index in kRows.
    std::vector<const Row*> checked;
    for (const Row& row : kRows) {
        if (!row.es5) continue;
        checked.push_back(&row);
        program += NodeRow(row.current, row.extensible, JsDescriptor(row.descriptor));
    }
    const std::vector<std::string> lines = NodeLines(program, "define_rows");
    // Must stop the test on a mismatch, because the loop below uses the line index on the list of
    // rows; a program that broke off early would print fewer lines.
    ASSERT_EQ(lines.size(), checked.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], checked[i]->expected) << checked[i]->why;
}

// Descriptors written by scripts name only some fields: the others keep
// the property's (an empty one changes nothing).
struct ScriptRow {
    const char* why;
    Prop current;
    const char* descriptor;  // the object literal, as Node.js reads it
    const char* expected;    // "accepted stored flags"
    // Left null, Node.js is held to the same text as this runtime.
    const char* node = nullptr;  // Node.js's answer, where this runtime's differs
};

// On a new property the fields left out count as false, so "{value:6}" ends with flags 0. Turning
// data into an accessor drops the writable bit (7 becomes 3), and turning an accessor back into
// data leaves it off (3 stays 3).
const ScriptRow kScriptRows[] = {
    {"empty descriptor", N(5, 7), "{}", "1 n:5 7"},
    // Unlike ECMAScript, which keeps the value, this runtime's define gives undefined.
    {"enumerable alone", N(5, 7), "{enumerable:false}", "1 undefined 6", "1 n:5 6"},
    {"writable alone", N(5, 7), "{writable:false}", "1 n:5 3"},
    {"value alone keeps the flags", N(5, 7), "{value:6}", "1 n:6 7"},
    {"value alone on a new property", None, "{value:6}", "1 n:6 0"},
    {"enumerable alone on a new property", None, "{enumerable:true}", "1 undefined 1"},
    {"fixed property made configurable", N(5, 0), "{configurable:true}", "0 n:5 0"},
    {"fixed property given its own value", N(5, 0), "{value:5}", "1 n:5 0"},
    {"writable given back", N(5, 3), "{writable:true}", "1 n:5 7"},
    {"data to accessor keeps enumerable and configurable", N(5, 7), "{get:g1}", "1 g1 3"},
    {"accessor to data", G1(3), "{value:7}", "1 n:7 3"},
    {"accessor given another getter", G1(3), "{get:g2}", "1 g2 3"},
};

TEST_F(DefineOwnProperty, ScriptDescriptorsGiveOnlyTheirFields) {
    for (const ScriptRow& row : kScriptRows) {
        ZZObjectBase* o = NewObject();
        if (row.current.kind != Prop::NONE) JS_StoreProperty(o, "p", Make(row.current), row.current.flags);
        // The literal's fields, as a descriptor object.
        ZZObjectBase* fields = NewObject();
        const std::string text = row.descriptor;
        // Stands in for a parser: a field is recognised when its exact spelling occurs in the
        // row's literal. A new row with another value or spelling needs an entry here, or the
        // field is silently left out; matching is by substring, so "value:50" would also match
        // "value:5".
        const struct {
            const char* written;
            const char* name;
            RValue value;
        } known[] = {{"enumerable:false", "enumerable", RValue::Bool(false)},
                     {"enumerable:true", "enumerable", RValue::Bool(true)},
                     {"writable:false", "writable", RValue::Bool(false)},
                     {"writable:true", "writable", RValue::Bool(true)},
                     {"configurable:true", "configurable", RValue::Bool(true)},
                     {"value:5", "value", RValue::Real(5)},
                     {"value:6", "value", RValue::Real(6)},
                     {"value:7", "value", RValue::Real(7)},
                     {"get:g1", "get", RValue::Object(m_g1)},
                     {"get:g2", "get", RValue::Object(m_g2)}};
        for (const auto& k : known)
            if (text.find(k.written) != std::string::npos) JS_StoreProperty(fields, k.name, k.value, 7);
        RValue descriptor;
        // Zero means that the object was converted; the definition below would be meaningless
        // without that.
        ASSERT_EQ(JS_ToPropertyDescriptor(descriptor, RValue::Object(fields)), 0) << row.why;
        const int32_t answer = JS_DefineOwnProperty(o, "p", descriptor, false);
        EXPECT_EQ(Show(answer, o), row.expected) << row.why;
        // Only attribute bits are stored.
        if (const RValue* stored = JS_FindOwnValue(o, "p")) { EXPECT_EQ(stored->flags & ~JS_ATTR_MASK, 0u) << row.why; }
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(DefineOwnProperty, ScriptDescriptorsAgreeWithNode) {
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    std::string program = kNodeShow;
    // The literal goes in as written, not through JsDescriptor, because the fields it leaves out
    // are the point of the test. All these objects stay extensible.
    for (const ScriptRow& row : kScriptRows) program += NodeRow(row.current, true, row.descriptor);
    const std::vector<std::string> lines = NodeLines(program, "script_descriptor_rows");
    ASSERT_EQ(lines.size(), std::size(kScriptRows));
    for (size_t i = 0; i < lines.size(); ++i) {
        const ScriptRow& row = kScriptRows[i];
        EXPECT_EQ(lines[i], row.node ? row.node : row.expected) << row.why;
    }
}

TEST_F(DefineOwnProperty, GoesThroughTheRoutineTheObjectNamesWhenItIsKnown) {
    // A pointer a script stored under the internal name is not called.
    ZZObjectBase* o = NewObject();
    // The address is no real routine, so calling it would crash the test; a normal definition
    // shows that the stored pointer was passed over.
    o->AddPropertyPtr(JS_PROP_DEFINE_OWN_PROPERTY, reinterpret_cast<void*>(0x1234), 0);
    EXPECT_EQ(JS_DefineOwnProperty(o, "p", With(RValue::Real(1), 7), false), JS_DEFINE_DONE);
    EXPECT_EQ(Get(o, "p").val, 1.0);
    // Inherited from a prototype.
    ZZObjectBase* child = NewObject();
    child->prototype = o;
    // With the child's own entry gone, the nearest one on the chain is the bogus pointer held by
    // its prototype.
    child->variable_list->Remove(child->variable_list->FindByName(JS_PROP_DEFINE_OWN_PROPERTY));
    EXPECT_EQ(JS_DefineOwnProperty(child, "q", With(RValue::Real(2), 7), false), JS_DEFINE_DONE);
    // The property has to land on the child itself, not on the prototype that supplied the routine
    // name.
    EXPECT_EQ(JS_FindOwnValue(child, "q")->val, 2.0);
}

}  // namespace
