/*
 * Implements the maths, trigonometry, vector and random functions that scripts call by name.
 * Handlers share one signature so that MathBuiltinRows can pair them with their script names; they
 * read arguments from args and write their answer to result, and none of them uses self or other.
 * Plain arithmetic and aggregates stay in double, while trigonometry, distances, directions and
 * angle_difference round to single at fixed steps, so moving or dropping a rounding changes the
 * numbers scripts see. State outlives a call in two places: g_MathEpsilon and the generator behind
 * the Random calls, where the number and order of draws decide what a seeded run gets next.
 */
#include "code/Function_Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/Error.h"
#include "base/Function_Array.h"
#include "base/Random.h"
#include "code/BuiltinTables.h"
#include "code/Code_Function.h"
#include "code/Function_String.h"

namespace {

// Trigonometric results below this magnitude (0.00001 in single precision)
// become 0, so sin(pi) and dcos(90) read as exact zeros.
constexpr double TRIG_SNAP = (double)0.00001f;
// LengthDirX/Y snap a fraction below this (0.0001 in single precision).
constexpr double LENGTHDIR_SNAP = (double)0.0001f;

// Marks each place where a double is deliberately cut to single precision. The callers depend on
// where it stands, not just on it happening somewhere.
float Single(double d) { return (float)d; }

// The comparison is strict, so a magnitude of exactly TRIG_SNAP is kept. A tiny negative result,
// or minus zero, comes back as plain 0.
double SnapToZero(float r) { return std::fabs((double)r) < TRIG_SNAP ? 0.0 : (double)r; }

// Multiplies before dividing and stays in double until the end, so the conversion is rounded to
// single once.
float DegreesToRadiansSingle(float degrees) { return Single((double)degrees * PI_SINGLE / 180.0); }
float RadiansToDegreesSingle(float radians) { return Single((double)radians * 180.0 / PI_SINGLE); }

// ---- Arithmetic ----

void F_Abs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, std::fabs(ArgReal(argc, args, 0)));
}

void F_Round(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The processor's rounding: halves go to the even neighbour.
    const double r = std::nearbyint(ArgReal(argc, args, 0));
    // Only values that fit 32 bits take the trip through int32_t, because converting a larger
    // double, an infinity or a NaN to it is undefined. Those fail the test and are returned as
    // they are. The trip also turns minus zero into 0: -0.3 rounds to -0.0 and comes back as 0.
    const bool fits = r >= (double)INT32_MIN && r <= (double)INT32_MAX;
    SetReal(result, fits ? (double)(int32_t)r : r);
}

void F_Floor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, std::floor(ArgReal(argc, args, 0)));
}
void F_Ceil(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, std::ceil(ArgReal(argc, args, 0)));
}

void F_Sign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double x = ArgReal(argc, args, 0);
    SetReal(result, x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0));
}

// Truncation goes toward zero, so the fraction keeps the sign of its input: 1.25 gives 0.25 and
// -1.25 gives -0.25. Subtracting the floor instead would turn the latter into 0.75.
void F_Frac(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double x = ArgReal(argc, args, 0);
    SetReal(result, x - std::trunc(x));
}

void F_Sqrt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double x = ArgReal(argc, args, 0);
    // Set before the domain test so that the error path leaves 0 in the result. A NaN fails the
    // test as well and ends on the error path with the negatives.
    SetReal(result, 0.0);
    if (x >= 0) {
        SetReal(result, std::sqrt(x));
        return;
    }
    ShowRuntimeError("Cannot apply sqrt to negative number.", false);
}

void F_Sqr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double x = ArgReal(argc, args, 0);
    SetReal(result, x * x);
}

void F_Exp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, std::exp(ArgReal(argc, args, 0)));
}
// Unlike sqrt, the logarithms raise no error of their own: under the usual floating-point rules
// zero gives minus infinity and a negative number gives NaN.
void F_Ln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, std::log(ArgReal(argc, args, 0)));
}
void F_Log2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, std::log(ArgReal(argc, args, 0)) / std::log(2.0));
}
void F_Log10(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, std::log10(ArgReal(argc, args, 0)));
}
// Follows std::pow at the edges: anything to the power 0 is 1, including 0 itself, and a negative
// base with a fractional exponent gives NaN.
void F_Power(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, std::pow(ArgReal(argc, args, 0), ArgReal(argc, args, 1)));
}

