// The object model: lookups along the chain, [[CanPut]], [[Delete]],
// descriptors from objects, SameValue and the value tests.
#include <cmath>
#include <string>
#include <utility>

#include "ScriptObjectFixture.h"
#include "base/Console.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Realm.h"
#include "support/ConsoleCapture.h"

namespace {

// A global, because native functions are plain function pointers and cannot capture a test's
// locals. It outlives a test, so a test that counts calls clears it first.
std::vector<ZZObjectBase*> g_getterSelves;
// Records the self it was called with. The fixed 42 lets a test see that a value came from this
// getter and not from a stored property.
void F_RecordSelf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    g_getterSelves.push_back(reinterpret_cast<ZZObjectBase*>(self));
    result = RValue::Real(42);
}
// Used where a function object merely has to exist, as a setter or as something callable. It
// leaves the result untouched.
void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

using ScriptObjects = ScriptObjectTest;

TEST_F(ScriptObjects, OrdinaryObjectsCarryTheGenericRoutines) {
    ZZObjectBase* o = NewObject();
    EXPECT_STREQ(o->class_name, "Object");
    EXPECT_EQ(o->prototype, g_JSRealm.objectPrototype);
    EXPECT_TRUE(o->IsExtensible());
    // Own lookup is a field of the object, whereas delete and define are routines stored as
    // properties under bracketed names. That is why the next two checks go through
    // JS_FindOwnValue.
    EXPECT_EQ(o->own_property_hook, &JS_DefaultGetOwnProperty);
    EXPECT_EQ(JS_FindOwnValue(o, "[[Delete]]")->ptr, reinterpret_cast<void*>(&JS_DefaultDelete));
    // No attribute bits: the entry is neither enumerable, writable nor configurable.
    EXPECT_EQ(JS_FindOwnValue(o, "[[DefineOwnProperty]]")->flags, 0u);
}

// Every stored property as text, in walk order, internal ones included.
std::string StoredProperties(const ZZObjectBase* o) {
    std::string text;
    o->variable_list->ForEach([&](const CVariableList::Node* node) {
        text += std::string(node->key.str->text) + "=" + std::to_string(node->value.v64) + "/" +
                std::to_string(node->value.flags) + " ";
    });
    return text;
}

