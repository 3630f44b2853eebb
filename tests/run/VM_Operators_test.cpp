// The operator instructions: a generated table of typed operand pairs for
// every binary operator against a reference model of the rules, and the edge
// cases of arithmetic, bitwise, conversion and comparison as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "code/BytecodeFixture.h"
#include "code/Function_Math.h"

namespace {

// Checks the bytecode operators by assembling small text programs, running them and comparing the
// entry they leave, or the report they raise, with an expected value. One half crosses sample
// operands with the binary operators and takes its expectations from a model written in plain C++;
// the other half lists hand-written programs with known answers. The functions at the top are
// registered by the fixture so that programs can make variables of a chosen kind. Runs share the
// trap and the global epsilon, so the trap is reset between runs whose reports must be told apart,
// and the epsilon is put back after a change.
void F_Int32(RValue& result, CInstance*, CInstance*, int, RValue* args) { result = RValue::Int32((int32_t)args[0].val); }
void F_Int64(RValue& result, CInstance*, CInstance*, int, RValue* args) { result = RValue::Int64((int64_t)args[0].val); }
void F_Bool(RValue& result, CInstance*, CInstance*, int, RValue* args) { result = RValue::Bool(args[0].val != 0); }
void F_Undefined(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue(); }
void F_Null(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Null(); }

class Operators : public BytecodeTest {
protected:
    // The base fixture is set up first, then the helpers are registered under the names that the
    // operand programs call.
    void SetUp() override {
        BytecodeTest::SetUp();
        Function_Add("test_int32", F_Int32, 1, 0);
        Function_Add("test_int64", F_Int64, 1, 0);
        Function_Add("test_bool", F_Bool, 1, 0);
        Function_Add("test_undefined", F_Undefined, 0, 0);
        Function_Add("test_null", F_Null, 0, 0);
        // The model hard-codes the same 1e-10 in its mod and comparison rules, so changing this
        // value alone would make the two disagree near zero.
        g_MathEpsilon = 1e-10;
    }
    void TearDown() override {
        // The epsilon is a global that outlives the fixture, so it is restored here for whatever
        // test runs next.
        g_MathEpsilon = 1e-10;
        BytecodeTest::TearDown();
    }
};

// ---- Operands ----

// An operand as a program pushes it: its static type, and (for variables)
// the kind its value has.
enum class Kind { DOUBLE, INT32, INT64, BOOL, STRING, UNDEFINED };

struct Operand {
    std::string code;  // pushes the operand
    char type;  // its instruction type letter
    Kind kind;  // what it holds
    // Integers are kept here as doubles too, so a sample must be exact in a double, that is,
    // within 2^53 in magnitude; 10000000000 fits easily.
    double number;
    std::string text;
};

std::string Number(double d) {
    char buffer[64];
    // Seventeen significant digits are enough for a double to survive the trip through text and
    // back unchanged.
    snprintf(buffer, sizeof buffer, "%.17g", d);
    return buffer;
}

// Any letter other than d, i or l gets the BOOL kind, including f. That does no harm to the model,
// which goes by the type letter when the operand is not a variable. Literals other than d are cut
// to whole numbers.
Operand Raw(char type, double v) {
    Kind kind = type == 'd' ? Kind::DOUBLE : type == 'i' ? Kind::INT32 : type == 'l' ? Kind::INT64 : Kind::BOOL;
    const std::string literal = type == 'd' ? Number(v) : std::to_string((long long)v);
    return {std::string("push.") + type + " " + literal + "\n", type, kind, v, ""};
}
// The text goes between the quotes unescaped, so a sample string should not contain a quote or a
// line break.
Operand RawString(const std::string& s) { return {"push.s \"" + s + "\"\n", 's', Kind::STRING, 0, s}; }
Operand Variable(Kind kind, double v, const std::string& s = "") {
    const std::string number = "push.d " + Number(v) + "\nconv.d.v\n";
    switch (kind) {
        case Kind::DOUBLE: return {number, 'v', kind, v, ""};
        case Kind::INT32: return {number + "call.i test_int32 1\n", 'v', kind, v, ""};
        case Kind::INT64: return {number + "call.i test_int64 1\n", 'v', kind, v, ""};
        // The expected number is normalised to 0 or 1 just as F_Bool does, so a sample of 5 would
        // be modelled as 1.
        case Kind::BOOL: return {number + "call.i test_bool 1\n", 'v', kind, v != 0 ? 1.0 : 0.0, ""};
        case Kind::STRING: return {"push.s \"" + s + "\"\nconv.s.v\n", 'v', kind, 0, s};
        default: return {"call.i test_undefined 0\n", 'v', kind, 0, ""};
    }
}

// ---- The reference model ----

// A result as its entry holds it, or the text of the report the pair makes.
struct Expected {
    uint32_t kind;
    double number;  // REAL
    int64_t integer;  // INT32 / INT64 / BOOL entries
    std::string text;  // STRING results
    // When this is not empty the pair must raise a report, and the checks ignore the other fields.
    std::string error;
};

Expected Error(const std::string& text) { return {0, 0, 0, "", text}; }
Expected Real(double d) { return {VALUE_REAL, d, 0, "", ""}; }
// Keeps the low 32 bits, so a sum that leaves the range wraps: 2147483647 + 5 = 2147483652 becomes
// -2147483644.
Expected Int32(int64_t v) { return {VALUE_INT32, 0, (int32_t)(uint32_t)(uint64_t)v, "", ""}; }
Expected Int64(int64_t v) { return {VALUE_INT64, 0, v, "", ""}; }
Expected BoolEntry(bool b) { return {VALUE_BOOL, 0, b ? 1 : 0, "", ""}; }

// What an operand counts as after resolution in the arithmetic and bitwise
// operators: variables holding numbers and bools are doubles.
char Resolved(const Operand& o) {
    if (o.type != 'v') return o.type;
    switch (o.kind) {
        case Kind::DOUBLE:
        case Kind::BOOL: return 'd';
        case Kind::INT32: return 'i';
        case Kind::INT64: return 'l';
        case Kind::STRING: return 's';
        default: return 'u';
    }
}

int64_t Trunc64(double d) {
    // Casting an out-of-range double to an integer is undefined in C++, so those inputs are mapped
    // to INT64_MIN first. The condition is negated as a whole so that NaN, which fails both
    // comparisons, takes this path too. The upper bound is strict because 2^63 itself does not
    // fit.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return (int64_t)d;
}
int64_t AsInteger(const Operand& o) { return Resolved(o) == 'd' ? Trunc64(o.number) : (int64_t)o.number; }
// Raw bools are left out, which is why adding a raw bool to an int32 ends in an execution error.
bool IsNumeric(char r) { return r == 'd' || r == 'i' || r == 'l'; }

// Returns the report for an operand that cannot be resolved, or nothing when it can. The callers
// ask about the right operand before the left, so when both are bad the report is the right one's.
std::optional<Expected> ResolutionError(const std::string& name, const Operand& o, bool right, bool strings) {
    if (o.type == 'v' && o.kind == Kind::UNDEFINED) {
        if (name == "DoMul") return Error("undefined value");
        // The right operand is tagged 1 and the left 2: an undefined left operand of add gives
        // "DoAdd :2: undefined value". DoShl has no number for its right operand, and DoMul has
        // neither name nor tag.
        const char* rightTag = name == "DoShl" ? " :: " : " :1: ";
        return Error(name + (right ? rightTag : " :2: ") + "undefined value");
    }
    // Add and mul pass strings as true because some string pairs are valid there; their bad pairs
    // are caught later as execution errors.
    if (!strings && Resolved(o) == 's') {
        if (name == "DoSub") return Error("DoSub :: Execution Engine - Cannot operate on string type");
        const bool variable = o.type == 'v';
        // The tag depends on the operator, the side and, for some operators, on whether the string
        // is raw or in a variable. For DoAnd a variable on the right gives ":1:", while a raw
        // string on either side gives "::".
        std::string tag = "::";
        if (name == "DoAnd") tag = variable ? (right ? ":1:" : ":2:") : "::";
        if (name == "DoOr") tag = variable ? (right ? ":1:" : ":2:") : (right ? "::" : ":2:");
        if (name == "DoXor" || name == "DoShr") tag = right ? ":1:" : ":2:";
        if (name == "DoShl") tag = right ? "::" : ":2:";
        if (name == "DoDiv" || name == "DoRem" || name == "DoMod") tag = variable && right ? ":1:" : "::";
        return Error(name + " " + tag + " Execution Engine - Cannot operate on string type");
    }
    return std::nullopt;
}

Expected Arithmetic(const std::string& op, const Operand& l, const Operand& r) {
    const std::string name = op == "add" ? "DoAdd" : op == "sub" ? "DoSub" : op == "mul" ? "DoMul"
                             : op == "div" ? "DoDiv" : op == "rem" ? "DoRem" : "DoMod";
    const bool strings = op == "add" || op == "mul";
    if (auto e = ResolutionError(name, r, true, strings)) return *e;
    if (auto e = ResolutionError(name, l, false, strings)) return *e;
    const char a = Resolved(l), b = Resolved(r);
    // The sub report has no space before its colons, and the comparison is by text, so the
    // difference must be kept.
    const std::string executionError = op == "sub" ? "DoSub:: Execution Error" : name + " :: Execution Error";
    if (op == "add" && a == 's' && b == 's') return {VALUE_STRING, 0, 0, l.text + r.text, ""};
    // Repetition needs the count on the left and the string on the right; an int64 count is not
    // accepted and falls through to the execution error. The size check comes before the loop, so
    // 2147483647 copies of "ab", which is 4294967294 characters, are refused without being built.
    if (op == "mul" && b == 's' && (a == 'd' || a == 'i')) {
        // A repetition longer than a counted string can hold is refused.
        if (AsInteger(l) > 0 && (uint64_t)AsInteger(l) * r.text.size() > (uint64_t)INT32_MAX - 1)
            return Error(executionError);
        std::string repeated;
        // A double count is truncated, so 2.9 gives two copies, and a zero or negative count gives
        // an empty string.
        for (int64_t k = 0; k < AsInteger(l); ++k) repeated += r.text;
        return {VALUE_STRING, 0, 0, repeated, ""};
    }
    // Catches what the string cases above did not accept, along with raw bools.
    if (!IsNumeric(a) || !IsNumeric(b)) return Error(executionError);
    const double x = l.number, y = r.number;
    const bool anyDouble = a == 'd' || b == 'd';
    const bool both32 = a == 'i' && b == 'i';
    const int64_t p = AsInteger(l), q = AsInteger(r);
    if (op == "add" || op == "sub" || op == "mul") {
        if (anyDouble) return Real(op == "add" ? x + y : op == "sub" ? x - y : x * y);
        // The work is done in unsigned 64-bit arithmetic, where overflow wraps instead of being
        // undefined. Two int32 operands then keep the low half: 2147483647 times itself ends in 1.
        const uint64_t v = op == "add" ? (uint64_t)p + (uint64_t)q : op == "sub" ? (uint64_t)p - (uint64_t)q
                                                                        : (uint64_t)p * (uint64_t)q;
        return both32 ? Int32((int64_t)v) : Int64((int64_t)v);
    }
    if (op == "div") {
        // A double on either side means no zero check: 7.5 / 0 is infinity, and only a pair of
        // integers reports a divide by zero.
        if (anyDouble) return Real(x / y);
        if (q == 0) return Error("DoDiv :: Divide by zero");
        // Dividing the lowest integer by -1 would overflow here too. The samples contain neither
        // value; the edge table covers that case with its own overflow report.
        return both32 ? Int32(p / q) : Int64(p / q);
    }
    if (op == "rem") {
        // This operator yields the whole quotient, not a remainder. An int32 divided by a double
        // has its divisor cut to 32 bits; other pairs use the 64-bit value. A divisor of 0.5
        // truncates to 0 and is reported.
        const int64_t divisor = (a == 'i' && b == 'd') ? (int64_t)(int32_t)Trunc64(y) : q;
        if (divisor == 0) return Error("DoRem :: Divide by zero");
        if (both32) return Int32(p / q);
        const int64_t quotient = p / divisor;
        // The result kind depends on the side the double is on: a double divisor gives a real, but
        // a double divided by an int64 gives an int64, so 7 by 2 is then Int64(3).
        if (b == 'd' || (a == 'd' && b == 'i')) return Real((double)quotient);
        return Int64(quotient);
    }
    // mod
    if (anyDouble) {
        // Unlike div, mod reports a double divisor that is nearly zero. The negated test also
        // sends a NaN divisor to the report.
        if (!(std::fabs(y) >= 1e-10)) return Error("DoMod :: Divide by zero");
        return Real(std::fmod(x, y));
    }
    if (q == 0) return Error("DoMod :: Divide by zero");
    // The result takes the sign of the left operand, so -7 mod 3 is -1.
    return both32 ? Int32(p % q) : Int64(p % q);
}

Expected Bitwise(const std::string& op, const Operand& l, const Operand& r) {
    const std::string name = op == "and" ? "DoAnd" : op == "or" ? "DoOr" : op == "xor" ? "DoXor"
                             : op == "shl" ? "DoShl" : "DoShr";
    if (auto e = ResolutionError(name, r, true, false)) return *e;
    if (auto e = ResolutionError(name, l, false, false)) return *e;
    const char a = Resolved(l), b = Resolved(r);
    const bool logical = op == "and" || op == "or" || op == "xor";
    // Two raw bools combine as truth values and stay bool; every other accepted pair works on
    // integer bits.
    if (logical && a == 'b' && b == 'b') {
        const bool x = l.number != 0, y = r.number != 0;
        return BoolEntry(op == "and" ? (x && y) : op == "or" ? (x || y) : (x != y));
    }
    auto apply = [&](int64_t x, int64_t y) { return op == "and" ? (x & y) : op == "or" ? (x | y) : (x ^ y); };
    // A double with a raw bool is accepted by and and or but not by xor, which goes on to the
    // execution error below. For example 4 or true gives 5.
    if ((op == "and" || op == "or") && ((a == 'd' && b == 'b') || (a == 'b' && b == 'd')))
        return Real((double)apply(AsInteger(l), AsInteger(r)));
    if (!IsNumeric(a) || !IsNumeric(b)) return Error(name + " :: Execution Error");
    const bool anyDouble = a == 'd' || b == 'd';
    if (logical) {
        if (anyDouble) return Real((double)apply(AsInteger(l), AsInteger(r)));
        if (a == 'i' && b == 'i') return Int32(apply(AsInteger(l), AsInteger(r)));
        return Int64(apply(AsInteger(l), AsInteger(r)));
    }
    const int64_t count = AsInteger(r);
    // An int32 shifted by an int32 or a double stays in 32 bits and uses the low five bits of the
    // count, so 33 shifts by 1 and -3 by 29. With an int64 count it takes the 64-bit path instead.
    if (a == 'i' && (b == 'i' || b == 'd')) {
        const uint32_t n = (uint32_t)count & 31;
        // The left shift goes through unsigned because shifting a negative signed value left was
        // undefined before C++20.
        int32_t v = op == "shl" ? (int32_t)((uint32_t)(int32_t)l.number << n) : (int32_t)l.number >> n;
        // A right shift's number result reads the bits as unsigned.
        return b == 'i' ? Int32(v) : Real(op == "shr" ? (double)(uint32_t)v : (double)v);
    }
    // The 64-bit path keeps the low byte of the count: 256 becomes 0 and leaves the value alone,
    // while 64 to 255 shift everything out.
    const uint32_t n = (uint32_t)count & 0xFF;
    const int64_t x = AsInteger(l);
    // C++ does not define a shift by 64 or more, so those counts are answered directly: 0 for a
    // left shift, and the sign, 0 or -1, for a right shift.
    const int64_t v = op == "shl" ? (n >= 64 ? 0 : (int64_t)((uint64_t)x << n)) : (n >= 64 ? (x < 0 ? -1 : 0) : x >> n);
    if (!anyDouble) return Int64(v);
    return Real(op == "shr" ? (double)(uint64_t)v : (double)v);
}

// The typed comparisons: variables resolve with arrays and the like as
// identities and undefined as its own kind.
Expected Compare(uint32_t variant, const Operand& l, const Operand& r) {
    auto resolved = [](const Operand& o) { return o.type == 'v' && o.kind == Kind::UNDEFINED ? 'u' : Resolved(o); };
    const char a = resolved(l), b = resolved(r);
    // Holds the ordering of the pair as a signed difference; it stays empty when the two kinds
    // cannot be compared.
    std::optional<double> d;
    if (IsNumeric(a) && IsNumeric(b)) {
        // Integers are compared rather than subtracted, so values at opposite ends of the range
        // cannot wrap to the wrong sign.
        if (a == 'd' || b == 'd') d = l.number - r.number;
        else d = (double)((AsInteger(l) > AsInteger(r)) - (AsInteger(l) < AsInteger(r)));
    } else if ((a == 'i' || a == 'b') && (b == 'i' || b == 'b')) {
        d = l.number - r.number;
    } else if (a == 'd' && b == 'b') {
        // The difference is truncated before it is tested, so 0.5 against true gives -0.5, then 0,
        // and counts as equal.
        d = (double)(int64_t)(l.number - r.number);
    } else if (a == 'b' && b == 'd') {
        d = (double)(int64_t)(l.number - r.number);
    } else if (a == 's' && b == 's') {
        const int c = strcmp(l.text.c_str(), r.text.c_str());
        d = c < 0 ? -1 : c > 0 ? 1 : 0;
    } else if (a == 'u' && b == 'u') {
        d = 0;
    } else if ((a == 'b' && b == 's') || (a == 's' && b == 'b')) {
        // A string counts as 1 against a raw bool, whatever its text, so true equals any string
        // and false is less than it.
        d = (a == 'b' ? l.number : 1) - (b == 'b' ? r.number : 1);
    }
    // Kinds that cannot be compared are simply not equal: variant 4 is true and the others are
    // false.
    if (!d) return BoolEntry(variant == 4);
    const double e = (a == 's') ? 0 : 1e-10, x = *d;
    // The variant is the index: 1 to 6 are lt, le, eq, ne, ge and gt, and slot 0 is a filler. Each
    // is written as a positive test on the difference, so NaN answers false even for ne.
    const bool answers[] = {false, x < -e, x <= e, x >= -e && x <= e, x < -e || x > e, x >= -e, x > e};
    return BoolEntry(answers[variant]);
}

// Each sample is used on both sides of every operator. Leaving out the float, 16 operands make 256
// pairs, and with 17 operators that is 4352 programs, so an extra sample is not cheap.
std::vector<Operand> SampleOperands() {
    return {Raw('d', 7.5),          Raw('d', -2),         Raw('i', 7),       Raw('i', -3),
            Raw('i', 0),            Raw('l', 10000000000), Raw('l', -4),     Raw('b', 1),
            Raw('f', 0),            RawString("ab"),      Variable(Kind::DOUBLE, 2.5),
            Variable(Kind::INT32, 5), Variable(Kind::INT32, 2147483647), Variable(Kind::INT64, -9),
            Variable(Kind::BOOL, 1), Variable(Kind::STRING, 0, "cd"), Variable(Kind::UNDEFINED, 0)};
}

bool IsFloat(const Operand& o) { return o.type == 'f'; }

}  // namespace