// logn (base, x).
void F_Logn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The base is the first argument and therefore the divisor: logn(2, 8) is log(8) / log(2),
    // which is 3. A base of 1 has logarithm 0 and so divides by zero.
    SetReal(result, std::log(ArgReal(argc, args, 1)) / std::log(ArgReal(argc, args, 0)));
}

// Keeps the full double result, whereas dsin, dcos and dtan round their converted angle to single.
// So sin(degtorad(x)) gets its angle by a different path from dsin(x), although Trig then rounds
// that angle too.
void F_DegToRad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, DegToRad(ArgReal(argc, args, 0)));
}
void F_RadToDeg(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ArgReal(argc, args, 0) * 180.0 / PI_SINGLE);
}

// ---- Trigonometry: computed in double, rounded to single, snapped ----

using TrigFunction = double (*)(double);

// The angle is in single precision before f sees it, and the snap runs on the rounded result. No
// single-precision angle is exactly a quarter turn, so dtan(90) yields a very large finite number
// instead of an infinity.
void Trig(RValue& result, int argc, RValue* args, TrigFunction f, bool degrees) {
    float x = ArgFloat(argc, args, 0);
    if (degrees) x = DegreesToRadiansSingle(x);
    SetReal(result, SnapToZero(Single(f((double)x))));
}

// arcsin and arccos check their domain first; degree forms convert after.
void InverseTrig(RValue& result, int argc, RValue* args, TrigFunction f, bool degrees, const char* domainError) {
    const float x = ArgFloat(argc, args, 0);
    // The 0 is what the script receives when the domain check below reports an error and returns
    // early.
    SetReal(result, 0.0);
    // A null domainError means the function accepts every number, as arctan does, and skips the
    // check. The test runs on the single-precision value, so an input that exceeds 1 by less than
    // single precision can show counts as 1 and passes.
    if (domainError && (x < -1.0f || x > 1.0f)) {
        ShowRuntimeError(domainError, false);
        return;
    }
    float r = Single(f((double)x));
    if (degrees) r = RadiansToDegreesSingle(r);
    SetReal(result, SnapToZero(r));
}

// Takes y before x and leaves the y axis unflipped, in contrast to PointDirection: darctan2(1, 1)
// is 45, while a step of (1, 1) has the point direction 315. Results run from -180 to 180 degrees,
// and two zeros give 0.
void Atan2(RValue& result, int argc, RValue* args, bool degrees) {
    const float y = ArgFloat(argc, args, 0);
    const float x = ArgFloat(argc, args, 1);
    float r = Single(std::atan2((double)y, (double)x));
    if (degrees) r = RadiansToDegreesSingle(r);
    SetReal(result, SnapToZero(r));
}

// Wrappers with a single signature each, for passing as a TrigFunction. The std versions are
// overloaded, and C++20 does not in general allow taking the address of a standard library
// function.
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }

constexpr const char* ARCSIN_ERROR = "Error in function arcsin().";
constexpr const char* ARCCOS_ERROR = "Error in function arccos().";

void F_Sin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Trig(result, argc, args, Sin, false);
}
void F_Cos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Trig(result, argc, args, Cos, false);
}
void F_Tan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Trig(result, argc, args, Tan, false);
}
void F_Dsin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Trig(result, argc, args, Sin, true);
}
void F_Dcos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Trig(result, argc, args, Cos, true);
}
void F_Dtan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Trig(result, argc, args, Tan, true);
}
void F_Arcsin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    InverseTrig(result, argc, args, Asin, false, ARCSIN_ERROR);
}
void F_Arccos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    InverseTrig(result, argc, args, Acos, false, ARCCOS_ERROR);
}
void F_Arctan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    InverseTrig(result, argc, args, Atan, false, nullptr);
}
void F_Darcsin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    InverseTrig(result, argc, args, Asin, true, ARCSIN_ERROR);
}
void F_Darccos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    InverseTrig(result, argc, args, Acos, true, ARCCOS_ERROR);
}
void F_Darctan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    InverseTrig(result, argc, args, Atan, true, nullptr);
}
void F_Arctan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Atan2(result, argc, args, false);
}
void F_Darctan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Atan2(result, argc, args, true);
}

