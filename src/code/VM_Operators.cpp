// The typed operator instructions: arithmetic, bitwise and logical,
// conversion and comparison. Each pops its operands (right on top), resolves
// variable operands by the kind of their value, computes by the resolved
// pair of types and leaves its result entry over the left operand.
#include <cinttypes>
#include <cstdarg>
#include <limits>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "code/Function_Math.h"
#include "base/MemoryManager.h"
#include "code/VM_Internal.h"
#include "code/VM_ScriptOperators.h"

namespace {

// Resolved operand types use the instruction's type codes; 0xF marks an
// undefined value (comparisons only) and VM_TYPE_VARIABLE one that did not
// resolve.
constexpr uint32_t kUndefinedOperand = 0xF;

// An operand after resolution: type says which field holds the value, and the others stay zero or
// null. A bool uses i. The string pointer is borrowed from the stack entry with no count taken, so
// it may be read only until that entry is released.
struct Operand {
    uint32_t type;
    double d;
    float f;
    int32_t i;
    int64_t l;
    const RefString* s;
};

// A missing string or missing text reads as empty, so the string code below can call strlen and
// strcmp without its own null checks.
const char* StringText(const Operand& o) { return o.s && o.s->text ? o.s->text : ""; }

// The string of an entry a string-typed instruction names. Malformed code
// can name any entry: one that holds no string gives none.
const RefString* TypedString(VMExec* vm, const RValue& entry) {
    if (entry.kind == VALUE_STRING) return entry.str;
    VM_Error(vm, "Malformed code: a string operand on an entry of kind %s", KindName(entry));
    return nullptr;
}

// Whether an in-place operator may rewrite the entry's payload as the
// number type the instruction names: not when the entry holds a counted
// value (its pointer would change under its kind).
bool RewritableAsNumber(VMExec* vm, const RValue& entry, uint32_t type) {
    // Variable, string and higher type codes pass because the callers' switches either test the
    // value's kind themselves or write nothing for them. A number type passes only when the entry
    // is plain data.
    if (type == VM_TYPE_VARIABLE || type == VM_TYPE_STRING || type > VM_TYPE_BOOL || RValue::IsPlainData(entry.Kind()))
        return true;
    VM_Error(vm, "Malformed code: a number operand on an entry of kind %s", KindName(entry));
    return false;
}

// The texts an operator reports about its operands.
struct OperatorTexts {
    std::string name;  // "DoAdd"
    std::string rightTag;  // ":1:"
    std::string leftTag;  // ":2:"
    // When true, strings resolve as operands and the refusal texts below are not used.
    bool acceptsStrings;
    bool unnamedResolution;  // DoMul's texts carry no name
    // Refusals of a string entry (right, left) and a string-valued variable (right, left).
    std::string stringRefusals[4];
    // Reported when the resolved types match no case of the operator, after any message about a
    // single operand.
    std::string executionError;
};

// Where each refusal of a string operand puts its tag: entry right, entry
// left, variable right, variable left.
struct StringTags {
    const char* tags[4];
};

// Builds each refusal as name, tag and fixed text, so "DoXor" with ":1:" gives "DoXor :1:
// Execution Engine - Cannot operate on string type". A null tag leaves its refusal empty, which
// suits only operators that accept strings.
OperatorTexts MakeTexts(const char* name, const char* rightTag, bool acceptsStrings, StringTags strings,
                        const char* executionError = nullptr) {
    OperatorTexts t{name, rightTag, ":2:", acceptsStrings, false, {}, {}};
    for (int i = 0; i < 4; ++i)
        if (strings.tags[i]) t.stringRefusals[i] = t.name + " " + strings.tags[i] + " Execution Engine - Cannot operate on string type";
    t.executionError = executionError ? executionError : t.name + " :: Execution Error";
    return t;
}

// RIGHT is sp[0], the top of the stack, and LEFT is sp[1].
enum Side { RIGHT, LEFT };

// With a name the report reads like "DoAdd :1: undefined value"; an operator with unnamed
// resolution reports just "undefined value".
void ReportResolution(VMExec* vm, const OperatorTexts& t, Side side, const char* what) {
    if (t.unnamedResolution) {
        VM_Error(vm, "%s", what);
    } else {
        VM_Error(vm, "%s %s %s", t.name.c_str(), (side == RIGHT ? t.rightTag : t.leftTag).c_str(), what);
    }
}

// Reads a typed entry into an operand; a variable entry resolves by the
// whole kind word of its value.
void Resolve(VMExec* vm, const RValue& entry, uint32_t type, const OperatorTexts& t, Side side, Operand& o) {
    // The type starts as the one the instruction names. A variable whose value is refused below
    // therefore keeps VM_TYPE_VARIABLE, which no computation accepts, so the execution error
    // follows the specific message.
    o = Operand{type, 0, 0, 0, 0, nullptr};
    switch (type) {
        case VM_TYPE_DOUBLE: o.d = entry.val; return;
        // The bits are copied rather than converted. IsNumeric does not accept floats, so in the
        // operators built on Binary such an operand ends in the execution error.
        case VM_TYPE_FLOAT: memcpy(&o.f, &entry.v32, sizeof o.f); return;
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL: o.i = entry.v32; return;
        case VM_TYPE_INT64: o.l = entry.v64; return;
        case VM_TYPE_STRING:
            if (!t.acceptsStrings) {
                VM_Error(vm, "%s", t.stringRefusals[side == RIGHT ? 0 : 1].c_str());
                // Marks the refused string as unresolved, so that no computation takes the operand
                // for a string without a pointer.
                o.type = VM_TYPE_VARIABLE;
                return;
            }
            o.s = TypedString(vm, entry);
            return;
        case VM_TYPE_VARIABLE: break;
        default: return;  // codes 7 to 15 match no pair
    }
    switch (entry.kind) {
        case VALUE_REAL:
        // A variable's bool is read through val as a double and from here on counts as a number. A
        // bool the instruction itself names is read through v32 and keeps its own type.
        case VALUE_BOOL: o.type = VM_TYPE_DOUBLE; o.d = entry.val; return;
        case VALUE_INT32: o.type = VM_TYPE_INT32; o.i = entry.v32; return;
        case VALUE_INT64: o.type = VM_TYPE_INT64; o.l = entry.v64; return;
        case VALUE_STRING:
            if (t.acceptsStrings) {
                o.type = VM_TYPE_STRING;
                o.s = entry.str;
            } else {
                VM_Error(vm, "%s", t.stringRefusals[side == RIGHT ? 2 : 3].c_str());
            }
            return;
        case VALUE_ARRAY:
            ReportResolution(vm, t, side, t.unnamedResolution && side == LEFT ? "Variable is malformed" : "illegal array use");
            return;
        case VALUE_PTR: ReportResolution(vm, t, side, "illegal pointer use"); return;
        case VALUE_UNDEFINED: ReportResolution(vm, t, side, "undefined value"); return;
        default:
            ReportResolution(vm, t, side, t.unnamedResolution ? "Variable is malformed" : "Malformed variable");
            return;
    }
}

// The left type is the high hex digit and the right type the low one, the same layout as the pair
// taken from the instruction word. An int32 on the left and a double on the right give 0x20.
constexpr uint32_t Pair(uint32_t left, uint32_t right) { return left << 4 | right; }

// Bool and float are left out on purpose of the pair rules: operators that take a bool must test
// for it before they ask this.
bool IsNumeric(uint32_t type) { return type == VM_TYPE_DOUBLE || type == VM_TYPE_INT32 || type == VM_TYPE_INT64; }
// Call only for numeric operands, since every type but double and int32 reads the int64 field.
// Large int64 values round: 9007199254740993 becomes 9007199254740992.
double AsDouble(const Operand& o) {
    return o.type == VM_TYPE_DOUBLE ? o.d : o.type == VM_TYPE_INT32 ? (double)o.i : (double)o.l;
}
// Doubles are truncated toward zero here, which is how the bitwise operators and DoRem get
// integers out of them. As every other type reads the int32 field, the operand must be numeric.
int64_t AsInt64(const Operand& o) {
    return o.type == VM_TYPE_DOUBLE ? TruncToInt64(o.d) : o.type == VM_TYPE_INT64 ? o.l : (int64_t)o.i;
}

// Whether the static pair has a result entry, and which.
enum class Entry { NONE, VALUE };

// Pairs with a result entry beyond the numeric ones, by handler.
constexpr uint32_t kEntryStrings = 1;  // 0x66
// A string paired with a variable, in either order.
constexpr uint32_t kEntryMixed = 2;  // 0x56, 0x65
// A double or an int32 on the left of a string, the operands of string repetition.
constexpr uint32_t kEntryRepeat = 4;  // 0x06, 0x26

// Decides from the instruction's own types, not from the values, so the stack depth after an
// instruction is the same whatever its variables hold. For example 0x25, an int32 and a variable,
// leaves an entry even when the variable turns out to be undefined.
Entry ArithmeticEntry(uint32_t pair, uint32_t extras) {
    switch (pair) {
        case 0x00: case 0x02: case 0x03: case 0x20: case 0x23: case 0x30: case 0x32: case 0x33: case 0x22:
        case 0x05: case 0x25: case 0x35: case 0x50: case 0x52: case 0x53: case 0x55:
            return Entry::VALUE;
        case 0x66: return extras & kEntryStrings ? Entry::VALUE : Entry::NONE;
        case 0x56: case 0x65: return extras & kEntryMixed ? Entry::VALUE : Entry::NONE;
        case 0x06: case 0x26: return extras & kEntryRepeat ? Entry::VALUE : Entry::NONE;
        default: return Entry::NONE;
    }
}

// Same rule as ArithmeticEntry, for the bitwise operators and the shifts. Two bools leave an entry
// for all of them, even for a shift, whose computation refuses that pair.
Entry BitwiseEntry(uint32_t pair, bool andOr) {
    switch (pair) {
        case 0x00: case 0x02: case 0x03: case 0x20: case 0x23: case 0x30: case 0x32: case 0x33: case 0x22: case 0x44:
        case 0x05: case 0x25: case 0x35: case 0x50: case 0x52: case 0x53: case 0x55:
            return Entry::VALUE;
        // A bool with a variable or a double leaves an entry only for AND and OR, matching the
        // mixed case that Bitwise computes for just those two.
        case 0x45: case 0x54: case 0x04: case 0x40: return andOr ? Entry::VALUE : Entry::NONE;
        default: return Entry::NONE;
    }
}

// The whole payload is cleared before the 32 bits are written, so no old bytes stay beside them.
// The reverse order would wipe the value.
void SetInt32(RValue& r, int32_t i) { r.kind = VALUE_INT32; r.v64 = 0; r.v32 = i; }
void SetInt64(RValue& r, int64_t l) { r.kind = VALUE_INT64; r.v64 = l; }
// The result is an integer 0 or 1, not a double. DoConv rewrites it as 1.0 or 0.0 when such an
// entry becomes a variable.
void SetBoolEntry(RValue& r, bool b) { r.kind = VALUE_BOOL; r.v64 = b ? 1 : 0; }
// Stores the pointer without touching its count, so the caller hands over the reference it holds.
void SetString(RValue& r, RefString* s) { r.kind = VALUE_STRING; r.str = s; }

// Keeps the low 32 bits: 2147483648 becomes -2147483648.
int32_t Wrap32(int64_t v) { return (int32_t)(uint32_t)(uint64_t)v; }

// Pops both operands, computes, releases them and places the result.
template <typename Compute>
RValue* Binary(VMExec* vm, RValue* sp, uint32_t word, const OperatorTexts& t, Entry entry, Compute compute) {
    // The operands are read here and used by compute as resolved types, while entry was chosen
    // from the static ones. A variable pair 0x55 can thus be computed as int32 with int32 and
    // still follow the stack effect of 0x55.
    Operand right, left;
    Resolve(vm, sp[0], VM_FirstType(word), t, RIGHT, right);
    Resolve(vm, sp[1], VM_SecondType(word), t, LEFT, left);
    RValue result;
    // The result is a real 0 before compute runs. That is what stays when compute refuses the
    // types, or reports an error without setting a result.
    result.flags = 0;
    result.kind = VALUE_REAL;
    result.v64 = 0;
    // A compute that has already reported its own error returns true, so that the general
    // execution error is not added to it.
    if (!compute(left, right, result)) {
        VM_Error(vm, "%s", t.executionError.c_str());
    }
    // Must come after compute, because string operands are still read through the pointers of
    // these entries.
    VM_ReleaseRange(sp, sp + 2);
    // With no result entry both operands are popped. The result is released here, since no stack
    // entry takes over a string it may hold.
    if (entry == Entry::NONE) {
        VM_ReleaseRange(&result, &result + 1);
        return sp + 2;
    }
    VM_CopySlot(sp + 1, &result);
    // The stack entry now holds the payload, so the local gives up its claim to it.
    result.kind = VALUE_UNDEFINED;
    return sp + 1;
}

// The numeric pairs of addition, subtraction and multiplication: doubles
// win, int32 with int32 stays 32-bit, anything with an int64 is 64-bit.
template <typename DoubleOp, typename IntOp>
bool Numeric(const Operand& l, const Operand& r, RValue& out, DoubleOp dop, IntOp iop) {
    // Strings, bools, floats and unresolved variables end here, and Binary then reports the
    // execution error.
    if (!IsNumeric(l.type) || !IsNumeric(r.type)) return false;
    if (l.type == VM_TYPE_DOUBLE || r.type == VM_TYPE_DOUBLE) {
        SetReal(out, dop(AsDouble(l), AsDouble(r)));
    } else if (l.type == VM_TYPE_INT32 && r.type == VM_TYPE_INT32) {
        // The operation runs on widened values, where no sum, difference or product of two int32
        // can overflow, and is then cut to 32 bits: 2147483647 + 1 gives 2147483648 and wraps to
        // -2147483648.
        SetInt32(out, Wrap32(iop((int64_t)l.i, (int64_t)r.i)));
    } else {
        SetInt64(out, iop(AsInt64(l), AsInt64(r)));
    }
    return true;
}

// These three compute in unsigned arithmetic, which wraps by definition, while signed overflow
// would be undefined behaviour. INT64_MAX + 1 gives INT64_MIN.
int64_t WrapAdd(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
int64_t WrapSub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
int64_t WrapMul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

}  // namespace

// ---- Arithmetic ----

RValue* DoAdd(VMExec* vm, RValue* sp, uint32_t word) {
    // Variants 1 and 2 go to the script operators before the types are looked at, so everything
    // below concerns the typed form only.
    const uint32_t variant = VM_Variant(word);
    if (variant == 1) return VM_ScriptBinary(sp, word, ScriptBinary::ADD);
    if (variant == 2) return VM_ScriptBinary(sp, word, ScriptBinary::ADD_NUMERIC);
    static const OperatorTexts t = MakeTexts("DoAdd", ":1:", true, {});
    const uint32_t pair = (word >> 16) & 0xFF;
    return Binary(vm, sp, word, t, ArithmeticEntry(pair, kEntryStrings | kEntryMixed), [](const Operand& l, const Operand& r, RValue& out) {
        // Only two strings are joined. A string with a number falls through to Numeric, which
        // refuses it.
        if (l.type == VM_TYPE_STRING && r.type == VM_TYPE_STRING) {
            const char* a = StringText(l);
            const char* b = StringText(r);
            const size_t la = strlen(a), lb = strlen(b);
            RefString* s = new RefString((int)(la + lb));
            memcpy(s->text, a, la);
            // One byte more than the length is copied, so the terminator of the right text also
            // ends the sum.
            memcpy(s->text + la, b, lb + 1);
            SetString(out, s);
            return true;
        }
        return Numeric(l, r, out, [](double a, double b) { return a + b; }, WrapAdd);
    });
}

namespace {

// The least buffer size in bytes, terminator included, so that short strings do not move again
// after each small append.
constexpr size_t kLeastGrowingText = 64;

// Gives the string a text buffer of at least `bytes` that it may grow in
// place; the length is known exact from here on. False when refused.
bool MakeGrowable(RefString* s, size_t length, size_t bytes) {
    // Capacity and length are stored as int32, so a larger buffer cannot be described.
    if (bytes > (size_t)INT32_MAX) return false;
    // A capacity above 0 means the text has that many bytes to use, terminator included, and that
    // the stored length is exact. At 0 the size of the buffer is not known, and a new one is made.
    if (s->capacity > 0 && bytes <= (size_t)s->capacity) return true;
    // Doubling keeps the copying low over many appends. A plain text of 10 characters that needs
    // 16 bytes starts from 20 and is raised to 64; once 65 bytes are needed it moves to 128.
    size_t capacity = s->capacity > 0 ? (size_t)s->capacity * 2 : length * 2;
    if (capacity < bytes) capacity = bytes;
    if (capacity < kLeastGrowingText) capacity = kLeastGrowingText;
    if (capacity > (size_t)INT32_MAX) capacity = (size_t)INT32_MAX;
    // The new buffer is obtained before the old one is touched, so a failed allocation leaves the
    // string as it was and the caller can still fall back.
    char* text = (char*)MemAllocTagged(capacity, __FILE__, __LINE__, false);
    if (!text) return false;
    memcpy(text, s->text, length);
    text[length] = '\0';
    // Only after the copy, which reads from the old text.
    MemFree(s->text);
    s->text = text;
    s->capacity = (int32_t)capacity;
    s->length = (int32_t)length;
    return true;
}

}  // namespace

// Adds the right string to the left one without building a new string, for a sum that goes back to
// the cell it came from. Both entries must already be strings, as the pointers are read without
// testing their kinds. The count of 2 matters because any further holder would see its text
// change. A null return means nothing was changed and the caller has to do the plain addition.
RValue* VM_AppendInPlace(RValue* sp, const RValue* store) {
    RefString* left = sp[1].str;
    const RefString* right = sp[0].str;
    // Two holders, the store's cell and the operand entry, both about to
    // hold the sum; the right operand has its own text unless it is the
    // same string.
    if (!store || store->kind != VALUE_STRING || store->str != left || !left || !left->text ||
        left->refcount != 2 || right == left)
        return nullptr;
    const char* tail = right && right->text ? right->text : "";
    // A string that was made growable has an exact length, which spares a scan of the whole text
    // on each append; otherwise the text is measured once.
    const size_t length = left->capacity > 0 ? (size_t)left->length : strlen(left->text);
    const size_t added = strlen(tail);
    if (!MakeGrowable(left, length, length + added + 1)) return nullptr;
    memcpy(left->text + length, tail, added + 1);
    // The next append trusts this length instead of scanning, so it must follow the text at once.
    left->length = (int32_t)(length + added);
    // Pops just the right operand, and only now, because tail points into its text. The left entry
    // stays as the result.
    VM_ReleaseRange(sp, sp + 1);
    // The sum is a fresh entry, as the plain addition leaves it.
    sp[1].flags = 0;
    return sp + 1;
}

RValue* DoSub(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptBinary(sp, word, ScriptBinary::SUB);
    static const OperatorTexts t = MakeTexts("DoSub", ":1:", false, {"::", "::", "::", "::"}, "DoSub:: Execution Error");
    const uint32_t pair = (word >> 16) & 0xFF;
    // A string with a variable still leaves a result entry although subtraction refuses strings,
    // and after the error that entry holds a real 0.
    return Binary(vm, sp, word, t, ArithmeticEntry(pair, kEntryMixed), [](const Operand& l, const Operand& r, RValue& out) {
        return Numeric(l, r, out, [](double a, double b) { return a - b; }, WrapSub);
    });
}

RValue* DoMul(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptBinary(sp, word, ScriptBinary::MUL);
    // DoMul shares the text builder but then turns off the name, so its operand messages appear
    // without one.
    static const OperatorTexts t = [] {
        OperatorTexts texts = MakeTexts("DoMul", "", true, {});
        texts.unnamedResolution = true;
        return texts;
    }();
    const uint32_t pair = (word >> 16) & 0xFF;
    return Binary(vm, sp, word, t, ArithmeticEntry(pair, kEntryStrings | kEntryMixed | kEntryRepeat), [](const Operand& l, const Operand& r, RValue& out) {
        // The count must be on the left and the string on the right: 3 and "ab" give "ababab". A
        // string on the left or an int64 count goes on to Numeric and is refused.
        if (r.type == VM_TYPE_STRING && (l.type == VM_TYPE_DOUBLE || l.type == VM_TYPE_INT32)) {
            // String repetition: the count truncated toward zero.
            const int64_t count = l.type == VM_TYPE_DOUBLE ? TruncToInt64(l.d) : l.i;
            const char* text = StringText(r);
            const size_t length = strlen(text);
            // A zero or negative count gives the empty string.
            const int64_t times = count > 0 ? count : 0;
            // Tests the size by division, so the product is never formed when it would be too
            // large. For a text of 3 characters the limit is 2147483646 / 3 = 715827882
            // repetitions. An empty text skips the test, which would divide by zero.
            if (length > 0 && (uint64_t)times > (uint64_t)(INT32_MAX - 1) / length) return false;
            RefString* s = new RefString((int)(length * (size_t)times));
            for (int64_t k = 0; k < times; ++k) memcpy(s->text + k * (int64_t)length, text, length);
            s->text[length * (size_t)times] = '\0';
            SetString(out, s);
            return true;
        }
        return Numeric(l, r, out, [](double a, double b) { return a * b; }, WrapMul);
    });
}

namespace {

// Integer division and remainder that report instead of trapping.
template <typename Int>
bool Divide(VMExec* vm, const char* name, Int a, Int b, Int& out, bool remainder) {
    if (b == 0) {
        VM_Error(vm, "%s :: Divide by zero", name);
        return false;
    }
    // The quotient of the lowest value by -1 does not fit the type, and on common processors even
    // the remainder traps. The remainder is known to be 0 and is returned without dividing; the
    // quotient is reported as an overflow.
    if (b == -1 && a == std::numeric_limits<Int>::min()) {
        if (remainder) {
            out = 0;
            return true;
        }
        VM_Error(vm, "%s :: Integer overflow", name);
        return false;
    }
    out = remainder ? a % b : a / b;
    return true;
}

// Division, integer division and remainder refuse strings alike.
OperatorTexts DivisionTexts(const char* name) { return MakeTexts(name, ":1:", false, {"::", "::", ":1:", "::"}); }

}  // namespace

RValue* DoDiv(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptBinary(sp, word, ScriptBinary::DIV);
    static const OperatorTexts t = DivisionTexts("DoDiv");
    const uint32_t pair = (word >> 16) & 0xFF;
    bool reported = false;
    // No extras are passed, so a pair that names a string pops both operands and leaves nothing,
    // unlike in DoAdd, DoSub and DoMul.
    RValue* out = Binary(vm, sp, word, t, ArithmeticEntry(pair, 0), [&](const Operand& l, const Operand& r, RValue& res) {
        if (!IsNumeric(l.type) || !IsNumeric(r.type)) return false;
        if (l.type == VM_TYPE_DOUBLE || r.type == VM_TYPE_DOUBLE) {
            // Doubles are divided without a test for zero, so under IEEE rules 1.0 / 0.0 gives
            // infinity; only integer division reports it.
            SetReal(res, AsDouble(l) / AsDouble(r));
        } else if (l.type == VM_TYPE_INT32 && r.type == VM_TYPE_INT32) {
            int32_t q = 0;
            // Two int32 give an int32 quotient, so 7 and 2 give 3. After a report res stays a real
            // 0, and the true below keeps Binary from adding a second error.
            if (Divide<int32_t>(vm, "DoDiv", l.i, r.i, q, false)) SetInt32(res, q); else reported = true;
        } else {
            int64_t q = 0;
            if (Divide<int64_t>(vm, "DoDiv", AsInt64(l), AsInt64(r), q, false)) SetInt64(res, q); else reported = true;
        }
        return true;
    });
    (void)reported;
    return out;
}

// Computes the truncated integer quotient of the operands, not a remainder: 7 and 2 give 3. Unlike
// its neighbours it has no variant that goes to the script operators.
RValue* DoRem(VMExec* vm, RValue* sp, uint32_t word) {
    static const OperatorTexts t = DivisionTexts("DoRem");
    const uint32_t pair = (word >> 16) & 0xFF;
    return Binary(vm, sp, word, t, ArithmeticEntry(pair, 0), [&](const Operand& l, const Operand& r, RValue& res) {
        if (!IsNumeric(l.type) || !IsNumeric(r.type)) return false;
        // Doubles are truncated first; one dividing an int32 to 32 bits.
        const bool leftDouble = l.type == VM_TYPE_DOUBLE, rightDouble = r.type == VM_TYPE_DOUBLE;
        if (l.type == VM_TYPE_INT32 && r.type == VM_TYPE_INT32) {
            int32_t q = 0;
            if (Divide<int32_t>(vm, "DoRem", l.i, r.i, q, false)) SetInt32(res, q);
            return true;
        }
        int64_t a = AsInt64(l);
        // AsInt64 covers the divisor in every case but an int32 divided by a double. Truncation
        // comes before the zero test, so a divisor of 0.5 becomes 0 and is reported as a division
        // by zero.
        int64_t b = l.type == VM_TYPE_INT32 && rightDouble ? (int64_t)TruncToInt32(r.d) : AsInt64(r);
        int64_t q = 0;
        if (!Divide<int64_t>(vm, "DoRem", a, b, q, false)) return true;
        // A double on the right gives a number; int64 otherwise (and for
        // a double dividend with an integer divisor).
        if (rightDouble || (leftDouble && r.type == VM_TYPE_INT32)) {
            // For example 7.9 and an int32 2 become 7 and 2, and the quotient 3 is stored as the
            // number 3.0.
            SetReal(res, (double)q);
        } else {
            SetInt64(res, q);
        }
        return true;
    });
}

RValue* DoMod(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptBinary(sp, word, ScriptBinary::MOD);
    static const OperatorTexts t = DivisionTexts("DoMod");
    const uint32_t pair = (word >> 16) & 0xFF;
    return Binary(vm, sp, word, t, ArithmeticEntry(pair, 0), [&](const Operand& l, const Operand& r, RValue& res) {
        if (!IsNumeric(l.type) || !IsNumeric(r.type)) return false;
        if (l.type == VM_TYPE_DOUBLE || r.type == VM_TYPE_DOUBLE) {
            const double divisor = AsDouble(r);
            // Written as a negated comparison so that NaN, which fails every comparison, is
            // refused as well. A tiny divisor such as 1e-11 counts as zero.
            if (!(std::fabs(divisor) >= 1e-10)) {
                VM_Error(vm, "DoMod :: Divide by zero");
                return true;
            }
            // The result takes the sign of the dividend, as the integer remainder below does: -7.0
            // and 3.0 give -1.0.
            SetReal(res, std::fmod(AsDouble(l), divisor));
        } else if (l.type == VM_TYPE_INT32 && r.type == VM_TYPE_INT32) {
            int32_t m = 0;
            if (Divide<int32_t>(vm, "DoMod", l.i, r.i, m, true)) SetInt32(res, m);
        } else {
            int64_t m = 0;
            if (Divide<int64_t>(vm, "DoMod", AsInt64(l), AsInt64(r), m, true)) SetInt64(res, m);
        }
        return true;
    });
}

// Works on the entry in place and returns the same stack pointer. When a value is refused, the
// entry is reported and left unchanged.
RValue* DoNeg(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptUnary(sp, word, ScriptUnary::NEGATE);
    if (VM_Variant(word) == 2) return VM_ScriptUnary(sp, word, ScriptUnary::TO_NUMBER);
    RValue& v = sp[0];
    // Must precede the switch, which writes the payload by the named type without looking at the
    // kind.
    if (!RewritableAsNumber(vm, v, VM_FirstType(word))) return sp;
    switch (VM_FirstType(word)) {
        case VM_TYPE_DOUBLE: v.val = -v.val; break;
        // Flips the sign bit in the stored bits, with no need to read the float out.
        case VM_TYPE_FLOAT: v.v32 ^= (int32_t)0x80000000; break;
        case VM_TYPE_INT32:
        // Subtracting in unsigned arithmetic lets INT32_MIN wrap to itself, where negating it as a
        // signed value would be undefined. A bool is negated as an integer, so 1 becomes -1.
        case VM_TYPE_BOOL: v.v32 = (int32_t)(0u - (uint32_t)v.v32); break;
        case VM_TYPE_INT64: v.v64 = (int64_t)(0ull - (uint64_t)v.v64); break;
        case VM_TYPE_STRING: VM_Error(vm, "DoNeg :: Execution Engine - Cannot operate on string type"); break;
        case VM_TYPE_VARIABLE:
            switch (v.kind) {
                case VALUE_REAL:
                case VALUE_BOOL: v.val = -v.val; break;
                case VALUE_INT32: v.v32 = (int32_t)(0u - (uint32_t)v.v32); break;
                case VALUE_INT64: v.v64 = (int64_t)(0ull - (uint64_t)v.v64); break;
                case VALUE_STRING: VM_Error(vm, "DoNeg :1: Execution Engine - Cannot operate on string type"); break;
                case VALUE_PTR: VM_Error(vm, "DoNeg :1: illegal pointer use"); break;
                case VALUE_UNDEFINED: VM_Error(vm, "DoNeg :1: undefined value"); break;
                case VALUE_ARRAY: VM_Error(vm, "DoNeg :1: illegal array use"); break;
                default: VM_Error(vm, "DoNeg :1: Malformed variable"); break;
            }
            break;
        default: break;
    }
    return sp;
}

// ---- Bitwise and logical ----

namespace {

enum class BitOp { AND, OR, XOR };

// Works on 64 bits for all widths. An int32 is sign-extended on the way in, so cutting the result
// back to 32 bits loses nothing.
int64_t Apply(BitOp op, int64_t a, int64_t b) {
    switch (op) {
        case BitOp::AND: return a & b;
        case BitOp::OR: return a | b;
        default: return a ^ b;
    }
}

RValue* Bitwise(VMExec* vm, RValue* sp, uint32_t word, const OperatorTexts& t, BitOp op) {
    const uint32_t pair = (word >> 16) & 0xFF;
    const bool andOr = op != BitOp::XOR;
    return Binary(vm, sp, word, t, BitwiseEntry(pair, andOr), [&](const Operand& l, const Operand& r, RValue& res) {
        // The case is chosen by what the operands resolved to, so two variables holding int32 are
        // computed exactly like 0x22.
        const uint32_t resolved = Pair(l.type, r.type);
        if (resolved == 0x44) {
            const bool a = l.i != 0, b = r.i != 0;
            // Two bools are combined logically and give a bool. Comparing against zero first makes
            // any non-zero value count as true.
            SetBoolEntry(res, op == BitOp::AND ? (a && b) : op == BitOp::OR ? (a || b) : (a != b));
            return true;
        }
        // A bool with a double is combined bit by bit, not logically, and gives a number: true AND
        // 2.0 is 1 & 2, which is 0. XOR refuses this pair.
        if (andOr && (resolved == 0x04 || resolved == 0x40)) {
            const int64_t a = l.type == VM_TYPE_BOOL ? l.i : TruncToInt64(l.d);
            const int64_t b = r.type == VM_TYPE_BOOL ? r.i : TruncToInt64(r.d);
            SetReal(res, (double)Apply(op, a, b));
            return true;
        }
        // A bool with an int32 or int64 ends here, even when the integer came out of a variable
        // and the static pair has a result entry.
        if (!IsNumeric(l.type) || !IsNumeric(r.type)) return false;
        if (l.type == VM_TYPE_DOUBLE || r.type == VM_TYPE_DOUBLE) {
            // Doubles lose their fraction before the operation: 6.9 AND 3 is 6 & 3, stored as 2.0.
            SetReal(res, (double)Apply(op, AsInt64(l), AsInt64(r)));
        } else if (resolved == 0x22) {
            SetInt32(res, (int32_t)Apply(op, l.i, r.i));
        } else {
            SetInt64(res, Apply(op, AsInt64(l), AsInt64(r)));
        }
        return true;
    });
}

}  // namespace

RValue* DoAnd(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptBinary(sp, word, ScriptBinary::AND);
    static const OperatorTexts t = MakeTexts("DoAnd", ":1:", false, {"::", "::", ":1:", ":2:"});
    return Bitwise(vm, sp, word, t, BitOp::AND);
}

RValue* DoOr(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptBinary(sp, word, ScriptBinary::OR);
    static const OperatorTexts t = MakeTexts("DoOr", ":1:", false, {"::", ":2:", ":1:", ":2:"});
    return Bitwise(vm, sp, word, t, BitOp::OR);
}

RValue* DoXor(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptBinary(sp, word, ScriptBinary::XOR);
    static const OperatorTexts t = MakeTexts("DoXor", ":1:", false, {":1:", ":2:", ":1:", ":2:"});
    return Bitwise(vm, sp, word, t, BitOp::XOR);
}

// Changes the entry in place and returns the same stack pointer, like DoNeg. A refused value stays
// as it was.
RValue* DoNot(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptUnary(sp, word, ScriptUnary::LOGICAL_NOT);
    if (VM_Variant(word) == 2) return VM_ScriptUnary(sp, word, ScriptUnary::BITWISE_NOT);
    RValue& v = sp[0];
    if (!RewritableAsNumber(vm, v, VM_FirstType(word))) return sp;
    switch (VM_FirstType(word)) {
        // The number is truncated, complemented as a 64-bit integer and stored as a double again:
        // 5.7 becomes 5 and then -6.0.
        case VM_TYPE_DOUBLE: v.val = (double)~TruncToInt64(v.val); break;
        case VM_TYPE_FLOAT: {
            float f;
            memcpy(&f, &v.v32, sizeof f);
            // A float goes through 32 bits, while a double goes through 64.
            f = (float)~TruncToInt32(f);
            memcpy(&v.v32, &f, sizeof f);
            break;
        }
        case VM_TYPE_INT32: v.v32 = ~v.v32; break;
        case VM_TYPE_INT64: v.v64 = ~v.v64; break;
        // A typed bool is negated logically, so the result stays 0 or 1.
        case VM_TYPE_BOOL: v.v32 = v.v32 == 0 ? 1 : 0; break;
        case VM_TYPE_STRING: VM_Error(vm, "DoNot :: Execution Engine - Cannot operate on string type"); break;
        case VM_TYPE_VARIABLE:
            switch (v.kind) {
                case VALUE_REAL:
                // A bool held in a variable is treated as a number, not logically: 1.0 becomes
                // -2.0.
                case VALUE_BOOL: v.val = (double)~TruncToInt64(v.val); break;
                case VALUE_INT32: v.v32 = ~v.v32; break;
                case VALUE_INT64: v.v64 = ~v.v64; break;
                case VALUE_STRING: VM_Error(vm, "DoNot :: Execution Engine - Cannot operate on string type"); break;
                case VALUE_ARRAY: VM_Error(vm, "DoNot :: illegal array use"); break;
                default: VM_Error(vm, "DoNot :: Malformed variable"); break;
            }
            break;
        default: break;
    }
    return sp;
}

namespace {

// 64-bit shift counts: the low 8 bits of the low 32; 64 or more shifts
// everything out (left) or fills with the sign (right).
uint32_t Count64(int64_t count) { return (uint32_t)count & 0xFF; }
int64_t ShiftLeft64(int64_t v, int64_t count) {
    const uint32_t n = Count64(count);
    // C++ does not define a shift by the full width or more, so 64 and up is answered without
    // shifting. The shift itself is done unsigned so that bits may pass through the sign position.
    return n >= 64 ? 0 : (int64_t)((uint64_t)v << n);
}
int64_t ShiftRight64(int64_t v, int64_t count) {
    const uint32_t n = Count64(count);
    // The shift keeps the sign: -8 by 1 gives -4, and -8 by 64 gives -1.
    return n >= 64 ? (v < 0 ? -1 : 0) : v >> n;
}
// For 32-bit values the count is taken modulo 32, unlike the 64-bit shifts: a count of 33 shifts
// by 1 and a count of 32 leaves the value unchanged.
int32_t ShiftLeft32(int32_t v, int64_t count) { return (int32_t)((uint32_t)v << ((uint32_t)count & 31)); }
int32_t ShiftRight32(int32_t v, int64_t count) { return v >> ((uint32_t)count & 31); }

RValue* Shift(VMExec* vm, RValue* sp, uint32_t word, const OperatorTexts& t, bool left) {
    const uint32_t pair = (word >> 16) & 0xFF;
    // This bit of the instruction word has an effect on right shifts only.
    const bool clearSign = !left && (word & 0x8000);
    return Binary(vm, sp, word, t, BitwiseEntry(pair, false), [&](const Operand& l, const Operand& r, RValue& res) {
        const uint32_t resolved = Pair(l.type, r.type);
        if (!IsNumeric(l.type) || !IsNumeric(r.type)) return false;
        const int64_t count = AsInt64(r);
        // An int32 shifted by an int32 or a double count stays in 32 bits. With an int64 count it
        // is widened and takes the 64-bit path below.
        if (resolved == 0x22 || resolved == 0x20) {
            int32_t v = left ? ShiftLeft32(l.i, count) : ShiftRight32(l.i, count);
            // Clears the top bit alone, after the sign-keeping shift: -8 by 1 gives -4, which
            // becomes 2147483644. Other bits that were filled from the sign stay set.
            if (clearSign) v &= 0x7FFFFFFF;
            if (resolved == 0x22) {
                SetInt32(res, v);
            } else {
                // A right shift's number result reads the bits as unsigned.
                SetReal(res, left ? (double)v : (double)(uint32_t)v);
            }
            return true;
        }
        int64_t v = left ? ShiftLeft64(AsInt64(l), count) : ShiftRight64(AsInt64(l), count);
        if (clearSign) v &= INT64_MAX;
        if (l.type == VM_TYPE_DOUBLE || r.type == VM_TYPE_DOUBLE) {
            SetReal(res, left ? (double)v : (double)(uint64_t)v);
        } else {
            SetInt64(res, v);
        }
        return true;
    });
}

}  // namespace

RValue* DoShl(VMExec* vm, RValue* sp, uint32_t word) {
    if (VM_Variant(word) == 1) return VM_ScriptBinary(sp, word, ScriptBinary::SHL);
    static const OperatorTexts t = MakeTexts("DoShl", "::", false, {"::", ":2:", "::", ":2:"});
    return Shift(vm, sp, word, t, true);
}

RValue* DoShr(VMExec* vm, RValue* sp, uint32_t word) {
    // Any variant but 0 goes to the script operator here, while DoShl sends only variant 1.
    if (VM_Variant(word) != 0) return VM_ScriptBinary(sp, word, ScriptBinary::SHR);
    static const OperatorTexts t = MakeTexts("DoShr", ":1:", false, {":1:", ":2:", ":1:", ":2:"});
    return Shift(vm, sp, word, t, false);
}

// ---- Comparisons ----

namespace {

// Comparison operands: arrays, pointers and objects compare by identity as
// int32, undefined values only with each other.
void ResolveCompared(VMExec* vm, const RValue& entry, uint32_t type, Side side, Operand& o) {
    o = Operand{type, 0, 0, 0, 0, nullptr};
    switch (type) {
        case VM_TYPE_DOUBLE: o.d = entry.val; return;
        case VM_TYPE_FLOAT: memcpy(&o.f, &entry.v32, sizeof o.f); return;
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL: o.i = entry.v32; return;
        case VM_TYPE_INT64: o.l = entry.v64; return;
        case VM_TYPE_STRING: o.s = TypedString(vm, entry); return;
        case VM_TYPE_VARIABLE: break;
        default: return;
    }
    switch (entry.kind) {
        case VALUE_REAL:
        case VALUE_BOOL: o.type = VM_TYPE_DOUBLE; o.d = entry.val; return;
        case VALUE_STRING: o.type = VM_TYPE_STRING; o.s = entry.str; return;
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_INT32: o.type = VM_TYPE_INT32; o.i = entry.v32; return;
        case VALUE_INT64: o.type = VM_TYPE_INT64; o.l = entry.v64; return;
        // The separate type code makes only the pair 0xFF match, so an undefined value against
        // anything else counts as not comparable.
        case VALUE_UNDEFINED: o.type = kUndefinedOperand; o.i = entry.v32; return;
        // The operand keeps VM_TYPE_VARIABLE, which is in no pair of DoSet, so the comparison is
        // answered as unmatched.
        default: VM_Error(vm, "DoSet %s Malformed variable", side == RIGHT ? ":1:" : ":2:"); return;
    }
}

// Gives only the order, because the difference of two int64 may not fit in 64 bits.
int Sign(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// Reduces each comparable pair to one signed difference d, negative when the left side is smaller,
// and lets VM_CompareDifference answer the variant from it. Variants from 7 up go to the script
// comparison.
RValue* DoSet(VMExec* vm, RValue* sp, uint32_t word) {
    const uint32_t variant = VM_Variant(word);
    if (variant >= 7) return VM_ScriptCompare(sp, word);
    Operand r, l;
    ResolveCompared(vm, sp[0], VM_FirstType(word), RIGHT, r);
    ResolveCompared(vm, sp[1], VM_SecondType(word), LEFT, l);
    const uint32_t pair = Pair(l.type, r.type);
    bool answer;
    bool matched = true;
    double d = 0;
    switch (pair) {
        case 0x00: case 0x02: case 0x20: case 0x03: case 0x30: d = AsDouble(l) - AsDouble(r); break;
        // Integer differences are taken in 64 bits (and int64 ones by their
        // order), so no difference overflows.
        case 0x22: case 0x24: case 0x42: case 0x44: d = (double)((int64_t)l.i - (int64_t)r.i); break;
        case 0x23: case 0x32: case 0x33: d = Sign(AsInt64(l), AsInt64(r)); break;
        // The difference is truncated before it is judged, so 0.9 against false gives 0 and not
        // 0.9. The mirrored pair below does the same.
        case 0x04: d = (double)TruncToInt32(l.d - r.i); break;
        case 0x40: d = (double)TruncToInt32(l.i - r.d); break;
        // Against a bool a string counts as 1 if there is a string at all, whatever its text; a
        // missing one counts as 0.
        case 0x46: d = (double)(l.i - (r.s ? 1 : 0)); break;
        case 0x64: d = (double)((l.s ? 1 : 0) - r.i); break;
        case 0xFF: d = (double)((int64_t)l.i - (int64_t)r.i); break;
        case 0x66: {
            const int order = strcmp(StringText(l), StringText(r));
            // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
            d = order < 0 ? -1 : order > 0 ? 1 : 0;
            break;
        }
        default: matched = false; break;
    }
    if (!matched) {
        // Operands that cannot be compared answer true for variant 4 and false for the other
        // variants handled here.
        answer = variant == 4;
    } else if (pair == 0x66) {
        // The order of two strings is exact, so it is judged without tolerance, while all other
        // pairs use the shared math epsilon.
        answer = VM_CompareDifference(variant, d, 0);
    } else {
        answer = VM_CompareDifference(variant, d, g_MathEpsilon);
    }
    // Released only after the answer is known, since the texts compared above belong to these
    // entries.
    VM_ReleaseRange(sp, sp + 2);
    RValue* out = sp + 1;
    out->v64 = answer ? 1 : 0;
    out->flags = 0;
    out->kind = VALUE_BOOL;
    return out;
}

// ---- Conversion ----

namespace {

// The longest leading decimal number of a text (after white space): sign,
// digits with an optional point, optional exponent; 0 without one.
double LeadingNumber(const char* text) {
    // The number is delimited by hand because strtod alone would also take forms such as
    // hexadecimal or "inf". With this scan "0x1F" gives 0 and "12.5abc" gives 12.5.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (*p >= '0' && *p <= '9') { ++p; digits = true; }
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') { ++p; digits = true; }
    }
    // Catches a text that is empty or has only a sign or a point. A form like ".5" has a digit and
    // passes.
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // The exponent is taken only if a digit follows, so "1e" and "1e+" both give 1.
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            p = e;
        }
    }
    char buffer[512];
    // Only the delimited part is handed to strtod, cut to 511 characters if it is longer.
    const size_t length = (size_t)(p - start) < sizeof buffer - 1 ? (size_t)(p - start) : sizeof buffer - 1;
    memcpy(buffer, start, length);
    buffer[length] = '\0';
    return strtod(buffer, nullptr);
}

// The leading base-10 integer, saturated to [lowest, highest].
int64_t LeadingInteger(const char* text, int64_t lowest, int64_t highest) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    uint64_t magnitude = 0;
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Tests before multiplying whether the next step would pass 9223372036854775808, the
        // magnitude of INT64_MIN. With 922337203685477580 so far, the digit 8 is still accepted
        // and 9 saturates. Later digits are then skipped without changing the magnitude.
        if (magnitude > ((uint64_t)INT64_MAX + 1 - (uint64_t)(*p - '0')) / 10) saturated = true;
        if (!saturated) magnitude = magnitude * 10 + (uint64_t)(*p - '0');
    }
    if (negative) {
        // The bound is built as -(lowest + 1) + 1 because INT64_MIN cannot be negated directly.
        // For INT32_MIN it gives 2147483648.
        if (saturated || magnitude > (uint64_t)(-(lowest + 1)) + 1) return lowest;
        return (int64_t)(0 - magnitude);
    }
    // A text without digits reaches the end with 0. With int32 bounds, "99999999999" gives
    // 2147483647.
    if (saturated || magnitude > (uint64_t)highest) return highest;
    return (int64_t)magnitude;
}

