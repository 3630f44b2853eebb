// Every intrinsic the translator knows, over every argument type the
// shader compiler takes it with, in both stages: each either translates to
// GLSL that the driver's own compiler takes, or (when the stage has no such
// intrinsic) is refused by the translator with a message. mul is swept over
// every pair of shapes, and refused exactly where the sizes do not meet.
#include "GpuFixture.h"
#include "host/gpu/hlsl/HlslTranslator.h"

#include <sstream>

namespace gpu_test {
namespace {

using namespace gpu::hlsl;

// Generates small shaders from lists of type names, one per combination of operation, argument
// types and stage, and runs each through the translator and, if it is meant to be taken, through
// the device's shader compiler. A table row is expanded into argument lists, an argument list and
// a call expression become source text, and the fixture's check compares the outcome with what the
// test expects. Failures are gathered as text and asserted once at the end of each test, so one
// bad combination does not hide the rest. The joined lists copy the basic ones during start-up, so
// the basic ones must stay above them.
const std::vector<std::string> kScalarsAndVectors = {"float",  "float2", "float3", "float4", "half2",
                                                     "min16float4", "int", "int2",   "int3",   "int4",
                                                     "uint3",  "bool",   "bool2",  "bool4"};
// One-row and one-column matrices are left out, since the translator refuses a type such as
// float1x3. ShapeOf reads these names by character position, so an entry must keep the form
// floatRxC with single digits.
const std::vector<std::string> kMatrices = {"float2x2", "float2x3", "float2x4", "float3x2", "float3x3",
                                            "float3x4", "float4x2", "float4x3", "float4x4"};
const std::vector<std::string> kSquareMatrices = {"float2x2", "float3x3", "float4x4"};
// The int2 entry checks that the geometric intrinsics also accept an integer vector.
const std::vector<std::string> kFloatVectors = {"float", "float2", "float3", "float4", "half3", "int2"};

// The first list is taken by value and extended, so a named constant passed in stays unchanged and
// a braced list works too.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const std::vector<std::string> kEveryShape = Joined(kScalarsAndVectors, kMatrices);
// For the intrinsics with out parameters: neither an integer nor a bool type is listed.
const std::vector<std::string> kFloatShapes = Joined({"float", "float2", "float3", "float4", "half3"}, kMatrices);

// How an intrinsic's arguments are formed from one type T.
enum class Form {
    Same,         // every argument of type T, and T with scalars after the first
    OutSecond,    // (T, out T)
    OutBoth,      // (T, out T, out T)
    ScalarLast,   // (T, T, float)
};

// Only Form::Same reads args; the other forms fix the number of arguments themselves.
struct Intrinsic {
    const char* name;
    int args;
    Form form;
    // Points to one of the lists above without owning it. It may be null only for a name that
    // Signatures answers before it reads the list.
    const std::vector<std::string>* types;
};

// The operand shapes of mul may differ from each other, which no Form expresses, so it has a test
// of its own below.
const Intrinsic kIntrinsics[] = {
    {"abs", 1, Form::Same, &kEveryShape},        {"acos", 1, Form::Same, &kEveryShape},
    {"all", 1, Form::Same, &kEveryShape},        {"any", 1, Form::Same, &kEveryShape},
    {"asin", 1, Form::Same, &kEveryShape},       {"atan", 1, Form::Same, &kEveryShape},
    {"atan2", 2, Form::Same, &kEveryShape},      {"ceil", 1, Form::Same, &kEveryShape},
    {"clamp", 3, Form::Same, &kEveryShape},      {"clip", 1, Form::Same, &kEveryShape},
    {"cos", 1, Form::Same, &kEveryShape},        {"cosh", 1, Form::Same, &kEveryShape},
    {"cross", 2, Form::Same, nullptr},           {"D3DCOLORtoUBYTE4", 1, Form::Same, nullptr},
    {"ddx", 1, Form::Same, &kEveryShape},        {"ddy", 1, Form::Same, &kEveryShape},
    {"degrees", 1, Form::Same, &kEveryShape},    {"determinant", 1, Form::Same, &kSquareMatrices},
    {"distance", 2, Form::Same, &kFloatVectors}, {"dot", 2, Form::Same, &kFloatVectors},
    {"dst", 2, Form::Same, nullptr},             {"faceforward", 3, Form::Same, &kFloatVectors},
    {"exp", 1, Form::Same, &kEveryShape},        {"exp2", 1, Form::Same, &kEveryShape},
    {"floor", 1, Form::Same, &kEveryShape},      {"fmod", 2, Form::Same, &kEveryShape},
    {"frac", 1, Form::Same, &kEveryShape},       {"frexp", 2, Form::OutSecond, &kFloatShapes},
    {"fwidth", 1, Form::Same, &kEveryShape},     {"isfinite", 1, Form::Same, &kEveryShape},
    {"isinf", 1, Form::Same, &kEveryShape},      {"isnan", 1, Form::Same, &kEveryShape},
    {"ldexp", 2, Form::Same, &kEveryShape},      {"length", 1, Form::Same, &kFloatVectors},
    {"lerp", 3, Form::Same, &kEveryShape},       {"lit", 3, Form::Same, nullptr},
    {"log", 1, Form::Same, &kEveryShape},        {"log10", 1, Form::Same, &kEveryShape},
    {"log2", 1, Form::Same, &kEveryShape},       {"max", 2, Form::Same, &kEveryShape},
    {"min", 2, Form::Same, &kEveryShape},        {"modf", 2, Form::OutSecond, &kFloatShapes},
    {"normalize", 1, Form::Same, &kFloatVectors}, {"pow", 2, Form::Same, &kEveryShape},
    {"radians", 1, Form::Same, &kEveryShape},    {"reflect", 2, Form::Same, &kFloatVectors},
    {"refract", 3, Form::ScalarLast, &kFloatVectors}, {"round", 1, Form::Same, &kEveryShape},
    {"rsqrt", 1, Form::Same, &kEveryShape},      {"saturate", 1, Form::Same, &kEveryShape},
    {"sign", 1, Form::Same, &kEveryShape},       {"sin", 1, Form::Same, &kEveryShape},
    {"sincos", 3, Form::OutBoth, &kFloatShapes}, {"sinh", 1, Form::Same, &kEveryShape},
    {"smoothstep", 3, Form::Same, &kEveryShape}, {"sqrt", 1, Form::Same, &kEveryShape},
    {"step", 2, Form::Same, &kEveryShape},       {"tan", 1, Form::Same, &kEveryShape},
    {"tanh", 1, Form::Same, &kEveryShape},       {"transpose", 1, Form::Same, &kMatrices},
    {"trunc", 1, Form::Same, &kEveryShape},
};

// Returns one list of argument types per case. The four fixed names must return before the loop,
// because their rows carry a null type list. With the 23 shapes of kEveryShape, a two-argument row
// such as atan2 gives 23 uniform cases and 22 mixed ones, 45 in all.
std::vector<std::vector<std::string>> Signatures(const Intrinsic& in) {
    const std::string name = in.name;
    if (name == "cross") return {{"float3", "float3"}, {"int3", "float3"}};
    if (name == "D3DCOLORtoUBYTE4") return {{"float4"}};
    if (name == "dst") return {{"float4", "float4"}, {"half4", "int4"}};
    if (name == "lit") return {{"float", "float", "float"}, {"int", "float", "half"}};
    std::vector<std::vector<std::string>> out;
    for (const std::string& t : *in.types) {
        switch (in.form) {
            case Form::Same:
                out.push_back(std::vector<std::string>(size_t(in.args), t));
                // A scalar after the first argument is spread over it.
                if (in.args > 1 && t != "float") {
                    // For clamp and float3 this adds (float3, float, float) beside (float3,
                    // float3, float3). The type float is skipped above because its mixed list
                    // would equal its uniform one.
                    std::vector<std::string> mixed(size_t(in.args), "float");
                    mixed[0] = t;
                    out.push_back(mixed);
                }
                break;
            // The "out " prefix is a marker inside the type string: SweepSource strips it before
            // declaring the local, while the failure label prints it as it stands.
            case Form::OutSecond: out.push_back({t, "out " + t}); break;
            case Form::OutBoth: out.push_back({t, "out " + t, "out " + t}); break;
            case Form::ScalarLast: out.push_back({t, t, "float"}); break;
        }
    }
    return out;
}

// A shader of the stage that calls `call` on locals of the argument types
// and folds its result (when it has one) into what it writes.
std::string SweepSource(Stage stage, const std::vector<std::string>& types, const std::string& call, bool hasResult) {
    // For {"float3", "float"} and "pow(a0, a1)" the body reads: float3 a0 = (float3)(seed.x + 0);
    // float a1 = (float)(seed.x + 1); float r = (float)(pow(a0, a1)); return seed * r.
    std::ostringstream s;
    if (stage == Stage::Pixel) s << "float4 main(float4 seed : COLOR0) : COLOR0 {\n";
    else s << "float4 main(float4 seed : POSITION) : POSITION {\n";
    for (size_t k = 0; k < types.size(); ++k) {
        std::string type = types[k];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        const bool out = type.rfind("out ", 0) == 0;
        if (out) type = type.substr(4);
        s << "    " << type << " a" << k;
        // The value depends on the shader's input, so the arguments are not compile-time
        // constants. An out argument gets no value, since the call is what writes it.
        if (!out) s << " = (" << type << ")(seed.x + " << k << ")";
        s << ";\n";
    }
    // The cast to float keeps the first component of a vector or matrix, so one template serves
    // every result type, and using r in the return value keeps the call from being dead code.
    if (hasResult) s << "    float r = (float)(" << call << ");\n    return seed * r;\n";
    else s << "    " << call << ";\n    return seed;\n";
    s << "}\n";
    return s.str();
}

// Arguments(3) gives "a0, a1, a2", the names SweepSource gives its locals.
std::string Arguments(size_t count) {
    std::string list;
    for (size_t k = 0; k < count; ++k) list += (k ? ", a" : "a") + std::to_string(k);
    return list;
}

class IntrinsicSweep : public GpuTest {
protected:
    // One case: refused by the translator when `refused`, else its GLSL
    // compiles on the device. Failures are collected as text.
    void Check(Stage stage, const std::string& source, bool refused, const std::string& what) {
        ++cases_;
        Translation t = Translate(source, stage);
        if (refused) {
            // Being refused is not enough: a refusal with an empty message is recorded as a
            // failure as well.
            if (t.ok || t.messages.empty()) failures_.push_back(what + ": taken, but the compiler refuses it");
            return;
        }
        if (!t.ok) {
            failures_.push_back(what + ": refused: " + t.messages);
            return;
        }
        // The code holds a pointer into t.glsl, so t has to outlive the CreateShader call.
        ShaderCode code{t.glsl.c_str(), t.floatRegisters, t.intRegisters, t.boolRegisters, t.inputs};
        Shader* shader = nullptr;
        std::string messages;
        const ShaderStage deviceStage = stage == Stage::Vertex ? ShaderStage::Vertex : ShaderStage::Pixel;
        if (device_->CreateShader(deviceStage, code, &shader, &messages) != kOk)
            failures_.push_back(what + ": the driver refuses the GLSL: " + messages + "\n" + t.glsl);
        // Nothing draws with the shader, and the operator test alone makes over two thousand
        // cases, so each is released at once.
        if (shader) shader->Release();
    }

