/*
 * Carries out the script language's unary, binary and comparison operators on the VM stack. Each
 * of the three entry points at the end turns its stack entries into script values, computes a
 * result and hands it to Finish, which releases the operands and returns the new stack pointer.
 * The right operand lies at sp[0] and the left at sp[1], so popping moves the pointer up. Failure
 * travels as a false return with a script exception thrown, and then no result is placed. Operands
 * must stay on the stack until the computation is over, because Finish releases them.
 */
#include "code/VM_ScriptOperators.h"

#include <cmath>
#include <cstring>
#include <string>

#include "code/VM_Internal.h"
#include "code/scriptobject/JS_Compare.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Operators.h"

namespace {

// A stack entry as a script value, by the type the instruction gives it.
RValue EntryValue(const RValue& entry, uint32_t type) {
    // Numeric entries all widen to doubles, so later sums do not wrap as integers: int32
    // 2147483647 plus 1 gives 2147483648. A type not listed here becomes an unset value, which the
    // operators report as a missing variable.
    switch (type) {
        case VM_TYPE_DOUBLE: return RValue::Real(entry.val);
        case VM_TYPE_FLOAT: {
            // The float's bits sit in the integer field v32, so they are copied bytewise; a plain
            // conversion would turn the bit pattern into a number.
            float f;
            memcpy(&f, &entry.v32, sizeof f);
            return RValue::Real(f);
        }
        case VM_TYPE_INT32: return RValue::Real(entry.v32);
        // A double holds integers exactly only up to 2^53, so larger values may be rounded:
        // 9007199254740993 becomes 9007199254740992.
        case VM_TYPE_INT64: return RValue::Real((double)entry.v64);
        case VM_TYPE_BOOL: return RValue::Bool(entry.v32 != 0);
        case VM_TYPE_STRING:
        case VM_TYPE_VARIABLE: return entry;
        default: return RValue::Unset();
    }
}

// A conversion's failure: 1 throws the operator's TypeError, other answers
// leave the exception that is already pending.
bool Converted(int32_t status, const char* failure) {
    if (status == 0) return true;
    if (status == 1) JS_ThrowTypeError(failure);
    return false;
}

// Reads a conversion's result as a double, whichever numeric kind it came back in. The kind must
// be checked first, since integer results are held in v32 or v64 and not in val.
double NumberOf(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_INT32: return v.v32;
        case VALUE_INT64: return (double)v.v64;
        default: return v.val;
    }
}

// Leaves out untouched on failure, so callers must check the return before using the number.
bool ToNumber(const RValue& value, double& out, const char* failure) {
    RValue number = RValue::Real(0);
    if (!Converted(F_JS_ToNumber(number, value), failure)) return false;
    out = NumberOf(number);
    return true;
}

// Delivers both signed and unsigned conversions as raw 32-bit patterns, letting the bitwise
// operators share one type. The caller casts back to int32_t where the script result is signed.
bool ToInt32(const RValue& value, bool isUnsigned, uint32_t& out, const char* failure) {
    RValue number = RValue::Real(0);
    const int32_t status = isUnsigned ? F_JS_ToUint32(number, value) : F_JS_ToInt32(number, value);
    if (!Converted(status, failure)) return false;
    const double d = NumberOf(number);
    // The unsigned route goes through int64_t because values up to 4294967295 do not fit int32_t,
    // and casting an out-of-range double is undefined in C++. On the signed route -1 becomes
    // 0xFFFFFFFF.
    out = isUnsigned ? (uint32_t)(int64_t)d : (uint32_t)(int32_t)d;
    return true;
}

// The script remainder: NaN for a NaN or infinite dividend or a zero
// divisor; the dividend for an infinite divisor or a zero dividend.
double Remainder(double l, double r) {
    if (std::isnan(l) || std::isnan(r) || std::isinf(l) || r == 0) return NAN;
    // Returning the dividend itself keeps the sign of a negative zero.
    if (std::isinf(r) || l == 0) return l;
    // fmod takes the sign of the dividend, as the script operator does: -5 % 3 gives -2, and 5 %
    // -3 gives 2.
    return std::fmod(l, r);
}

// Error texts for one operator: the first pair is for operands that are unset, the second for
// operands that fail to convert to a number.
struct BinaryTexts {
    const char* unsetLeft;
    const char* unsetRight;
    const char* left;
    const char* right;
};