// Fresh objects share one copy of their internal entries: they look exactly
// like entries of their own, and an object given another routine gets its
// own copies in the same places while the others keep theirs.
TEST_F(ScriptObjects, FreshObjectsShareTheirInternalEntriesUntilOneIsChanged) {
    // Taking the routine by its exact type makes the compiler check it before the cast to void*
    // drops that type.
    const auto defineRoutine = [](JS_DefineOwnPropertyRoutine routine) { return reinterpret_cast<void*>(routine); };
    struct Case {
        const char* what;
        JS_DefineOwnPropertyRoutine define;
    } cases[] = {{"ordinary", JS_DefaultDefineOwnProperty}, {"array", JS_Array_DefineOwnProperty}};
    for (const Case& c : cases) {
        // The reference object: its two internal entries are added one by one, so they are its
        // own. They go in as delete, then define, because the texts compared below depend on walk
        // order.
        ZZObjectBase* copies = AllocObjectBase(0, VALUE_UNSET, false);
        copies->AddPropertyPtr(JS_PROP_DELETE, reinterpret_cast<void*>(&JS_DefaultDelete), 0);
        copies->AddPropertyPtr(JS_PROP_DEFINE_OWN_PROPERTY, defineRoutine(c.define), 0);
        ZZObjectBase* a = AllocObjectBase(0, VALUE_UNSET, false);
        // Left with its shared entries while a is changed, to show that the change does not reach
        // it.
        ZZObjectBase* b = AllocObjectBase(0, VALUE_UNSET, false);
        JS_InitOrdinaryObject(a, c.define);
        JS_InitOrdinaryObject(b, c.define);
        // Ordinary properties are stored next to the internal ones, and this must not end the
        // sharing. "[[Delete]]z" begins like an internal name but is a different key.
        for (ZZObjectBase* o : {copies, a, b})
            for (const char* name : {"x", "y", "[[Delete]]z"}) JS_StoreProperty(o, name, RValue::Real(1), 7);
        EXPECT_EQ(StoredProperties(a), StoredProperties(copies)) << c.what;
        // std::as_const selects the const lookup, which leaves the shared entries as they are, so
        // looking does not disturb what is being checked.
        EXPECT_TRUE(a->variable_list->IsShared(std::as_const(*a->variable_list).FindByName(JS_PROP_DELETE))) << c.what;
        // The count includes shared entries, so it matches that of an object that owns its copies.
        EXPECT_EQ(a->variable_list->count, copies->variable_list->count) << c.what;

        // Gives both objects another define routine. The address 0x1234 is just a recognisable
        // value: nothing here calls it, and no later step may define a property through these two
        // objects.
        for (ZZObjectBase* o : {copies, a})
            o->AddPropertyPtr(JS_PROP_DEFINE_OWN_PROPERTY, reinterpret_cast<void*>(0x1234), 0);
        EXPECT_EQ(StoredProperties(a), StoredProperties(copies)) << c.what;
        // Replacing the define entry gave a its own delete entry as well: the internal entries
        // stop being shared together, not one at a time.
        EXPECT_FALSE(a->variable_list->IsShared(std::as_const(*a->variable_list).FindByName(JS_PROP_DELETE)))
            << c.what;
        EXPECT_EQ(JS_FindOwnValue(b, JS_PROP_DEFINE_OWN_PROPERTY)->ptr, defineRoutine(c.define)) << c.what;
        RValue deleted;
        // Deleting still works on an object whose internal entries are shared, and it removes the
        // object's own property.
        JS_Delete(b, deleted, "x", false);
        EXPECT_EQ(JS_FindOwnValue(b, "x"), nullptr) << c.what;
    }
}