RefString* FormattedString(const char* format, ...) __attribute__((format(printf, 1, 2)));
RefString* FormattedString(const char* format, ...) {
    // Enough for the formats used below: a 64-bit integer takes at most 20 characters, and %g
    // prints six significant digits.
    char buffer[64];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return new RefString(buffer);
}

}  // namespace

RValue* DoConv(VMExec* vm, RValue* sp, uint32_t word) {
    const uint32_t variant = VM_Variant(word);
    // The bits are tested in order, so a variant with both set takes the truth conversion.
    if (variant & 1) return VM_ScriptUnary(sp, word, ScriptUnary::TRUTH);
    if (variant & 2) return VM_ScriptUnary(sp, word, ScriptUnary::CONV_NUMBER);
    const uint32_t target = VM_SecondType(word);
    RValue& entry = sp[0];
    Operand s{VM_FirstType(word), 0, 0, 0, 0, nullptr};
    switch (s.type) {
        case VM_TYPE_DOUBLE: s.d = entry.val; break;
        case VM_TYPE_FLOAT: memcpy(&s.f, &entry.v32, sizeof s.f); break;
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL: s.i = entry.v32; break;
        case VM_TYPE_INT64: s.l = entry.v64; break;
        case VM_TYPE_STRING:
            // The string's reference may move to the result: only a string entry has one.
            if (entry.kind == VALUE_STRING) {
                s.s = entry.str;
            } else {
                TypedString(vm, entry);
                // Keeps the code below from moving a string reference out of an entry that holds
                // none; the conversion then ends in the execution error.
                s.type = kUndefinedOperand;
            }
            break;
        case VM_TYPE_VARIABLE:
            switch (entry.kind) {
                case VALUE_REAL:
                case VALUE_BOOL: s.type = VM_TYPE_DOUBLE; s.d = entry.val; break;
                case VALUE_STRING: s.type = VM_TYPE_STRING; s.s = entry.str; break;
                case VALUE_INT32: s.type = VM_TYPE_INT32; s.i = entry.v32; break;
                case VALUE_INT64: s.type = VM_TYPE_INT64; s.l = entry.v64; break;
                case VALUE_UNDEFINED:
                // Undefined and null values convert as bools, using the 32-bit payload of the
                // entry.
                case VALUE_NULL: s.type = VM_TYPE_BOOL; s.i = entry.v32; break;
                case VALUE_ARRAY: VM_Error(vm, "DoConv :1: illegal array use"); break;
                case VALUE_PTR: VM_Error(vm, "DoConv :1: illegal pointer use"); break;
                // Returns at once with the entry untouched; the other refusals go on, report the
                // execution error and leave a real 0 where the target has a result entry.
                case VALUE_UNSET: VM_Error(vm, "DoConv :1: Could not find variable"); return sp;
                default: VM_Error(vm, "DoConv :1: Malformed variable"); break;
            }
            break;
        default: break;
    }
    RValue out;
    out.flags = 0;
    out.v64 = 0;
    out.kind = VALUE_REAL;
    bool ok = true;
    const char* text = s.type == VM_TYPE_STRING ? StringText(s) : nullptr;
    // The value as a double, shared by the double, float, variable and string targets. Integer
    // targets avoid it for integer sources, since a large int64 would be rounded on the way.
    const double number = s.type == VM_TYPE_DOUBLE ? s.d
                          : s.type == VM_TYPE_FLOAT ? (double)s.f
                          : s.type == VM_TYPE_INT32 ? (double)s.i
                          : s.type == VM_TYPE_INT64 ? (double)s.l
                          : s.type == VM_TYPE_BOOL ? (s.i != 0 ? 1.0 : 0.0)
                          : text ? LeadingNumber(text) : 0;
    // False for a variable that did not resolve and for the malformed string operand. The target
    // is then replaced by a code with no case, which leads to the execution error.
    const bool known = s.type <= VM_TYPE_BOOL || s.type == VM_TYPE_STRING;
    switch (known ? target : 0xFFu) {
        case VM_TYPE_DOUBLE: SetReal(out, number); break;
        case VM_TYPE_FLOAT: {
            const float f = (float)number;
            out.kind = VALUE_REAL;
            // The float's bits go into the 32-bit payload, where the typed instructions read them
            // back.
            memcpy(&out.v32, &f, sizeof f);
            break;
        }
        case VM_TYPE_INT32:
            // An int64 keeps its low 32 bits, whereas a text saturates. Texts are read by
            // LeadingInteger, which knows no exponent: "1e3" gives 1 here but 1000 as a double.
            if (s.type == VM_TYPE_INT32) SetInt32(out, s.i);
            else if (s.type == VM_TYPE_INT64) SetInt32(out, (int32_t)(uint32_t)(uint64_t)s.l);
            else if (s.type == VM_TYPE_BOOL) SetInt32(out, s.i != 0);
            else if (text) SetInt32(out, (int32_t)LeadingInteger(text, INT32_MIN, INT32_MAX));
            else SetInt32(out, TruncToInt32(number));
            break;
        case VM_TYPE_INT64:
            if (s.type == VM_TYPE_INT32) SetInt64(out, s.i);
            else if (s.type == VM_TYPE_INT64) SetInt64(out, s.l);
            else if (s.type == VM_TYPE_BOOL) SetInt64(out, s.i != 0);
            else if (text) SetInt64(out, LeadingInteger(text, INT64_MIN, INT64_MAX));
            else SetInt64(out, TruncToInt64(number));
            break;
        case VM_TYPE_BOOL: {
            bool b;
            // A number is true only above 0.5 and an integer only above 0, so negative values are
            // false. Of the texts, only exactly "true" is true.
            if (s.type == VM_TYPE_DOUBLE || s.type == VM_TYPE_FLOAT) b = number > 0.5;
            else if (s.type == VM_TYPE_INT32) b = s.i > 0;
            else if (s.type == VM_TYPE_INT64) b = s.l > 0;
            else if (s.type == VM_TYPE_BOOL) b = s.i != 0;
            else b = text && strcmp(text, "true") == 0;
            SetBoolEntry(out, b);
            break;
        }
        // An int64 stays an int64 in a variable, while an int32 or a float becomes a real. A bool
        // changes from the integer form to 1.0 or 0.0, the form in which a variable's bool is
        // read.
        case VM_TYPE_VARIABLE:
            if (s.type == VM_TYPE_INT64) SetInt64(out, s.l);
            else if (s.type == VM_TYPE_BOOL) { out.kind = VALUE_BOOL; out.val = s.i != 0 ? 1.0 : 0.0; }
            else if (s.type == VM_TYPE_STRING) {
                // The entry's reference carries over.
                out.kind = VALUE_STRING;
                out.str = entry.str;
                // Without this the release below would drop the reference that the result has just
                // taken over.
                entry.kind = VALUE_UNDEFINED;
            } else SetReal(out, number);
            break;
        case VM_TYPE_STRING:
            // A string passes through with its reference. Numbers are written with %g, so
            // 1234567.0 becomes "1.23457e+06", while integers are printed in full.
            if (s.type == VM_TYPE_STRING) {
                out.kind = VALUE_STRING;
                out.str = entry.str;
                entry.kind = VALUE_UNDEFINED;
            } else if (s.type == VM_TYPE_INT32) SetString(out, FormattedString("%d", s.i));
            else if (s.type == VM_TYPE_INT64) SetString(out, FormattedString("%" PRId64, s.l));
            else if (s.type == VM_TYPE_BOOL) SetString(out, new RefString(s.i ? "true" : "false"));
            else SetString(out, FormattedString("%g", number));
            break;
        default: ok = false; break;
    }
    if (!ok) VM_Error(vm, "DoConv :: Execution Error");
    // Comes after the switch, because text still points into the operand's string while the
    // conversion reads it.
    VM_ReleaseRange(sp, sp + 1);
    // A target code above the string type has already been reported as an error; the operand is
    // popped and nothing takes its place.
    if (target > VM_TYPE_STRING) {  // no result entry
        VM_ReleaseRange(&out, &out + 1);
        return sp + 1;
    }
    VM_CopySlot(sp, &out);
    // The stack entry holds the payload now, so the local must not claim a string as well.
    out.kind = VALUE_UNDEFINED;
    return sp;
}