    void ExpectNoFailures() {
        std::string shown;
        // At most twelve failures are printed; the count in the assertion still gives the full
        // number.
        for (size_t i = 0; i < failures_.size() && i < 12; ++i) shown += failures_[i] + "\n";
        EXPECT_TRUE(failures_.empty()) << failures_.size() << " of " << cases_ << " cases failed:\n" << shown;
    }

    // GoogleTest builds a new fixture object for each test, so the count and the failures start
    // empty every time.
    int cases_ = 0;
    std::vector<std::string> failures_;
};

TEST_F(IntrinsicSweep, EveryIntrinsicOverEveryArgumentTypeCompilesOnTheDriver) {
    for (Stage stage : {Stage::Pixel, Stage::Vertex}) {
        for (const Intrinsic& in : kIntrinsics) {
            const std::string name = in.name;
            // The vertex stage has no derivatives and no clip.
            const bool pixelOnly = name == "ddx" || name == "ddy" || name == "fwidth" || name == "clip";
            // clip and sincos return nothing, so casting their call to float would itself be an
            // error.
            const bool hasResult = name != "clip" && name != "sincos";
            for (const std::vector<std::string>& types : Signatures(in)) {
                const std::string call = name + "(" + Arguments(types.size()) + ")";
                std::string what = std::string(stage == Stage::Pixel ? "pixel " : "vertex ") + name + "(";
                for (size_t k = 0; k < types.size(); ++k) what += (k ? ", " : "") + types[k];
                // For the pixel-only names the expectation turns round in the vertex stage: there
                // the translator has to refuse.
                Check(stage, SweepSource(stage, types, call, hasResult), pixelOnly && stage == Stage::Vertex,
                      what + ")");
            }
        }
    }
    // Guards against a sweep that passes because a list or the table has shrunk and little was
    // checked.
    EXPECT_GT(cases_, 1500);
    ExpectNoFailures();
}

// The operators over every shape: binary ones on two values of a type and
// on a value and a scalar, assignments, the unary ones and ?: with a
// condition of the type. Only the bitwise operators, which need integers,
// are refused on float shapes, and ++ and -- on bools.
TEST_F(IntrinsicSweep, EveryOperatorOverEveryShapeCompilesOnTheDriver) {
    const char* const kBinary[] = {"+", "-", "*", "/", "%", "<", ">", "<=", ">=", "==", "!=",
                                   "&&", "||", "&", "|", "^", "<<", ">>"};
    const char* const kAssignments[] = {"+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
    // Tests prefixes, so int2, uint3 and bool4 count as integral, while half2 and min16float4 do
    // not. The matrices in the list are all float.
    auto integral = [](const std::string& type) {
        return type.rfind("int", 0) == 0 || type.rfind("uint", 0) == 0 || type.rfind("bool", 0) == 0;
    };
    for (Stage stage : {Stage::Pixel, Stage::Vertex})
        for (const std::string& t : kEveryShape) {
            for (const char* op : kBinary) {
                const std::string o = op;
                const bool bitwise = o == "&" || o == "|" || o == "^" || o == "<<" || o == ">>";
                for (const std::string& other : {t, std::string("float")}) {
                    // Both operands must be integral: int2 & int2 is taken, int2 & float and float
                    // & float are refused.
                    const bool refused = bitwise && !(integral(t) && (other == t));
                    Check(stage, SweepSource(stage, {t, other}, "a0 " + std::string(op) + " a1", true), refused,
                          "a " + t + " " + op + " " + other);
                }
            }
            // Copying each entry into a std::string makes the == tests below compare text rather
            // than pointers.
            for (const std::string op : kAssignments) {
                const bool bitwise = op == "&=" || op == "|=" || op == "^=" || op == "<<=" || op == ">>=";
                Check(stage, SweepSource(stage, {t, t}, "a0 " + op + " a1", true), bitwise && !integral(t),
                      "a " + t + " " + op + " " + t);
            }
            for (const std::string op : {"-", "!", "++", "--"}) {
                const bool step = op == "++" || op == "--";
                // Minus and ! are expected to work on every shape, bools included; only the step
                // operators are refused there.
                Check(stage, SweepSource(stage, {t}, op + "a0", true), step && t.rfind("bool", 0) == 0, op + t);
                if (step)
                    Check(stage, SweepSource(stage, {t}, "a0" + op, true), t.rfind("bool", 0) == 0, t + op);
            }
            // The condition has the same shape as the two branches.
            Check(stage, SweepSource(stage, {t, t, t}, "a0 ? a1 : a2", true), false, t + " ? " + t + " : " + t);
        }
    ExpectNoFailures();
}

// Rows and columns of a type: scalars 1 x 1, vectors 1 x n.
struct Shape {
    int rows, cols;
    bool matrix;
};
// Accepts only "float", "floatN" and "floatRxC" with single digits, because it tells them apart by
// length and reads fixed positions: "float3x4" has its rows at index 5 and its columns at index 7.
Shape ShapeOf(const std::string& type) {
    if (type == "float") return {1, 1, false};
    if (type.size() == 6) return {1, type[5] - '0', false};
    return {type[5] - '0', type[7] - '0', true};
}

TEST_F(IntrinsicSweep, MulOverEveryPairOfShapesCompilesOrIsRefusedWhereSizesDiffer) {
    const std::vector<std::string> shapes = Joined({"float", "float2", "float3", "float4"}, kMatrices);
    for (Stage stage : {Stage::Pixel, Stage::Vertex})
        for (const std::string& a : shapes)
            for (const std::string& b : shapes) {
                const Shape x = ShapeOf(a), y = ShapeOf(b);
                // A vector on the left acts as a row and one on the right as a column, but both
                // are stored as 1 x n, so cols is a vector's length on either side. mul(float3,
                // float3x4) fits because 3 == 3; mul(float3x4, float3) does not, because 4 != 3. A
                // scalar scales anything.
                bool fits;
                if (a == "float" || b == "float") fits = true;
                else if (!x.matrix && !y.matrix) fits = x.cols == y.cols;
                else if (!x.matrix) fits = x.cols == y.rows;
                else if (!y.matrix) fits = x.cols == y.cols;
                else fits = x.cols == y.rows;
                Check(stage, SweepSource(stage, {a, b}, "mul(a0, a1)", true), !fits,
                      std::string(stage == Stage::Pixel ? "pixel" : "vertex") + " mul(" + a + ", " + b + ")");
            }
    ExpectNoFailures();
}

}  // namespace
}  // namespace gpu_test
