/*
 * Fills the global object with its standard values and functions, and builds the "kv" scope that
 * exposes the engine's registered functions, constants and global variables to scripts. Global
 * lookups go on to "kv" through next_scope, so a property of the global object itself is found
 * first. Built-in variables appear as accessor pairs around their native getter and setter. The
 * function objects made here take g_JSRealm.functionPrototype, and the RegExp set-up reads
 * objectPrototype, so both must exist beforehand. The number routines set NaN first and overwrite
 * it only on success.
 */
#include "code/scriptobject/JS_Global.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "code/Code_Constant.h"
#include "code/Code_Function.h"
#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/VM_Exec.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_FunctionObject.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_Routines.h"
#include "code/scriptobject/JS_StandardObject.h"

ZZObjectBase* g_JSBuiltinScope = nullptr;

namespace {

constexpr uint32_t kEnumerableOnly = RVFLAG_ENUMERABLE;
constexpr uint32_t kMethod = JS_ATTR_HIDDEN;

// White space that parseInt and parseFloat skip; a vertical tab is not.
bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The first argument's text, or false after a TypeError with the message
// (or with an exception already pending).
bool ArgumentText(int argc, RValue* args, const char* failure, std::string& text) {
    // args[0] is read without a look at argc, so callers must have made sure that there is at
    // least one argument.
    RValue converted = RValue::Unset();
    const int32_t status = F_JS_ToString(converted, args[0]);
    if (status == JS_STATUS_EXCEPTION) return false;
    if (status != JS_STATUS_DONE || converted.Kind() != VALUE_STRING) {
        JS_ThrowTypeError(failure);
        return false;
    }
    (void)argc;
    text = converted.str && converted.str->text ? converted.str->text : "";
    return true;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 lies above the largest radix, 36, so any other character, including the terminating zero,
    // ends a digit loop of any radix.
    return 99;
}

// The length of the longest decimal number at the start of text: sign,
// digits with at most one point, then an exponent when it has digits.
size_t DecimalPrefix(const char* text) {
    // Traced: "-.5e3x" gives 5; "1.5e+x" gives 3, since the exponent has no digits and i stays at
    // the 'e'; "5." gives 2; "." has no digit and gives 0.
    size_t i = 0, digits = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    while (text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (text[i] == '.') {
        ++i;
        while (text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (text[i] == 'e' || text[i] == 'E') {
        size_t j = i + 1;
        if (text[j] == '+' || text[j] == '-') ++j;
        if (text[j] >= '0' && text[j] <= '9') {
            while (text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
        }
    }
    return i;
}

// A missing argument converts as undefined, and a conversion that leaves no real number counts as
// NaN, so isNaN() is true and isFinite() false.
double FirstArgumentNumber(int argc, RValue* args) {
    RValue number = RValue::Real(NAN);
    const RValue absent;
    F_JS_ToNumber(number, argc > 0 ? args[0] : absent);
    return number.Kind() == VALUE_REAL ? number.val : NAN;
}

// One enumerable accessor per built-in variable of the table, in its order:
// the global ones or the others.
void AddBuiltinVariableAccessors(ZZObjectBase* target, bool globalNames) {
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        const BuiltinVariableEntry& entry = g_BuiltinVariables[i];
        // Each named entry belongs to exactly one of the two groups: the global names go to "kv",
        // the others to instances.
        if (!entry.name || IsGlobalBuiltinVariableName(entry.name) != globalNames) continue;
        target->AddPropertyObject(entry.name, JS_CreateBuiltinAccessor(entry.getter, entry.setter), kEnumerableOnly);
    }
}

// "kv": every registered function, every constant but "global", every
// global built-in variable; a later name replaces an earlier one.
ZZObjectBase* MakeBuiltinScope() {
    RValue value;
    JS_NewOrdinaryObject(value, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* scope = value.obj;
    for (int32_t i = 0; i < g_Functions.count; ++i) {
        const FunctionEntry& entry = g_Functions.entries[i];
        scope->AddPropertyObject(entry.name, JS_NewNativeFunction(entry.routine, entry.argc), kEnumerableOnly);
    }
    for (int32_t i = 0, n = Code_Constant_Count(); i < n; ++i) {
        const char* name = Code_Constant_GetName(i);
        const RValue* constant = Code_Constant_GetValue(i);
        // "global" is left out here because the global object gets a property of that name,
        // referring to itself.
        if (!name || !constant || strcmp(name, "global") == 0) continue;
        scope->AddPropertyValue(name, *constant, kEnumerableOnly);
    }
    AddBuiltinVariableAccessors(scope, true);
    // The lookup chain ends here: the global object leads to this scope, and this scope to
    // nothing.
    scope->next_scope = nullptr;
    return scope;
}

}  // namespace

ZZObjectBase* JS_CreateBuiltinFunction(const void* routine, int32_t length) {
    RValue value;
    ZZObjectBase* function = CreateObjectValue(value);
    function->flags |= OBJECT_FLAG_EXTENSIBLE;
    function->prototype = g_JSRealm.functionPrototype;
    function->class_name = JS_CLASS_FUNCTION;
    // Variable getters and setters have signatures of their own, not that of TRoutine, so their
    // pointer is kept under a different key from that of ordinary native routines.
    function->AddPropertyPtr(JS_PROP_CALL_CPP_BUILTIN, const_cast<void*>(routine), 0);
    function->AddPropertyPtr(JS_PROP_HAS_INSTANCE, reinterpret_cast<void*>(&JS_HasInstance), 0);
    function->AddPropertyPtr(JS_PROP_CONSTRUCT, reinterpret_cast<void*>(&JS_NewOrdinaryObject), 0);
    function->AddPropertyReal("length", (double)length, 0);
    JS_TrustRoutine(JS_NewOrdinaryObject);
    return function;
}

ZZObjectBase* JS_CreateBuiltinAccessor(TGetVarRoutine getter, TSetVarRoutine setter) {
    ZZObjectBase* getterFunction = getter ? JS_CreateBuiltinFunction(reinterpret_cast<const void*>(getter), 0) : nullptr;
    ZZObjectBase* setterFunction = setter ? JS_CreateBuiltinFunction(reinterpret_cast<const void*>(setter), 1) : nullptr;
    return JS_NewAccessorPair(getterFunction, setterFunction);
}

void JS_AddBuiltinAccessors(ZZObjectBase* instance) { AddBuiltinVariableAccessors(instance, false); }

void JS_InitGlobalObject() {
    ZZObjectBase* global = g_pGlobalObject;
    if (!global) return;
    // Attribute 0 leaves these three out of for-in listings, unlike "kv" and "global" below, which
    // are enumerable.
    global->AddPropertyValue("undefined", RValue(), 0);
    global->AddPropertyReal("NaN", JS_NaN(), 0);
    global->AddPropertyReal("Infinity", INFINITY, 0);
    const JS_MethodRow functions[] = {
        {"isNaN", JS_IsNaN, 0},
        {"isFinite", JS_IsFinite, 0},
        {"parseInt", JS_ParseInt, 0},
        {"parseFloat", JS_ParseFloat, 0},
        {"decodeURI", JS_Unimplemented, 0},
        {"decodeURIComponent", JS_Unimplemented, 0},
        {"encodeURI", JS_Unimplemented, 0},
        {"encodeURIComponent", JS_Unimplemented, 0},
    };
    JS_DefineNativeMethods(global, functions, kMethod);
    JS_InitOrdinaryObject(global);
    g_JSBuiltinScope = MakeBuiltinScope();
    global->AddPropertyObject("kv", g_JSBuiltinScope, kEnumerableOnly);
    global->AddPropertyObject("global", global, kEnumerableOnly);
    // From here on a name missing on the global object is looked up in "kv", which lets scripts
    // use engine functions and constants without a prefix.
    global->next_scope = g_JSBuiltinScope;
}

void JS_InitRegExpObject() {
    RValue value;
    JS_NewOrdinaryObject(value, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* prototype = value.obj;
    g_JSRealm.regExpPrototype = prototype;
    // These are ordinary named properties, but the leading "[[" makes JS_PropertyIterator skip
    // them unless internal names are asked for.
    prototype->AddPropertyString("[[Class]]", "RegExp", 0);
    prototype->AddPropertyObject("[[Prototype]]", g_JSRealm.objectPrototype, 0);
    prototype->AddPropertyBool("[[Extensible]]", true, 0);
    const JS_MethodRow methods[] = {{"toString", JS_Unimplemented, 0}, {"exec", JS_Unimplemented, 0},
                                    {"test", JS_Unimplemented, 0}};
    JS_DefineNativeMethods(prototype, methods, kMethod);
    ZZObjectBase* constructor = JS_NewNativeFunction(JS_Unimplemented, 0);
    constructor->AddPropertyPtr(JS_PROP_CONSTRUCT, reinterpret_cast<void*>(&JS_Unimplemented), 0);
    prototype->AddPropertyObject("constructor", constructor, 0);
    JS_SetInstancePrototype(constructor, prototype, JS_ATTR_HIDDEN);
    JS_DefineGlobal("RegExp", constructor, 0);
}

// ---- The global functions ----

void JS_ParseInt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Each early return below leaves this NaN as the answer, also when a conversion has thrown.
    JS_SetNumber(result, JS_NaN());
    std::string text;
    if (argc < 1 || !ArgumentText(argc, args, "parseInt expects a string as the first argument", text)) return;
    const char* p = text.c_str();
    while (IsLeadingSpace(*p)) ++p;
    int32_t sign = 1;
    // The sign is consumed before the prefix test, so "-0x10" is read as -16.
    if (*p == '-' || *p == '+') sign = *p++ == '-' ? -1 : 1;
    RValue radixValue = RValue::Real(0);
    const RValue absent;
    if (F_JS_ToInt32(radixValue, argc > 1 ? args[1] : absent) == JS_STATUS_EXCEPTION) return;
    int32_t radix = radixValue.Kind() == VALUE_REAL ? (int32_t)radixValue.val : 0;
    // A "0x" prefix counts only when the radix is absent, 0 or 16. "0x1F" alone gives 31, but with
    // radix 10 reading stops at the 'x' and gives 0. A leading zero has no meaning of its own:
    // "010" gives 10.
    bool stripPrefix = radix == 0 || radix == 16;
    if (radix == 0) radix = 10;
    if (radix < 2 || radix > 36) return;
    if (stripPrefix && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        radix = 16;
    }
    // At least one digit is required, so "px" and a bare "0x" stay NaN, while "12px" gives 12.
    if (DigitValue(*p) >= radix) return;
    // The accumulator wraps as a 32-bit integer, not a double.
    uint32_t accumulator = 0;
    for (; DigitValue(*p) < radix; ++p) accumulator = accumulator * (uint32_t)radix + (uint32_t)DigitValue(*p);
    // Multiplying by the unsigned form of -1 negates modulo 2^32: 5 becomes 4294967291, which
    // reads back as -5. Large input wraps the same way, so "4294967297" gives 1.
    JS_SetNumber(result, (double)(int32_t)(accumulator * (uint32_t)sign));
}

void JS_ParseFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_SetNumber(result, JS_NaN());
    std::string text;
    if (argc < 1 || !ArgumentText(argc, args, "parseFloat expects a string as the first argument", text)) return;
    const char* p = text.c_str();
    while (IsLeadingSpace(*p)) ++p;
    // Cutting the number out first keeps strtod from accepting forms of its own, such as
    // hexadecimal or "inf": "0x10" is cut to "0" and gives 0.
    const size_t length = DecimalPrefix(p);
    if (length == 0) return;
    const std::string number(p, length);
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would mislead the test below.
    errno = 0;
    const double value = strtod(number.c_str(), nullptr);
    // Only overflow returns here: "1e999" stays NaN. Underflow may report ERANGE too, but its
    // result is finite and is kept.
    if (errno == ERANGE && std::isinf(value)) return;
    JS_SetNumber(result, value);
}

void JS_IsNaN(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The argument is converted first, so a string that is not a number, such as "abc", also
    // answers true.
    JS_SetBool(result, std::isnan(FirstArgumentNumber(argc, args)));
}

void JS_IsFinite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_SetBool(result, std::isfinite(FirstArgumentNumber(argc, args)));
}