// Picks the texts by using the operator's enum value as the index, so the rows must stay in the
// order of ScriptBinary. A new operator needs its row at the same position.
const BinaryTexts& TextsOf(ScriptBinary op, bool unsignedShift) {
    static const BinaryTexts texts[] = {
        {"could not find variable before '+' operator", "could not find variable after '+' operator",
         "Could not convert left-hand-side of add operator to a number",
         "Could not convert right-hand-side of add operator to a number"},
        {"could not find variable before '+'", "could not find variable after '+'",
         "Could not convert left-hand-side of add operator to a number # 2",
         "Could not convert right-hand-side of add operator to a number # 2"},
        {"could not find variable before '-'", "could not find variable after '-'",
         "Could not convert left-hand-side of subtraction operator to a number",
         "Could not convert right-hand-side of subtraction operator to a number"},
        {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
         "Could not convert left-hand-side of '*' operator to a number",
         "Could not convert right-hand-side of '*' operator to a number"},
        {"could not find lhs variable on div", "could not find lhs variable on div",
         "Could not convert left-hand-side of division to a number",
         "Could not convert right-hand-side of division to a number"},
        {"could not find lhs variable on mod", "could not find lhs variable on mod",
         "Could not convert left-hand-side of '%' operator to a number",
         "Could not convert right-hand-side of '%' operator to a number"},
        {"could not find variable before '&'", "could not find variable after '&'",
         "DoAdd - could not convert lhs expr to a number", "DoAdd - could not convert rhs expr to a number"},
        {"could not find variable before '|'", "could not find variable after '|'",
         "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
        {"could not find variable before '^'", "could not find variable after '^'",
         "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"},
        {"could not find variable before '<<'", "could not find variable after '<<'",
         "Could not convert left-hand operand of shift to a number",
         "Could not convert right-hand operand of shift to a number"},
        {"could not find variable before '>>'", "could not find variable after '>>'",
         "DoOr - could not convert lhs expr to a number #2", "DoOr - could not convert rhs expr to a number #2"},
    };
    // The unsigned shift shares the enum value SHR with the signed one, so its texts are kept
    // outside the indexed table.
    static const BinaryTexts unsignedShiftTexts = {
        "could not find variable before '>>'", "could not find variable after '>>'",
        "DoOr - could not convert lhs expr to a number #1", "DoOr - could not convert rhs expr to a number #1"};
    return unsignedShift ? unsignedShiftTexts : texts[(int)op];
}

// '+': strings join when either primitive is a string, numbers add otherwise.
bool Add(const RValue& l, const RValue& r, RValue& out) {
    // Both operands become primitives before the choice between joining and adding, since an
    // object may turn out to be a string. The left goes first, and if it fails the right is not
    // converted.
    RValue lp, rp;
    if (!Converted(F_JS_ToPrimitive(lp, l, JS_HINT_NONE),
                   "Could not convert left-hand-side of add operator to a primitive") ||
        !Converted(F_JS_ToPrimitive(rp, r, JS_HINT_NONE),
                   "Could not convert right-hand-side of add operator to a primitive"))
        return false;
    if (lp.Kind() == VALUE_STRING || rp.Kind() == VALUE_STRING) {
        RValue ls, rs;
        if (!Converted(F_JS_ToString(ls, lp), "Could not convert left-hand-side of add operator to a string") ||
            !Converted(F_JS_ToString(rs, rp), "Could not convert right-hand-side of add operator to a string"))
            return false;
        // A missing text pointer is replaced by an empty string, because building a std::string
        // from null is undefined.
        const char* a = ls.Kind() == VALUE_STRING && ls.str && ls.str->text ? ls.str->text : "";
        const char* b = rs.Kind() == VALUE_STRING && rs.str && rs.str->text ? rs.str->text : "";
        // With "1" and 2 the number is converted too and the result is "12"; true and 2 contain no
        // string and add up to 3 below.
        out = RValue::String((std::string(a) + b).c_str());
        return true;
    }
    const BinaryTexts& t = TextsOf(ScriptBinary::ADD, false);
    double a = 0, b = 0;
    // Works on the primitives lp and rp, not on l and r, so an object's own conversion code is not
    // run a second time.
    if (!ToNumber(lp, a, t.left) || !ToNumber(rp, b, t.right)) return false;
    out = RValue::Real(a + b);
    return true;
}

// Sends '+' to Add, the bitwise group through 32-bit integers and the rest through doubles. Both
// operands must already be known to be set.
bool Compute(ScriptBinary op, bool unsignedShift, const RValue& l, const RValue& r, RValue& out) {
    if (op == ScriptBinary::ADD) return Add(l, r, out);
    const BinaryTexts& t = TextsOf(op, unsignedShift);
    // Relies on the enum placing AND, OR, XOR, SHL and SHR after all the arithmetic operators; one
    // inserted among them would be computed as integers.
    if (op >= ScriptBinary::AND) {
        uint32_t a = 0, b = 0;
        const bool leftUnsigned = op == ScriptBinary::SHR && unsignedShift;
        const bool rightUnsigned = op == ScriptBinary::SHR;
        if (!ToInt32(l, leftUnsigned, a, t.left) || !ToInt32(r, rightUnsigned, b, t.right)) return false;
        switch (op) {
            case ScriptBinary::AND: out = RValue::Real((int32_t)(a & b)); return true;
            case ScriptBinary::OR: out = RValue::Real((int32_t)(a | b)); return true;
            case ScriptBinary::XOR: out = RValue::Real((int32_t)(a ^ b)); return true;
            // Only the low five bits of the count matter, so 1 << 33 shifts by 1 and gives 2.
            // Shifting the unsigned pattern avoids signed overflow, and the cast makes 1 << 31
            // come out as -2147483648.
            case ScriptBinary::SHL: out = RValue::Real((int32_t)(a << (b & 31))); return true;
            default:
                // The type of the left side decides what fills the top bits: -8 >> 1 gives -4 when
                // signed, while the unsigned form shifts 4294967288 and gives 2147483644.
                out = RValue::Real(unsignedShift ? (double)(a >> (b & 31)) : (double)((int32_t)a >> (b & 31)));
                return true;
        }
    }
    double a = 0, b = 0;
    if (!ToNumber(l, a, t.left) || !ToNumber(r, b, t.right)) return false;
    switch (op) {
        case ScriptBinary::ADD_NUMERIC: out = RValue::Real(a + b); return true;
        case ScriptBinary::SUB: out = RValue::Real(a - b); return true;
        case ScriptBinary::MUL: out = RValue::Real(a * b); return true;
        // Doubles follow IEEE rules here, so dividing 1 by 0 yields infinity and 0 by 0 yields
        // NaN, with no exception thrown.
        case ScriptBinary::DIV: out = RValue::Real(a / b); return true;
        default: out = RValue::Real(Remainder(a, b)); return true;
    }
}

// Places the result over the deepest of `popped` operands, or, when an
// exception was thrown, leaves the stack as the pops left it.
RValue* Finish(RValue* sp, int32_t popped, bool pushed, RValue& result) {
    VM_ReleaseRange(sp, sp + popped);
    if (!pushed) return sp + popped;
    // With two operands the result lands in sp[1], with one in sp[0], so the net effect is one
    // entry in place of those popped.
    RValue* slot = sp + popped - 1;
    VM_CopySlot(slot, &result);
    // The local is marked undefined after the copy, so it no longer stands for the value now in
    // the slot.
    result.kind = VALUE_UNDEFINED;
    return slot;
}

// Clears whatever r held before its kind is overwritten, as the old kind is needed to know what to
// release.
void SetBoolEntry(RValue& r, bool b) {
    FreeAndClearRValue(r);
    r.kind = VALUE_BOOL;
    r.v64 = b ? 1 : 0;
}

// The key of `in` as a text.
bool KeyText(const RValue& key, std::string& text) {
    RValue s;
    const int32_t status = F_JS_ToString(s, key);
    if (!Converted(status, "could not convert left-hand side of in operator to a string")) return false;
    text = s.Kind() == VALUE_STRING && s.str && s.str->text ? s.str->text : "";
    return true;
}

// Variants 7 to 10 are '<', '>', '<=' and '>=', 11 is 'in', 12 and 13 are '==' and '!=', and 14 is
// '==='. Returns false only when an operator failed; the comparison's own answer goes into out.
bool Compare(uint32_t variant, const RValue& l, const RValue& r, RValue& out) {
    if (variant >= 7 && variant <= 10) {
        if (l.kind == VALUE_UNSET || r.kind == VALUE_UNSET) {
            JS_ThrowReferenceError("could not find lhs variable on assignment");
            return false;
        }
        // All four orderings are built from one less-than test. Variants 8 and 9 swap the
        // operands, and the flag passed along tells the comparison that the script's left operand
        // is then its second argument, so conversion order can be kept.
        const bool leftFirst = variant == 7 || variant == 10;
        const RValue& x = leftFirst ? l : r;
        const RValue& y = leftFirst ? r : l;
        RValue outcome;
        if (JS_AbstractRelationalComparison(outcome, x, y, leftFirst) != 0) return false;
        const bool undefinedOutcome = outcome.Kind() == VALUE_UNDEFINED;
        const bool lessThan = !undefinedOutcome && NumberOf(outcome) != 0;
        // Variants 9 and 10 negate the test: 2 <= 3 asks whether 3 < 2, gets false and answers
        // true. An undefined outcome, as with NaN, must not be negated, so all four variants
        // answer false for it.
        SetBoolEntry(out, variant <= 8 ? lessThan : (!undefinedOutcome && !lessThan));
        return true;
    }
    if (variant == 11) {
        if (l.kind == VALUE_UNSET) return JS_ThrowReferenceError("could not find variable before 'in'"), false;
        if (r.kind == VALUE_UNSET) return JS_ThrowReferenceError("could not find variable after 'in'"), false;
        // Checked before the key is converted, so a right side that is not an object throws
        // without running any conversion on the left.
        if (r.Kind() != VALUE_OBJECT || !r.obj)
            return JS_ThrowTypeError("right-hand side of in operator must be an object"), false;
        std::string name;
        if (!KeyText(l, name)) return false;
        SetBoolEntry(out, JS_HasProperty(r.obj, name.c_str()));
        return true;
    }
    if (variant == 12 || variant == 13) {
        if (l.kind == VALUE_UNSET) return JS_ThrowReferenceError("could not find variable before comparison"), false;
        if (r.kind == VALUE_UNSET) return JS_ThrowReferenceError("could not find variable after comparison"), false;
        RValue outcome = RValue::Real(0);
        if (JS_AbstractEqualityComparison(outcome, l, r) != 0) return false;
        // Comparing with the variant flips the answer for 13: an outcome of 0 gives false for 12
        // and true for 13.
        SetBoolEntry(out, (outcome.val != 0) == (variant == 12));
        return true;
    }
    // Whatever was not handled above ends here, and any variant other than 14 acts as '!=='.
    const bool equal = variant == 14;
    if (l.kind == VALUE_UNSET)
        return JS_ThrowReferenceError(equal ? "could not find variable before '==='" : "could not find variable before '!=='"), false;
    if (r.kind == VALUE_UNSET)
        return JS_ThrowReferenceError(equal ? "could not find variable after '==='" : "could not find variable after '!=='"), false;
    SetBoolEntry(out, JS_StrictEqualityComparison(l, r) == equal);
    return true;
}

}  // namespace

