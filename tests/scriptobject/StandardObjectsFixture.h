// The standard objects built on a global object of the test's own, and
// calls of their native functions as a script makes them (self is this).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NodeOracle.h"
#include "ScriptObjectFixture.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Boolean.h"
#include "code/scriptobject/JS_Date.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_ErrorObject.h"
#include "code/scriptobject/JS_JSON.h"
#include "code/scriptobject/JS_Math.h"
#include "code/scriptobject/JS_Number.h"
#include "code/scriptobject/JS_Realm.h"

class StandardObjectsTest : public ScriptObjectTest {
protected:
    void SetUp() override {
        ScriptObjectTest::SetUp();
        // As the Function set-up leaves it before these set-ups run.
        g_JSRealm.functionPrototype = NewObject();
        m_global = NewObject();
        JS_InitMathObject(m_global);
        JS_InitBooleanObject(m_global);
        JS_InitErrorObjects(m_global);
        JS_InitNumberObject(m_global);
        JS_InitDateObject(m_global);
        JS_InitJSONObject(m_global);
    }

    void TearDown() override {
        g_JSRealm.functionPrototype = nullptr;
        ScriptObjectTest::TearDown();
    }

    ZZObjectBase* Global(const char* name) { return Get(m_global, name).obj; }

    // Calls holder's function `name` with self as this.
    static RValue Call(ZZObjectBase* self, ZZObjectBase* holder, const char* name, std::vector<RValue> args = {}) {
        RValue function = Get(holder, name);
        EXPECT_EQ(function.Kind(), (uint32_t)VALUE_OBJECT) << name;
        if (function.Kind() != VALUE_OBJECT) return RValue();
        return CallRoutine(self, function.obj, JS_PROP_CALL_CPP, args);
    }
    static RValue Construct(ZZObjectBase* constructor, std::vector<RValue> args = {}) {
        return CallRoutine(nullptr, constructor, JS_PROP_CONSTRUCT, args);
    }
    static RValue CallRoutine(ZZObjectBase* self, ZZObjectBase* function, const char* which, std::vector<RValue>& args) {
        const RValue* routine = JS_FindOwnValue(function, which);
        EXPECT_TRUE(routine && routine->Kind() == VALUE_PTR) << which;
        RValue result;
        if (routine && routine->Kind() == VALUE_PTR)
            reinterpret_cast<TRoutine>(routine->ptr)(result, Self(self), nullptr, (int)args.size(), args.data());
        return result;
    }
    static std::string Text(const RValue& v) {
        return v.Kind() == VALUE_STRING && v.str && v.str->text ? v.str->text : "<not a string>";
    }
    // A Number object holding x, made by the Number constructor.
    RValue NumberObject(double x) { return Construct(Global("Number"), {RValue::Real(x)}); }

    ZZObjectBase* m_global = nullptr;
};
