/*
 * Implements the script Number object: conversion when called, boxing when constructed, and the
 * prototype methods that turn a stored number into text. A method first fetches the primitive
 * value kept on self, then picks one of three ways to write it: the language's own decimal
 * conversion, printf formatting for a digit count, or the digit generator for other radixes. The
 * prototype is shared through the realm, so initialisation must run before Number objects are
 * constructed. Errors are raised as script exceptions, after which the method returns at once.
 */
#include "code/scriptobject/JS_Number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_StandardObject.h"

namespace {

// Indexed by digit value, 0 to 35. RoundUpDigits turns characters back into values and relies on
// this order.
constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// The conversion status is not examined: anything that does not end up as a real counts as 0.
double NumberIn(const RValue& stored) {
    RValue number = RValue::Real(0.0);
    F_JS_ToNumber(number, stored);
    return number.Kind() == VALUE_REAL ? number.val : 0.0;
}

// The stored number of self (the class name is not tested) into x: false
// when there is nothing more to write, with a TypeError "NoMessage" raised
// for an object without one, or the result "NaN".
bool StoredNumber(CInstance* self, RValue& result, double& x) {
    // Callers only need to return on false, because the exception or the "NaN" text is already in
    // place.
    const RValue* stored = JS_OwnPrimitiveValue(self);
    if (!stored) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    x = NumberIn(*stored);
    if (!std::isnan(x)) return true;
    JS_SetString(result, "NaN");
    return false;
}

void SetDecimalText(RValue& result, const RValue& value) {
    RValue text;
    // The text is made before result is released, so the conversion never reads a value that has
    // just been freed.
    F_JS_ToString(text, value);
    FreeRValue(result);
    result = text;
}

// A missing argument and an explicit undefined are treated alike.
bool IsUndefinedArgument(int argc, RValue* args) { return argc < 1 || args[0].Kind() == VALUE_UNDEFINED; }

// printf's text of x; -0 is written as 0, as the language writes it.
std::string Formatted(const char* format, int digits, double x) {
    // The format must take an int through `*` and then a double. The longest double in "%f" form
    // has 309 integer digits, so up to 20 fraction digits, a sign and the point fit in the buffer.
    char text[512];
    snprintf(text, sizeof text, format, digits, x == 0.0 ? 0.0 : x);
    return text;
}

void AppendIntegerDigits(std::string& text, double integer, int radix) {
    // The loop below writes nothing for zero, so a lone 0 is written here; it gives results such
    // as "0.1" their leading digit.
    if (integer == 0.0) {
        text += '0';
        return;
    }
    // Digits come out least significant first, and only the part appended here is turned round.
    // For 26 in radix 16 the loop writes "a" then "1", which becomes "1a".
    const size_t start = text.size();
    while (integer != 0.0) {
        text += DIGITS[(int)std::fmod(integer, radix)];
        integer = std::floor(integer / radix);
    }
    std::reverse(text.begin() + (ptrdiff_t)start, text.end());
}

// Raises the last digit by one, carrying into earlier ones; true when the
// carry leaves the fraction (the integer part must grow by one).
bool RoundUpDigits(std::string& text, size_t point, int radix) {
    // Stops just after the point at index `point`. A digit that is already the highest is removed,
    // not set to 0, since trailing fraction zeros say nothing: in radix 3, ".12" becomes ".2", and
    // ".22" loses both digits and returns true.
    for (size_t i = text.size(); i > point + 1; --i) {
        const char c = text[i - 1];
        const int digit = c > '9' ? c - 'a' + 10 : c - '0';
        if (digit + 1 < radix) {
            text[i - 1] = DIGITS[digit + 1];
            return false;
        }
        text.pop_back();
    }
    return true;
}

// A power of two has a single bit set: 8 & 7 is 0, while 10 & 9 is 8.
bool IsPowerOfTwo(int radix) { return (radix & (radix - 1)) == 0; }

// Fraction digits of f in [0, 1). In a power-of-two radix every step is
// exact and the digits end when f reaches 0. In any other radix the steps
// round and may cycle for ever (0.5 in radix 3): digits stop once they
// pin the double down, within half the gap to the next double, and the
// last is rounded; true when rounding carries into the integer part.
bool AppendFractionDigits(std::string& text, double value, double f, int radix) {
    const size_t point = text.size();
    text += '.';
    if (IsPowerOfTwo(radix)) {
        // Multiplying by the radix moves the next digit in front of the point, where it is cut
        // off. In radix 2, 0.625 gives 1, then 0, then 1, so the text is ".101".
        while (f != 0.0) {
            f *= radix;
            const int digit = (int)f;
            text += DIGITS[digit];
            f -= digit;
        }
        return false;
    }
    // The gap is taken from the whole value, not from f, because a larger integer part leaves
    // fewer meaningful fraction digits.
    double delta = 0.5 * (std::nextafter(value, std::numeric_limits<double>::infinity()) - value);
    // Half the gap of the tiniest doubles rounds to 0, which would leave the loop below without an
    // end; the smallest positive double is the floor.
    delta = std::max(std::nextafter(0.0, 1.0), delta);
    // The fraction is already within the tolerance, so no digit is needed and the point is taken
    // back.
    if (f < delta) {
        text.pop_back();
        return false;
    }
    do {
        f *= radix;
        // Scaled together with f, so both stay in units of the digit just written.
        delta *= radix;
        const int digit = (int)f;
        text += DIGITS[digit];
        f -= digit;
        // Rounds up only when the rest is over half, or exactly half after an odd digit, and the
        // rounded text still lies within the tolerance. For 0.5 in radix 3 each digit is 1 with
        // 0.5 left over, until at the 34th digit delta is about 0.93 and that last 1 becomes 2.
        if ((f > 0.5 || (f == 0.5 && (digit & 1))) && f + delta > 1.0) {
            const bool carry = RoundUpDigits(text, point, radix);
            // The carry consumed every fraction digit, so the bare point goes too.
            if (text.size() == point + 1) text.pop_back();
            return carry;
        }
    } while (f >= delta);
    return false;
}

}  // namespace