// ---- Aggregates ----

// The result is a copy of the argument with the best reading; of equal
// readings the earliest wins. Used by min, max, min3 and max3.
template <typename Better>
void Extreme(RValue& result, int argc, RValue* args, Better better) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    // Copies the argument itself and not its numeric reading, so the result keeps the kind of
    // value the script passed in.
    result = args[0];
    double best = ZZGetReal(args, 0);
    for (int i = 1; i < argc; ++i) {
        const double reading = ZZGetReal(args, i);
        // Both comparisons passed in are strict, which is what lets the earliest of equal readings
        // win; with <= or >= the latest would. A NaN compares false with everything: as the first
        // argument it stays the answer, and later on it is passed over.
        if (better(reading, best)) {
            result = args[i];
            best = reading;
        }
    }
}

void F_Min(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Extreme(result, argc, args, [](double a, double b) { return a < b; });
}
void F_Max(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Extreme(result, argc, args, [](double a, double b) { return a > b; });
}

void F_Mean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += ZZGetReal(args, i);
    SetReal(result, argc > 0 ? sum / argc : 0.0);
}

// Of an even count, the upper of the two middle readings.
void F_Median(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    std::vector<double> readings((size_t)argc);
    for (int i = 0; i < argc; ++i) readings[(size_t)i] = ZZGetReal(args, i);
    // Only the element at argc / 2 has to land in its sorted place, so a full sort is not needed.
    // The readings 4, 1, 3, 2 use index 2 and give 3; the readings 5, 1, 3 use index 1 and also
    // give 3. Working on a copy leaves the order of args alone.
    std::nth_element(readings.begin(), readings.begin() + argc / 2, readings.end());
    SetReal(result, readings[(size_t)(argc / 2)]);
}

// min above max gives max.
void F_Clamp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double value = ArgReal(argc, args, 0);
    const double lo = ArgReal(argc, args, 1);
    const double hi = ArgReal(argc, args, 2);
    // The lower bound is applied first and the upper one last, so the upper one has the final
    // word: clamp(5, 10, 3) raises 5 to 10 and then cuts it to 3.
    const double t = lo > value ? lo : value;
    SetReal(result, t > hi ? hi : t);
}

// The amount is not limited to 0 to 1, so values outside it extrapolate: lerp(10, 20, 1.5) gives
// 10 + 10 * 1.5 = 25.
void F_Lerp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double a = ArgReal(argc, args, 0);
    const double b = ArgReal(argc, args, 1);
    SetReal(result, a + (b - a) * ArgReal(argc, args, 2));
}

void F_Choose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    // The remainder keeps the index inside args whatever the draw returns, and the check above
    // keeps argc from being a zero divisor. An empty call leaves before drawing, so it does not
    // advance a seeded sequence.
    result = args[RandomInt(argc) % (uint32_t)argc];
}

// ---- Points and vectors ----

void F_PointDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const float dx = ArgFloat(argc, args, 2) - ArgFloat(argc, args, 0);
    const float dy = ArgFloat(argc, args, 3) - ArgFloat(argc, args, 1);
    const float squares = Single((double)dx * dx + (double)dy * dy);
    SetReal(result, Single(std::sqrt((double)squares)));
}

void F_PointDistance3D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const float dx = ArgFloat(argc, args, 3) - ArgFloat(argc, args, 0);
    const float dy = ArgFloat(argc, args, 4) - ArgFloat(argc, args, 1);
    const float dz = ArgFloat(argc, args, 5) - ArgFloat(argc, args, 2);
    const float squares = Single((double)dx * dx + (double)dy * dy + (double)dz * dz);
    SetReal(result, Single(std::sqrt((double)squares)));
}

void F_PointDirection(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, PointDirection(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1), ArgFloat(argc, args, 2),
                                   ArgFloat(argc, args, 3)));
}

