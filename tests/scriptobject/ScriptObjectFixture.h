// Script objects made directly in the layer, in variable-list mode: a fresh
// Object.prototype, and helpers for values with attribute bits, arrays and
// native functions. Every object the test made is freed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "code/Code_Variable.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_BuiltinObjects.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_StringObject.h"
#include "support/ErrorTrap.h"

class ScriptObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeObjectBasePool();  // pooled objects of other tests lack lists
        g_LoadedImage.instanceVariableCount = 0;
        g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
        g_JSRealm.objectPrototype = nullptr;
        g_JSRealm.objectPrototype = NewObject();
        g_JSRealm.objectPrototype->prototype = nullptr;
    }
    void TearDown() override {
        for (int32_t i = 0; i < g_ObjectRegistry.capacity; ++i)
            if (ZZObjectBase* o = g_ObjectRegistry.entries[i]) FreeObjectBase(o);
        JS_ForgetBuiltinObjects();  // no test meets another's freed prototypes
        g_GameHeader.optionFlags = 0;
        FreeObjectBasePool();
        Code_Variable_Free();
    }

    static ZZObjectBase* NewObject() {
        RValue v;
        JS_NewOrdinaryObject(v, nullptr, nullptr, 0, nullptr);
        return v.obj;
    }
    static RValue With(RValue v, uint32_t flags) {
        v.flags = flags;
        return v;
    }
    // An array as the Array set-up makes one: its elements in the store of
    // slot 1 and "length" an accessor of native functions.
    static ZZObjectBase* NewArray(const std::vector<RValue>& elements) {
        ZZObjectBase* array = NewObject();
        array->class_name = JS_CLASS_ARRAY;
        array->own_property_hook = JS_Array_GetOwnProperty;
        ZZObjectBase* store = JS_NewElementStore((uint32_t)elements.size(), VALUE_UNSET);
        // Elements given without attribute bits are ordinary ones, writable
        // and configurable, as the Array constructor makes them.
        for (size_t i = 0; i < elements.size(); ++i) {
            store->slots[i] = elements[i];
            if (store->slots[i].flags == 0) store->slots[i].flags = JS_ATTR_HIDDEN;
        }
        *array->GetVarRef(1) = RValue::Object(store);
        JS_StoreProperty(array, "length", RValue::Object(JS_CreateNativeAccessor(JS_Array_GetLength, JS_Array_SetLength)),
                         JS_ATTR_HIDDEN);
        return array;
    }
    static ZZObjectBase* Store(ZZObjectBase* array) { return JS_ElementStore(array); }
    static CInstance* Self(ZZObjectBase* o) { return reinterpret_cast<CInstance*>(o); }
    static RValue Get(ZZObjectBase* o, const char* name) {
        RValue v;
        JS_GetProperty(o, v, name);
        return v;
    }

    ErrorTrap m_trap;
};