std::string JS_RadixText(double magnitude, int radix) {
    double integer = std::floor(magnitude);
    const double fraction = magnitude - integer;
    std::string fractionText;
    // The fraction is written first because its rounding may add one to the integer part. For
    // 10.625 in radix 2 the parts are "1010" and ".101". Callers pass a finite value that is not
    // negative.
    if (fraction != 0.0 && AppendFractionDigits(fractionText, magnitude, fraction, radix)) integer += 1.0;
    std::string text;
    AppendIntegerDigits(text, integer, radix);
    return text + fractionText;
}

void JS_Number_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return JS_SetNumber(result, 0.0);
    RValue number = RValue::Real(0.0);
    const int32_t status = F_JS_ToNumber(number, args[0]);
    if (status == JS_STATUS_FAILED) return JS_ThrowTypeError("Could not convert to a number");
    // With an exception pending, result is left as it was.
    if (status == JS_STATUS_DONE) result = number;
}

void JS_Number_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue number = RValue::Real(0.0);
    // The status is not tested; with no argument the stored number is 0.
    if (argc >= 1) F_JS_ToNumber(number, args[0]);
    ZZObjectBase* object = JS_NewStandardObject(JS_CLASS_NUMBER);
    object->prototype = g_JSRealm.numberPrototype;
    object->AddPropertyValue(JS_PROP_PRIMITIVE_VALUE, number, 0);
    FreeRValue(result);
    result = RValue::Object(object);
}

void JS_Number_ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    const RValue* stored = JS_ClassPrimitiveValue(self, JS_CLASS_NUMBER);
    if (!stored) return JS_ThrowTypeError("NoMessage");
    JS_SetNumber(result, NumberIn(*stored));
}

void JS_Number_ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    const RValue* stored = JS_ClassPrimitiveValue(self, JS_CLASS_NUMBER);
    if (!stored) return JS_ThrowTypeError("NoMessage");
    SetDecimalText(result, *stored);
}

void JS_Number_ToString(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    const RValue* stored = JS_ClassPrimitiveValue(self, JS_CLASS_NUMBER);
    if (!stored)
        return JS_ThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
    // A missing or undefined radix means 10, and a fractional one is cut, so 16.9 reads as 16.
    const double radix = argc == 1 && args[0].Kind() != VALUE_UNDEFINED ? std::trunc(F_JS_ToInteger(args[0])) : 10.0;
    if (radix == 10.0) return SetDecimalText(result, *stored);
    // Written as a negated range test so that a NaN radix is refused as well.
    if (!(radix >= 2.0 && radix <= 36.0))
        return JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
    const double x = NumberIn(*stored);
    // NaN and the infinities never reach 0 when divided by the radix, so the digit loops would not
    // end for them.
    if (std::isnan(x) || std::isinf(x)) return SetDecimalText(result, RValue::Real(x));
    const std::string digits = JS_RadixText(std::fabs(x), (int)radix);
    // The digits are made from the magnitude and the sign is put back here: -255 in radix 16 is
    // "-ff".
    JS_SetString(result, (x < 0 ? "-" + digits : digits).c_str());
}