void F_LengthDirX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, LengthDirX(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1)));
}
void F_LengthDirY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, LengthDirY(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1)));
}

// The arguments are the two components of the first vector, then those of the second:
// dot_product(1, 2, 3, 4) is 1 * 3 + 2 * 4 = 11. It stays in double throughout, unlike the
// normalised forms, which read their components as single.
void F_DotProduct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ArgReal(argc, args, 0) * ArgReal(argc, args, 2) + ArgReal(argc, args, 1) * ArgReal(argc, args, 3));
}

void F_DotProduct3D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, ArgReal(argc, args, 0) * ArgReal(argc, args, 3) + ArgReal(argc, args, 1) * ArgReal(argc, args, 4) +
                        ArgReal(argc, args, 2) * ArgReal(argc, args, 5));
}

// The length of a vector: the sum of squares and its root, each in single
// precision.
float SingleLength(const float* v, int n) {
    double squares = 0.0;
    for (int i = 0; i < n; ++i) squares += (double)v[i] * v[i];
    return Single(std::sqrt((double)Single(squares)));
}

// The dot product of two n-component vectors over the product of their
// lengths; a zero-length vector divides by zero.
void NormalisedDot(RValue& result, int argc, RValue* args, int n) {
    // Room for three components, so n must not exceed 3. The first vector sits at arguments 0 to n
    // - 1 and the second at n to 2n - 1. For (3, 4) and (4, 3) the dot product is 24 and both
    // lengths are 5, giving 24 / 25 = 0.96.
    float a[3], b[3];
    double dot = 0.0;
    for (int i = 0; i < n; ++i) {
        a[i] = ArgFloat(argc, args, i);
        b[i] = ArgFloat(argc, args, n + i);
        dot += (double)a[i] * b[i];
    }
    SetReal(result, dot / ((double)SingleLength(a, n) * SingleLength(b, n)));
}

void F_DotProductNormalised(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    NormalisedDot(result, argc, args, 2);
}
void F_DotProduct3DNormalised(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    NormalisedDot(result, argc, args, 3);
}

// The signed shortest turn from the second angle to the first, from -180 up to but not including
// 180. For 10 and 350 the difference is -340, adding 540 gives 200, and taking off 180 leaves 20.
// Exactly opposite angles give -180.
void F_AngleDifference(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const float d = ArgFloat(argc, args, 0) - ArgFloat(argc, args, 1);
    const float m = Single(std::fmod((double)d, 360.0));
    // The first remainder lies between -360 and 360, so adding 540 makes it positive. That matters
    // because fmod keeps the sign of its input, and a negative remainder here would push the
    // result below -180.
    const float n = Single(std::fmod((double)(m + 540.0f), 360.0));
    SetReal(result, (double)n - 180.0);
}

// ---- Epsilon and kinds ----

void F_MathSetEpsilon(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Math_SetEpsilon(ArgReal(argc, args, 0));
}
void F_MathGetEpsilon(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, g_MathEpsilon);
}

void F_Typeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ZZCreateString(result, argc > 0 ? KindName(args[0]) : KindName(VALUE_UNDEFINED));
}

// ---- Random numbers ----

void F_Random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, RandomReal(1.0) * ArgReal(argc, args, 0));
}

void F_RandomRange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double a = ArgReal(argc, args, 0);
    const double b = ArgReal(argc, args, 1);
    // Ordering the bounds first makes random_range(5, 2) and random_range(2, 5) give the same
    // number for the same draw.
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    SetReal(result, lo + RandomReal(1.0) * (hi - lo));
}

// lo + a draw below width, width = hi - lo + 1 computed without overflow;
// a width beyond the 64-bit range is held to its largest value.
int64_t InclusiveDraw(int64_t lo, int64_t hi) {
    // Unsigned arithmetic wraps where signed would overflow. From -3 to 4 the width is 8, so draws
    // 0 to 7 give -3 to 4. The full 64-bit range has a width of 2^64, which wraps to 0; that is
    // why the test below treats 0 as too wide.
    const uint64_t width = (uint64_t)hi - (uint64_t)lo + 1u;
    const uint64_t limit = (uint64_t)std::numeric_limits<int64_t>::max();
    const int64_t draw = RandomInt64((int64_t)(width == 0 || width > limit ? limit : width));
    return (int64_t)((uint64_t)lo + (uint64_t)draw);
}

