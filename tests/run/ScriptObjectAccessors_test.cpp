// Accessor properties whose getter and setter are script functions, read
// and written by the interpreter's member instructions in variable-list mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/BytecodeFixture.h"
#include "code/ObjectBase.h"
#include "code/Script_Main.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Object.h"

namespace {

// Runs member instructions on a property that holds an accessor pair and checks which scripts they
// start, with which self and arguments. The bytecode and the test meet in these globals:
// test_target hands g_target to the running unit, and test_record logs its self and arguments.
// BuildAccessorProgram comes first, since it sets the mode in which objects get property lists;
// then the target is made and put in g_target, and Run starts the reading unit 0 or the writing
// unit 1.
RValue g_target;
std::vector<void*> g_selves;
std::vector<RValue> g_recorded;

void F_TestTarget(RValue& result, CInstance*, CInstance*, int, RValue*) { result = g_target; }
void F_TestRecord(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    g_selves.push_back(self);
    for (int i = 0; i < argc; ++i) g_recorded.push_back(args[i]);
    result = RValue::Real(0);
}

class ScriptAccessors : public BytecodeTest {
protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        Variable_BuiltIn_Init();
        Function_Add("test_target", F_TestTarget, 0, 0);
        // The -1 lets the function take a varying number of arguments: the getter calls it with
        // none, the setter with one.
        Function_Add("test_record", F_TestRecord, -1, 0);
        g_selves.clear();
        g_recorded.clear();
    }
    void TearDown() override {
        // The globals let go of their values first, while the objects these may refer to still
        // exist. The loop then frees what the tests made and leaves out the global object.
        g_target = RValue();
        g_recorded.clear();
        for (int32_t i = 0; i < g_ObjectRegistry.capacity; ++i)
            if (ZZObjectBase* o = g_ObjectRegistry.entries[i]; o && o != g_pGlobalObject) FreeObjectBase(o);
        BytecodeTest::TearDown();
        Variable_Free();
    }
    static std::string Builtin(const char* name) { return std::to_string(Variable_BuiltIn_Find(name)); }

    // The units: read target.p; write 12 to target.p; the getter (records
    // self, writes a local, answers 6); the setter (records its argument).
    bool BuildAccessorProgram() {
        // The last list makes units 2 and 3 the scripts 0 and 1, which Script_Data later looks up.
        // The getter stores 5 in its local, adds 1 and returns 6.
        const bool built = Build({{"call.i test_target 0\npush.v -9 p"},
                                  {"push.d 12\nconv.d.v\ncall.i test_target 0\npop.v.v -9 p"},
                                  {"call.i test_record 0\npopz.v\npush.d 5\nconv.d.v\npop.v.v local t\n"
                                   "push.v local t\npush.d 1\nconv.d.v\nadd.v.v\nret.v"},
                                  {"push.v self " + Builtin("argument0") + "\ncall.i test_record 1\npopz.v"}},
                                 {{"p", -1, 0}, {"t", -7, 0}}, {2, 3});
        // Objects made from here on carry property lists.
        g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
        return built;
    }
    // The script is a bare pointer that is not checked here, which lets a test pass one that
    // belongs to no script. A null scope leaves the scope property out.
    static ZZObjectBase* ScriptFunction(void* script, ZZObjectBase* scope) {
        RValue value;
        ZZObjectBase* function = CreateObjectValue(value);
        function->class_name = JS_CLASS_FUNCTION;
        function->AddPropertyPtr(JS_PROP_CALL_SCRIPT, script, 0);
        if (scope) function->AddPropertyObject(JS_PROP_SCOPE, scope, 0);
        return function;
    }
};

TEST_F(ScriptAccessors, MemberReadsAndWritesRunTheScripts) {
    ASSERT_TRUE(BuildAccessorProgram());
    ZZObjectBase* scope = CreateLocalsObject(8);
    ZZObjectBase* target = AllocObjectBase(0, VALUE_UNSET, false);
    ZZObjectBase* pair = JS_NewAccessorPair(ScriptFunction(Script_Data(0), scope), ScriptFunction(Script_Data(1), scope));
    JS_StoreProperty(target, "p", RValue::Object(pair), JS_ATTR_HIDDEN);
    g_target = RValue::Object(target);

    EXPECT_EQ(Run(0).val, 6.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(g_selves, (std::vector<void*>{target}));
    // The getter's local went into locals of its own, not the closure's scope.
    const RValue* local = JS_PeekSlot(scope, 0);
    // Either no slot or an unset one will do; a 5 here would mean that the getter wrote into the
    // closure's scope.
    EXPECT_TRUE(!local || local->kind == VALUE_UNSET);

    Run(1);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    // The getter's call had no arguments, so the one recorded value is the setter's 12.
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0].val, 12.0);
    EXPECT_EQ(g_selves.back(), target);
    EXPECT_TRUE(JS_IsAccessorPair(*JS_FindOwnValue(target, "p")));  // the setter ran, nothing was stored
}

TEST_F(ScriptAccessors, APointerThatIsNoLoadedScriptIsNotRun) {
    ASSERT_TRUE(BuildAccessorProgram());
    int marker = 0;
    ZZObjectBase* target = AllocObjectBase(0, VALUE_UNSET, false);
    // The address of a plain int stands where a script pointer belongs. The read must give
    // undefined and the write must do nothing, both without a trap.
    ZZObjectBase* forged = ScriptFunction(&marker, nullptr);
    JS_StoreProperty(target, "p", RValue::Object(JS_NewAccessorPair(forged, forged)), JS_ATTR_HIDDEN);
    g_target = RValue::Object(target);
    EXPECT_EQ(Run(0).Kind(), (uint32_t)VALUE_UNDEFINED);
    Run(1);
    EXPECT_TRUE(g_selves.empty());
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

}  // namespace