// Every binary operator over every pair of sample operands: the same
// results, kinds and reports as the model (and no sanitizer report).
TEST_F(Operators, TypedPairsMatchTheReferenceModel) {
    const std::vector<Operand> operands = SampleOperands();
    struct Op {
        std::string name;
        std::function<Expected(const Operand&, const Operand&)> model;
        uint32_t variant;
    };
    std::vector<Op> ops;
    for (const char* name : {"add", "sub", "mul", "div", "rem", "mod"})
        ops.push_back({name, [name](const Operand& l, const Operand& r) { return Arithmetic(name, l, r); }, 0});
    for (const char* name : {"and", "or", "xor", "shl", "shr"})
        ops.push_back({name, [name](const Operand& l, const Operand& r) { return Bitwise(name, l, r); }, 0});
    // The variant is captured by value; a reference to the loop variable would dangle by the time
    // the model is called.
    for (uint32_t v = 1; v <= 6; ++v)
        ops.push_back({"set", [v](const Operand& l, const Operand& r) { return Compare(v, l, r); }, v});

    // These three lists grow together, and the position in them is also the number passed to Run,
    // so a skipped pair must be skipped in all of them.
    std::vector<UnitText> units;
    std::vector<std::string> labels;
    std::vector<Expected> expected;
    for (const Op& op : ops) {
        for (const Operand& l : operands) {
            for (const Operand& r : operands) {
                if (IsFloat(l) || IsFloat(r)) continue;  // float entries pair with nothing
                // The right operand's letter comes first although it is pushed last: a double 7.5
                // and then an int32 7 are added with add.i.d.
                const std::string instruction = op.name + "." + r.type + "." + l.type +
                                                (op.variant ? " variant=" + std::to_string(op.variant) : "");
                units.push_back({l.code + r.code + instruction});
                labels.push_back(units.back().text);
                expected.push_back(op.model(l, r));
            }
        }
    }
    ASSERT_TRUE(Build(units));
    for (size_t i = 0; i < units.size(); ++i) {
        // Without this a report from an earlier pair would still be there and would fail the next
        // pair that should succeed.
        m_trap.Reset();
        RValue r = Run((int32_t)i);
        const Expected& e = expected[i];
        if (!e.error.empty()) {
            EXPECT_TRUE(m_trap.Says(e.error)) << labels[i] << "\nwanted: " << e.error << "\ngot: " << m_trap.Text();
            continue;
        }
        ASSERT_FALSE(m_trap.Raised()) << labels[i] << "\n" << m_trap.Text();
        // The kind decides which field of the value is read below, so a mismatch stops the test
        // here.
        ASSERT_EQ(r.Kind(), e.kind) << labels[i];
        switch (e.kind) {
            case VALUE_REAL:
                // NaN is not equal to itself, so it needs its own check.
                if (std::isnan(e.number)) EXPECT_TRUE(std::isnan(r.val)) << labels[i];
                else EXPECT_EQ(r.val, e.number) << labels[i];
                break;
            case VALUE_INT32:
            case VALUE_BOOL: EXPECT_EQ(r.v32, (int32_t)e.integer) << labels[i]; break;
            case VALUE_INT64: EXPECT_EQ(r.v64, e.integer) << labels[i]; break;
            case VALUE_STRING: EXPECT_EQ(ValueStringText(r), e.text) << labels[i]; break;
        }
    }
}

