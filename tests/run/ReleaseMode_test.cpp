/*
 * Checks that SetReleaseMode swaps built-ins between checking and unchecked behaviour, and that
 * switching back restores the first state. The grid test calls ds_grid_get outside a 1 x 1 grid
 * and compares what is printed in each mode. The vertex test compares the routine registered under
 * each name before and after the switch. The mode and the function table are global, so both tests
 * end with release mode off and the table freed.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Console.h"
#include "base/DS_Grid.h"
#include "base/Support_Data_Structures.h"
#include "code/Base_Builtins.h"
#include "code/Code_Function.h"
#include "graphics/BuiltinTables.h"
#include "graphics/Function_Graphic.h"
#include "run/Builtin_Order.h"
#include "window/ReleaseMode.h"
#include "support/BuiltinCall.h"

namespace {

// Calls ds_grid_get on a 1 x 1 grid outside its cell; what the third console printed.
std::string OutOfBoundsGet(int32_t handle) {
    TErrStreamConsole captured;
    tagIConsole* saved = g_ThirdConsole;
    g_ThirdConsole = &captured;
    int id = -1;
    EXPECT_TRUE(Function_Find("ds_grid_get", &id));
    RValue args[3] = {RValue::Real(handle), RValue::Real(1), RValue::Real(0)};
    RValue* pointers[3] = {&args[0], &args[1], &args[2]};
    RValue result;
    Function_CallByIndex(nullptr, nullptr, result, 3, id, pointers);
    // The result is undefined in both modes; only the printed message differs.
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    // The captured console is a local, so the global pointer must be put back before this function
    // returns.
    g_ThirdConsole = saved;
    return captured.Text() ? captured.Text() : "";
}

TEST(ReleaseMode, SwitchesTheGridChecksAndAccessors) {
    Function_Free();
    RegisterBuiltinGroup("DS..");
    const int32_t h = CreateDsGrid(1, 1);

    SetReleaseMode(true);
    EXPECT_EQ(DsChecksEnabled, 0);
    EXPECT_EQ(OutOfBoundsGet(h), "");

    SetReleaseMode(false);
    EXPECT_EQ(DsChecksEnabled, 1);
    EXPECT_EQ(OutOfBoundsGet(h), "Grid " + std::to_string(h) + ", index out of bounds writing [1,0] - size is [1,1]\n");

    DestroyDsGrid(h);
    Function_Free();
}

TEST(ReleaseMode, SwitchesTheVertexWritersAndBack) {
    Function_Free();
    RegisterBuiltins(VertexBufferBuiltinRows());
    for (const char* name : {"vertex_position", "vertex_ubyte4", "vertex_submit", "vertex_freeze"}) {
        // Read before the switch, so it is the validating routine only if release mode is off on
        // entry. Each pass leaves it off for the next.
        const TRoutine validating = RoutineNamed(name);
        SetReleaseMode(true);
        EXPECT_NE(RoutineNamed(name), validating) << name;
        SetReleaseMode(false);
        EXPECT_EQ(RoutineNamed(name), validating) << name;
    }
    // The other vertex built-ins have one routine only.
    const TRoutine begin = RoutineNamed("vertex_begin");
    SetReleaseMode(true);
    EXPECT_EQ(RoutineNamed("vertex_begin"), begin);
    SetReleaseMode(false);
    Function_Free();
}

}  // namespace
