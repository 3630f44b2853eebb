// Property iteration, error objects and the small routines of the object
// model, on objects made directly in the layer.
#include "ScriptObjectFixture.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Builtins.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_ForIn.h"
#include "code/scriptobject/JS_ObjectRoutines.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_Routines.h"

namespace {

using ScriptIteration = ScriptObjectTest;

// Runs the iterator to its end, so it can be used once per iterator. Each text is copied out
// before the next call writes to the same value.
std::vector<std::string> Names(JS_PropertyIterator& iterator) {
    std::vector<std::string> names;
    RValue name;
    while (iterator.Next(name)) names.push_back(name.str->text);
    return names;
}

// The own named properties in the list's own order (bucket by bucket),
// internal "[[...]]" names left out ("[[" alone is a name like any other).
std::vector<std::string> ListOrder(ZZObjectBase* o) {
    std::vector<std::string> names;
    o->variable_list->ForEach([&](const CVariableList::Node* n) {
        // Keys that are not strings are skipped, so array elements would not appear in this list.
        if (n->key.Kind() == VALUE_STRING) {
            const std::string name = n->key.str->text;
            // Searching backwards from position 0 can only match at the very start, which makes
            // this a prefix test; the first half lets the bare "[[" through.
            if (name == "[[" || name.rfind("[[", 0) != 0) names.push_back(name);
        }
    });
    return names;
}

TEST_F(ScriptIteration, ForInListsOwnNamesThenUnshadowedPrototypeNames) {
    ZZObjectBase* proto = NewObject();
    ZZObjectBase* o = NewObject();
    o->prototype = proto;
    for (const char* name : {"a", "b"}) JS_StoreProperty(o, name, RValue::Real(1), JS_ATTR_ASSIGNED);
    // The name "b" is on both objects, so it must be listed once, from the object itself; only "c"
    // is new from the prototype.
    for (const char* name : {"b", "c"}) JS_StoreProperty(proto, name, RValue::Real(2), JS_ATTR_ASSIGNED);
    JS_StoreProperty(o, "hidden", RValue::Real(3), JS_ATTR_HIDDEN);
    JS_StoreProperty(o, "[[", RValue::Real(4), JS_ATTR_ASSIGNED);

    // The order of own names depends on the list's buckets, so it is read from the list instead of
    // being written down here.
    std::vector<std::string> expected = ListOrder(o);
    expected.erase(std::remove(expected.begin(), expected.end(), "hidden"), expected.end());
    expected.push_back("c");
    // The second argument is a mask of attribute bits a property needs in order to be listed; 1
    // asks for enumerable, which leaves "hidden" out.
    JS_PropertyIterator forIn(o, 1);
    // Without this the iterator stays on the object's own names, as the one with mask 0 below
    // does: "c" is not in its result.
    forIn.walkPrototypes = true;
    EXPECT_EQ(Names(forIn), expected);
    // Mask 0 lists the hidden one too, internal names never.
    JS_PropertyIterator all(o, 0);
    EXPECT_EQ(Names(all), ListOrder(o));
}

TEST_F(ScriptIteration, ArraysListElementsBeforeNamedPropertiesAndLeavingEarlyFreesTheChain) {
    // The elements are given assigned attributes because the mask of 1 below would otherwise pass
    // over those that are not enumerable.
    ZZObjectBase* array = NewArray({With(RValue::Real(5), JS_ATTR_ASSIGNED), With(RValue::Real(6), JS_ATTR_ASSIGNED)});
    JS_StoreProperty(array, "x", RValue::Real(1), JS_ATTR_ASSIGNED);
    JS_PropertyIterator iterator(array, 1);
    EXPECT_EQ(Names(iterator), (std::vector<std::string>{"0", "1", "x"}));

    ZZObjectBase* child = NewObject();
    // The child has no names of its own, so the first name fetched already comes from the array,
    // and the walk is then one level deep.
    child->prototype = array;
    RValue argument = RValue::Object(child), made, name;
    F_JS_ForInIterator(made, nullptr, nullptr, 1, &argument);
    ASSERT_EQ(made.Kind(), (uint32_t)VALUE_ITERATOR);
    F_JS_ForInIteratorGetNext(name, nullptr, nullptr, 1, &made);
    EXPECT_STREQ(name.str->text, "0");  // from the prototype: its iterator is alive
    RValue ignored;
    // The loop is left after one of three names, so the delete has to release the iterator of the
    // prototype along with the outer one.
    F_JS_ForInIteratorDelete(ignored, nullptr, nullptr, 1, &made);  // ASan sees any record left
    EXPECT_FALSE(m_trap.Raised());
}

TEST_F(ScriptIteration, ForInBuiltinsAcceptNullAndReportAStrayValue) {
    // The result starts as a number so that the undefined found afterwards must have been written
    // by the call.
    RValue null = RValue::Null(), result = RValue::Real(1);
    F_JS_ForInIterator(result, nullptr, nullptr, 1, &null);
    EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED);
    // Deletes what the null loop produced, which is undefined. A loop over null still runs its
    // cleanup, so this must pass without an error.
    F_JS_ForInIteratorDelete(result, nullptr, nullptr, 1, &result);
    EXPECT_FALSE(m_trap.Raised());
    RValue number = RValue::Real(3);
    F_JS_ForInIteratorGetNext(result, nullptr, nullptr, 1, &number);
    EXPECT_TRUE(m_trap.Says("For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point"));
    EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED);
}

