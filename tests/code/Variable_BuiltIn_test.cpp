/*
 * Tests the registry of built-in variables and the conversions their getters and setters share.
 * The registry is global: entries are numbered in the order they are added, names lead back to
 * those numbers, and freeing it starts the numbering again. The conversion tests need no registry
 * and run tables of inputs through the rounding, flag and index rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "code/Code_Variable.h"
#include "code/Variable_BuiltIn.h"

namespace {

std::vector<std::string> g_Messages;
// Stands in as the message sink. The text is copied into a string, so the caller's buffer need not
// outlive the call.
void Collect(const char* text) { g_Messages.push_back(text); }

bool GetZero(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, 0); }
bool SetAnything(CInstance*, int32_t, RValue&) { return true; }

class BuiltInRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is emptied on both sides of a test, so indices start at 0 here and no stub
        // getter stays registered afterwards.
        Variable_Free();
        g_Messages.clear();
        Variable_BuiltIn_SetMessageSink(Collect);
    }
    void TearDown() override {
        Variable_Free();
        Variable_BuiltIn_SetMessageSink(nullptr);
    }
};

TEST_F(BuiltInRegistry, IndicesFollowRegistrationAndOnlySettersMakeEntriesWritable) {
    Variable_BuiltIn_Add("x", GetZero, SetAnything);
    Variable_BuiltIn_Add("id", GetZero, nullptr);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("id"), 1);
    EXPECT_EQ(Variable_BuiltIn_Find("nothing"), -1);
    EXPECT_EQ(g_BuiltinVariables[0].canset, 1);
    EXPECT_EQ(g_BuiltinVariables[1].canset, 0);

    // A second registration of a name gets its own entry; lookups keep the first.
    Variable_BuiltIn_Add("x", GetZero, nullptr);
    EXPECT_EQ(g_BuiltinVariableCount, 3);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
}

TEST_F(BuiltInRegistry, TheFiveHundredAndFirstIsRefusedWithItsMessage) {
    // The names are complete before the first is registered. Growing the vector later could move
    // the strings and leave earlier c_str() pointers dangling.
    std::vector<std::string> names;
    for (int i = 0; i < 501; ++i) names.push_back("var" + std::to_string(i));
    for (int i = 0; i < 500; ++i) Variable_BuiltIn_Add(names[i].c_str(), GetZero, nullptr);
    EXPECT_TRUE(g_Messages.empty());
    Variable_BuiltIn_Add(names[500].c_str(), GetZero, nullptr);
    ASSERT_EQ(g_Messages.size(), 1u);
    EXPECT_EQ(g_Messages[0], "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(g_BuiltinVariableCount, 500);
    // The refused name must not be findable, and the last accepted one keeps index 499.
    EXPECT_EQ(Variable_BuiltIn_Find("var500"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find("var499"), 499);
}

TEST_F(BuiltInRegistry, FreeEmptiesTheRegistryAndItsNames) {
    Variable_BuiltIn_Add("x", GetZero, nullptr);
    Variable_Free();
    EXPECT_EQ(g_BuiltinVariableCount, 0);
    EXPECT_STREQ(Variable_BuiltIn_GetName(0), "<unknown built-in variable>");
    EXPECT_EQ(Variable_BuiltIn_Find("x"), -1);
}

TEST(BuiltInConventions, RoundingIsToNearestWithTiesToEven) {
    // 2.5 goes down to 2 and 3.5 up to 4, each to the even neighbour. 2147483647.6 would round to
    // 2147483648, which does not fit, so it gives INT32_MIN, as NaN and infinity do.
    const struct {
        double in;
        int32_t out;
    } cases[] = {{-2.5, -2}, {2.5, 2}, {3.5, 4}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.6, -1},
                 {2147483647.0, 2147483647}, {-2147483648.0, INT32_MIN}, {2147483647.6, INT32_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), INT32_MIN}, {INFINITY, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(Variable_Round(c.in), c.out) << c.in;
    EXPECT_EQ(Variable_Truncate(-2.9), -2);
    EXPECT_EQ(Variable_Truncate(2.9), 2);
}

TEST(BuiltInConventions, TheThreeBooleanRules) {
    // Two rows tell the rules apart: -1 sets only the instance flag, and 0.5, which rounds to 0,
    // sets only the error flag. Room and physics agree in all these rows.
    const struct {
        double in;
        bool room, instance, physics, error;
    } cases[] = {
        {-1.0, false, true, false, false}, {0.5, false, false, false, true}, {0.51, true, true, true, true},
        {1.0, true, true, true, true},     {0.0, false, false, false, false}, {1.5, true, true, true, true},
        {2.5, true, true, true, true},     {-0.4, false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Variable_RoomFlagIn(c.in), c.room) << c.in;
        EXPECT_EQ(Variable_InstanceFlagIn(c.in), c.instance) << c.in;
        EXPECT_EQ(Variable_PhysicsFlagIn(c.in), c.physics) << c.in;
        EXPECT_EQ(Variable_ErrorFlagIn(c.in), c.error) << c.in;
    }
}

TEST(BuiltInConventions, SlotAndAlarmRangesFallBackToZero) {
    // Slots run from 0 to 7 and alarms from 0 to 11, so 8 falls back to 0 as a slot but stays 8 as
    // an alarm.
    const struct {
        int32_t index, slot, alarm;
    } cases[] = {{0, 0, 0}, {7, 7, 7}, {8, 0, 8}, {11, 0, 11}, {12, 0, 0}, {-1, 0, 0}, {ARRAY_INDEX_WHOLE, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Variable_SlotIndex(c.index), c.slot) << c.index;
        EXPECT_EQ(Variable_AlarmIndex(c.index), c.alarm) << c.index;
    }
}

TEST(BuiltInConventions, NumbersInAndOut) {
    RValue out;
    // A colour is written as unsigned, so -1 comes out as 2^32 - 1.
    Variable_ColourOut(out, -1);
    EXPECT_EQ(out.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(out.val, 4294967295.0);
    RValue text = RValue::String("12.5");
    EXPECT_EQ(Variable_NumberIn(text), 12.5);
    RValue i = RValue::Int32(-7);
    EXPECT_EQ(Variable_NumberIn(i), -7.0);
}

}  // namespace