namespace {

Expected Str(const std::string& s) { return {VALUE_STRING, 0, 0, s, ""}; }
// Puts the truth in the double field, for a bool held by a variable; BoolEntry puts it in the
// integer field, for a raw entry.
Expected BoolValue(bool b) { return {VALUE_BOOL, b ? 1.0 : 0.0, 0, "", ""}; }

struct EdgeCase {
    std::string program;
    Expected expected;
    // Applied just while this case runs; a row that leaves it out gets the usual tolerance.
    double epsilon = 1e-10;
};

}  // namespace

class OperatorEdges : public Operators {
protected:
    // Builds all programs in one go, so a single one that does not assemble ends the test before
    // any runs. After that a failing row is recorded with its program text and the remaining rows
    // still run.
    void Check(const std::vector<EdgeCase>& cases) {
        std::vector<UnitText> units;
        for (const EdgeCase& c : cases) units.push_back({c.program});
        ASSERT_TRUE(Build(units));
        for (size_t i = 0; i < cases.size(); ++i) {
            const Expected& e = cases[i].expected;
            const std::string& label = cases[i].program;
            m_trap.Reset();
            g_MathEpsilon = cases[i].epsilon;
            RValue r = Run((int32_t)i);
            // Restored straight after the run, before any check can skip to the next row.
            g_MathEpsilon = 1e-10;
            if (!e.error.empty()) {
                EXPECT_TRUE(m_trap.Says(e.error)) << label << "\nwanted: " << e.error << "\ngot: " << m_trap.Text();
                continue;
            }
            EXPECT_FALSE(m_trap.Raised()) << label << "\n" << m_trap.Text();
            EXPECT_EQ(r.Kind(), e.kind) << label;
            if (r.Kind() != e.kind) continue;
            switch (e.kind) {
                case VALUE_REAL:
                    if (std::isinf(e.number)) {
                        EXPECT_EQ(r.val, e.number) << label;
                    } else {
                        EXPECT_EQ(r.val, e.number) << label;
                        // -0.0 equals 0.0, so the sign is compared separately; the row that
                        // negates 0 depends on it.
                        EXPECT_EQ(std::signbit(r.val), std::signbit(e.number)) << label;
                    }
                    break;
                case VALUE_INT32: EXPECT_EQ(r.v32, (int32_t)e.integer) << label; break;
                case VALUE_BOOL:
                    if (e.integer || e.number == 0) {
                        // A raw bool entry holds 0 or 1 in its low word; a bool value, 0.0 or 1.0.
                        EXPECT_TRUE(r.v32 == (int32_t)e.integer || r.val == e.number) << label;
                    } else {
                        // Reached for BoolValue(true), whose truth is in the double field alone.
                        EXPECT_EQ(r.val, e.number) << label;
                    }
                    break;
                case VALUE_INT64: EXPECT_EQ(r.v64, e.integer) << label; break;
                case VALUE_STRING: EXPECT_STREQ(ValueStringText(r), e.text.c_str()) << label; break;
            }
        }
    }
};