// Arrays share "length" along with their internal entries: reading it leaves
// it shared, and deleting it from one array leaves the others theirs.
TEST_F(ScriptObjects, ArraysShareTheirLengthEntryUntilOneIsChanged) {
    // An ordinary object serves as the array prototype. It is put in place before the arrays are
    // created.
    g_JSRealm.arrayPrototype = NewObject();
    RValue a, b;
    JS_CreateArray(a, 2);
    JS_CreateArray(b, 3);
    // Finds the entry itself, not its value, so that the addresses of two arrays' entries can be
    // compared. The const lookup leaves it shared.
    const auto lengthNode = [](const RValue& array) {
        return std::as_const(*array.obj->variable_list).FindByName("length");
    };
    ASSERT_NE(lengthNode(a), nullptr);
    // One entry serves arrays of length 2 and 3, so the length cannot be stored in it. The reads
    // below must still give 2 and 3, each from its own array.
    EXPECT_EQ(lengthNode(a), lengthNode(b));
    EXPECT_TRUE(a.obj->variable_list->IsShared(lengthNode(a)));
    // Taken before the delete, so that the last check can show b unchanged by what happens to a.
    const std::string stored = StoredProperties(b.obj);
    EXPECT_EQ(StoredProperties(a.obj), stored);
    for (const auto& [array, length] : {std::pair{a, 2.0}, std::pair{b, 3.0}}) {
        RValue read;
        JS_GetProperty(array.obj, read, "length");
        EXPECT_EQ(read.Kind(), (uint32_t)VALUE_REAL);
        EXPECT_EQ(read.val, length);
    }
    EXPECT_TRUE(a.obj->variable_list->IsShared(lengthNode(a))) << "a read changes nothing";

    RValue deleted;
    // The delete succeeds, and afterwards a has one property fewer than b. Removing the entry from
    // the shared set itself would have taken it from b too.
    JS_Delete(a.obj, deleted, "length", false);
    EXPECT_EQ(deleted.Kind(), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(deleted.val, 1.0);
    EXPECT_EQ(lengthNode(a), nullptr);
    EXPECT_EQ(a.obj->variable_list->count, b.obj->variable_list->count - 1);
    EXPECT_TRUE(b.obj->variable_list->IsShared(lengthNode(b)));
    EXPECT_EQ(StoredProperties(b.obj), stored);
}

TEST_F(ScriptObjects, ReusedObjectsForgetTheirClassAndHook) {
    ZZObjectBase* array = NewArray({});
    // Clears the extensible bit along with the other flags before the object is freed. The last
    // check therefore shows that allocation sets the bit again and does not inherit what the
    // previous user left.
    array->flags = 0;
    FreeObjectBase(array);
    ZZObjectBase* again = AllocObjectBase(0, VALUE_UNSET, false);
    EXPECT_EQ(again->class_name, nullptr);
    EXPECT_EQ(again->own_property_hook, nullptr);
    EXPECT_TRUE(again->IsExtensible());
}

TEST_F(ScriptObjects, AGetterOnAPrototypeRunsWithThatPrototypeAsSelf) {
    // The list may still hold entries from another test, and the count below must cover this test
    // alone.
    g_getterSelves.clear();
    ZZObjectBase* proto = NewObject();
    ZZObjectBase* child = NewObject();
    child->prototype = proto;
    JS_StoreProperty(proto, "p", RValue::Object(JS_NewAccessorPair(JS_NewNativeFunction(F_RecordSelf, 0), nullptr)),
                     JS_ATTR_HIDDEN);
    // The read starts at child, finds the pair on proto and returns what the getter gave. The
    // recorded self is proto, the object that holds the pair, not the child being read.
    EXPECT_EQ(Get(child, "p").val, 42.0);
    // Shows that the getter ran exactly once, and makes the index below valid.
    ASSERT_EQ(g_getterSelves.size(), 1u);
    EXPECT_EQ(g_getterSelves[0], proto);
    // Absent everywhere: unset; the own lookup does not climb.
    EXPECT_EQ(Get(child, "missing").kind, (uint32_t)VALUE_UNSET);
    RValue own;
    JS_GetOwnProperty(child, own, "p");
    EXPECT_EQ(own.kind, (uint32_t)VALUE_UNSET);
}

TEST_F(ScriptObjects, APairWithoutAGetterReadsUndefined) {
    ZZObjectBase* o = NewObject();
    JS_StoreProperty(o, "p", RValue::Object(JS_NewAccessorPair(nullptr, JS_NewNativeFunction(F_Nothing, 1))), 7);
    // Undefined, not unset: the property exists, it just has nothing to run when read.
    EXPECT_EQ(Get(o, "p").Kind(), (uint32_t)VALUE_UNDEFINED);
}

TEST_F(ScriptObjects, CanPut) {
    ZZObjectBase* proto = NewObject();
    ZZObjectBase* getterOnly = JS_NewAccessorPair(JS_NewNativeFunction(F_RecordSelf, 0), nullptr);
    ZZObjectBase* withSetter = JS_NewAccessorPair(nullptr, JS_NewNativeFunction(F_Nothing, 1));
    // Attribute 0 makes "fixed" read-only, and 4 is the writable bit that "open" has. Both are
    // seen through the prototype by the cases that store no own property.
    JS_StoreProperty(proto, "fixed", RValue::Real(1), 0);
    JS_StoreProperty(proto, "open", RValue::Real(1), 4);
    JS_StoreProperty(proto, "inheritedAccessor", RValue::Object(getterOnly), 2);
    // An own value decides first, then an inherited one, then extensibility. For a pair the setter
    // counts and not the bits: with a setter it passes at 0, without one it fails at 7. An own
    // undefined falls back to extensibility, so it passes at 0 on an open object and fails at 4 on
    // a closed one. An inherited writable value passes even on a closed object.
    struct Case {
        const char* name;
        RValue own;  // unset: not an own property
        bool extensible;
        bool expected;
    } cases[] = {
        {"writable", With(RValue::Real(1), 4), false, true},
        {"read-only", With(RValue::Real(1), 3), true, false},
        {"own undefined counts as absent", With(RValue(), 0), true, true},
        {"own undefined on a closed object", With(RValue(), 4), false, false},
        {"accessor with a setter", With(RValue::Object(withSetter), 0), true, true},
        {"accessor without a setter", With(RValue::Object(getterOnly), 7), true, false},
        {"fixed", RValue::Unset(), true, false},
        {"open", RValue::Unset(), false, true},
        {"inheritedAccessor", RValue::Unset(), false, false},
        {"nowhere", RValue::Unset(), true, true},
        {"nowhere", RValue::Unset(), false, false},
    };
    for (const Case& c : cases) {
        ZZObjectBase* o = NewObject();
        o->prototype = proto;
        if (c.own.kind != VALUE_UNSET) JS_StoreProperty(o, c.name, c.own, c.own.flags);
        // Closed after the own property is in place, so the object holds what the case describes.
        if (!c.extensible) o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
        EXPECT_EQ(JS_CanPut(o, c.name), c.expected) << c.name << " extensible " << c.extensible;
    }
    // A refusal is just a false answer. CanPut raises nothing itself.
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(ScriptObjects, Delete) {
    ZZObjectBase* o = NewObject();
    // 2 is the configurable bit, which allows the delete. The 5 of "fixed" is writable plus
    // enumerable and lacks it.
    JS_StoreProperty(o, "loose", RValue::String("text"), 2);
    JS_StoreProperty(o, "fixed", RValue::Real(1), 5);
    // Deleting an absent property counts as success. Answer and remains are checked separately,
    // since a refusal must also leave the property where it was.
    struct Case {
        const char* name;
        bool strict;
        bool answer;
        bool remains;
    } cases[] = {
        {"absent", false, true, false},
        {"fixed", false, false, true},
        {"loose", false, true, false},
    };
    for (const Case& c : cases) {
        RValue result;
        JS_Delete(o, result, c.name, c.strict);
        EXPECT_EQ(result.Kind(), (uint32_t)VALUE_BOOL) << c.name;
        EXPECT_EQ(result.val != 0, c.answer) << c.name;
        EXPECT_EQ(JS_FindOwnValue(o, c.name) != nullptr, c.remains) << c.name;
    }
    // Checked before the strict call: non-strict refusals must have stayed silent.
    EXPECT_FALSE(m_trap.Raised());
    RValue result;
    // The same refusal as above, but strict mode raises an error and still answers false.
    JS_Delete(o, result, "fixed", true);
    EXPECT_TRUE(m_trap.Says("Trying to delete a non-configurable variable in a strict mode script.")) << m_trap.Text();
    EXPECT_EQ(result.val, 0.0);
}

TEST_F(ScriptObjects, DeletingArrayElementsKeepsTheLength) {
    ZZObjectBase* array = NewArray({RValue::Real(1), RValue::String("two"), RValue::Real(3)});
    // The array has indices 0 to 2, so "3" is one past the end and is refused, unlike an absent
    // name on an ordinary object, which answers true. "99999999999" does not fit a 32-bit index.
    struct Case {
        const char* name;
        bool answer;
    } cases[] = {{"3", false}, {"1", true}, {"99999999999", true}};  // no index: an absent property
    for (const Case& c : cases) {
        RValue result;
        JS_Delete(array, result, c.name, false);
        EXPECT_EQ(result.val != 0, c.answer) << c.name;
    }
    EXPECT_EQ(Get(array, "length").val, 3.0);
    // The deleted element stays, undefined: the lookup finds it, and an
    // element read gives undefined.
    EXPECT_EQ(Get(array, "1").Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Store(array)->slots[1].Kind(), (uint32_t)VALUE_UNDEFINED);
    RValue read;
    // The function reports whether it handled the read, so its answer is checked before the value
    // is used.
    ASSERT_TRUE(JS_Array_GetElement(RValue::Object(array), RValue::Real(1), read));
    EXPECT_EQ(read.Kind(), (uint32_t)VALUE_UNDEFINED);
    // The elements after the deleted one keep their positions.
    EXPECT_EQ(Get(array, "2").val, 3.0);
}

TEST_F(ScriptObjects, ToPropertyDescriptor) {
    ZZObjectBase* getter = JS_NewNativeFunction(F_RecordSelf, 0);
    struct Field {
        const char* name;
        RValue value;
    };
    // Status 0 means a descriptor was made and 1 that the object was refused, which happens when
    // get or set is combined with value or writable, or when a getter is not a function. In the
    // flags, writable is 4, configurable 2 and enumerable 1, so writable plus enumerable gives 5.
    // Flag fields are converted to booleans: the number 1 counts as true and "" as false.
    struct Case {
        const char* why;
        std::vector<Field> fields;
        int32_t status;
        bool accessor;
        uint32_t flags;
        double value;  // NAN: undefined; INFINITY: generic (unset)
    } cases[] = {
        {"empty: generic", {}, 0, false, 0, INFINITY},
        {"value and flags", {{"value", RValue::Real(5)}, {"writable", RValue::Bool(true)}, {"enumerable", RValue::Real(1)}},
         0, false, 5, 5},
        {"false flags", {{"configurable", RValue::String("")}, {"writable", RValue::Bool(false)}}, 0, false, 0, NAN},
        {"getter", {{"get", RValue::Object(getter)}, {"configurable", RValue::Bool(true)}}, 0, true, 2, 0},
        {"undefined getter", {{"get", RValue()}}, 0, true, 0, 0},
        {"getter beside a value", {{"value", RValue::Real(1)}, {"get", RValue::Object(getter)}}, 1, false, 0, 0},
        {"getter beside writable", {{"writable", RValue::Bool(false)}, {"set", RValue::Object(getter)}}, 1, false, 0, 0},
        {"a number as getter", {{"get", RValue::Real(3)}}, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        ZZObjectBase* o = NewObject();
        for (const Field& f : c.fields) JS_StoreProperty(o, f.name, f.value, 7);
        RValue descriptor;
        ASSERT_EQ(JS_ToPropertyDescriptor(descriptor, RValue::Object(o)), c.status) << c.why;
        // After a refusal there is no descriptor to look at.
        if (c.status != 0) continue;
        EXPECT_EQ(JS_IsAccessorPair(descriptor), c.accessor) << c.why;
        EXPECT_EQ(descriptor.flags & JS_ATTR_MASK, c.flags) << c.why;
        // Set even when the object had no fields, so a descriptor read from an object can be told
        // from a full one.
        EXPECT_TRUE(descriptor.flags & JS_DESC_PARTIAL) << c.why;
        // A pair holds functions and has no value to compare.
        if (c.accessor) continue;
        // The two markers keep unset and undefined apart. An empty object gives a generic
        // descriptor, but naming writable, even as false, makes it a data descriptor whose value
        // is undefined.
        if (std::isinf(c.value)) EXPECT_TRUE(JS_IsGenericDescriptor(descriptor)) << c.why;
        else if (std::isnan(c.value)) EXPECT_EQ(descriptor.Kind(), (uint32_t)VALUE_UNDEFINED) << c.why;
        else EXPECT_EQ(descriptor.val, c.value) << c.why;
    }
    RValue descriptor;
    // Something that is not an object is refused with the same status.
    EXPECT_EQ(JS_ToPropertyDescriptor(descriptor, RValue::Real(1)), 1);
    // Fields are read through getters.
    ZZObjectBase* o = NewObject();
    JS_StoreProperty(o, "value", RValue::Object(JS_NewAccessorPair(getter, nullptr)), 7);
    ASSERT_EQ(JS_ToPropertyDescriptor(descriptor, RValue::Object(o)), 0);
    EXPECT_EQ(descriptor.val, 42.0);
}

// Despite the name, NaN is not the same as itself, while 0 and -0 are the same. Numbers compare
// across kinds, so real 1 equals int32 1, but not the boolean true. Null and undefined differ, and
// raw pointers are not the same even at one address.
TEST_F(ScriptObjects, SameValue) {
    ZZObjectBase* a = NewObject();
    ZZObjectBase* b = NewObject();
    struct Case {
        RValue x, y;
        bool same;
    } cases[] = {
        {RValue::Bool(true), RValue::Bool(true), true},     {RValue::Bool(true), RValue::Bool(false), false},
        {RValue::Real(NAN), RValue::Real(NAN), false},      {RValue::Real(0.0), RValue::Real(-0.0), true},
        {RValue::Real(1), RValue::Int32(1), true},         {RValue::Int32(7), RValue::Int32(7), true},
        {RValue::Int64(-1), RValue::Int64(-1), true},       {RValue::String("a"), RValue::String("a"), true},
        {RValue::String("a"), RValue::String("b"), false},  {RValue(), RValue(), true},
        {RValue::Null(), RValue::Null(), true},             {RValue(), RValue::Null(), false},
        {RValue::Object(a), RValue::Object(a), true},       {RValue::Object(a), RValue::Object(b), false},
        {RValue::Ptr(a), RValue::Ptr(a), false},            {RValue::Real(1), RValue::Bool(true), false},
    };
    for (const Case& c : cases) EXPECT_EQ(JS_SameValue(c.x, c.y), c.same) << KindName(c.x) << " " << KindName(c.y);
}

TEST_F(ScriptObjects, ValueTests) {
    ZZObjectBase* function = JS_NewNativeFunction(F_Nothing, 0);
    EXPECT_TRUE(JS_IsCallable(RValue::Object(function)));
    EXPECT_FALSE(JS_IsCallable(RValue::Object(NewObject())));
    EXPECT_FALSE(JS_IsCallable(RValue::String("f")));
    // Objects that are not functions, and strings, are answered without an error. This has to be
    // checked before the array below raises one.
    EXPECT_FALSE(m_trap.Raised());
    // An array value is a kind JS_IsCallable does not handle: it answers false and also raises an
    // error.
    RValue array;
    array.kind = VALUE_ARRAY;
    array.arr = RefDynamicArray_New(&array);
    EXPECT_FALSE(JS_IsCallable(array));
    EXPECT_TRUE(m_trap.Says("unhandled type for JS_IsCallable")) << m_trap.Text();

    // NaN counts as non-finite along with both infinities, while a large value such as 1e308 is
    // still finite.
    for (double d : {INFINITY, -INFINITY, NAN}) EXPECT_TRUE(JS_IsNonFinite(&d)) << d;
    for (double d : {0.0, 1e308, -5.0}) EXPECT_FALSE(JS_IsNonFinite(&d)) << d;
    for (const RValue& v : {RValue::Real(1), RValue::String("s"), RValue(), RValue::Int32(1), RValue::Int64(1),
                            RValue::Null(), RValue::Bool(false)})
        EXPECT_TRUE(JS_IsPrimitive(v)) << KindName(v);
    EXPECT_FALSE(JS_IsPrimitive(RValue::Object(function)));
    // A stored undefined is still data. An unset value carries none, which makes it a generic
    // descriptor.
    EXPECT_TRUE(JS_IsDataDescriptor(RValue()));
    EXPECT_FALSE(JS_IsDataDescriptor(RValue::Unset()));
    EXPECT_TRUE(JS_IsGenericDescriptor(RValue::Unset()));
}

TEST_F(ScriptObjects, GlobalBuiltinVariableNames) {
    // Names are matched by exact case, so "Mouse_x" fails where "mouse_x" passes. Variables that
    // belong to an instance, such as x and image_index, are not global.
    struct Case {
        const char* name;
        bool global;
    } cases[] = {{"mouse_x", true}, {"x", false}, {"Mouse_x", false}, {"argument15", true},
                 {"view_yview", true}, {"application_surface", true}, {"", false}, {"image_index", false}};
    for (const Case& c : cases) EXPECT_EQ(IsGlobalBuiltinVariableName(c.name), c.global) << c.name;
}

TEST_F(ScriptObjects, ToObjectUnboxedCopiesObjectsOnly) {
    // Has to exist before the conversions run, because their messages are read from it at the end.
    ReleaseConsoleCapture console;
    ZZObjectBase* o = NewObject();
    RValue result;
    // Status 0 means the object was handed over, and it is the same object, not a new one.
    EXPECT_EQ(JS_ToObjectUnboxed(result, RValue::Object(o)), 0);
    EXPECT_EQ(result.obj, o);
    EXPECT_EQ(JS_ToObjectUnboxed(result, RValue::Null()), 1);
    // Numbers and strings are not wrapped in objects. They give status 1 and a console message,
    // and raise no error, as the last check confirms.
    EXPECT_EQ(JS_ToObjectUnboxed(result, RValue::Real(1)), 1);
    EXPECT_EQ(JS_ToObjectUnboxed(result, RValue::String("s")), 1);
    EXPECT_NE(console.Text().find("should be converting this to a Boolean or Number but they don't exist yet"),
              std::string::npos);
    EXPECT_NE(console.Text().find("should be converting this to a String but they don't exist yet"), std::string::npos);
    EXPECT_FALSE(m_trap.Raised());
}

TEST_F(ScriptObjects, ToBoolean) {
    // A string is false when it is empty, whatever its text would mean as a number: "0" is true.
    // NaN and both zeros are false, and an object is true even with no properties.
    struct Case {
        RValue v;
        bool b;
    } cases[] = {{RValue::Real(0), false},       {RValue::Real(-0.0), false}, {RValue::Real(NAN), false},
                 {RValue::Real(0.5), true},      {RValue::Int32(0), false},   {RValue::Int64(3), true},
                 {RValue::String(""), false},    {RValue::String("0"), true}, {RValue(), false},
                 {RValue::Null(), false},        {RValue::Bool(true), true},  {RValue::Object(NewObject()), true}};
    for (const Case& c : cases) EXPECT_EQ(JS_ToBoolean(c.v), c.b) << KindName(c.v);
}

TEST_F(ScriptObjects, DescriptorPairsHoldTheirReferencesUntilCleared) {
    RValue name = RValue::String("p");
    {
        // Lives in its own block so that its destructor runs before the last check.
        JS_DescriptorPairList list;
        list.Append(name, RValue::Real(1));
        list.Append(RValue::String("q"), RValue::Real(2));
        // One reference belongs to the test's own name and one to the list.
        EXPECT_EQ(name.str->refcount, 2);
        ASSERT_NE(list.head->next, nullptr);
        EXPECT_EQ(list.tail->descriptor.val, 2.0);
        // Clearing gives the reference back at once, without waiting for the list to be destroyed.
        list.Clear();
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(name.str->refcount, 1);
        // The list can be used again after Clear. This pair is left in it on purpose, so that the
        // destructor has a reference to release.
        list.Append(name, RValue::Real(3));
    }
    // Back to the test's own reference: the destructor released the pair that was still in the
    // list.
    EXPECT_EQ(name.str->refcount, 1);
}

}  // namespace