TEST_F(ScriptIteration, ErrorObjectsKeepTheirMessageTextWhateverTheArgument) {
    ZZObjectBase* typeProto = NewObject();
    // The constructor takes the prototype from this global record. It is cleared again at the end,
    // so that no later test sees an object made in this one.
    g_JSRealm.typeErrorPrototype = typeProto;
    struct Case {
        RValue argument;
        int argc;
        const char* message;
    };
    RValue text;
    ZZCreateString(text, "bad");
    // An undefined argument and no argument both give an empty message, not the text "undefined";
    // the number 42 is converted to "42".
    const Case cases[] = {{text, 1, "bad"}, {RValue(), 1, ""}, {RValue::Real(42), 1, "42"}, {RValue(), 0, ""}};
    for (const Case& c : cases) {
        RValue argument = c.argument, error;
        JS_TypeError_Construct(error, nullptr, nullptr, c.argc, &argument);
        ASSERT_EQ(error.Kind(), (uint32_t)VALUE_OBJECT);
        // The class is "Error" even for a type error; the specific kind shows only in the "name"
        // property and the prototype.
        EXPECT_STREQ(error.obj->class_name, "Error");
        EXPECT_EQ(error.obj->prototype, typeProto);
        const RValue* message = JS_FindOwnValue(error.obj, "message");
        ASSERT_TRUE(message);
        EXPECT_STREQ(message->str->text, c.message);
        // The message is neither enumerable, configurable nor writable, so a for-in loop does not
        // list it.
        EXPECT_EQ(message->flags & JS_ATTR_MASK, 0u);
        EXPECT_STREQ(JS_FindOwnValue(error.obj, "name")->str->text, "TypeError");
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    g_JSRealm.typeErrorPrototype = nullptr;
}

TEST_F(ScriptIteration, NewObjectPairsAndTheSmallRoutines) {
    RValue args[4];
    ZZCreateString(args[0], "a");
    args[1] = RValue::Real(1);
    ZZCreateString(args[2], "a");
    args[3] = RValue::Real(2);
    RValue made;
    // The count is of values, not pairs: four values make two properties. Both are named "a", and
    // the later one wins, leaving 2.
    F_JS_NewObject(made, nullptr, nullptr, 4, args);
    EXPECT_EQ(Get(made.obj, "a").val, 2.0);
    EXPECT_EQ(JS_FindOwnValue(made.obj, "a")->flags & JS_ATTR_MASK, JS_ATTR_ASSIGNED);

    // [[HasInstance]]: 1 on the chain, 0 off it or for a number, 2 without a prototype object.
    ZZObjectBase* function = NewObject();
    ZZObjectBase* proto = NewObject();
    *function->GetVarRef(0) = RValue::Object(proto);
    ZZObjectBase* instance = NewObject();
    instance->prototype = proto;
    EXPECT_EQ(JS_HasInstance(function, RValue::Object(instance)), 1);
    // The search starts at the value's prototype and not at the value, so the prototype object is
    // no instance of its own function.
    EXPECT_EQ(JS_HasInstance(function, RValue::Object(proto)), 0);
    EXPECT_EQ(JS_HasInstance(function, RValue::Real(5)), 0);
    *function->GetVarRef(0) = RValue::Real(5);
    // Slot 0 of the function now holds a number in place of a prototype object. The separate
    // answer 2 keeps this case apart from a plain "no".
    EXPECT_EQ(JS_HasInstance(function, RValue::Object(instance)), 2);

    RValue result;
    // The receiver travels in the instance parameter, so a script object has to be cast to fit the
    // signature.
    JS_Object_ToString(result, reinterpret_cast<CInstance*>(instance), nullptr, 0, nullptr);
    EXPECT_STREQ(result.str->text, "[object Object]");
    RValue five = RValue::Real(5);
    // A number has no prototype chain; the answer is a boolean false and not an error.
    JS_Object_IsPrototypeOf(result, reinterpret_cast<CInstance*>(proto), nullptr, 1, &five);
    EXPECT_EQ(result.Kind(), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(result.val, 0.0);
    RValue absent = RValue::Unset();
    JS_Get(instance, absent, "missing");
    // A missing property is reported as unset, which a caller can tell from a property that holds
    // undefined.
    EXPECT_EQ(absent.kind, (uint32_t)VALUE_UNSET);
}

}  // namespace