void JS_Number_ToFixed(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    const double digits = argc >= 1 ? F_JS_ToInteger(args[0]) : 0.0;
    // The digit count is checked before self, so a bad count raises RangeError even when self
    // holds no number.
    if (!(digits >= 0.0 && digits <= 20.0))
        return JS_ThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
    double x = 0.0;
    if (!StoredNumber(self, result, x)) return;
    // From 1e21 upwards, infinities included, the value is written as the plain conversion writes
    // it, and the digit count has no effect.
    if (std::fabs(x) >= 1e21) return SetDecimalText(result, RValue::Real(x));
    JS_SetString(result, Formatted("%.*f", (int)digits, x).c_str());
}

void JS_Number_ToExponential(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // The digit count when none is given: 12345 is written as "1.23450e+04".
    double digits = 5.0;
    if (!IsUndefinedArgument(argc, args)) {
        digits = F_JS_ToInteger(args[0]);
        if (!(digits >= 0.0 && digits <= 20.0))
            return JS_ThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
    }
    double x = 0.0;
    if (!StoredNumber(self, result, x)) return;
    JS_SetString(result, Formatted("%.*e", (int)digits, x).c_str());
}

void JS_Number_ToPrecision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    double precision = 0.0;
    const bool given = !IsUndefinedArgument(argc, args);
    if (given) {
        precision = F_JS_ToInteger(args[0]);
        if (!(precision >= 1.0 && precision <= 20.0))
            return JS_ThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
    }
    double x = 0.0;
    if (!StoredNumber(self, result, x)) return;
    // Without a precision this is the plain decimal text, but self has still been checked and NaN
    // handled above.
    if (!given) return SetDecimalText(result, RValue::Real(x));
    const int p = (int)precision;
    // "%g" drops trailing zeros, so 5 at precision 3 comes out as "5"; the step below then asks
    // for 3 - 1 = 2 fraction digits and gives "5.00".
    std::string text = Formatted("%.*g", p, x);
    // A whole number shorter than the precision is padded with fraction zeros.
    if (p > (int)text.size() && text.find('.') == std::string::npos)
        text = Formatted("%.*f", p - (int)text.size(), x);
    JS_SetString(result, text.c_str());
}

void JS_InitNumberObject(ZZObjectBase* global) {
    ZZObjectBase* prototype = JS_NewStandardObject(JS_CLASS_NUMBER);
    // JS_Number_Construct takes the prototype of each new object from here.
    g_JSRealm.numberPrototype = prototype;
    const struct {
        const char* name;
        TRoutine routine;
        int32_t length;
    } methods[] = {{"toString", JS_Number_ToString, 0},       {"toLocaleString", JS_Number_ToLocaleString, 0},
                   {"valueOf", JS_Number_ValueOf, 0},         {"toFixed", JS_Number_ToFixed, 1},
                   {"toExponential", JS_Number_ToExponential, 1}, {"toPrecision", JS_Number_ToPrecision, 1}};
    for (const auto& m : methods) JS_DefineMethod(prototype, m.name, m.routine, m.length, JS_ATTR_HIDDEN);
    // The prototype is itself of the Number class and holds 0, as a constructed object holds its
    // own number.
    prototype->AddPropertyReal(JS_PROP_PRIMITIVE_VALUE, 0.0, 0);
    ZZObjectBase* constructor = JS_NewConstructor(JS_Number_Call, JS_Number_Construct, 0, prototype);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // MIN_VALUE is the smallest positive double, a subnormal, and not the most negative number.
    const struct {
        const char* name;
        double value;
    } constants[] = {{"MAX_VALUE", std::numeric_limits<double>::max()},
                     {"MIN_VALUE", std::numeric_limits<double>::denorm_min()},
                     {"NaN", JS_NaN()},
                     {"NEGATIVE_INFINITY", -inf},
                     {"POSITIVE_INFINITY", inf}};
    for (const auto& c : constants) constructor->AddPropertyReal(c.name, c.value, 0);
    // Reads the realm's Object.prototype, so that must be set before this function runs.
    constructor->prototype = g_JSRealm.objectPrototype;
    // Registers the construct routine as the one that boxes numbers.
    g_JSBoxing.number = JS_Number_Construct;
    global->AddPropertyObject("Number", constructor, 0);
}
