/*
 * Reads one built-in argument as a C++ type, choosing by the argument's kind. Numeric kinds are
 * cast or truncated directly, and the int32, uint32, int64 and real getters also pass strings and
 * objects through Converted, which applies the script language's number rules. A kind that a
 * getter does not take goes to ReportWrongKind, and the getter then returns its fallback value.
 * The index is not checked against an argument count, so callers must keep it in range.
 */
#include "base/RValue_Getters.h"

#include <cmath>

#include "base/Error.h"
#include "base/InstanceBase.h"
#include "base/LayerHooks.h"
#include "base/NumberText.h"

namespace {

void ReportWrongKind(const RValue& arg, int index, const char* expecting) {
    // An argument the call did not give reads as the getter's neutral value.
    if (Builtin_IsMissingArgument(&arg)) return;
    const char* function = g_BaseHooks.currentFunctionName();
    // Positions are printed from 1, so index 0 appears as argument 1. A null function name is
    // replaced by empty text because %s needs a string.
    ZZError("%s argument %d incorrect type (%s) expecting a %s", function ? function : "", index + 1,
            KindName(arg), expecting);
}

// NaN and infinities read as 0 in every getter.
double FiniteOrZero(double d) { return std::isfinite(d) ? d : 0.0; }

// An object value always holds its object; one that held none would fail
// the same way the language's own conversion does.
double ObjectNumber(ZZObjectBase* object) {
    if (object) return InstanceBaseOf(object)->ToNumber();
    ZZError("unhandled type for F_JS_ToPrimitive");
    return 0.0;
}

// The number of a string or object argument, by the script language's rules.
double Converted(const RValue& arg) {
    if (arg.Kind() == VALUE_OBJECT) return ObjectNumber(arg.obj);
    return JS_StringToNumber(arg.str ? arg.str->text : nullptr);
}

bool IsConvertible(uint32_t kind) { return kind == VALUE_STRING || kind == VALUE_OBJECT; }

}  // namespace

// The threshold depends on the kind: a real must exceed 0.5, so 0.5 and NaN are false, while
// integers must be positive, so -1 is false. Strings and objects are reported, not converted.
bool ZZGetBool(RValue* args, int index) {
    const RValue& a = args[index];
    switch (a.Kind()) {
    case VALUE_REAL: return a.val > 0.5;
    case VALUE_BOOL: return a.val != 0.0;
    case VALUE_INT32: return a.v32 > 0;
    case VALUE_INT64: return a.v64 > 0;
    default: ReportWrongKind(a, index, "Number (ZZGB)"); return false;
    }
}

int32_t ZZGetInt32(RValue* args, int index) {
    const RValue& a = args[index];
    switch (a.Kind()) {
    case VALUE_REAL:
    // Fractions are dropped toward zero, so -3.9 gives -3; a finite value outside the int32 range,
    // such as 3e9, gives INT32_MIN.
    case VALUE_BOOL: return TruncToInt32(FiniteOrZero(a.val));
    case VALUE_INT32: return a.v32;
    // Keeps the low 32 bits, so 4294967297 gives 1.
    case VALUE_INT64: return (int32_t)a.v64;
    default:
        if (IsConvertible(a.Kind())) return TruncToInt32(FiniteOrZero(Converted(a)));
        ReportWrongKind(a, index, "Number (ZZGI32)");
        return 0;
    }
}

uint32_t ZZGetUint32(RValue* args, int index) {
    const RValue& a = args[index];
    switch (a.Kind()) {
    case VALUE_REAL:
    // Going through int64 keeps the upper half of the unsigned range: 4294967295.0 comes through
    // whole, and -1.0 wraps to the same value.
    case VALUE_BOOL: return (uint32_t)TruncToInt64(FiniteOrZero(a.val));
    case VALUE_INT32: return (uint32_t)a.v32;
    case VALUE_INT64: return (uint32_t)a.v64;
    default:
        if (IsConvertible(a.Kind())) return (uint32_t)TruncToInt64(FiniteOrZero(Converted(a)));
        ReportWrongKind(a, index, "Number (ZZGU32)");
        return 0;
    }
}

int64_t ZZGetInt64(RValue* args, int index) {
    const RValue& a = args[index];
    switch (a.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return TruncToInt64(FiniteOrZero(a.val));
    case VALUE_INT32: return a.v32;
    case VALUE_INT64: return a.v64;
    default:
        if (IsConvertible(a.Kind())) return TruncToInt64(FiniteOrZero(Converted(a)));
        ReportWrongKind(a, index, "Number");
        return 0;
    }
}

double ZZGetReal(RValue* args, int index) {
    const RValue& a = args[index];
    switch (a.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return FiniteOrZero(a.val);
    case VALUE_INT32: return a.v32;
    case VALUE_INT64: return (double)a.v64;
    default:
        if (IsConvertible(a.Kind())) return FiniteOrZero(Converted(a));
        ReportWrongKind(a, index, "Number (ZZGR)");
        return 0.0;
    }
}

float ZZGetFloat(RValue* args, int index) {
    const RValue& a = args[index];
    switch (a.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return (float)FiniteOrZero(a.val);
    case VALUE_INT32: return (float)a.v32;
    case VALUE_INT64: return (float)a.v64;
    default: ReportWrongKind(a, index, "Number (ZZGF)"); return 0.0f;
    }
}

const char* ZZGetString(RValue* args, int index) {
    const RValue& a = args[index];
    switch (a.Kind()) {
    // The text is not copied: the pointer leads into the argument's own record and must not be
    // used once that record is released.
    case VALUE_STRING: return a.str ? a.str->text : nullptr;
    case VALUE_OBJECT: return nullptr;
    default: ReportWrongKind(a, index, "String (ZZGS)"); return nullptr;
    }
}

intptr_t ZZGetPtrOrInt(RValue* args, int index) {
    const RValue& a = args[index];
    switch (a.Kind()) {
    case VALUE_REAL: return TruncToInt32(a.val);
    case VALUE_INT32: return a.v32;
    // Pointers are 64-bit here, so an int64 (a converted pointer) keeps all its bits.
    case VALUE_INT64: return (intptr_t)a.v64;
    case VALUE_PTR: return (intptr_t)a.ptr;
    // The fallback is -1 here, for a missing argument too, so a caller cannot tell it from a
    // genuine -1.
    default: ReportWrongKind(a, index, "Number or Pointer"); return -1;
    }
}
