/*
 * Converts script values between kinds by switching on Kind(), so numbers held as real, int32 or
 * int64 take the same rules. Objects are first reduced to a primitive: F_JS_ToString and
 * F_JS_ToNumber call F_JS_ToPrimitive, which goes through JS_Object_DefaultValue into the object's
 * own valueOf or toString, and then call themselves on the answer. That path can run script code,
 * so its status must be passed up before the output is used. The integer conversions build on
 * F_JS_ToNumber. Boxing depends on g_JSBoxing having been filled in earlier.
 */
#include "code/scriptobject/JS_Convert.h"

#include <cmath>
#include <cstring>

#include "base/Error.h"
#include "base/NumberText.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_NumberText.h"
#include "code/scriptobject/JS_Object.h"

// Each entry is null until it is set, and F_JS_ToObject tests the chosen one before calling it.
JS_BoxingConstructors g_JSBoxing;

namespace {

// The quiet NaN with every payload bit set, as the conversions make it.
double ConversionNaN() {
    // Copying the bits fixes the exact pattern, sign bit clear, which arithmetic that yields NaN
    // would not promise.
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

void MakeNumber(RValue& out, double d) {
    FreeRValue(out);
    out.kind = VALUE_REAL;
    out.val = d;
}


}  // namespace

// Bools are not counted here although they also keep their value in val.
bool JS_IsNumberKind(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64; }

double JS_NumberOf(const RValue& v) {
    switch (v.Kind()) {
    case VALUE_INT32: return v.v32;
    // A double holds integers exactly only up to 2^53, so 9007199254740993 comes out as
    // 9007199254740992.
    case VALUE_INT64: return (double)v.v64;
    default: return v.val;
    }
}

bool JS_ToBoolean(const RValue& value) {
    switch (value.Kind()) {
    // NaN compares unequal to 0.0, so without the second test it would count as true.
    case VALUE_REAL: return value.val != 0.0 && !std::isnan(value.val);
    case VALUE_INT32: return value.v32 != 0;
    case VALUE_INT64: return value.v64 != 0;
    case VALUE_STRING: {
        const char* text = ValueStringText(value);
        // Only the length matters, not the content: "0" and "false" are both true.
        return text && text[0] != '\0';
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: return false;
    case VALUE_OBJECT: return true;
    case VALUE_BOOL: return value.val != 0.0;
    default: ZZError("unhandled type (%d) for JS_ToBoolean", (int)value.Kind()); return false;
    }
}

int32_t F_JS_ToPrimitive(RValue& result, const RValue& value, int32_t hint) {
    if (JS_IsPrimitive(value)) {
        result = value;
        return JS_STATUS_DONE;
    }
    // An object value with a null pointer falls through to the error below instead of being
    // dereferenced.
    if (value.Kind() == VALUE_OBJECT && value.obj) return JS_Object_DefaultValue(value.obj, result, hint);
    ZZError("unhandled type for F_JS_ToPrimitive");
    return JS_STATUS_FAILED;
}

int32_t JS_Object_DefaultValue(ZZObjectBase* object, RValue& result, int32_t hint) {
    bool stringFirst = hint == JS_HINT_STRING;
    // With no usable hint the class decides: dates try toString first, everything else valueOf.
    if (hint != JS_HINT_STRING && hint != JS_HINT_NUMBER && hint != VALUE_INT32 && hint != VALUE_INT64)
        stringFirst = JS_HasClass(object, JS_CLASS_DATE);
    const char* order[2] = {"valueOf", "toString"};
    if (stringFirst) std::swap(order[0], order[1]);
    for (const char* name : order) {
        RValue function;
        JS_GetProperty(object, function, name);
        // A missing or non-callable method is no error; the loop moves on to the other name.
        if (function.kind == VALUE_UNSET || !JS_IsCallable(function)) continue;
        RValue answer;
        // A pending exception ends the search at once, so the second method does not run on top of
        // it.
        if (JS_Call(object, answer, function.obj, 0, nullptr) == JS_STATUS_EXCEPTION) return JS_STATUS_EXCEPTION;
        if (JS_IsPrimitive(answer)) {
            result = answer;
            return JS_STATUS_DONE;
        }
    }
    // Neither method gave a primitive. result is untouched, and the caller turns this status into
    // its TypeError.
    return JS_STATUS_FAILED;
}

int32_t F_JS_ToString(RValue& result, const RValue& value) {
    // What result held is released; value may be result itself.
    const RValue input = value;
    FreeRValue(result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNSET;
    const uint32_t kind = input.Kind();
    if (kind == VALUE_STRING) {
        result = input;
        return JS_STATUS_DONE;
    }
    if (kind == VALUE_OBJECT) {
        RValue primitive;
        const int32_t status = F_JS_ToPrimitive(primitive, input, JS_HINT_STRING);
        // result was already cleared above, so on failure or exception the caller finds it unset,
        // not holding its old value.
        if (status != JS_STATUS_DONE) return status;
        return F_JS_ToString(result, primitive);
    }
    const char* text = "[[unknown]]";
    char number[256];
    if (kind == VALUE_UNDEFINED) text = "undefined";
    else if (kind == VALUE_NULL) text = "null";
    else if (kind == VALUE_BOOL) text = input.val == 0.0 ? "false" : "true";
    else if (JS_IsNumberKind(kind)) {
        const double d = JS_NumberOf(input);
        // +0 and -0 both read "0".
        const double shown = d == 0.0 ? 0.0 : d;
        text = JS_NumberToText(number, &shown, 0, sizeof number) ? number : "NaN";
    }
    ZZCreateString(result, text);
    return JS_STATUS_DONE;
}

int32_t F_JS_ToNumber(RValue& out, const RValue& value) {
    switch (value.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: MakeNumber(out, value.val); return JS_STATUS_DONE;
    case VALUE_INT32:
    case VALUE_INT64: MakeNumber(out, JS_NumberOf(value)); return JS_STATUS_DONE;
    case VALUE_NULL: MakeNumber(out, 0.0); return JS_STATUS_DONE;
    case VALUE_UNDEFINED:
        // undefined becomes NaN while null becomes 0, which is why the two kinds have separate
        // cases.
        MakeNumber(out, ConversionNaN());
        out.flags = 0;
        return JS_STATUS_DONE;
    case VALUE_STRING: {
        const double number = JS_StringToNumber(ValueStringText(value));
        // Any NaN from the text parser is replaced, so all NaNs made from strings share one bit
        // pattern.
        MakeNumber(out, std::isnan(number) ? ConversionNaN() : number);
        return JS_STATUS_DONE;
    }
    case VALUE_OBJECT: {
        RValue primitive;
        const int32_t status = F_JS_ToPrimitive(primitive, value, JS_HINT_NUMBER);
        // Returning here leaves out as the caller had it; callers below rely on that by starting
        // from 0.0.
        if (status != JS_STATUS_DONE) return status;
        return F_JS_ToNumber(out, primitive);
    }
    // Reports done without writing out, so a caller needing a number must put a default there
    // first.
    default: return JS_STATUS_DONE;
    }
}

double ZZObjectBase::ToNumber() {
    // The 0.0 is the answer when the conversion fails or throws, since the status is not passed
    // on.
    RValue number = RValue::Real(0.0);
    F_JS_ToNumber(number, RValue::Object(this));
    return number.val;
}

double F_JS_ToInteger(const RValue& value) {
    RValue number = RValue::Real(0.0);
    F_JS_ToNumber(number, value);
    const double n = number.Kind() == VALUE_REAL ? number.val : 0.0;
    if (std::isnan(n)) return 0.0;
    // Infinities and both zeros go back unchanged, so -0 keeps its sign.
    if (std::isinf(n) || n == 0.0) return n;
    // Rounds toward zero by flooring the magnitude: -3.7 gives -floor(3.7), which is -3, where a
    // plain floor would give -4.
    return n < 0 ? -std::floor(-n) : std::floor(n);
}

namespace {

// The low 32 bits of n truncated toward zero (0 for NaN, infinities and
// zeros; beyond the 64-bit range the pattern 0x8000000000000000).
uint32_t Low32Bits(double n) {
    if (std::isnan(n) || std::isinf(n) || n == 0.0) return 0;
    const double t = std::trunc(n);
    // The range test comes before the cast because converting an out-of-range double to int64_t is
    // undefined behaviour. The upper bound is exclusive, as 2^63 itself does not fit.
    const int64_t wide = t >= -9223372036854775808.0 && t < 9223372036854775808.0 ? (int64_t)t : INT64_MIN;
    // Keeping the low half is reduction modulo 2^32: 4294967301 gives 5, and -1 gives 0xFFFFFFFF.
    return (uint32_t)(uint64_t)wide;
}

int32_t ToBits(RValue& result, const RValue& value, bool asSigned) {
    RValue number = RValue::Real(0.0);
    const int32_t status = F_JS_ToNumber(number, value);
    if (status != JS_STATUS_DONE) return status;
    const uint32_t bits = Low32Bits(number.val);
    // The same bits are read two ways: 0xFFFFFFFF becomes -1 when signed and 4294967295 when
    // unsigned.
    MakeNumber(result, asSigned ? (double)(int32_t)bits : (double)bits);
    return JS_STATUS_DONE;
}

}  // namespace

int32_t F_JS_ToInt32(RValue& result, const RValue& value) { return ToBits(result, value, true); }
int32_t F_JS_ToUint32(RValue& result, const RValue& value) { return ToBits(result, value, false); }

int32_t F_JS_ToObject(RValue& result, const RValue& value) {
    TRoutine box = nullptr;
    switch (value.Kind()) {
    case VALUE_OBJECT: result = value; return JS_STATUS_DONE;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return JS_STATUS_FAILED;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: box = g_JSBoxing.number; break;
    case VALUE_STRING: box = g_JSBoxing.string; break;
    case VALUE_BOOL: box = g_JSBoxing.boolean; break;
    default: ZZError("unhandled type (%d) for F_JS_ToObject", (int)value.kind); return JS_STATUS_FAILED;
    }
    if (!box) return JS_STATUS_FAILED;
    // The constructor takes a mutable argument array, so it gets a local copy and the const input
    // stays as it was.
    RValue argument = value;
    box(result, nullptr, nullptr, 1, &argument);
    return JS_STATUS_DONE;
}

void JS_FromPropertyDescriptor(RValue& result, const RValue& descriptor) {
    if (descriptor.kind == VALUE_UNDEFINED || descriptor.kind == VALUE_UNSET) {
        result.kind = VALUE_UNDEFINED;
        return;
    }
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* object = result.obj;
    auto define = [object](const char* name, RValue value) {
        // The value is a by-value copy whose flags are replaced, so the attributes of the property
        // being described do not become those of the describing object's own fields.
        value.flags = JS_ATTR_ASSIGNED;
        JS_DefineOwnProperty(object, name, value, false);
    };
    if (!JS_IsAccessorPair(descriptor)) {
        RValue value = descriptor;
        define("value", value);
        define("writable", RValue::Bool((descriptor.flags & RVFLAG_WRITABLE) != 0));
    } else {
        // Slot 0 holds the getter and slot 1 the setter. A half that is absent or not an accessor
        // is still defined, with a default RValue, so both names exist on the object.
        for (int32_t slot = 0; slot < 2; ++slot) {
            const RValue* half = JS_PeekSlot(descriptor.obj, slot);
            define(slot == 0 ? "get" : "set",
                   half && half->Kind() == VALUE_ACCESSOR ? RValue::Object(half->obj) : RValue());
        }
    }
    define("enumerable", RValue::Bool((descriptor.flags & RVFLAG_ENUMERABLE) != 0));
    define("configurable", RValue::Bool((descriptor.flags & RVFLAG_CONFIGURABLE) != 0));
}