// Covers limits that the samples do not reach. The lowest integer over -1 is an overflow report
// for div and rem but plain 0 for mod. The int64 case builds its lowest value by subtracting 1
// from -9223372036854775807.
TEST_F(OperatorEdges, Arithmetic) {
    Check({
        {"push.i 2147483647\npush.i 1\nadd.i.i", Int32(-2147483648LL)},
        {"push.i 2147483647\npush.l 1\nadd.l.i", Int64(2147483648LL)},
        {"push.d 1\nconv.d.v\ncall.i test_bool 1\npush.i 1\nadd.i.v", Real(2)},
        {"push.b 1\npush.i 1\nadd.i.b", Error("DoAdd :: Execution Error")},
        {"push.i 7\npush.i 2\ndiv.i.i", Int32(3)},
        {"push.i -7\npush.i 2\ndiv.i.i", Int32(-3)},
        {"push.d 7\npush.i 0\ndiv.i.d", Real(INFINITY)},
        {"push.i 7\npush.i 0\ndiv.i.i", Error("DoDiv :: Divide by zero")},
        {"push.i -2147483648\npush.i -1\ndiv.i.i", Error("DoDiv :: Integer overflow")},
        {"push.l -9223372036854775807\npush.l 1\nsub.l.l\npush.l -1\ndiv.l.l", Error("DoDiv :: Integer overflow")},
        {"push.d 7.9\npush.d 2.5\nrem.d.d", Real(3)},
        {"push.i 5\npush.d 0.5\nrem.d.i", Error("DoRem :: Divide by zero")},
        {"push.d 7\npush.l 2\nrem.l.d", Int64(3)},
        {"push.l 10000000000\npush.i 3\nrem.i.l", Int64(3333333333LL)},
        {"push.i -2147483648\npush.i -1\nrem.i.i", Error("DoRem :: Integer overflow")},
        {"push.i -7\npush.i 3\nmod.i.i", Int32(-1)},
        {"push.d 7.5\npush.i 2\nmod.i.d", Real(1.5)},
        {"push.d 5\npush.d 0.00000000001\nmod.d.d", Error("DoMod :: Divide by zero")},
        {"push.i 5\npush.i 0\nmod.i.i", Error("DoMod :: Divide by zero")},
        {"push.i -2147483648\npush.i -1\nmod.i.i", Int32(0)},
        {"push.s \"ab\"\npush.s \"cd\"\nadd.s.s", Str("abcd")},
        {"push.s \"ab\"\npush.i 1\nadd.i.s", Error("DoAdd :: Execution Error")},
        {"push.i 3\npush.s \"ab\"\nmul.s.i", Str("ababab")},
        {"push.d 2.9\npush.s \"ab\"\nmul.s.d", Str("abab")},
        {"push.i 0\npush.s \"ab\"\nmul.s.i", Str("")},
        {"push.i -2\npush.s \"ab\"\nmul.s.i", Str("")},
        {"push.s \"ab\"\npush.i 3\nmul.i.s", Error("DoMul :: Execution Error")},
        {"call.i test_undefined 0\npush.i 1\nadd.i.v", Error("DoAdd :2: undefined value")},
        {"push.d 0\nneg.d", Real(-0.0)},
        {"push.b 1\nneg.b", {VALUE_BOOL, 0, -1, "", ""}},  // a raw bool entry negated in 32 bits
        {"push.l 5\nneg.l", Int64(-5)},
        {"push.s \"x\"\nconv.s.v\nneg.v", Error("DoNeg :1: Execution Engine - Cannot operate on string type")},
        {"call.i test_undefined 0\nneg.v", Error("DoNeg :1: undefined value")},
        {"push.s \"x\"\nneg.s", Error("DoNeg :: Execution Engine - Cannot operate on string type")},
        {"push.d 1\npush.d 2\nadd.d.d variant=1", Real(3)},
    });
}