// irandom (n): a whole number in [0, n] or [n, 0]. Below zero the draw is
// the negated remainder of |n - 1|, so a seeded game gets the same numbers
// as its other runs (and not their mirror n + remainder).
void F_IRandom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int64_t n = ArgInt64(argc, args, 0);
    if (n >= 0) return SetReal(result, (double)InclusiveDraw(0, n));
    // Subtracting 1 from the lowest 64-bit number would overflow, so that one value is passed
    // unchanged. For n = -3 the call gets -4, whose remainders 0 to 3 come back negated as 0 to
    // -3, so both ends are included.
    SetReal(result, (double)RandomInt64(n > std::numeric_limits<int64_t>::min() ? n - 1 : n));
}

void F_IRandomRange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int64_t a = ArgInt64(argc, args, 0);
    const int64_t b = ArgInt64(argc, args, 1);
    // InclusiveDraw needs its lower bound first: with swapped bounds the unsigned width would wrap
    // to a huge number and the draw would leave the requested range.
    SetReal(result, (double)InclusiveDraw(std::min(a, b), std::max(a, b)));
}

void F_RandomUseOldVersion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Only a number above zero turns the old version on; zero and negative numbers turn it off.
    RandomUseOldVersion(ArgInt32(argc, args, 0) > 0);
    SetReal(result, 0.0);
}

void F_RandomSetSeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RandomSetSeed(ArgUint32(argc, args, 0));
    SetReal(result, 0.0);
}

void F_RandomGetSeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, (double)RandomGetSeed());
}
void F_Randomize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, (double)RandomSeedFromClock());
}

}  // namespace

double DegToRad(double degrees) { return degrees * PI_SINGLE / 180.0; }

// Degrees run counterclockwise as seen on a screen whose y grows downward, so a smaller y2 means
// up and gives 90. A step of (1, -1) has the arctangent -45 and gives 45; a step of (1, 1) has 45
// and gives 360 - 45 = 315.
float PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // Vertical steps are answered directly, which makes 90 and 270 exact, and two equal points
    // give 0.
    if (dx == 0.0f) return dy > 0.0f ? 270.0f : (dy < 0.0f ? 90.0f : 0.0f);
    // The angle stays double until it is in degrees: one rounding only.
    const float a = Single(std::atan2((double)dy, (double)dx) * 180.0 / PI_SINGLE);
    return a > 0.0f ? 360.0f - a : -a;
}

namespace {
// A value whose fraction is within the snap of a whole number becomes that
// whole number (its integer part toward zero).
float SnapLengthDir(float v) {
    // Truncating means that only values just past a whole number, away from zero, are snapped:
    // 3.00005 becomes 3, but 2.99995 has the fraction 0.99995 and stays as it is.
    const double whole = std::trunc((double)v);
    return std::fabs((double)v - whole) < LENGTHDIR_SNAP ? (float)whole : v;
}
}  // namespace

// The cosine is rounded to single before the multiplication and the product again after it, and
// only then is the snap applied. With length 10 and direction 90 the tiny leftover of the cosine
// disappears and the result is 0.
float LengthDirX(float length, float direction) {
    const float c = Single(std::cos((double)DegreesToRadiansSingle(direction)));
    return SnapLengthDir(Single((double)length * c));
}

float LengthDirY(float length, float direction) {
    const float s = Single(std::sin((double)DegreesToRadiansSingle(direction)));
    // The sign is flipped because y grows downward, matching PointDirection: length 10 in
    // direction 90 gives -10, a step upward.
    return SnapLengthDir(Single(-((double)length * s)));
}

void Math_SetEpsilon(double epsilon) {
    // Numbers outside 0 up to but not including 1, and NaN, leave the current epsilon untouched
    // without an error. Zero is stored as 1e-11, so this function never sets the epsilon to 0.
    if (epsilon >= 0.0 && epsilon < 1.0) g_MathEpsilon = epsilon == 0.0 ? 1e-11 : epsilon;
}

