/*
 * Calls the numeric builtins by script name through the registered function table and compares
 * what comes back, with LengthDirX and DegToRad called directly as well. The fixture fills the
 * table with the math, string and array rows and puts the global epsilon back after each test.
 * Most checks run over tables of name, arguments and expected result. Equality is exact, so
 * expected values carry the single-precision rounding of the routines. Reported errors are caught
 * by an ErrorTrap instead of ending the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "base/BuiltinTables.h"
#include "base/Random.h"
#include "base/Support_Data_Structures.h"
#include "support/BuiltinCall.h"
#include "code/BuiltinTables.h"
#include "code/Function_Math.h"
#include "support/ErrorTrap.h"

namespace {

class MathLibrary : public BuiltinTable {
protected:
    MathLibrary() : BuiltinTable([] { RegisterTables({MathBuiltinRows, StringBuiltinRows, ArrayBuiltinRows}); }) {}
    void SetUp() override {
        BuiltinTable::SetUp();
        m_savedEpsilon = g_MathEpsilon;
    }
    void TearDown() override {
        g_MathEpsilon = m_savedEpsilon;
        BuiltinTable::TearDown();
    }

private:
    // The epsilon as the base set-up left it. Without the restore, the 0.25 written by the epsilon
    // test would reach later tests in the same process.
    double m_savedEpsilon = 0;
};

TEST_F(MathLibrary, SharedNamesUseOneRoutine) {
    // Returns the routine pointer stored in the name's table row, so two spellings compare equal
    // only if their rows share one function, not two that behave alike.
    auto routine = [](const char* name) {
        int id = -1;
        Function_Find(name, &id);
        return g_Functions.entries[id].routine;
    };
    EXPECT_EQ(routine("randomize"), routine("randomise"));
    EXPECT_EQ(routine("min3"), routine("min"));
    EXPECT_EQ(routine("max3"), routine("max"));
    EXPECT_EQ(routine("dot_product_normalised"), routine("dot_product_normalized"));
    EXPECT_EQ(routine("dot_product_3d_normalised"), routine("dot_product_3d_normalized"));
}

struct NumericCase {
    const char* name;
    std::vector<double> args;
    double expected;
};

TEST_F(MathLibrary, NumericExamples) {
    // Widened to double this is 3.1415927410125732, the exact result degtorad must give for 180.
    const float piF = 3.14159265358979f;
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Directions treat y as
    // pointing down, so (0,10) lies at 270. Angle differences fall in -180 up to but not including
    // 180, hence -180 for both orders of 0 and 180. An even-sized median takes the upper middle
    // value. With reversed bounds, clamp(5, 10, 0) raises to 10 first, then lowers to 0.
    const NumericCase cases[] = {
        {"round", {0.5}, 0}, {"round", {1.5}, 2}, {"round", {-0.5}, 0}, {"round", {-1.5}, -2},
        {"round", {2.5}, 2}, {"round", {3.5}, 4}, {"round", {-2.5}, -2},
        {"sign", {-0.0}, 0}, {"sign", {-3}, -1}, {"sign", {0.1}, 1},
        {"frac", {-3.75}, -0.75}, {"frac", {-1.25}, -0.25},
        {"sin", {M_PI}, 0}, {"dcos", {90}, 0}, {"dsin", {30}, 0.5},
        {"arcsin", {-1}, (double)(float)(-M_PI / 2)},
        {"point_direction", {0, 0, 0, 10}, 270}, {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, 10, 0}, 0}, {"point_direction", {0, 0, -10, 0}, 180},
        {"point_direction", {0, 0, 0, 0}, 0}, {"point_direction", {0, 0, 10, -10}, 45},
        {"lengthdir_x", {10, 90}, 0}, {"lengthdir_y", {10, 90}, -10}, {"lengthdir_x", {10, 0}, 10},
        {"lengthdir_x", {10, 180}, -10},
        {"angle_difference", {10, 350}, 20}, {"angle_difference", {350, 10}, -20},
        {"angle_difference", {180, 0}, -180}, {"angle_difference", {0, 180}, -180},
        {"angle_difference", {725, 0}, 5},
        {"median", {1, 2, 3, 4}, 3}, {"median", {5, 1, 3}, 3}, {"median", {}, 0},
        {"mean", {}, 0}, {"mean", {1, 2, 6}, 3},
        {"clamp", {5, 10, 0}, 0}, {"clamp", {5, 0, 10}, 5}, {"clamp", {-5, 0, 10}, 0},
        {"lerp", {10, 20, 1.5}, 25},
        {"logn", {2, 8}, 3}, {"power", {2, -1}, 0.5}, {"log2", {8}, 3}, {"log10", {1000}, 3},
        {"sqr", {-3}, 9}, {"sqrt", {16}, 4}, {"abs", {-2.5}, 2.5},
        {"degtorad", {180}, piF}, {"radtodeg", {(double)piF}, 180},
        {"point_distance", {0, 0, 3, 4}, 5}, {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
        {"dot_product", {1, 2, 3, 4}, 11}, {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {2, 0, 0, 5}, 0}, {"dot_product_normalized", {3, 0, 7, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, -9}, -1},
        {"min", {}, 0}, {"max", {}, 0}, {"min3", {3, 1, 2}, 1}, {"max3", {3, 1, 2}, 3},
    };
    for (const NumericCase& c : cases) {
        const RValue result = CallReals(c.name, c.args);
        EXPECT_EQ(result.Kind(), (uint32_t)VALUE_REAL) << c.name;
        // Zero and minus zero compare equal here; the sign needs a separate signbit check.
        EXPECT_EQ(result.val, c.expected) << c.name << " of " << ::testing::PrintToString(c.args);
    }
}

TEST_F(MathLibrary, SnapsLeaveSignedZerosAndOnlyValuesJustBeyondAWholeNumber) {
    EXPECT_TRUE(std::signbit(Number("lengthdir_x", {R(10), R(90)})));
    EXPECT_EQ(LengthDirX(4.99999f, 0.0f), 4.99999f);
    // Snapping works on one side: 5.00001 drops to 5, while 4.99999 above stays as it is.
    EXPECT_EQ(LengthDirX(5.00001f, 0.0f), 5.0f);
    EXPECT_EQ(Number("sin", {R(0.000001)}), 0.0);
    // The expected value repeats the routine's precision steps: argument narrowed to float, sine
    // taken in double, result narrowed to float.
    EXPECT_EQ(Number("sin", {R(0.001)}), (double)(float)std::sin((double)0.001f));
    EXPECT_EQ(DegToRad(90.0), 90.0 * 3.1415927410125732 / 180.0);
}

// The degree variants report under the radian names, so darccos(-1.5) yields the arccos() message.
TEST_F(MathLibrary, DomainErrorsReportAndReturnZero) {
    struct Case {
        const char* name;
        double arg;
        const char* message;
    } cases[] = {
        {"arccos", 1.5, "Error in function arccos()."}, {"darccos", -1.5, "Error in function arccos()."},
        {"arcsin", 2, "Error in function arcsin()."},   {"darcsin", -2, "Error in function arcsin()."},
        {"sqrt", -1, "Cannot apply sqrt to negative number."},
    };
    for (const Case& c : cases) {
        ErrorTrap trap;
        EXPECT_EQ(Number(c.name, {R(c.arg)}), 0.0) << c.name;
        EXPECT_TRUE(trap.Says(c.message)) << c.name << ": " << trap.Text();
    }
    ErrorTrap trap;
    // 1 is the edge of the domain and must pass without a report.
    EXPECT_EQ(Number("darcsin", {R(1)}), 90.0);
    EXPECT_FALSE(trap.Raised());
}

TEST_F(MathLibrary, MinAndMaxReturnACopyOfTheWinningArgument) {
    EXPECT_EQ(Number("min", {S("3"), R(2)}), 2.0);
    // On a tie the earlier argument wins and keeps its kind: the int32 2 beats the real 2.0. The
    // max case below does the same with its int64 5.
    RValue first = Call("min", {RValue::Int32(2), R(2.0)});
    EXPECT_EQ(first.Kind(), (uint32_t)VALUE_INT32);
    EXPECT_EQ(Text("max", {S("x")}), "x");
    RValue last = Call("max", {R(1), RValue::Int64(5), R(5)});
    EXPECT_EQ(last.Kind(), (uint32_t)VALUE_INT64);
}

TEST_F(MathLibrary, EpsilonAcceptsOnlyZeroToOne) {
    EXPECT_EQ(Number("math_get_epsilon"), 1e-10);
    EXPECT_EQ(Call("math_set_epsilon", {R(0)}).Kind(), (uint32_t)VALUE_UNDEFINED);
    // Setting 0 is accepted, yet reading it back gives 1e-11.
    EXPECT_EQ(Number("math_get_epsilon"), 1e-11);
    Call("math_set_epsilon", {R(0.25)});
    EXPECT_EQ(Number("math_get_epsilon"), 0.25);
    for (double ignored : {1.0, -0.1, 7.0}) {
        Call("math_set_epsilon", {R(ignored)});
        // Reads the global itself, so an adjustment made by the getter cannot hide a stored
        // change.
        EXPECT_EQ(g_MathEpsilon, 0.25);
    }
}

TEST_F(MathLibrary, TypeofNamesTheKind) {
    EXPECT_EQ(Text("typeof", {R(1)}), "number");
    EXPECT_EQ(Text("typeof", {S("a")}), "string");
    EXPECT_EQ(Text("typeof", {RValue()}), "undefined");
    EXPECT_EQ(Text("typeof", {RValue::Bool(true)}), "bool");
    EXPECT_EQ(Text("typeof", {RValue::Int64(3)}), "int64");
}

TEST_F(MathLibrary, ChooseReturnsOneOfItsArguments) {
    EXPECT_EQ(Number("choose"), 0.0);
    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        const double v = Number("choose", {R(0), R(1), R(2)});
        // Must stop the test on a bad value, because v indexes the three-element array next.
        ASSERT_TRUE(v == 0 || v == 1 || v == 2);
        seen[(int)v] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    EXPECT_EQ(Text("choose", {S("only")}), "only");
}

}  // namespace