// Doubles are truncated before their bits are used: 6.7 and 3 is 6 and 3, giving 2, and not 2.9 is
// the complement of 2, giving -3. The unsigned form of shr fills with zeros, so -8 by 1 gives
// 2147483644.
TEST_F(OperatorEdges, BitwiseAndLogical) {
    Check({
        {"push.b 1\npush.b 1\nand.b.b", BoolEntry(true)},
        {"push.b 1\npush.b 0\nand.b.b", BoolEntry(false)},
        {"push.b 0\npush.b 0\nor.b.b", BoolEntry(false)},
        {"push.b 1\npush.b 0\nxor.b.b", BoolEntry(true)},
        {"push.d 6.7\npush.i 3\nand.i.d", Real(2)},
        {"push.d -1.5\npush.i 255\nand.i.d", Real(255)},
        {"push.l 12\npush.d 10\nand.d.l", Real(8)},
        {"push.l 12\npush.i 10\nor.i.l", Int64(14)},
        {"push.d 1\npush.b 1\nxor.b.d", Error("DoXor :: Execution Error")},
        {"push.d 4\npush.b 1\nor.b.d", Real(5)},
        {"push.i 0\nnot.i", Int32(-1)},
        {"push.b 0\nnot.b", {VALUE_BOOL, 0, 1, "", ""}},
        {"push.d 2.9\nnot.d", Real(-3)},
        {"push.i 1\npush.i 33\nshl.i.i", Int32(2)},
        {"push.l 1\npush.i 33\nshl.i.l", Int64(8589934592LL)},
        {"push.l 1\npush.i 64\nshl.i.l", Int64(0)},
        {"push.l 1\npush.i 256\nshl.i.l", Int64(1)},
        {"push.i -8\npush.i 1\nshr.i.i", Int32(-4)},
        {"push.i -8\npush.i 1\nshr.i.i unsigned", Int32(2147483644)},
        {"push.d -8\npush.i 1\nshr.i.d", Real(18446744073709551612.0)},  // the shifted bits read as unsigned
        {"push.i -8\npush.d 1\nshr.d.i", Real(4294967292.0)},
        {"push.d -8\npush.i 1\nshl.i.d", Real(-16)},
        {"push.l -8\npush.i 70\nshr.i.l", Int64(-1)},
        {"push.s \"a\"\npush.i 1\nshl.i.s", Error("DoShl :2: Execution Engine - Cannot operate on string type")},
    });
}