void Math_ResetEpsilon() { g_MathEpsilon = MATH_EPSILON_DEFAULT; }

std::span<const BuiltinRow> MathBuiltinRows() {
    // Static, because the returned span only points at the rows and they must outlive the call.
    // The handlers in the -1 rows work from argc and give 0 when it is zero. Several names share a
    // handler, such as randomize and randomise or min and min3, so a change to one handler shows
    // under each of its names.
    static const BuiltinRow rows[] = {
        {"typeof", F_Typeof, 1, 0},
        {"random", F_Random, 1, 0},
        {"random_range", F_RandomRange, 2, 0},
        {"irandom", F_IRandom, 1, 0},
        {"irandom_range", F_IRandomRange, 2, 0},
        {"random_use_old_version", F_RandomUseOldVersion, 1, 0},
        {"random_set_seed", F_RandomSetSeed, 1, 0},
        {"random_get_seed", F_RandomGetSeed, 0, 0},
        {"randomize", F_Randomize, 0, 0},
        {"randomise", F_Randomize, 0, 0},
        {"abs", F_Abs, 1, 0},
        {"round", F_Round, 1, 0},
        {"floor", F_Floor, 1, 0},
        {"ceil", F_Ceil, 1, 0},
        {"sign", F_Sign, 1, 0},
        {"frac", F_Frac, 1, 0},
        {"sqrt", F_Sqrt, 1, 0},
        {"sqr", F_Sqr, 1, 0},
        {"exp", F_Exp, 1, 0},
        {"ln", F_Ln, 1, 0},
        {"log2", F_Log2, 1, 0},
        {"log10", F_Log10, 1, 0},
        {"sin", F_Sin, 1, 0},
        {"cos", F_Cos, 1, 0},
        {"tan", F_Tan, 1, 0},
        {"arcsin", F_Arcsin, 1, 0},
        {"arccos", F_Arccos, 1, 0},
        {"arctan", F_Arctan, 1, 0},
        {"arctan2", F_Arctan2, 2, 0},
        {"dsin", F_Dsin, 1, 0},
        {"dcos", F_Dcos, 1, 0},
        {"dtan", F_Dtan, 1, 0},
        {"darcsin", F_Darcsin, 1, 0},
        {"darccos", F_Darccos, 1, 0},
        {"darctan", F_Darctan, 1, 0},
        {"darctan2", F_Darctan2, 2, 0},
        {"degtorad", F_DegToRad, 1, 0},
        {"radtodeg", F_RadToDeg, 1, 0},
        {"power", F_Power, 2, 0},
        {"logn", F_Logn, 2, 0},
        {"min", F_Min, -1, 0},
        {"max", F_Max, -1, 0},
        {"min3", F_Min, 3, 0},
        {"max3", F_Max, 3, 0},
        {"mean", F_Mean, -1, 0},
        {"median", F_Median, -1, 0},
        {"choose", F_Choose, -1, 0},
        {"clamp", F_Clamp, 3, 1},
        {"lerp", F_Lerp, 3, 1},
        {"point_distance", F_PointDistance, 4, 0},
        {"point_direction", F_PointDirection, 4, 0},
        {"lengthdir_x", F_LengthDirX, 2, 0},
        {"lengthdir_y", F_LengthDirY, 2, 0},
        {"point_distance_3d", F_PointDistance3D, 6, 0},
        {"dot_product", F_DotProduct, 4, 0},
        {"dot_product_normalised", F_DotProductNormalised, 4, 0},
        {"dot_product_normalized", F_DotProductNormalised, 4, 0},
        {"dot_product_3d", F_DotProduct3D, 6, 0},
        {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6, 0},
        {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6, 0},
        {"math_set_epsilon", F_MathSetEpsilon, 1, 0},
        {"math_get_epsilon", F_MathGetEpsilon, 0, 0},
        {"angle_difference", F_AngleDifference, 2, 0},
    };
    return rows;
}