RValue* VM_ScriptBinary(RValue* sp, uint32_t word, ScriptBinary op) {
    const RValue right = EntryValue(sp[0], VM_FirstType(word));
    const RValue left = EntryValue(sp[1], VM_SecondType(word));
    // Bit 0x8000 of the instruction word selects the unsigned shift and is looked at for SHR
    // alone.
    const bool unsignedShift = op == ScriptBinary::SHR && (word & 0x8000);
    const BinaryTexts& t = TextsOf(op, unsignedShift);
    RValue result;
    bool pushed = false;
    // The left side is tested first, so when both are unset the error names the left one.
    if (left.kind == VALUE_UNSET) JS_ThrowReferenceError(t.unsetLeft);
    else if (right.kind == VALUE_UNSET) JS_ThrowReferenceError(t.unsetRight);
    else pushed = Compute(op, unsignedShift, left, right, result);
    return Finish(sp, 2, pushed, result);
}

RValue* VM_ScriptUnary(RValue* sp, uint32_t word, ScriptUnary op) {
    const RValue value = EntryValue(sp[0], VM_FirstType(word));
    // Indexed by the enum value, so the order must follow ScriptUnary.
    static const char* const unset[] = {"could not find lhs variable in unary-", "could not find lhs variable in unary - #2",
                                        "could not find lhs variable in logical not",
                                        "could not find lhs variable in binary not", "could not find lhs variable on conv",
                                        "could not find lhs variable on conv"};
    RValue result;
    bool pushed = false;
    if (value.kind == VALUE_UNSET) {
        JS_ThrowReferenceError(unset[(int)op]);
    } else if (op == ScriptUnary::LOGICAL_NOT || op == ScriptUnary::TRUTH) {
        // Truth testing returns a plain bool with no status, so this branch always pushes a
        // result.
        const bool truth = JS_ToBoolean(value);
        SetBoolEntry(result, op == ScriptUnary::TRUTH ? truth : !truth);
        pushed = true;
    } else if (op == ScriptUnary::BITWISE_NOT) {
        uint32_t bits = 0;
        pushed = ToInt32(value, false, bits, "Unary ~ could not convert expr to a number");
        // Inverting the bits of 5 gives 0xFFFFFFFA, which the cast turns into -6.
        if (pushed) result = RValue::Real((int32_t)~bits);
    } else {
        double number = 0;
        const char* failure = op == ScriptUnary::CONV_NUMBER ? "DoConv - could not convert expr to a number"
                                                             : "Unary - could not convert expr to a number";
        pushed = ToNumber(value, number, failure);
        // Operators other than NEGATE push the converted number as it is. Negating a double turns
        // 0 into -0.
        if (pushed) result = RValue::Real(op == ScriptUnary::NEGATE ? -number : number);
    }
    return Finish(sp, 1, pushed, result);
}

RValue* VM_ScriptCompare(RValue* sp, uint32_t word) {
    const RValue right = EntryValue(sp[0], VM_FirstType(word));
    const RValue left = EntryValue(sp[1], VM_SecondType(word));
    RValue result;
    // Unset operands are checked inside Compare, since the error texts depend on the variant.
    const bool pushed = Compare(VM_Variant(word), left, right, result);
    return Finish(sp, 2, pushed, result);
}