TEST_F(OperatorEdges, NotOnABoolValueKeepsItsKind) {
    ASSERT_TRUE(Build({{"push.d 1\nconv.d.v\ncall.i test_bool 1\nnot.v"}}));
    RValue r = Run(0);
    EXPECT_EQ(r.Kind(), (uint32_t)VALUE_BOOL);
    // A bool in a variable is complemented as an integer, so not 1 is -2, and the result is not
    // brought back to 0 or 1.
    EXPECT_EQ(r.val, -2.0);
}

// A number becomes true just above 0.5, so 0.5 and negative values are false. Strings are read up
// to the first character that does not fit, and "3000000000" stops at the int32 maximum. A raw
// bool prints as "true", but a bool in a variable prints as "1".
TEST_F(OperatorEdges, Conversions) {
    Check({
        {"push.d 2.5\nconv.d.i", Int32(2)},
        {"push.d -2.5\nconv.d.i", Int32(-2)},
        {"push.d nan\nconv.d.i", Int32(-2147483648LL)},
        {"push.d 2.5\nconv.d.l", Int64(2)},
        {"push.d 0.5\nconv.d.b", BoolEntry(false)},
        {"push.d 0.50001\nconv.d.b", BoolEntry(true)},
        {"push.i -1\nconv.i.b", BoolEntry(false)},
        {"push.l -5\nconv.l.b", BoolEntry(false)},
        {"push.b 2\nconv.b.b", BoolEntry(true)},
        {"push.s \"true\"\nconv.s.b", BoolEntry(true)},
        {"push.s \"True\"\nconv.s.b", BoolEntry(false)},
        {"push.s \"1\"\nconv.s.b", BoolEntry(false)},
        {"push.s \"12abc\"\nconv.s.i", Int32(12)},
        {"push.s \"12abc\"\nconv.s.d", Real(12)},
        {"push.s \"abc\"\nconv.s.i", Int32(0)},
        {"push.s \"  -1.5e2x\"\nconv.s.d", Real(-150)},
        {"push.s \"3000000000\"\nconv.s.i", Int32(2147483647)},
        {"push.s \"3000000000\"\nconv.s.l", Int64(3000000000LL)},  // the whole 64-bit value
        {"push.d 0.1\nconv.d.s", Str("0.1")},
        {"push.d 100000\nconv.d.s", Str("100000")},
        {"push.d 1\npush.d 3\ndiv.d.d\nconv.d.s", Str("0.333333")},
        {"push.b 1\nconv.b.s", Str("true")},
        {"push.b 0\nconv.b.s", Str("false")},
        {"push.l -5\nconv.l.s", Str("-5")},
        {"push.i 7\nconv.i.v", Real(7)},
        {"push.b 1\nconv.b.v", BoolValue(true)},
        {"push.d 1\nconv.d.v\ncall.i test_bool 1\nconv.v.s", Str("1")},
        {"call.i test_undefined 0\nconv.v.s", Str("false")},
        {"call.i test_undefined 0\nconv.v.d", Real(0)},
        {"push.d 5\nconv.d.v\ncall.i test_int32 1\nconv.v.v", Real(5)},
        {"push.i 1\nconv.i.e", Error("DoConv :: Execution Error")},
    });
}

