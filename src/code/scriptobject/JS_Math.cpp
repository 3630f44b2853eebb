/*
 * Builds the script Math object and supplies the routines behind it. Each routine that takes
 * arguments first passes them through one shared numeric conversion, computes with the C++ math
 * library or a small local helper, and writes a real number to the result. When a conversion
 * fails, the routine returns without writing a result, leaving the raised or pending exception to
 * speak for the call. The routines keep no state of their own here; initialisation fills in
 * constants and functions before the object is put on the global object.
 */
#include "code/scriptobject/JS_Math.h"

#include <cmath>
#include <limits>

#include "base/RValue_Getters.h"
#include "base/StandardRandom.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_StandardObject.h"

namespace {

// Argument i as a number: false (a TypeError raised, or an exception left
// pending) when it cannot be converted. NaN and the infinities read as 0.
bool ReadNumber(RValue* args, int i, double& out) {
    // Callers must have checked argc, since args[i] is read without a bounds test.
    RValue number = RValue::Real(0.0);
    const int32_t status = F_JS_ToNumber(number, args[i]);
    if (status == JS_STATUS_FAILED) JS_ThrowTypeError("NoMessage");
    if (status != JS_STATUS_DONE) return false;
    out = ZZGetReal(&number, 0);
    return true;
}

// A function of one argument over the math library: NaN without one.
template <double (*F)(double)>
void Unary(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // F is a template argument, so every math library function becomes its own routine with the
    // signature the function table needs.
    if (argc < 1) return JS_SetNumber(result, JS_NaN());
    double x = 0.0;
    if (ReadNumber(args, 0, x)) JS_SetNumber(result, F(x));
}

void Atan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return JS_SetNumber(result, JS_NaN());
    double y = 0.0, x = 0.0;
    // The first argument is y and the second x. The && stops after a failed conversion, so a
    // second exception is never raised over the first.
    if (ReadNumber(args, 0, y) && ReadNumber(args, 1, x)) JS_SetNumber(result, std::atan2(y, x));
}

// The extreme of the arguments by `better`; the first of equal values wins.
template <bool (*Better)(double, double)>
void Extreme(RValue& result, int argc, RValue* args, double none) {
    // With no arguments the loop is skipped and `none` is the answer. Otherwise the first argument
    // replaces it whatever its value: for a maximum of 2, 5, 3, best goes 2, 5, 5.
    double best = none;
    for (int i = 0; i < argc; ++i) {
        double v = 0.0;
        if (!ReadNumber(args, i, v)) return;
        if (i == 0 || Better(v, best)) best = v;
    }
    JS_SetNumber(result, best);
}

bool Greater(double a, double b) { return a > b; }
bool Less(double a, double b) { return a < b; }

// y's truncation to a signed 32-bit integer equals y (the conversion gives
// INT32_MIN outside the range, as the processor's does).
bool IsWhole(double y, int32_t& whole) {
    // The range is tested before the cast because casting an out-of-range double is undefined in
    // C++. For example, -3.0 gives -3 and is whole, while 2.5 gives 2 and is not.
    whole = y >= -2147483648.0 && y < 2147483648.0 ? (int32_t)y : INT32_MIN;
    return (double)whole == y;
}

double Power(double x, double y) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // This comes before the zero-base cases, so 0 to the power 0 is 1.
    if (y == 0.0) return 1.0;
    int32_t whole = 0;
    const bool oddWhole = IsWhole(y, whole) && (whole & 1) != 0;
    if (x == 0.0 && !std::signbit(x)) return y > 0 ? 0.0 : inf;
    // Only negative zero gets here. An odd whole exponent keeps its sign: -0 to the power 3 is -0
    // and to the power -3 is -inf, while the power 2 gives 0.
    if (x == 0.0) {
        if (y > 0) return oddWhole ? -0.0 : 0.0;
        return oddWhole ? -inf : inf;
    }
    // A negative base has a real power only for a whole exponent: -2 to the power 3 is -8, but -8
    // to the power 0.5 falls through to NaN.
    if (x > 0 || IsWhole(y, whole)) return std::pow(x, y);
    return JS_NaN();
}

}  // namespace

void JS_Math_Random(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The cast makes this a floating-point division, which keeps the fraction.
    JS_SetNumber(result, StandardRandom_Next() / (double)STANDARD_RANDOM_MAX);
}

void JS_Math_Pow(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return JS_SetNumber(result, JS_NaN());
    double x = 0.0, y = 0.0;
    // The exponent is converted before the base, so when both would fail it is the exponent's
    // error that is raised.
    if (ReadNumber(args, 1, y) && ReadNumber(args, 0, x)) JS_SetNumber(result, Power(x, y));
}

void JS_Math_Round(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return JS_SetNumber(result, JS_NaN());
    double x = 0.0;
    if (!ReadNumber(args, 0, x)) return;
    // The current rounding mode (ties to even by default); a value beyond
    // the signed 32-bit range gives the processor's INT32_MIN.
    const double r = std::nearbyint(x);
    // The test is on the rounded value: with ties to even, 2.5 gives 2 and 3.5 gives 4, but
    // 2147483647.5 rounds to 2147483648 and so becomes -2147483648.
    JS_SetNumber(result, r >= -2147483648.0 && r <= 2147483647.0 ? r : -2147483648.0);
}

void JS_Math_Max(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Extreme<Greater>(result, argc, args, -std::numeric_limits<double>::infinity());
}

void JS_Math_Min(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Extreme<Less>(result, argc, args, std::numeric_limits<double>::infinity());
}

void JS_InitMathObject(ZZObjectBase* global) {
    ZZObjectBase* math = JS_NewStandardObject(JS_CLASS_MATH);
    const struct {
        const char* name;
        double value;
    } constants[] = {{"E", 2.718281828459045},        {"LN10", 2.302585092994046},     {"LN2", 0.6931471805599453},
                     {"LOG2E", 1.4426950408889634},   {"LOG10E", 0.4342944819032518},  {"PI", 3.141592653589793},
                     {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951}};
    for (const auto& c : constants) math->AddPropertyReal(c.name, c.value, 0);
    const struct {
        const char* name;
        TRoutine routine;
    } functions[] = {{"abs", Unary<std::fabs>},   {"acos", Unary<std::acos>},   {"asin", Unary<std::asin>},   {"atan", Unary<std::atan>},
                     {"atan2", Atan2},      {"ceil", Unary<std::ceil>},   {"cos", Unary<std::cos>},     {"exp", Unary<std::exp>},
                     {"floor", Unary<std::floor>}, {"log", Unary<std::log>},   {"max", JS_Math_Max},    {"min", JS_Math_Min},
                     {"pow", JS_Math_Pow},  {"random", JS_Math_Random}, {"round", JS_Math_Round},
                     {"sin", Unary<std::sin>},   {"sqrt", Unary<std::sqrt>},   {"tan", Unary<std::tan>}};
    // All functions are defined with a length of 0, whatever number of arguments they read.
    for (const auto& f : functions) JS_DefineMethod(math, f.name, f.routine, 0, 0);
    global->AddPropertyObject("Math", math, 0);
}