// The tolerance decides the near cases: 1 and 1.00000000001 differ by 1e-11, so lt is false and le
// is true. With 0.5 as epsilon, 1 equals 1.4. A null operand is reported by side, 1 for the right
// and 2 for the left.
TEST_F(OperatorEdges, Comparisons) {
    Check({
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d eq", BoolEntry(true)},
        {"push.d 1\npush.d 1.00000000001\nset.d.d lt", BoolEntry(false)},
        {"push.d 1\npush.d 1.00000000001\nset.d.d le", BoolEntry(true)},
        {"push.i 1\npush.d 1.4\nset.d.i eq", BoolEntry(true), 0.5},
        {"push.i 5\npush.d 5\nset.d.i eq", BoolEntry(true)},
        {"push.l 3\npush.i 2\nset.i.l gt", BoolEntry(true)},
        {"push.d 0.5\npush.b 1\nset.b.d eq", BoolEntry(true)},
        {"push.s \"abc\"\npush.s \"abd\"\nset.s.s lt", BoolEntry(true)},
        {"push.s \"abc\"\npush.s \"ABC\"\nset.s.s eq", BoolEntry(false)},
        {"push.s \"\"\npush.s \"a\"\nset.s.s lt", BoolEntry(true)},
        {"push.d 1\npush.s \"1\"\nset.s.d eq", BoolEntry(false)},
        {"push.d 1\npush.s \"1\"\nset.s.d ne", BoolEntry(true)},
        {"push.d 1\nconv.d.v\ncall.i test_null 0\nset.v.v eq", Error("DoSet :1: Malformed variable")},
        {"call.i test_null 0\npush.d 1\nconv.d.v\nset.v.v eq", Error("DoSet :2: Malformed variable")},
        {"call.i test_undefined 0\ncall.i test_undefined 0\nset.v.v eq", BoolEntry(true)},
        {"call.i test_undefined 0\npush.i 0\nset.i.v eq", BoolEntry(false)},
        {"call.i test_undefined 0\npush.i 0\nset.i.v ne", BoolEntry(true)},
        {"push.d nan\npush.d 1\nset.d.d ne", BoolEntry(false)},
        {"push.d nan\npush.d 1\nset.d.d lt", BoolEntry(false)},
        {"push.i -2147483648\npush.i 1\nset.i.i lt", BoolEntry(true)},  // the difference does not wrap
        {"push.l -9223372036854775807\npush.l 2\nset.l.l lt", BoolEntry(true)},
    });
}

TEST_F(OperatorEdges, DiscardingPopsReleaseWhatTheEntryHolds) {
    // The sanitizer checks that each string is released exactly once.
    ASSERT_TRUE(Build({{"push.d 1\npush.s \"a\"\npopz.s"},
                       {"push.d 1\npush.s \"b\"\nconv.s.v\npopz.v"},
                       {"push.d 1\npush.i 2\npopz.i"}}));
    // The 1 pushed first must be on top again after the discard, which shows that popz took away
    // exactly one entry.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Run(i).val, 1.0) << i;
    // The trap is not reset between the three runs, so this one check covers them all.
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

TEST_F(OperatorEdges, FusedFormsFallBackAndBranchesIntoThemStillRun) {
    // The first pass reaches the label with the local already pushed, and the branch back pushes
    // it again before jumping, so the stack has the same depth both ways. The local counts 0, 1,
    // 2, 3; at 3 the lt fails and bf leaves the loop.
    ASSERT_TRUE(Build({
        // A local holding a string: the fused add falls back to the operator.
        {"push.s \"x\"\nconv.s.v\npop.v.v local 100000\npushloc 100000\npushi 1\nadd.i.v"},
        // A loop whose branch lands on the constant inside push-local/push/compare/bf.
        {R"(
            pushi 0
            pop.v.i local 100000
            pushloc 100000
        again:
            pushi 3
            set.i.v lt
            bf out
            pushloc 100000
            pushi 1
            add.i.v
            pop.v.v local 100000
            pushloc 100000
            b again
        out:
            pushloc 100000
        )"},
    }));
    Run(0);
    EXPECT_TRUE(m_trap.Says("DoAdd :: Execution Error")) << m_trap.Text();
    // The first program raised a report on purpose, so it is cleared before the loop is checked
    // for having none.
    m_trap.Reset();
    RValue r = Run(1);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(r.val, 3.0);
}
