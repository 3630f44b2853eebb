/*
 * Turns the tokens of one HLSL vertex or pixel shader into GLSL 3.30 text, plus the tables of
 * constants, sampler states and vertex inputs that go with it. Translator reads the source once by
 * recursive descent: expressions become typed pieces of GLSL as they are read, declarations and
 * statements are appended to body_, and functions note the uniforms and functions they use. Finish
 * runs only after the last token, since registers go to what main can reach and sampler names
 * depend on those registers; until then samplers stand in the text as placeholders. It then writes
 * a GLSL main that loads the uniforms, sets the statics, calls the shader's own main and passes
 * its outputs on. The first error throws a Failure, which Translate turns into the message of an
 * unsuccessful result.
 */
#include "host/gpu/hlsl/HlslTranslator.h"

#include "host/gpu/hlsl/HlslLexer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

namespace gpu::hlsl {

namespace {

// Thrown inside the translator only; Translate turns it into its result.
struct Failure {
    // 0 when no source line can be named, as for errors found while the entry code is built;
    // Translate then leaves the "line N: " part out of the message.
    int line;
    std::string message;
};

// The order carries meaning. Numeric() tests the range kBool to kFloat, and Wider takes the larger
// value as the common base, so bool gives way to int and int to float. A new kind must not be put
// between those three.
enum Base : uint8_t { kVoid, kBool, kInt, kFloat, kSampler, kStruct, kTexture };
// What a sampler reads: `sampler` alone takes the kind its first lookup
// asks for; a 1D texture is a 2D one a row high.
enum Dim : uint8_t { kDimAny = 0, kDim1D = 1, kDim2D = 2, kDim3D = 3, kDimCube = 4 };

// The type of a value, variable or function result. Type{b} alone is a scalar of base b, and a
// vector of one component is the same thing as a scalar, because both have rows 1, cols 1 and
// matrix false.
struct Type {
    Base base = kVoid;
    uint8_t rows = 1, cols = 1;  // vectors: 1 x n; matrices: rows x columns
    bool matrix = false;
    int array = 0;      // element count, 0: not an array
    // Index into Translator::structs_ when base is kStruct, -1 otherwise.
    int structId = -1;
    uint8_t dim = kDim2D;  // samplers only

    // False for an array even when its elements are numbers, so code that accepts arrays has to
    // ask Element().Numeric() instead.
    bool Numeric() const { return base >= kBool && base <= kFloat && array == 0; }
    bool Scalar() const { return Numeric() && !matrix && cols == 1; }
    bool Vector() const { return Numeric() && !matrix && cols > 1; }
    // The type without its array size. A type that is no array comes back unchanged, so callers
    // use it without testing first.
    Type Element() const {
        Type t = *this;
        t.array = 0;
        return t;
    }
    // Same shape with another base. On a matrix, kBool describes only a mask that is never written
    // out as a GLSL type, since GLSL has no bool matrices.
    Type WithBase(Base b) const {
        Type t = *this;
        t.base = b;
        return t;
    }
    // The sampler kind counts only between samplers; for other types dim is left at its default
    // and ignored. A `sampler` and a `sampler2D` are therefore different types here, although both
    // are written as sampler2D in GLSL.
    bool operator==(const Type& o) const {
        return base == o.base && rows == o.rows && cols == o.cols && matrix == o.matrix && array == o.array &&
               structId == o.structId && (base != kSampler || dim == o.dim);
    }
    bool operator!=(const Type& o) const { return !(*this == o); }
};

Type ScalarOf(Base b) { return Type{b}; }
Type VectorOf(Base b, int n) {
    Type t{b};
    t.cols = uint8_t(n);
    return t;
}
// Matrices are always float here, whatever element type the source gave, because GLSL 3.30 has no
// integer matrices.
Type MatrixOf(int rows, int cols) {
    Type t{kFloat};
    t.rows = uint8_t(rows);
    t.cols = uint8_t(cols);
    t.matrix = true;
    return t;
}

// A struct member. The semantic has been through Semantic(), so it is in upper case and ends in an
// index, or is empty when the source gave none.
struct Field {
    std::string name;
    Type type;
    std::string semantic;
    std::string interpolation{};  // GLSL qualifier of a stage input or output
    bool rowMajor = false;  // a matrix packed a row to a register
};
// The order of the fields matters: constructor lists, flat initial values and the register layout
// all walk them in the order of declaration.
struct StructDef {
    std::string name;
    std::vector<Field> fields;
};

// A translated expression: finished GLSL text with its HLSL type. Text built from operators is
// bracketed when it is made, so it can be placed inside a larger expression without a look at
// precedence.
struct Expr {
    std::string code;
    Type type;
    // True when the code can stand on the left of a GLSL assignment or be passed to an out
    // parameter. It stays false for a picked matrix row or a group of elements, which can only be
    // written through the helpers of AssignRow and AssignCells.
    bool lvalue = false;
    // Elements of a matrix picked by several-element member (._m00_m11):
    // the matrix and each element's (row, column), when it may be assigned.
    std::string matrix{};
    Type matrixType{};
    std::vector<std::pair<int, int>> cells{};
    // A row of a matrix picked by m[i]: the row's index, when it may be
    // assigned (matrix and matrixType name the matrix), and the columns a
    // swizzle of the row picks (none: the whole row).
    std::string row{};
    std::vector<int> rowColumns{};
};

// What a name in a scope stands for. For a sampler uniform, glsl is a placeholder such as @S2@ and
// not a name, because the name follows from a register chosen later.
struct Symbol {
    Type type;
    std::string glsl;
    int uniform = -1;  // index into the uniform list
    bool constant = false;
    bool typeName = false;  // a typedef: `type` is what the name stands for
    // The GLSL is a const: its value is known when the shader is compiled
    // (a constant whose value reads a variable is a plain GLSL variable).
    bool glslConstant = false;
    std::optional<int64_t> value{};  // an integer constant's value
};

struct Param {
    std::string name;       // empty in a declaration that leaves it out
    Type type;
    std::string qualifier;  // "in", "out" or "inout"
    std::string semantic;
    std::string defaultValue{};   // GLSL of the value a call may leave out
    std::string interpolation{};  // GLSL qualifier of a pixel input ("flat", ...)
    bool isConst = false;         // a const parameter, which the body cannot assign
};

// A function of the source, declared or defined. Overloads are separate entries, told apart by the
// types and qualifiers of their parameters.
struct Function {
    std::string name;
    Type result;
    std::string semantic;
    std::vector<Param> params;
    // Indices of the uniforms and functions that the body itself names. What is used through calls
    // is not included; Finish follows callees from main to collect the whole set.
    std::set<int> uniforms;
    std::set<int> callees;
    bool defined = false;  // has its body (not only a declaration)
    int line = 0;          // where its body ends
};

// A uniform of the source. Its place in Translator::uniforms_ is its identity: symbols, functions
// and sampler placeholders refer to it by that index.
struct Uniform {
    std::string name;
    Type type;
    char registerKind = 0;  // explicit binding: 'c', 'i', 'b' or 's'
    // -1 when the source gives no register; AllocateRegisters then picks the lowest free range.
    int registerIndex = -1;
    int line = 0;
    bool rowMajor = false;  // a matrix packed a row to a register
    // A sampler's sampler_state block: the states it sets and the texture
    // object it names.
    std::vector<std::pair<gpu::SamplerState, uint32_t>> samplerStates{};
    std::string texture{};
    std::string glsl{};  // the GLSL global the registers load into
};

// The prefix keeps the source's names apart from GLSL's words and from the kv_ names made here. A
// variable called `input`, a reserved word in GLSL, becomes h_input, and the shader's main becomes
// h_main beside the GLSL main.
std::string Prefixed(const std::string& name) { return "h_" + name; }

// GLSL written into each shader for operations that GLSL 3.30 lacks or defines otherwise. kv_fmod
// and kv_imod keep the sign of the dividend: kv_fmod(-5.5, 2.0) is -5.5 + 4 = -1.5, where GLSL's
// mod gives 0.5. kv_frexp works on the bits of the float: 8.0 has the biased exponent 130, so e is
// 130 - 126 = 4 and the result is 0.5; a denormal is first scaled by 2^25 and its exponent lowered
// by 25. kv_and and kv_or are functions so that both operands are evaluated.
const char* const kHelpers = R"(float kv_fmod(float a, float b) { return a - b * trunc(a / b); }
vec2 kv_fmod(vec2 a, vec2 b) { return a - b * trunc(a / b); }
vec3 kv_fmod(vec3 a, vec3 b) { return a - b * trunc(a / b); }
vec4 kv_fmod(vec4 a, vec4 b) { return a - b * trunc(a / b); }
vec4 kv_pad(float v) { return vec4(v, 0.0, 0.0, 0.0); }
vec4 kv_pad(vec2 v) { return vec4(v, 0.0, 0.0); }
vec4 kv_pad(vec3 v) { return vec4(v, 0.0); }
vec4 kv_pad(vec4 v) { return v; }
vec4 kv_dst(vec4 a, vec4 b) { return vec4(1.0, a.y * b.y, a.z, b.w); }
vec4 kv_lit(float l, float h, float m) { return vec4(1.0, max(l, 0.0), (l < 0.0 || h < 0.0) ? 0.0 : pow(h, m), 1.0); }
float kv_frexp(float x, out float e) {
    e = 0.0;
    if (x == 0.0 || ((floatBitsToInt(x) >> 23) & 255) == 255) return x;
    float scale = 0.0;
    if (abs(x) < 1.17549435e-38) { x *= 33554432.0; scale = 25.0; }
    int bits = floatBitsToInt(x);
    e = float(((bits >> 23) & 255) - 126) - scale;
    return intBitsToFloat((bits & -2139095041) | (126 << 23));
}
vec2 kv_frexp(vec2 x, out vec2 e) { vec2 m; for (int k = 0; k < 2; ++k) { float f; m[k] = kv_frexp(x[k], f); e[k] = f; } return m; }
vec3 kv_frexp(vec3 x, out vec3 e) { vec3 m; for (int k = 0; k < 3; ++k) { float f; m[k] = kv_frexp(x[k], f); e[k] = f; } return m; }
vec4 kv_frexp(vec4 x, out vec4 e) { vec4 m; for (int k = 0; k < 4; ++k) { float f; m[k] = kv_frexp(x[k], f); e[k] = f; } return m; }
bool kv_isfinite(float x) { return ((floatBitsToInt(x) >> 23) & 255) != 255; }
bvec2 kv_isfinite(vec2 x) { return bvec2(kv_isfinite(x.x), kv_isfinite(x.y)); }
bvec3 kv_isfinite(vec3 x) { return bvec3(kv_isfinite(x.x), kv_isfinite(x.y), kv_isfinite(x.z)); }
bvec4 kv_isfinite(vec4 x) { return bvec4(kv_isfinite(x.x), kv_isfinite(x.y), kv_isfinite(x.z), kv_isfinite(x.w)); }
bool kv_isnan(float x) { return ((floatBitsToInt(x) >> 23) & 255) == 255 && (floatBitsToInt(x) & 8388607) != 0; }
bvec2 kv_isnan(vec2 x) { return bvec2(kv_isnan(x.x), kv_isnan(x.y)); }
bvec3 kv_isnan(vec3 x) { return bvec3(kv_isnan(x.x), kv_isnan(x.y), kv_isnan(x.z)); }
bvec4 kv_isnan(vec4 x) { return bvec4(kv_isnan(x.x), kv_isnan(x.y), kv_isnan(x.z), kv_isnan(x.w)); }
bool kv_isinf(float x) { return (floatBitsToInt(x) & 2147483647) == 2139095040; }
bvec2 kv_isinf(vec2 x) { return bvec2(kv_isinf(x.x), kv_isinf(x.y)); }
bvec3 kv_isinf(vec3 x) { return bvec3(kv_isinf(x.x), kv_isinf(x.y), kv_isinf(x.z)); }
bvec4 kv_isinf(vec4 x) { return bvec4(kv_isinf(x.x), kv_isinf(x.y), kv_isinf(x.z), kv_isinf(x.w)); }
int kv_imod(int a, int b) { int r = abs(a) % abs(b); return a < 0 ? -r : r; }
ivec2 kv_imod(ivec2 a, ivec2 b) { return ivec2(kv_imod(a.x, b.x), kv_imod(a.y, b.y)); }
ivec3 kv_imod(ivec3 a, ivec3 b) { return ivec3(kv_imod(a.x, b.x), kv_imod(a.y, b.y), kv_imod(a.z, b.z)); }
ivec4 kv_imod(ivec4 a, ivec4 b) { return ivec4(kv_imod(a.x, b.x), kv_imod(a.y, b.y), kv_imod(a.z, b.z), kv_imod(a.w, b.w)); }
bool kv_and(bool a, bool b) { return a && b; }
bool kv_or(bool a, bool b) { return a || b; }
bvec2 kv_and(bvec2 a, bvec2 b) { return bvec2(a.x && b.x, a.y && b.y); }
bvec3 kv_and(bvec3 a, bvec3 b) { return bvec3(a.x && b.x, a.y && b.y, a.z && b.z); }
bvec4 kv_and(bvec4 a, bvec4 b) { return bvec4(a.x && b.x, a.y && b.y, a.z && b.z, a.w && b.w); }
bvec2 kv_or(bvec2 a, bvec2 b) { return bvec2(a.x || b.x, a.y || b.y); }
bvec3 kv_or(bvec3 a, bvec3 b) { return bvec3(a.x || b.x, a.y || b.y, a.z || b.z); }
bvec4 kv_or(bvec4 a, bvec4 b) { return bvec4(a.x || b.x, a.y || b.y, a.z || b.z, a.w || b.w); }
)";
// The device's alpha test applies to what the pixel stage writes: func 0
// is off, else a compare function (1 never .. 8 always) against the
// reference byte.
const char* const kPixelHelpers = R"(uniform int kv_alphaFunc;
uniform float kv_alphaRef;
bool kv_AlphaPasses(float alpha) {
    float value = floor(alpha * 255.0 + 0.5);
    int f = kv_alphaFunc;
    if (f == 1) return false;
    if (f == 2) return value < kv_alphaRef;
    if (f == 3) return value == kv_alphaRef;
    if (f == 4) return value <= kv_alphaRef;
    if (f == 5) return value > kv_alphaRef;
    if (f == 6) return value != kv_alphaRef;
    if (f == 7) return value >= kv_alphaRef;
    return true;
}
vec4 kv_colour(float v) { return vec4(v, 0.0, 0.0, 1.0); }
vec4 kv_colour(vec2 v) { return vec4(v, 0.0, 1.0); }
vec4 kv_colour(vec3 v) { return vec4(v, 1.0); }
vec4 kv_colour(vec4 v) { return v; }
void kv_clip(float v) { if (v < 0.0) discard; }
void kv_clip(vec2 v) { if (any(lessThan(v, vec2(0.0)))) discard; }
void kv_clip(vec3 v) { if (any(lessThan(v, vec3(0.0)))) discard; }
void kv_clip(vec4 v) { if (any(lessThan(v, vec4(0.0)))) discard; }
)";

// Intrinsics that work component by component on one common type.
struct Componentwise {
    // The HLSL name; glsl is what is called instead, either a GLSL built-in or a helper from
    // kHelpers.
    const char* name;
    const char* glsl;
    int args;
    // True when integer arguments give an integer result, as with abs(-3). Otherwise integers are
    // turned into floats first; bools become floats in either case.
    bool keepsInt;
};
// Of those, the ones that take vectors only (no matrices), and the ones
// the pixel stage alone has.
bool VectorOnly(const std::string& name) { return name == "normalize" || name == "reflect"; }
bool PixelOnly(const std::string& name) { return name == "ddx" || name == "ddy" || name == "fwidth"; }
// Call searches this table last, after the shader's own functions and the intrinsics with rules of
// their own. An entry is enough for an intrinsic whose arguments and result share one type;
// matrices are then handled column by column through ColumnCall.
const Componentwise kComponentwise[] = {
    {"abs", "abs", 1, true},         {"acos", "acos", 1, false},      {"asin", "asin", 1, false},
    {"atan", "atan", 1, false},      {"ceil", "ceil", 1, false},      {"cos", "cos", 1, false},
    {"cosh", "cosh", 1, false},      {"exp", "exp", 1, false},        {"exp2", "exp2", 1, false},
    {"floor", "floor", 1, false},    {"frac", "fract", 1, false},     {"log", "log", 1, false},
    {"log2", "log2", 1, false},      {"rsqrt", "inversesqrt", 1, false}, {"round", "round", 1, false},
    {"sign", "sign", 1, false},      {"sin", "sin", 1, false},        {"sinh", "sinh", 1, false},
    {"sqrt", "sqrt", 1, false},      {"tan", "tan", 1, false},        {"tanh", "tanh", 1, false},
    {"trunc", "trunc", 1, false},    {"degrees", "degrees", 1, false}, {"radians", "radians", 1, false},
    {"ddx", "dFdx", 1, false},       {"ddy", "dFdy", 1, false},       {"fwidth", "fwidth", 1, false},
    {"normalize", "normalize", 1, false}, {"atan2", "atan", 2, false}, {"fmod", "kv_fmod", 2, false},
    {"max", "max", 2, true},         {"min", "min", 2, true},         {"pow", "pow", 2, false},
    {"step", "step", 2, false},      {"reflect", "reflect", 2, false}, {"clamp", "clamp", 3, true},
    {"lerp", "mix", 3, false},       {"smoothstep", "smoothstep", 3, false},
};

// Holds the state of one translation and is used once: the constructor takes the tokens, Run reads
// them all and builds the result. Reading and writing happen together, so a method that parses
// something also moves pos_ and may add to body_, helpers_ or the use counters.
class Translator {
public:
    Translator(std::vector<Token> tokens, Stage stage) : t_(std::move(tokens)), stage_(stage) {
        // The outermost scope, for globals. It stays open for the whole translation, so
        // scopes_.back() always exists; functions and blocks push their own scopes above it.
        scopes_.emplace_back();
    }

    // The token list has to end with an End token: loops stop at it, and Cur() does not check the
    // position.
    Translation Run() {
        while (!At(Token::End)) TopLevel();
        Translation out;
        Finish(&out);
        // Copied after Finish, because the vertex inputs are collected there, while EntryGlue
        // builds the code of main.
        out.inputs = inputs_;
        out.ok = true;
        return out;
    }

private:
    // ---- Nesting ----
    // Expressions, statements and initial-value lists are read by recursion;
    // a text nested deeper than any real shader is refused before it can
    // exhaust the stack.
    static constexpr int kMaxNesting = 256;
    // Counts one level for as long as it lives, so every way out of a reader gives the level back.
    // Several readers can count for one construct: a pair of brackets passes through both
    // Assignment and Unary and costs two levels, so brackets alone reach the limit at fewer than
    // 128 pairs.
    class Nested {
    public:
        // When this throws, the destructor does not run and the count stays raised. That has no
        // effect, since a Failure ends this Translator's work.
        explicit Nested(Translator* t) : t_(t) {
            if (++t_->nesting_ > kMaxNesting)
                t_->Fail("nesting deeper than " + std::to_string(kMaxNesting) + " levels is not supported");
        }
        ~Nested() { --t_->nesting_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Translator* t_;
    };

    // ---- Tokens ----
    const Token& Cur() const { return t_[pos_]; }
    // Looking past the end gives the last token, the End token, so callers need no bounds check.
    const Token& Ahead(size_t n) const { return t_[std::min(pos_ + n, t_.size() - 1)]; }
    bool At(Token::Kind kind) const { return Cur().kind == kind; }
    // Compares the text whatever the kind of token. A string cannot be mistaken for a word, as its
    // text includes the quotes.
    bool Is(const char* text) const { return Cur().kind != Token::End && Cur().text == text; }
    // Moves the cursor only on a match, which lets callers try several words in a row.
    bool Accept(const char* text) {
        if (!Is(text)) return false;
        ++pos_;
        return true;
    }
    // Takes the line from the token at the cursor. Callers that have already read past the faulty
    // token and want its line step back before they call this.
    [[noreturn]] void Fail(const std::string& message) const { throw Failure{Cur().line, message}; }
    void Expect(const char* text) {
        if (!Accept(text)) Fail(std::string("'") + text + "' expected before '" + Cur().text + "'");
    }
    // Any identifier will do; words such as type names are not singled out here.
    std::string Name() {
        if (!At(Token::Identifier)) Fail("a name expected before '" + Cur().text + "'");
        return t_[pos_++].text;
    }

    // ---- Types ----
    // Reads a type name at the cursor when there is one.
    bool TryType(Type* type) {
        // The order of the tests decides what a name means: typedefs in scope come first, then
        // structs, then the built-in types. The cursor moves only when a type was read, which the
        // lookahead callers and the cast test in Unary rely on.
        if (!At(Token::Identifier)) return false;
        const std::string& s = Cur().text;
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            auto found = scope->find(s);
            if (found == scope->end()) continue;
            // A variable or constant found first hides a typedef of the same name further out.
            // Only the typedef search ends here; the struct and built-in names below are still
            // tried.
            if (!found->second.typeName) break;
            *type = found->second.type;
            ++pos_;
            return true;
        }
        auto structFound = std::find_if(structs_.begin(), structs_.end(),
                                        [&](const StructDef& d) { return d.name == s; });
        if (structFound != structs_.end()) {
            *type = Type{kStruct};
            // The struct's position serves as its id, so structs_ may only grow at its end.
            type->structId = int(structFound - structs_.begin());
            ++pos_;
            return true;
        }
        if (s == "void") {
            *type = Type{kVoid};
            ++pos_;
            return true;
        }
        static const std::pair<const char*, Dim> kSamplers[] = {
            {"sampler", kDimAny}, {"sampler1D", kDim1D}, {"sampler2D", kDim2D}, {"sampler3D", kDim3D},
            {"samplerCUBE", kDimCube}};
        for (const auto& [name, dim] : kSamplers) {
            if (s != name) continue;
            *type = Type{kSampler};
            type->dim = dim;
            ++pos_;
            return true;
        }
        static const char* const kTextures[] = {"texture", "Texture", "texture1D", "texture2D", "texture3D",
                                                "textureCUBE"};
        for (const char* name : kTextures) {
            if (s != name) continue;
            *type = Type{kTexture};
            ++pos_;
            return true;
        }
        // Without angle brackets these words mean float4 and float4x4. `s` refers into the token
        // list, so it still reads "vector" or "matrix" after the cursor has moved on.
        if (s == "vector" || s == "matrix") {
            ++pos_;
            if (Is("<")) return GenericType(s == "matrix", type);
            *type = s == "vector" ? VectorOf(kFloat, 4) : MatrixOf(4, 4);
            return true;
        }
        // The minimum-precision types are at least as precise as their names say.
        static const std::pair<const char*, Base> kBases[] = {
            {"float", kFloat},     {"half", kFloat},     {"double", kFloat},    {"min16float", kFloat},
            {"min10float", kFloat}, {"int", kInt},       {"uint", kInt},        {"min16int", kInt},
            {"min12int", kInt},    {"min16uint", kInt},  {"bool", kBool}};
        for (const auto& [prefix, base] : kBases) {
            size_t n = std::char_traits<char>::length(prefix);
            // Only the start of the name is compared, and what follows decides: nothing makes a
            // scalar, one digit a vector, "3x4" a matrix. No entry is the beginning of another, so
            // the first match is the only one.
            if (s.compare(0, n, prefix) != 0) continue;
            std::string rest = s.substr(n);
            Type t{base};
            if (rest.empty()) {
            } else if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
                t.cols = uint8_t(rest[0] - '0');
            } else if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' &&
                       rest[2] <= '4') {
                // GLSL has float matrices only: int ones are float ones.
                // One row or column has no GLSL matrix.
                if (base == kBool || rest[0] == '1' || rest[2] == '1') Fail("type '" + s + "' is not supported");
                t = MatrixOf(rest[0] - '0', rest[2] - '0');
            } else {
                // A name that merely begins like a type, such as `interval` or `floatValue`, is an
                // ordinary identifier.
                return false;
            }
            ++pos_;
            *type = t;
            return true;
        }
        static const char* const kRefused[] = {"Texture2D", "SamplerState", "string", "cbuffer",
                                               "tbuffer", "Buffer", "snorm", "unorm"};
        // Fails outright instead of answering false, so the message names the unsupported type and
        // does not speak of an undeclared identifier. This also happens when TryType is only
        // looking ahead.
        for (const char* r : kRefused)
            if (s == r) Fail("'" + s + "' is not supported");
        return false;
    }
    // vector<T, N> and matrix<T, R, C>, after the name.
    bool GenericType(bool matrix, Type* type) {
        Expect("<");
        Type element;
        // TryType reads the element, so a typedef of a scalar or a name like `half` works here
        // too.
        if (!TryType(&element) || !element.Scalar()) Fail("a scalar type expected in a generic vector or matrix");
        auto size = [&] {
            Expect(",");
            if (!At(Token::Number) || Cur().text.size() != 1 || Cur().text[0] < '1' || Cur().text[0] > '4')
                Fail("generic sizes are 1 to 4");
            return t_[pos_++].text[0] - '0';
        };
        // Sizes come in HLSL's order: matrix<float, 3, 2> has first = 3 rows and second = 2
        // columns.
        const int first = size();
        if (matrix) {
            const int second = size();
            if (element.base == kBool) Fail("bool matrices are not supported");
            *type = MatrixOf(first, second);
        } else {
            *type = VectorOf(element.base, first);
            if (first == 1) *type = ScalarOf(element.base);
        }
        Expect(">");
        return true;
    }

    bool IsTypeAhead() {
        size_t saved = pos_;
        Type ignored;
        bool found = TryType(&ignored);
        pos_ = saved;
        return found;
    }

    // The GLSL name of a type without its array size, which callers write after the variable's
    // name or put into a constructor themselves.
    std::string GlslType(const Type& t) const {
        switch (t.base) {
            case kVoid: return "void";
            // 1D samplers and `sampler` ones of no known kind are written as sampler2D; lookups of
            // a 1D texture add the second coordinate.
            case kSampler: return t.dim == kDim3D ? "sampler3D" : t.dim == kDimCube ? "samplerCube" : "sampler2D";
            case kTexture: Fail("a texture object used as a value");
            case kStruct: return Prefixed(structs_[size_t(t.structId)].name);
            default: break;
        }
        // GLSL names a matrix by columns and then rows, HLSL the other way round: float3x2, with 3
        // rows and 2 columns, is mat2x3. The value is the same matrix in both, so products need no
        // reordering.
        if (t.matrix) {
            if (t.rows == t.cols) return "mat" + std::to_string(t.cols);
            return "mat" + std::to_string(t.cols) + "x" + std::to_string(t.rows);
        }
        if (t.cols == 1) return t.base == kFloat ? "float" : t.base == kInt ? "int" : "bool";
        const char* prefix = t.base == kFloat ? "vec" : t.base == kInt ? "ivec" : "bvec";
        return prefix + std::to_string(t.cols);
    }
    // The type as messages show it; nothing in the generated GLSL depends on this text.
    std::string TypeText(const Type& t) const {
        if (t.base == kTexture) return "texture";
        if (t.base == kSampler) {
            // Indexed by Type::dim, so the names must stay in the order of Dim.
            static const char* const kNames[] = {"sampler", "sampler1D", "sampler2D", "sampler3D", "samplerCUBE"};
            return kNames[t.dim] + std::string(t.array ? "[" + std::to_string(t.array) + "]" : "");
        }
        std::string text = t.base == kStruct ? structs_[size_t(t.structId)].name : GlslType(t);
        if (t.base == kFloat && !t.matrix)
            text = t.cols == 1 ? "float" : "float" + std::to_string(t.cols);
        if (t.matrix) text = "float" + std::to_string(t.rows) + "x" + std::to_string(t.cols);
        if (t.array) text += "[" + std::to_string(t.array) + "]";
        return text;
    }

    // ---- Conversions ----
    std::string Convert(const Expr& e, const Type& to, bool explicitCast = false) {
        // Gives the text of e as a value of type `to`. An implicit conversion may change the base,
        // spread a scalar over every component or, where the warning is silenced, cut a value
        // down. Only a cast may turn a vector into a matrix or back, and nothing but a scalar is
        // ever widened. The tests go from the special cases to the plain constructor call at the
        // end.
        const Type& from = e.type;
        if (from == to) return e.code;
        if (!from.Numeric() || !to.Numeric())
            Fail("cannot convert from '" + TypeText(from) + "' to '" + TypeText(to) + "'");
        std::string target = GlslType(to);
        if (from.Scalar()) {
            // GLSL's mat2(x) sets only the diagonal, while HLSL sets every element. Each column is
            // therefore written out: x as a float2x2 becomes mat2(vec2(x), vec2(x)).
            if (to.matrix) {
                std::string column = "vec" + std::to_string(to.rows) + "(" + e.code + ")";
                std::string args;
                for (int c = 0; c < to.cols; ++c) args += (c ? ", " : "") + column;
                return target + "(" + args + ")";
            }
            return target + "(" + e.code + ")";
        }
        // The compiler warns of a truncation, which fails the shader
        // unless #pragma warning silenced it.
        const bool truncates = explicitCast || Cur().truncationSilenced;
        // The first component is kept; for a matrix that is the element in row 0 and column 0,
        // written [0].x.
        if (to.Scalar()) {
            if (!truncates) Fail("implicit truncation of vector type");
            return target + "((" + e.code + ")" + (from.matrix ? "[0].x" : ".x") + ")";
        }
        // A cast between a vector and a matrix takes the elements row by row.
        if (explicitCast && from.Vector() && to.matrix && to.rows * to.cols == from.cols)
            return "transpose(" + GlslType(MatrixOf(to.cols, to.rows)) + "(" + Convert(e, from.WithBase(kFloat)) + "))";
        // GLSL takes the numbers of a matrix column by column, so the transposed matrix hands them
        // over by rows. A float2x2 with the rows (1, 2) and (3, 4) becomes vec4(1, 2, 3, 4); a
        // shorter vector takes the first numbers of that order.
        if (explicitCast && from.matrix && to.Vector() && to.cols <= from.rows * from.cols)
            return target + "(transpose(" + e.code + "))";
        if (from.matrix != to.matrix)
            Fail("cannot convert from '" + TypeText(from) + "' to '" + TypeText(to) + "'");
        // Widening is refused even in a cast: the missing components would have no value.
        if (to.rows > from.rows || to.cols > from.cols)
            Fail("cannot convert from '" + TypeText(from) + "' to '" + TypeText(to) + "'");
        if ((to.rows < from.rows || to.cols < from.cols) && !truncates) Fail("implicit truncation of vector type");
        // The GLSL constructor keeps the leading components of a vector and the upper left part of
        // a matrix, which is also what the truncation keeps in HLSL.
        return target + "(" + e.code + ")";
    }
    // The result is a plain value, never assignable, even when the type did not change.
    Expr Converted(const Expr& e, const Type& to) { return {Convert(e, to), to}; }

    static Base Wider(Base a, Base b) { return std::max(a, b); }
    // The common shape of two operands of a component-wise operation.
    Type Common(const Type& a, const Type& b, Base least) {
        // `least` is the lowest base the operation works in. With kInt two bools are computed as
        // ints; with kBool they stay bools.
        if (!a.Numeric() || !b.Numeric()) Fail("operands of type '" + TypeText(a) + "' and '" + TypeText(b) + "'");
        Base base = std::max(Wider(a.base, b.base), least);
        // A scalar takes the shape of the other operand, and two scalars give a scalar.
        if (a.Scalar()) return b.WithBase(base);
        if (b.Scalar()) return a.WithBase(base);
        if (a.matrix != b.matrix || a.rows != b.rows || a.cols != b.cols) {
            // Silenced, the wider operand is cut to the narrower's size.
            if (a.matrix != b.matrix || !Cur().truncationSilenced) Fail("implicit truncation of vector type");
            // Rows and columns are cut separately: a float3x4 with a float4x3 gives a float3x3.
            Type t = a.WithBase(base);
            t.rows = std::min(a.rows, b.rows);
            t.cols = std::min(a.cols, b.cols);
            return t;
        }
        return a.WithBase(base);
    }

    // ---- Expressions ----
    Expr Expression() {
        // The comma operator: the operands run in order, and type and value are those of the last
        // one. Lists of arguments and initial values call Assignment instead, so there a comma
        // separates the entries.
        Expr e = Assignment();
        while (Accept(",")) {
            Expr next = Assignment();
            e = {"(" + e.code + ", " + next.code + ")", next.type};
        }
        return e;
    }

    Expr Assignment() {
        Nested nested(this);
        // The left side is read as a ternary, and the right side by calling Assignment again,
        // which makes a = b = c group from the right.
        Expr left = Ternary();
        static const char* const kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        for (const char* op : kOps) {
            if (!Is(op)) continue;
            ++pos_;
            // Raised for each assignment, so that Ternary and Binary can compare the count before
            // and after an operand and tell whether evaluating it changes something.
            ++effects_;
            // Picked matrix elements and rows are not lvalues, so they have to be sent to their
            // helpers before the lvalue test would refuse them.
            if (!left.cells.empty()) return AssignCells(left, op, Assignment());
            if (!left.row.empty()) return AssignRow(left, op, Assignment());
            if (!left.lvalue) Fail("the left side of '" + std::string(op) + "' cannot be assigned");
            Expr right = Assignment();
            std::string o = op;
            if (o != "=" && !left.type.Numeric()) Fail("'" + o + "' on a value of type '" + TypeText(left.type) + "'");
            // With a compound operator a scalar right side stays a single number, which GLSL
            // applies to each component of the left. Plain `=` needs the full type of the left
            // side.
            Type target = (o != "=" && right.type.Scalar()) ? ScalarOf(left.type.base) : left.type;
            // Structs are copied whole and only between equal types; the conversions below know
            // numbers only.
            if (o == "=" && left.type.base == kStruct) {
                if (right.type != left.type) Fail("cannot convert struct types");
                return {"(" + left.code + " = " + right.code + ")", left.type};
            }
            // Bitwise assignments, and any on bools (which GLSL does not
            // compute with): the operation as written out, then the result
            // turned back into the left side's type.
            const bool bitwise = o == "&=" || o == "|=" || o == "^=" || o == "<<=" || o == ">>=";
            if (o != "=" && (bitwise || left.type.base == kBool)) {
                // The operator without its '='. For a bool b, `b += 1` becomes (h_b =
                // bool((int(h_b) + 1))).
                const Expr combined = Combine(o.substr(0, o.size() - 1), left, right);
                return {"(" + left.code + " = " + Convert(combined, left.type) + ")", left.type};
            }
            std::string value = Convert(right, target);
            // kv_imod has overloads for operands of equal size only, so the right side is
            // converted to the full type of the left and not to `target`.
            if (o == "%=" && left.type.base == kInt)
                return {"(" + left.code + " = kv_imod(" + left.code + ", " + Convert(right, left.type) + "))", left.type};
            if (o == "%=" && left.type.base == kFloat)
                return {"(" + left.code + " = " + ColumnCall("kv_fmod", left.type, {left.code, Convert(right, left.type)}) +
                            ")",
                        left.type};
            // On two matrices GLSL's *= is the algebraic product, whereas HLSL multiplies element
            // by element. A scalar factor means the same in both and takes the plain form below.
            if (o == "*=" && left.type.matrix && !right.type.Scalar())
                return {"(" + left.code + " = matrixCompMult(" + left.code + ", " + value + "))", left.type};
            return {"(" + left.code + " " + o + " " + value + ")", left.type};
        }
        return left;
    }

    Expr Ternary() {
        Expr c = Binary(0);
        if (!Accept("?")) return c;
        // Taken after the condition has been read, so that only effects inside the two branches
        // count.
        const int effects = effects_;
        Expr a = Assignment();
        Expect(":");
        Expr b = Assignment();
        if (c.type.Scalar()) {
            // Structs have no common type to convert to, so both branches must be of the very same
            // struct.
            if (a.type.base == kStruct || b.type.base == kStruct) {
                if (a.type != b.type) Fail("mismatched types in '?:'");
                return {"(" + Convert(c, ScalarOf(kBool)) + " ? " + a.code + " : " + b.code + ")", a.type};
            }
            Type t = Common(a.type, b.type, kBool);
            // Both sides are evaluated, as the compiler does: when either
            // has an effect, they are arguments of a helper that picks one.
            if (effects_ != effects && !t.array) {
                const std::string type = GlslType(t), name = "kv_select_" + type;
                // insert reports true only for a new name, so each helper is written once, at its
                // first use. The name holds everything the text depends on, here the type.
                if (helperNames_.insert(name).second)
                    helpers_ += type + " " + name + "(bool c, " + type + " a, " + type + " b) { return c ? a : b; }\n";
                return {name + "(" + Convert(c, ScalarOf(kBool)) + ", " + Convert(a, t) + ", " + Convert(b, t) + ")", t};
            }
            return {"(" + Convert(c, ScalarOf(kBool)) + " ? " + Convert(a, t) + " : " + Convert(b, t) + ")", t};
        }
        Type t = Common(Common(a.type, b.type, kFloat), c.type, kFloat);
        // A matrix cannot serve as a mask in GLSL, so the choice is made column by column. In the
        // helper @0 is the value for true, @1 the one for false and @2 the condition, in the order
        // of the arguments that follow.
        if (t.matrix)
            return {ColumnHelper("select", t, 3, "mix(@1, @0, " + NonZero(t, "@2") + ")") + "(" + Convert(a, t) + ", " +
                        Convert(b, t) + ", " + Convert(c, t) + ")",
                    t};
        // mix with a bool mask takes its second argument where the mask is true, which is why b is
        // written before a.
        Type mask = t.WithBase(kBool);
        return {"mix(" + Convert(b, t) + ", " + Convert(a, t) + ", " + Convert(c, mask) + ")", t};
    }

    Expr Binary(int minLevel) {
        // Precedence climbing: the loop takes operators that bind at least as tightly as minLevel,
        // and the right operand is read one level higher. In a - b - c the right operand of the
        // first minus is b alone, giving (a - b) - c; in a + b * c it is b * c, because `*` passes
        // the higher level.
        Expr left = Unary();
        for (;;) {
            if (!At(Token::Punctuation)) return left;
            std::string op = Cur().text;
            int level = BinaryLevel(op);
            // -1 marks a token that is no binary operator, such as `)`, `?` or `=`, and ends the
            // operand.
            if (level < 0 || level < minLevel) return left;
            ++pos_;
            // Compared after the right operand is read: a different count means that it writes
            // something or calls a function.
            const int effects = effects_;
            Expr right = Binary(level + 1);
            left = Combine(op, left, right, effects_ != effects);
        }
    }

    // `rightEffects`: the right operand has an effect, which happens
    // whatever the left one gives (the language evaluates both).
    Expr Combine(const std::string& op, const Expr& a, const Expr& b, bool rightEffects = false) {
        if (op == "&&" || op == "||") {
            // GLSL skips the right operand when the left one settles the result. That goes unseen
            // unless the right operand has an effect; then the call to kv_and or kv_or makes sure
            // it runs.
            if (a.type.Scalar() && b.type.Scalar()) {
                Type t = ScalarOf(kBool);
                if (rightEffects)
                    return {std::string(op == "&&" ? "kv_and(" : "kv_or(") + Convert(a, t) + ", " + Convert(b, t) + ")", t};
                return {"(" + Convert(a, t) + " " + op + " " + Convert(b, t) + ")", t};
            }
            // On vectors both sides are read, and each component combined.
            Type t = Common(a.type, b.type, kBool).WithBase(kBool);
            if (t.matrix) {
                // A matrix of bools is held as a matrix of 0 and 1.
                t.base = kFloat;
                const std::string both = std::string(op == "&&" ? "kv_and(" : "kv_or(") + NonZero(t, "@0") + ", " +
                                         NonZero(t, "@1") + ")";
                return {ColumnHelper(op == "&&" ? "and" : "or", t, 2, ColumnOf(t) + "(" + both + ")") + "(" +
                            Convert(a, t) + ", " + Convert(b, t) + ")",
                        t};
            }
            return {std::string(op == "&&" ? "kv_and(" : "kv_or(") + Convert(a, t) + ", " + Convert(b, t) + ")", t};
        }
        if (op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            // Bools are ordered as the integers 0 and 1.
            Type t = Common(a.type, b.type, op == "==" || op == "!=" ? kBool : kInt);
            std::string x = Convert(a, t), y = Convert(b, t);
            // GLSL's == and != on whole vectors give one bool, and < takes scalars only. HLSL
            // compares each component, which the functions below do.
            if (t.Scalar()) return {"(" + x + " " + op + " " + y + ")", ScalarOf(kBool)};
            static const std::map<std::string, const char*> kVector = {
                {"==", "equal"}, {"!=", "notEqual"}, {"<", "lessThan"}, {">", "greaterThan"},
                {"<=", "lessThanEqual"}, {">=", "greaterThanEqual"}};
            const std::string fn = kVector.at(op);
            // A matrix of bools is held as a matrix of 0 and 1.
            if (t.matrix) return {ColumnHelper(fn, t, 2, ColumnOf(t) + "(" + fn + "(@0, @1))") + "(" + x + ", " + y + ")", t};
            return {fn + "(" + x + ", " + y + ")", t.WithBase(kBool)};
        }
        if (op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>") {
            Type t = Common(a.type, b.type, kInt);
            // Common takes the wider base, so one float operand is enough to end up here.
            if (t.base != kInt) Fail("'" + op + "' needs integer operands");
            return {"(" + Convert(a, a.type.Scalar() ? ScalarOf(kInt) : t) + " " + op + " " +
                        Convert(b, b.type.Scalar() ? ScalarOf(kInt) : t) + ")",
                    t};
        }
        // Bools are computed as ints, so true + true is int(true) + int(true). A matrix with a
        // vector never gets past Common; such products are written with mul.
        Type t = Common(a.type, b.type, kInt);
        // GLSL has no % on floats; for a matrix the helper is applied to each column.
        if (op == "%" && t.base == kFloat) return {ColumnCall("kv_fmod", t, {Convert(a, t), Convert(b, t)}), t};
        // GLSL leaves % of negative integers open; the remainder takes the
        // dividend's sign.
        if (op == "%") return {"kv_imod(" + Convert(a, t) + ", " + Convert(b, t) + ")", t};
        // A scalar stays a scalar of the common base; GLSL spreads it.
        std::string x = Convert(a, a.type.Scalar() ? ScalarOf(t.base) : t);
        std::string y = Convert(b, b.type.Scalar() ? ScalarOf(t.base) : t);
        // HLSL's * on two matrices works element by element, whereas GLSL's would be the algebraic
        // product. The other operators agree.
        if (op == "*" && a.type.matrix && b.type.matrix) return {"matrixCompMult(" + x + ", " + y + ")", t};
        return {"(" + x + " " + op + " " + y + ")", t};
    }

    Expr Unary() {
        Nested nested(this);
        if (Accept("-")) {
            Expr e = Unary();
            if (!e.type.Numeric()) Fail("'-' on a non-number");
            // Minus is not defined on GLSL bools; -true is the integer -1.
            if (e.type.base == kBool) e = Converted(e, e.type.WithBase(kInt));
            // The brackets keep two signs in a row apart: - -x must not come out as --x.
            return {"(-" + e.code + ")", e.type};
        }
        if (Accept("+")) return Unary();
        if (Accept("!")) {
            Expr e = Unary();
            if (e.type.Scalar()) return {"(!" + Convert(e, ScalarOf(kBool)) + ")", ScalarOf(kBool)};
            // A matrix of bools is held as a matrix of 0 and 1, so the result stays in the type of
            // the operand: 1 where the element was 0, and 0 elsewhere.
            if (e.type.matrix)
                return {ColumnHelper("not", e.type, 1, ColumnOf(e.type) + "(equal(@0, " + ColumnOf(e.type) + "(0.0)))") +
                            "(" + e.code + ")",
                        e.type};
            return {"not(" + Convert(e, e.type.WithBase(kBool)) + ")", e.type.WithBase(kBool)};
        }
        if (Accept("~")) {
            Expr e = Unary();
            if (e.type.base != kInt) Fail("'~' needs an integer operand");
            return {"(~" + e.code + ")", e.type};
        }
        if (Is("++") || Is("--")) {
            std::string op = t_[pos_++].text;
            Expr e = Unary();
            // A picked matrix row is no lvalue, so it is refused here as well.
            if (!e.lvalue) Fail("'" + op + "' needs a variable");
            if (!e.type.Numeric() || e.type.base == kBool) Fail("'" + op + "' needs a number");
            ++effects_;
            return {"(" + op + e.code + ")", e.type};
        }
        if (Is("(")) {
            // An opening bracket may start a cast or a bracketed expression. It is a cast only
            // when a type and then `)` follow: (float3)x is one, while (float3(1, 2, 3)) begins
            // with a type but is rewound and read by Primary.
            size_t saved = pos_;
            ++pos_;
            Type cast;
            if (TryType(&cast)) {
                if (Accept(")")) {
                    // The operand is a unary expression, so in (int)a * b the cast applies to a
                    // alone.
                    Expr e = Unary();
                    if (cast.base == kStruct && !cast.array && e.type.Scalar()) return StructFilled(cast, e);
                    if (cast.base == kStruct || cast.base == kSampler || cast.base == kVoid)
                        Fail("casts to '" + TypeText(cast) + "' are not supported");
                    return {Convert(e, cast, true), cast};
                }
            }
            pos_ = saved;
        }
        return Postfix(Primary());
    }

    // (S)0: every member of the struct set from the one scalar.
    Expr StructFilled(const Type& type, const Expr& value) {
        // For a struct S of float3 a and float b[2], (S)0 becomes h_S(vec3(0), float[2](float(0),
        // float(0))). GLSL constructors need every member and every array element listed.
        std::string list;
        for (const Field& f : structs_[size_t(type.structId)].fields) {
            const Type element = f.type.Element();
            // Members that are structs themselves are refused here, as Element() of one is not
            // numeric.
            if (!element.Numeric()) Fail("cannot fill member '" + f.name + "' from a scalar");
            std::string filled = Convert(value, element);
            if (f.type.array) {
                std::string elements;
                for (int k = 0; k < f.type.array; ++k) elements += (k ? ", " : "") + filled;
                filled = GlslType(element) + "[" + std::to_string(f.type.array) + "](" + elements + ")";
            }
            list += (list.empty() ? "" : ", ") + filled;
        }
        return {GlslType(type) + "(" + list + ")", type};
    }

    Expr Postfix(Expr e) {
        // Takes suffixes for as long as they come, each applied to the result of the last, as in
        // a[1].rows[2].xy.
        for (;;) {
            if (Accept(".")) {
                std::string member = Name();
                e = Member(e, member);
            } else if (Accept("[")) {
                // The tokens of the index are remembered as well as its translation, so that
                // ConstantValue can read them a second time as a constant.
                const size_t from = pos_;
                Expr index = Expression();
                const size_t to = pos_;
                Expect("]");
                std::string i = Convert(index, ScalarOf(kInt));
                const std::optional<int64_t> constant = ConstantValue(from, to);
                const bool sampler = e.type.base == kSampler;
                // The number of elements a constant index must stay below. For a matrix it is the
                // number of rows, since m[i] is a row in HLSL. Samplers get 0, which skips the
                // check here; SamplerElement makes its own.
                const int size = sampler ? 0
                                 : e.type.array ? e.type.array
                                 : e.type.matrix ? e.type.rows
                                 : e.type.Vector() ? e.type.cols
                                                   : 0;
                if (constant && size && (*constant < 0 || *constant >= size))
                    Fail("index " + std::to_string(*constant) + " out of bounds of '" + TypeText(e.type) + "'");
                if (sampler && e.type.array) {
                    e = SamplerElement(e, constant);
                } else if (e.type.array) {
                    e = {e.code + "[" + i + "]", e.type.Element(), e.lvalue};
                } else if (e.type.matrix) {
                    // A row: the matrix's columns are GLSL's.
                    Expr row{"transpose(" + e.code + ")[" + i + "]", VectorOf(kFloat, e.type.cols)};
                    // GLSL's transpose(m)[i] can be read but not written. For an assignable matrix
                    // the row therefore remembers the matrix and the index, which AssignRow and a
                    // following [j] or swizzle use.
                    if (e.lvalue) {
                        row.matrix = e.code;
                        row.matrixType = e.type;
                        row.row = i;
                    }
                    e = row;
                } else if (e.type.Vector() && !e.row.empty() && e.rowColumns.empty()) {
                    // A second index turns the row into a single variable: m[1][2] becomes
                    // h_m[2][1], column first. Nothing is transposed, and the result can be
                    // assigned or passed to an out parameter.
                    e = {e.matrix + "[" + i + "][" + e.row + "]", ScalarOf(kFloat), true};
                } else if (e.type.Vector()) {
                    e = {e.code + "[" + i + "]", ScalarOf(e.type.base), e.lvalue};
                } else {
                    Fail("'[]' on a value that is not an array, vector or matrix");
                }
            } else if (Is("++") || Is("--")) {
                std::string op = t_[pos_++].text;
                // The same rules as for the prefix form in Unary: an assignable number that is no
                // bool.
                if (!e.lvalue) Fail("'" + op + "' needs a variable");
                if (!e.type.Numeric() || e.type.base == kBool) Fail("'" + op + "' needs a number");
                ++effects_;
                e = {"(" + e.code + op + ")", e.type};
            } else {
                return e;
            }
        }
    }

    // An element of a sampler array: its index must be known here, since
    // each element is a sampler of its own.
    Expr SamplerElement(const Expr& e, std::optional<int64_t> index) {
        // A sampler array passed as a parameter is known by its name and not by a placeholder, so
        // it has no uniform here and cannot be indexed.
        const int uniform = SamplerUniform(e.code);
        if (uniform < 0) Fail("sampler arrays are indexed only where they are declared");
        if (!index) Fail("sampler arrays take constant indices only");
        if (*index < 0 || *index >= e.type.array) Fail("sampler index " + std::to_string(*index) + " outside the array");
        // Element 1 of uniform 3 becomes @S3.1@, which AllocateRegisters replaces by the name of
        // that element's own register.
        return {"@S" + std::to_string(uniform) + "." + std::to_string(*index) + "@", e.type.Element()};
    }

    // The value of tokens [from, to) when they are an integer constant
    // expression.
    std::optional<int64_t> ConstantValue(size_t from, size_t to) {
        // Reads the range again from its start and puts the cursor back, so the caller's place is
        // kept whether or not a value was found.
        const size_t saved = pos_;
        pos_ = from;
        int64_t value = 0;
        // The whole range must be used up. In a[1, 2] the reading stops at the comma with the
        // value 1, which is not the value of the index, so no constant is reported.
        const bool found = ConstantInteger(0, &value) && pos_ == to;
        pos_ = saved;
        return found ? std::optional<int64_t>(value) : std::nullopt;
    }

    Expr Member(const Expr& e, const std::string& member) {
        if (e.type.base == kStruct && !e.type.array) {
            const StructDef& def = structs_[size_t(e.type.structId)];
            // Members carry the same h_ prefix that StructDeclaration gives them, and a member of
            // an assignable struct is assignable itself.
            for (const Field& f : def.fields)
                if (f.name == member) return {e.code + "." + Prefixed(member), f.type, e.lvalue};
            Fail("'" + def.name + "' has no member '" + member + "'");
        }
        if (e.type.matrix && !e.type.array && member[0] == '_') return MatrixMember(e, member);
        if (!e.type.Numeric() || e.type.matrix) Fail("swizzle '." + member + "' on a value that is no vector");
        if (member.empty() || member.size() > 4) Fail("invalid swizzle '" + member + "'");
        // A swizzle must stay within one of the two sets, so .xg is refused. `normal` collects the
        // same components spelled with xyzw, which is the form written out.
        const char* const sets[] = {"xyzw", "rgba"};
        std::string normal;
        for (const char* set : sets) {
            normal.clear();
            for (char c : member) {
                const char* at = std::strchr(set, c);
                if (!at) break;
                int index = int(at - set);
                // A scalar counts as a vector of one component, so only .x and .r, repeated or
                // not, are allowed on it.
                if (index >= e.type.cols) Fail("swizzle '." + member + "' beyond the vector");
                normal += "xyzw"[index];
            }
            // A shorter result means that a letter was not in this set; the other set is then
            // tried from the start.
            if (normal.size() == member.size()) break;
            normal.clear();
        }
        if (normal.empty()) Fail("invalid swizzle '" + member + "'");
        // A component named twice cannot be assigned: v.xx = ... would write one place from two
        // values.
        bool repeats = std::set<char>(normal.begin(), normal.end()).size() != normal.size();
        Type t = normal.size() == 1 ? ScalarOf(e.type.base) : VectorOf(e.type.base, int(normal.size()));
        if (e.type.Scalar()) {
            // GLSL 3.30 has no swizzles on scalars. f.x is f itself and can still be assigned;
            // f.xxx becomes vec3(f).
            if (normal.size() == 1) return {e.code, t, e.lvalue};
            return {GlslType(t) + "(" + e.code + ")", t};
        }
        if (!e.row.empty() && e.rowColumns.empty() && !repeats) {
            // Elements of a row of a matrix: one is a variable of its own,
            // several are written by AssignRow.
            std::vector<int> columns;
            for (char c : normal) columns.push_back(int(std::strchr("xyzw", c) - "xyzw"));
            // For one component the text names the element directly: m[1].z is h_m[2][1].
            if (columns.size() == 1)
                return {e.matrix + "[" + std::to_string(columns[0]) + "][" + e.row + "]", t, true};
            // For several components the readable text goes through the transposed row, and the
            // fields below describe the places for AssignRow. lvalue stays false, so only that
            // path can write them.
            Expr picked{e.code + "." + normal, t};
            picked.matrix = e.matrix;
            picked.matrixType = e.matrixType;
            picked.row = e.row;
            picked.rowColumns = columns;
            return picked;
        }
        return {e.code + "." + normal, t, e.lvalue && !repeats};
    }

    // ._m12 (row and column from 0) or ._23 (from 1), up to four of one
    // form in a row: a scalar, or a vector of the elements picked.
    Expr MatrixMember(const Expr& e, const std::string& member) {
        std::vector<std::pair<int, int>> cells;
        int form = -1;
        // The loop moves k itself, over the underscore, an optional m and two digits. "_m00_m11"
        // and "_11_22" both give the cells (0, 0) and (1, 1).
        for (size_t k = 0; k < member.size();) {
            if (member[k++] != '_') Fail("invalid matrix member '." + member + "'");
            // Both the form and the amount to subtract: 0 for _mRC, which counts from zero, and 1
            // for _RC, which counts from one.
            const int fromOne = k < member.size() && member[k] == 'm' ? 0 : 1;
            if (!fromOne) ++k;
            if (form >= 0 && form != fromOne) Fail("matrix member '." + member + "' mixes _mRC and _RC");
            form = fromOne;
            if (k + 2 > member.size() || !std::isdigit(static_cast<unsigned char>(member[k])) ||
                !std::isdigit(static_cast<unsigned char>(member[k + 1])))
                Fail("invalid matrix member '." + member + "'");
            const int row = member[k] - '0' - fromOne, column = member[k + 1] - '0' - fromOne;
            k += 2;
            // The test for negatives is needed for the form that counts from one, where a digit 0
            // becomes -1.
            if (row < 0 || column < 0 || row >= e.type.rows || column >= e.type.cols)
                Fail("matrix member '." + member + "' beyond the '" + TypeText(e.type) + "'");
            cells.push_back({row, column});
        }
        if (cells.size() > 4) Fail("matrix member '." + member + "' picks more than four elements");
        // GLSL matrices are indexed column first.
        auto cell = [&](std::pair<int, int> rc) {
            return e.code + "[" + std::to_string(rc.second) + "][" + std::to_string(rc.first) + "]";
        };
        // A single element is a variable in GLSL and needs no helper.
        if (cells.size() == 1) return {cell(cells[0]), ScalarOf(kFloat), e.lvalue};
        std::string list;
        for (const auto& rc : cells) list += (list.empty() ? "" : ", ") + cell(rc);
        const Type t = VectorOf(kFloat, int(cells.size()));
        Expr picked{GlslType(t) + "(" + list + ")", t};
        const bool repeats = std::set<std::pair<int, int>>(cells.begin(), cells.end()).size() != cells.size();
        // An element picked twice has no single value to receive, so such a pick can be read but
        // not assigned.
        if (e.lvalue && !repeats) {
            picked.matrix = e.code;
            picked.matrixType = e.type;
            picked.cells = cells;
        }
        return picked;
    }

    // The value an assignment to elements of a matrix writes: the right
    // side, or the elements combined with it.
    std::string WrittenValue(const Expr& left, const std::string& op, const Expr& right, const char* what) {
        // A scalar is left as it is. The callers wrap the value in the constructor of the vector
        // type, which spreads it over all the places written.
        std::string value = Convert(right, right.type.Scalar() ? ScalarOf(kFloat) : left.type);
        if (op == "=") return value;
        if (op != "+=" && op != "-=" && op != "*=" && op != "/=") Fail("'" + op + "' on " + what + " is not supported");
        return "(" + left.code + " " + op.substr(0, 1) + " " + value + ")";
    }

    // Assigning to several elements of a matrix: a helper made for that
    // choice of elements writes each one and gives the value written.
    Expr AssignCells(const Expr& left, const std::string& op, const Expr& right) {
        const std::string value = WrittenValue(left, op, right, "matrix elements");
        // The name lists the elements in the order picked, row before column, so each choice has
        // its own helper. _m00_m11 on a float4x4 gives kv_set_mat4_00_11(inout mat4 m, vec2 v),
        // which runs m[0][0] = v[0]; m[1][1] = v[1]; and returns v.
        std::string name = "kv_set_" + GlslType(left.matrixType);
        for (const auto& [row, column] : left.cells)
            name.append("_").append(std::to_string(row)).append(std::to_string(column));
        if (helperNames_.insert(name).second) {
            std::string text = GlslType(left.type);
            text.append(" ").append(name).append("(inout ").append(GlslType(left.matrixType)).append(" m, ");
            text.append(GlslType(left.type)).append(" v) {");
            for (size_t k = 0; k < left.cells.size(); ++k)
                text += " m[" + std::to_string(left.cells[k].second) + "][" + std::to_string(left.cells[k].first) +
                        "] = v[" + std::to_string(k) + "];";
            helpers_ += text + " return v; }\n";
        }
        // The call gives back the value written, so the assignment can be used inside a larger
        // expression.
        return {name + "(" + left.matrix + ", " + GlslType(left.type) + "(" + value + "))", left.type};
    }

    // Assigning to a row of a matrix (m[i]) or to elements of one (m[i].zy):
    // a helper for that matrix type and choice of elements writes them and
    // gives the value written.
    Expr AssignRow(const Expr& left, const std::string& op, const Expr& right) {
        const std::string value = WrittenValue(left, op, right, "a matrix row");
        const std::string vector = GlslType(left.type), matrix = GlslType(left.matrixType);
        // For m[i].zy the columns are 2 and 1: the helper kv_setrow_mat4_21 runs m[2][i] = v[0];
        // m[1][i] = v[1]. A whole row has no columns listed, gets a name without that suffix, and
        // its columns are filled in below.
        std::vector<int> columns = left.rowColumns;
        std::string name = "kv_setrow_" + matrix;
        if (!columns.empty()) {
            name += "_";
            for (int c : columns) name += std::to_string(c);
        }
        // Runs only for a whole row, from 0 up to the number of columns. The test on
        // left.rowColumns keeps a swizzle from being filled up to the full width.
        for (int c = int(columns.size()); c < left.matrixType.cols && left.rowColumns.empty(); ++c) columns.push_back(c);
        if (helperNames_.insert(name).second) {
            std::string text = vector + " " + name + "(inout " + matrix + " m, int i, " + vector + " v) {";
            for (size_t k = 0; k < columns.size(); ++k)
                text += " m[" + std::to_string(columns[k]) + "][i] = v[" + std::to_string(k) + "];";
            helpers_ += text + " return v; }\n";
        }
        return {name + "(" + left.matrix + ", " + left.row + ", " + vector + "(" + value + "))", left.type};
    }

    // Intrinsics on matrices: GLSL's take vectors, so a helper made per
    // operation and matrix type applies `column` to each column, "@k"
    // standing for the column of argument k. Out arguments are named in
    // `outs`. Gives the helper's name.
    std::string ColumnHelper(const std::string& key, const Type& t, size_t args, const std::string& column,
                             bool voidResult = false, const std::set<size_t>& outs = {}) {
        const std::string matrix = GlslType(t);
        // The name is made of the argument count, the key and the matrix type, and a name already
        // known returns at once without a look at `column`. A key must therefore stand for one
        // column text only. The count keeps apart functions such as atan with one and with two
        // arguments.
        std::string name = "kv_m" + std::to_string(args) + "_" + key + "_" + matrix;
        if (!helperNames_.insert(name).second) return name;
        std::string text = (voidResult ? "void " : matrix + " ") + name + "(";
        for (size_t k = 0; k < args; ++k)
            text += (k ? ", " : "") + std::string(outs.count(k) ? "out " : "") + matrix + " " + char('a' + k);
        // Key "saturate" on a float2x2 gives mat2 kv_m1_saturate_mat2(mat2 a) { return
        // mat2(clamp(a[0], 0.0, 1.0), clamp(a[1], 0.0, 1.0)); }. With voidResult the columns
        // become statements instead of constructor arguments.
        text += voidResult ? ") {" : ") { return " + matrix + "(";
        for (int c = 0; c < t.cols; ++c) {
            std::string code = column;
            for (size_t k = 0; k < args; ++k) {
                const std::string mark = '@' + std::to_string(k);
                const std::string columnOf = std::string(1, char('a' + k)) + "[" + std::to_string(c) + "]";
                // Replaces every mark of argument k. The loop ends because the text put in has no
                // '@' of its own.
                for (size_t at; (at = code.find(mark)) != std::string::npos;) code.replace(at, mark.size(), columnOf);
            }
            text += voidResult ? " " + code + ";" : (c ? ", " : "") + code;
        }
        helpers_ += text + (voidResult ? " }\n" : "); }\n");
        return name;
    }

    // A column of matrix type t, and the test of a column's elements for
    // not zero.
    std::string ColumnOf(const Type& t) const { return "vec" + std::to_string(t.rows); }
    std::string NonZero(const Type& t, const std::string& column) const {
        return "notEqual(" + column + ", " + ColumnOf(t) + "(0.0))";
    }

    // fn applied to arguments of type t (already converted), column by
    // column when t is a matrix.
    std::string ColumnCall(const std::string& fn, const Type& t, const std::vector<std::string>& args) {
        // The arguments must share the type t already, because the helper declares all its
        // parameters with that one type.
        std::string list;
        for (const std::string& a : args) list += (list.empty() ? "" : ", ") + a;
        if (!t.matrix) return fn + "(" + list + ")";
        // For two arguments this builds fn(@0, @1), the pattern ColumnHelper fills in for each
        // column. The function's name serves as the key.
        std::string column = fn + "(";
        for (size_t k = 0; k < args.size(); ++k) column += (k ? ", @" : "@") + std::to_string(k);
        return ColumnHelper(fn, t, args.size(), column + ")") + "(" + list + ")";
    }

    // ---- Integer constants ----
    // The value of an integer constant expression at the cursor: numbers,
    // integer constants whose value is known, parentheses and the unary and
    // binary operators. False for anything else; the cursor moves on.
    bool ConstantInteger(int minLevel, int64_t* value) {
        // Climbs the same precedence levels as Binary but computes values where Binary writes
        // GLSL; *value holds the left side and is folded step by step. Where no constant can be
        // made of the tokens it answers false and does not Fail, as most callers only want to
        // know.
        Nested nested(this);
        if (!ConstantOperand(value)) return false;
        for (;;) {
            if (!At(Token::Punctuation)) return true;
            const std::string op = Cur().text;
            const int level = BinaryLevel(op);
            if (level < 0 || level < minLevel) return true;
            ++pos_;
            int64_t right = 0;
            if (!ConstantInteger(level + 1, &right)) return false;
            if (!Fold(op, right, value)) return false;
        }
    }

    bool ConstantOperand(int64_t* value) {
        Nested nested(this);
        if (Accept("(")) return ConstantInteger(0, value) && Accept(")");
        if (Accept("+")) return ConstantOperand(value);
        if (Accept("-") || Accept("~") || Accept("!")) {
            // Fetched before the operand is read, since that moves the cursor away from the
            // operator.
            const std::string op = t_[pos_ - 1].text;
            if (!ConstantOperand(value)) return false;
            // Wrapping as the compiler's 32-bit integers do.
            *value = op == "-" ? int64_t(0 - uint64_t(*value)) : op == "~" ? ~*value : int64_t(*value == 0);
            return true;
        }
        if (At(Token::Number)) {
            bool isFloat = false;
            const std::string code = NumberCode(Cur().text, &isFloat);
            if (isFloat) return false;
            errno = 0;
            char* end = nullptr;
            // Base 0 lets strtoull read hexadecimal and octal as C does. Anything left after the
            // digits, or a value over 32 bits, makes this no integer constant.
            const unsigned long long parsed = std::strtoull(code.c_str(), &end, 0);
            if (errno || *end || parsed > 0xFFFFFFFFull) return false;
            *value = int64_t(parsed);
            ++pos_;
            return true;
        }
        if (!At(Token::Identifier)) return false;
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            auto found = scope->find(Cur().text);
            if (found == scope->end()) continue;
            // The innermost symbol decides. A local variable without a known value hides a
            // constant of the same name further out, so the search must not go on.
            if (!found->second.value) return false;
            *value = *found->second.value;
            ++pos_;
            return true;
        }
        return false;
    }

    // left := left op right; false when it has no value (division by zero).
    static bool Fold(const std::string& op, int64_t right, int64_t* left) {
        const int64_t l = *left;
        // Addition, subtraction, multiplication and left shifts are done on unsigned copies, where
        // overflow wraps instead of being undefined.
        const uint64_t ul = uint64_t(l), ur = uint64_t(right);
        // The two divisions that C++ leaves undefined: by zero, and the smallest 64-bit value by
        // -1.
        if ((op == "/" || op == "%") && (right == 0 || (l == INT64_MIN && right == -1))) return false;
        // Shift counts use their low five bits: 1 << 33 is 1 << 1, or 2. The result is cut to 32
        // bits at the end, so 2147483647 + 1 gives -2147483648.
        if (op == "+") *left = int64_t(ul + ur);
        else if (op == "-") *left = int64_t(ul - ur);
        else if (op == "*") *left = int64_t(ul * ur);
        else if (op == "/") *left = l / right;
        else if (op == "%") *left = l % right;
        else if (op == "<<") *left = int64_t(ul << (ur & 31));
        else if (op == ">>") *left = l >> (ur & 31);
        else if (op == "&") *left = l & right;
        else if (op == "|") *left = l | right;
        else if (op == "^") *left = l ^ right;
        else if (op == "&&") *left = l && right;
        else if (op == "||") *left = l || right;
        else if (op == "==") *left = l == right;
        else if (op == "!=") *left = l != right;
        else if (op == "<") *left = l < right;
        else if (op == ">") *left = l > right;
        else if (op == "<=") *left = l <= right;
        else if (op == ">=") *left = l >= right;
        else return false;
        // Kept within the compiler's 32-bit integers.
        *left = int64_t(int32_t(uint32_t(uint64_t(*left))));
        return true;
    }

    // An initialiser, and whether GLSL takes it as a constant expression:
    // it reads no variable and calls no function of the translation (the
    // kv_ helpers among them).
    std::string InitialiserOf(const Type& type, bool* constant, Symbol* symbol) {
        // The start is kept so that the tokens can be read again for their integer value once the
        // GLSL has been made.
        const size_t from = pos_;
        // Primary and CallUser raise this count for each variable or function they meet. If it is
        // unchanged after the initialiser, the text depends on nothing but literals and GLSL
        // constants.
        const int reads = variableReads_;
        std::string code = Initialiser(type);
        // Only a const integer scalar gets a known value. Array sizes and constant index checks
        // look it up through ConstantOperand.
        if (symbol->constant && type.Scalar() && type.base == kInt) symbol->value = ConstantValue(from, pos_);
        *constant = variableReads_ == reads && code.find("kv_") == std::string::npos;
        return code;
    }

    std::vector<Expr> Arguments() {
        std::vector<Expr> args;
        Expect("(");
        if (!Accept(")")) {
            // Assignment, not Expression, so that the commas separate the arguments.
            do args.push_back(Assignment());
            while (Accept(","));
            Expect(")");
        }
        return args;
    }

    static std::string NumberCode(const std::string& text, bool* isFloat) {
        std::string s = text;
        // The suffixes u and l are dropped because GLSL has other rules for them and all integers
        // are plain ints here.
        bool hex = s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        while (!s.empty() && std::strchr("uUlL", s.back())) s.pop_back();
        // In a hexadecimal number a final f is a digit, so 0x1F stays whole, while 1f loses its
        // suffix.
        bool suffix = !hex && !s.empty() && std::strchr("fFhH", s.back());
        if (suffix) s.pop_back();
        *isFloat = suffix || (!hex && s.find_first_of(".eE") != std::string::npos);
        // GLSL reads 1 as an int, so a number made float by its suffix alone needs a point: 1f
        // becomes 1.0. A number such as 2e3 is a float already.
        if (*isFloat && s.find_first_of(".eE") == std::string::npos) s += ".0";
        return s;
    }

    Expr Primary() {
        if (At(Token::Number)) {
            bool isFloat = false;
            std::string code = NumberCode(t_[pos_++].text, &isFloat);
            return {code, ScalarOf(isFloat ? kFloat : kInt)};
        }
        if (Accept("(")) {
            Expr e = Expression();
            Expect(")");
            // Brackets keep a variable assignable, but a matrix row or group of elements inside
            // them is from here on only a value.
            return {"(" + e.code + ")", e.type, e.lvalue};
        }
        if (Accept("true")) return {"true", ScalarOf(kBool)};
        if (Accept("false")) return {"false", ScalarOf(kBool)};
        if (!At(Token::Identifier)) Fail("unexpected '" + Cur().text + "'");
        Type type;
        size_t saved = pos_;
        // Types are tried before variables and functions, and a type in an expression must be a
        // constructor call such as float3(1, 2, 3).
        if (TryType(&type)) {
            if (!Is("(")) Fail("type name '" + t_[saved].text + "' where a value is expected");
            return Construct(type, Arguments());
        }
        std::string name = Name();
        // A name followed by `(` is always a call and is never looked up as a variable, so a
        // function and a variable may share a name.
        if (Is("(")) return Call(name, Arguments());
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            auto found = scope->find(name);
            if (found == scope->end()) continue;
            const Symbol& s = found->second;
            // Notes who reads the uniform. Outside a function this is the initial value of a
            // global, whose uniforms Finish counts as used in any case.
            if (s.uniform >= 0) (function_ ? function_->uniforms : staticUniforms_).insert(s.uniform);
            // Everything but a GLSL constant counts, uniforms included: an initial value that
            // reads one cannot be a GLSL const.
            if (!s.glslConstant) ++variableReads_;
            // Samplers are not assignable in GLSL, constant or not.
            return {s.glsl, s.type, !s.constant && s.type.base != kSampler};
        }
        // Steps back onto the name so that the message gives its line and not the line of the
        // token after it.
        --pos_;
        Fail("undeclared identifier '" + name + "'");
    }

    Expr Construct(const Type& type, const std::vector<Expr>& args) {
        if (!type.Numeric()) Fail("'" + TypeText(type) + "' cannot be constructed");
        // Counts the numbers, not the arguments: float4(v.xy, 0, 1) is given 2 + 1 + 1 = 4.
        int wanted = type.rows * type.cols, given = 0;
        std::string list;
        for (const Expr& a : args) {
            if (!a.type.Numeric()) Fail("constructor argument of type '" + TypeText(a.type) + "'");
            given += a.type.rows * a.type.cols;
            list += (list.empty() ? "" : ", ") + a.code;
        }
        // A single scalar fills the whole type. This goes through Convert because GLSL would set
        // only the diagonal of a matrix.
        if (args.size() == 1 && args[0].type.Scalar()) return {Convert(args[0], type, true), type};
        if (given != wanted) Fail("'" + TypeText(type) + "' constructed from " + std::to_string(given) + " values");
        if (!type.matrix) return {GlslType(type) + "(" + list + ")", type};
        // Values come row by row; GLSL fills columns, hence the transpose.
        std::string filled =
            type.rows == type.cols ? GlslType(type) : "mat" + std::to_string(type.rows) + "x" + std::to_string(type.cols);
        // float2x3(1, 2, 3, 4, 5, 6) is filled as mat2x3, with the columns (1, 2, 3) and (4, 5,
        // 6); transposed it is a mat3x2 whose rows are those two triples, as HLSL means it.
        return {"transpose(" + filled + "(" + list + "))", type};
    }

    // A sampler argument of a lookup of `dim`: a `sampler` uniform takes
    // the kind of its first lookup.
    Expr SamplerArgument(const Expr& e, Dim dim) {
        if (e.type.base != kSampler || e.type.array) Fail("the first argument must be a sampler");
        auto fits = [&](uint8_t d) {
            return d == dim || (d <= kDim2D && dim <= kDim2D);  // 1D and 2D samplers are both 2D ones
        };
        if (e.type.dim != kDimAny) {
            if (!fits(e.type.dim)) Fail("sampler of type '" + TypeText(e.type) + "' read by a lookup of another kind");
            return e;
        }
        // A `sampler` uniform is recognised by its placeholder. A parameter carries its own name
        // and gives -1.
        const int uniform = SamplerUniform(e.code);
        if (uniform >= 0) {
            // The kind is stored with the uniform, not with this expression, so later lookups are
            // checked against it and the GLSL declaration, written at the end, uses it.
            Type& declared = uniforms_[size_t(uniform)].type;
            if (declared.dim == kDimAny) declared.dim = dim;
            else if (!fits(declared.dim)) Fail("sampler '" + uniforms_[size_t(uniform)].name + "' read as two kinds");
        } else if (dim > kDim2D) {
            // The parameter was already written as sampler2D in the function's header, so it can
            // no longer become another kind.
            Fail("a 'sampler' parameter read by a 3D or cube lookup is not supported");
        }
        return e;
    }

    // The uniform a sampler placeholder (@S<uniform>@ or @S<uniform>.<element>@) names, -1 for another value.
    static int SamplerUniform(const std::string& code) {
        if (code.rfind("@S", 0) != 0) return -1;
        // atoi stops at the '.' or '@' after the number, so @S12.3@ and @S12@ both give 12.
        return std::atoi(code.c_str() + 2);
    }

    // tex1D, tex2D, tex3D and texCUBE with the lod, bias, proj and grad
    // forms; false when `name` is none of them.
    bool TextureLookup(const std::string& name, const std::vector<Expr>& args, Expr* result) {
        static const std::pair<const char*, Dim> kKinds[] = {
            {"tex1D", kDim1D}, {"tex2D", kDim2D}, {"tex3D", kDim3D}, {"texCUBE", kDimCube}};
        Dim dim = kDimAny;
        std::string form;
        // The rest of the name after the kind is the form: tex2Dlod is a 2D lookup of the form
        // "lod", and plain tex2D has an empty one.
        for (const auto& [prefix, d] : kKinds)
            if (name.rfind(prefix, 0) == 0) {
                dim = d;
                form = name.substr(std::char_traits<char>::length(prefix));
            }
        if (dim == kDimAny || (!form.empty() && form != "lod" && form != "bias" && form != "proj" && form != "grad"))
            return false;
        // The plain lookup with four arguments means the same as the grad form: sampler,
        // coordinates and the two gradients.
        const bool gradients = form == "grad" || (form.empty() && args.size() == 4);
        if (args.size() != (gradients ? 4u : 2u))
            Fail("'" + name + "' takes " + std::string(gradients || form == "grad" ? "4" : "2") + " arguments");
        const std::string s = SamplerArgument(args[0], dim).code;
        const int n = dim == kDim1D ? 1 : dim == kDim2D ? 2 : 3;
        // A 1D lookup reads the middle of the texture's one row.
        auto coordinate = [&](const std::string& v) { return dim == kDim1D ? "vec2(" + v + ", 0.5)" : v; };
        const Type t = n == 1 ? ScalarOf(kFloat) : VectorOf(kFloat, n);
        std::string code;
        if (gradients) {
            // The row that stands for a 1D texture has no change across it, so the second part of
            // the gradient is 0.
            auto gradient = [&](const Expr& e) { return dim == kDim1D ? "vec2(" + Convert(e, t) + ", 0.0)" : Convert(e, t); };
            code = "textureGrad(" + s + ", " + coordinate(Convert(args[1], t)) + ", " + gradient(args[2]) + ", " +
                   gradient(args[3]) + ")";
        } else if (form.empty()) {
            code = "texture(" + s + ", " + coordinate(Convert(args[1], t)) + ")";
        } else {
            // The lod, bias and proj forms take one float4 whose w is the level, the bias or the
            // divisor. The brackets let the component picks below apply to the whole converted
            // value.
            const std::string v = "(" + Convert(args[1], VectorOf(kFloat, 4)) + ")";
            const std::string part = v + (n == 1 ? ".x" : n == 2 ? ".xy" : ".xyz");
            // tex2Dlod(s, v) becomes textureLod(s, (v).xy, (v).w). For proj, textureProj divides
            // by w itself in 2D and 3D; the 1D and cube cases below divide by hand, as the 1D
            // texture is a 2D one here and GLSL has no projected cube lookup.
            if (form == "lod") code = "textureLod(" + s + ", " + coordinate(part) + ", " + v + ".w)";
            else if (form == "bias") code = "texture(" + s + ", " + coordinate(part) + ", " + v + ".w)";
            else if (dim == kDim2D || dim == kDim3D) code = "textureProj(" + s + ", " + v + ")";
            else code = "texture(" + s + ", " + coordinate(part + " / " + v + ".w") + ")";
        }
        *result = {code, VectorOf(kFloat, 4)};
        return true;
    }

    Expr Call(const std::string& name, const std::vector<Expr>& args) {
        auto count = [&](size_t n) {
            if (args.size() != n) Fail("'" + name + "' takes " + std::to_string(n) + " arguments");
        };
        auto floatOf = [&](const Expr& e) {
            if (!e.type.Numeric()) Fail("'" + name + "' of a non-number");
            return e.type.WithBase(kFloat);
        };
        // User functions first: they may overload intrinsic names.
        for (size_t pass = 0; pass < 2; ++pass) {
            // The first pass wants an exact match of the argument types; the second takes any
            // function with enough parameters and leaves the conversions to CallUser. Both go from
            // the latest declaration back to the earliest, so among equals the later one wins.
            for (size_t i = functions_.size(); i-- > 0;) {
                const Function& f = functions_[i];
                if (f.name != name || f.params.size() < args.size()) continue;
                // Parameters past the arguments must have default values.
                if (args.size() < f.params.size() && f.params[args.size()].defaultValue.empty()) continue;
                bool exact = true;
                for (size_t k = 0; k < args.size(); ++k) exact &= args[k].type == f.params[k].type;
                if (pass == 0 && !exact) continue;
                return CallUser(int(i), args);
            }
        }
        if (name == "mul") {
            count(2);
            return Multiply(args[0], args[1]);
        }
        if (Expr lookup; TextureLookup(name, args, &lookup)) return lookup;
        if (name == "lit") {
            count(3);
            const Type f = ScalarOf(kFloat);
            return {"kv_lit(" + Convert(args[0], f) + ", " + Convert(args[1], f) + ", " + Convert(args[2], f) + ")",
                    VectorOf(kFloat, 4)};
        }
        // These write to their arguments, which must count as an effect for Ternary and Binary.
        if (name == "modf" || name == "frexp" || name == "sincos") ++effects_;
        if (name == "modf" || name == "frexp") {
            count(2);
            Type t = floatOf(args[0]);
            // GLSL passes an out argument without conversion here, so the variable must have
            // exactly the type of the first argument.
            if (!args[1].lvalue || args[1].type != t)
                Fail("argument 2 of '" + name + "' must be a variable of type '" + TypeText(t) + "'");
            const std::string fn = name == "modf" ? "modf" : "kv_frexp";
            if (t.matrix)
                return {ColumnHelper(fn, t, 2, fn + "(@0, @1)", false, {1}) + "(" + Convert(args[0], t) + ", " +
                            args[1].code + ")",
                        t};
            return {fn + "(" + Convert(args[0], t) + ", " + args[1].code + ")", t};
        }
        if (name == "ldexp") {
            count(2);
            // GLSL 3.30 has no ldexp, so the power of two is multiplied in: ldexp(3, 4) is 3 * 16
            // = 48.
            Type t = Common(floatOf(args[0]), floatOf(args[1]), kFloat);
            const std::string x = Convert(args[0], t), e = Convert(args[1], t);
            if (t.matrix) return {ColumnHelper("ldexp", t, 2, "(@0 * exp2(@1))") + "(" + x + ", " + e + ")", t};
            return {"(" + x + " * exp2(" + e + "))", t};
        }
        if (name == "isfinite" || name == "isnan" || name == "isinf") {
            count(1);
            Type t = floatOf(args[0]);
            const std::string fn = "kv_" + name;
            // A matrix of bools is held as a matrix of 0 and 1.
            if (t.matrix)
                return {ColumnHelper(fn, t, 1, ColumnOf(t) + "(" + fn + "(@0))") + "(" +
                            Convert(args[0], t) + ")",
                        t};
            // For vectors the result is a bool vector, which all, any and ?: take component by
            // component.
            return {fn + "(" + Convert(args[0], t) + ")", t.WithBase(kBool)};
        }
        if (name == "D3DCOLORtoUBYTE4") {
            count(1);
            // As the compiler expands it: the colour's bytes in memory order.
            return {"ivec4((" + Convert(args[0], VectorOf(kFloat, 4)) + ").zyxw * 255.001953)", VectorOf(kInt, 4)};
        }
        if (name == "dot" || name == "distance" || name == "length" || name == "refract" || name == "cross")
            for (const Expr& a : args)
                if (a.type.matrix) Fail("'" + name + "' of a matrix");
        if (name == "dot" || name == "distance") {
            count(2);
            Type t = Common(floatOf(args[0]), floatOf(args[1]), kFloat);
            return {name + "(" + Convert(args[0], t) + ", " + Convert(args[1], t) + ")", ScalarOf(kFloat)};
        }
        if (name == "length") {
            count(1);
            return {"length(" + Convert(args[0], floatOf(args[0])) + ")", ScalarOf(kFloat)};
        }
        if (name == "cross") {
            count(2);
            Type t = VectorOf(kFloat, 3);
            return {"cross(" + Convert(args[0], t) + ", " + Convert(args[1], t) + ")", t};
        }
        if (name == "refract") {
            count(3);
            Type t = Common(floatOf(args[0]), floatOf(args[1]), kFloat);
            return {"refract(" + Convert(args[0], t) + ", " + Convert(args[1], t) + ", " +
                        Convert(args[2], ScalarOf(kFloat)) + ")",
                    t};
        }
        if (name == "dst") {
            count(2);
            const Type t = VectorOf(kFloat, 4);
            return {"kv_dst(" + Convert(args[0], t) + ", " + Convert(args[1], t) + ")", t};
        }
        if (name == "faceforward") {
            count(3);
            Type t = Common(Common(floatOf(args[0]), floatOf(args[1]), kFloat), floatOf(args[2]), kFloat);
            if (t.matrix) Fail("'faceforward' of a matrix");
            // Written out because GLSL's own faceforward differs at zero: it gives -n when the dot
            // product is 0, where this gives 0.
            return {"(-" + Convert(args[0], t) + " * sign(dot(" + Convert(args[1], t) + ", " + Convert(args[2], t) +
                        ")))",
                    t};
        }
        if (name == "saturate") {
            count(1);
            Type t = floatOf(args[0]);
            const std::string x = Convert(args[0], t);
            if (t.matrix) return {ColumnHelper("saturate", t, 1, "clamp(@0, 0.0, 1.0)") + "(" + x + ")", t};
            return {"clamp(" + x + ", 0.0, 1.0)", t};
        }
        if (name == "log10") {
            count(1);
            Type t = floatOf(args[0]);
            // The factor is 1 / ln 10, so log10(100) is 4.60517 * 0.4342944819, or 2.
            return {"(" + ColumnCall("log", t, {Convert(args[0], t)}) + " * 0.4342944819)", t};
        }
        if (name == "any" || name == "all") {
            count(1);
            const Expr& a = args[0];
            if (a.type.Scalar()) return {"(" + Convert(a, ScalarOf(kBool)) + ")", ScalarOf(kBool)};
            if (a.type.matrix) return {AnyAll(name, a), ScalarOf(kBool)};
            if (!a.type.Vector()) Fail("'" + name + "' of a non-vector");
            return {name + "(" + Convert(a, a.type.WithBase(kBool)) + ")", ScalarOf(kBool)};
        }
        if (name == "clip") {
            count(1);
            if (stage_ != Stage::Pixel) Fail("'clip' outside the pixel stage");
            Type t = floatOf(args[0]);
            const std::string x = Convert(args[0], t);
            // The result is void, so the matrix helper runs kv_clip for each column as a
            // statement.
            if (t.matrix) return {ColumnHelper("clip", t, 1, "kv_clip(@0)", true) + "(" + x + ")", Type{kVoid}};
            return {"kv_clip(" + x + ")", Type{kVoid}};
        }
        if (name == "sincos") {
            count(3);
            Type t = floatOf(args[0]);
            for (size_t k = 1; k < 3; ++k)
                if (!args[k].lvalue || !args[k].type.Numeric() || args[k].type.matrix != t.matrix)
                    Fail("argument " + std::to_string(k + 1) + " of 'sincos' must be a variable");
            const std::string x = Convert(args[0], t);
            // Two assignments joined by a comma, the sine going to the second argument and the
            // cosine to the third. Each is converted to the type of its variable, as the two may
            // differ in base from x.
            return {"(" + args[1].code + " = " + Convert({ColumnCall("sin", t, {x}), t}, args[1].type) + ", " +
                        args[2].code + " = " + Convert({ColumnCall("cos", t, {x}), t}, args[2].type) + ")",
                    Type{kVoid}};
        }
        if (name == "transpose" || name == "determinant") {
            count(1);
            if (!args[0].type.matrix) Fail("'" + name + "' of a non-matrix");
            if (name == "determinant") {
                if (args[0].type.rows != args[0].type.cols) Fail("'determinant' of a non-square matrix");
                return {"determinant(" + args[0].code + ")", ScalarOf(kFloat)};
            }
            // Rows and columns change places: a float2x3 gives a float3x2.
            Type t = MatrixOf(args[0].type.cols, args[0].type.rows);
            return {"transpose(" + args[0].code + ")", t};
        }
        for (const Componentwise& c : kComponentwise) {
            if (name != c.name) continue;
            count(size_t(c.args));
            if (PixelOnly(name) && stage_ != Stage::Pixel) Fail("'" + name + "' outside the pixel stage");
            Type t = args[0].type;
            // All arguments are brought to one type before the call, since GLSL's overloads seldom
            // mix them: clamp(v, 0, 1) on a float3 becomes clamp(h_v, vec3(0), vec3(1)).
            for (const Expr& a : args) t = Common(t, a.type, kInt);
            // With keepsInt false integers are computed as floats: pow(2, 3) becomes pow(float(2),
            // float(3)).
            if (!c.keepsInt || t.base == kBool) t.base = kFloat;
            if (t.matrix && VectorOnly(name)) Fail("'" + name + "' of a matrix");
            std::vector<std::string> list;
            for (const Expr& a : args) list.push_back(Convert(a, t));
            return {ColumnCall(c.glsl, t, list), t};
        }
        // Only chooses the better message. The shader has a function of this name, but none takes
        // this number of arguments and no intrinsic answered to it either.
        for (const Function& f : functions_)
            if (f.name == name)
                Fail("'" + name + "': no matching " + std::to_string(args.size()) + " parameter function");
        Fail("unknown function '" + name + "'");
    }

    // any and all of a matrix: of its elements.
    std::string AnyAll(const std::string& name, const Expr& a) {
        const std::string matrix = GlslType(a.type), fn = "kv_" + name + "_" + matrix;
        // On a float2x2 `all` becomes all(notEqual(m[0], vec2(0.0))) && all(notEqual(m[1],
        // vec2(0.0))); `any` joins the columns with ||.
        if (helperNames_.insert(fn).second) {
            std::string text = "bool " + fn + "(" + matrix + " m) { return ";
            for (int c = 0; c < a.type.cols; ++c)
                text += (c ? (name == "all" ? " && " : " || ") : "") + name + "(" +
                        NonZero(a.type, "m[" + std::to_string(c) + "]") + ")";
            helpers_ += text + "; }\n";
        }
        return fn + "(" + a.code + ")";
    }

    Expr Multiply(const Expr& a, const Expr& b) {
        Type x = a.type, y = b.type;
        if (!x.Numeric() || !y.Numeric()) Fail("'mul' of a non-number");
        // With a scalar on either side mul is the ordinary product and keeps integers; the other
        // cases are computed in floats.
        if (x.Scalar() || y.Scalar()) {
            Type t = Common(x, y, kInt);
            return {"(" + Convert(a, x.Scalar() ? ScalarOf(t.base) : t) + " * " +
                        Convert(b, y.Scalar() ? ScalarOf(t.base) : t) + ")",
                    t};
        }
        Expr fa = Converted(a, x.WithBase(kFloat)), fb = Converted(b, y.WithBase(kFloat));
        // Two vectors are a row times a column, which is their dot product.
        if (!x.matrix && !y.matrix) {
            if (x.cols != y.cols) Fail("'mul' of vectors of different sizes");
            return {"dot(" + fa.code + ", " + fb.code + ")", ScalarOf(kFloat)};
        }
        // A vector is a row on the left and a column on the right.
        int leftCols = x.cols, rightRows = y.matrix ? y.rows : y.cols;
        // The inner sizes must agree. mul of a float3 and a float3x4 has 3 and 3, and gives a
        // float4.
        if (leftCols != rightRows) Fail("'mul' of mismatched sizes");
        Type t;
        if (!x.matrix) t = VectorOf(kFloat, y.cols);
        else if (!y.matrix) t = VectorOf(kFloat, x.rows);
        else t = MatrixOf(x.rows, y.cols);
        if (t.matrix && (t.rows == 1 || t.cols == 1)) Fail("'mul' giving a one-row matrix is not supported");
        // The GLSL matrix has the same rows and columns as the HLSL one, so the operands keep
        // their order, and GLSL too reads a vector on the left as a row.
        return {"(" + fa.code + " * " + fb.code + ")", t};
    }

    Expr CallUser(int index, const std::vector<Expr>& args) {
        const Function& f = functions_[size_t(index)];
        // Catches a function that calls itself. Calls that come back through other functions are
        // found by RefuseRecursion, once all the functions are known.
        if (function_ == &f) Fail("recursive call to '" + f.name + "': recursion is not allowed");
        (function_ ? function_->callees : staticCallees_).insert(index);
        // A GLSL constant cannot be made from a call to a function of the shader, so a call counts
        // as reading a variable.
        ++variableReads_;
        // Counted whether or not the function writes anything: an effect too many costs only a
        // helper call, while one too few could skip an evaluation.
        ++effects_;
        std::string list;
        for (size_t k = 0; k < args.size(); ++k) {
            const Param& p = f.params[k];
            std::string code;
            // An out or inout argument is handed over as it is, since a converted value would not
            // be a variable to write to.
            if (p.qualifier != "in") {
                if (!args[k].lvalue || args[k].type != p.type)
                    Fail("argument " + std::to_string(k + 1) + " of '" + f.name + "' must be a variable of type '" +
                         TypeText(p.type) + "'");
                code = args[k].code;
            } else if (p.type.base == kStruct || p.type.base == kSampler || p.type.array) {
                if (args[k].type != p.type) Fail("argument " + std::to_string(k + 1) + " of '" + f.name + "'");
                code = args[k].code;
            } else {
                code = Convert(args[k], p.type);
            }
            list += (list.empty() ? "" : ", ") + code;
        }
        // GLSL has no default parameters, so the GLSL text of each value left out is written into
        // the call.
        for (size_t k = args.size(); k < f.params.size(); ++k) {
            if (f.params[k].defaultValue.empty())
                Fail("argument " + std::to_string(k + 1) + " of '" + f.name + "' is missing");
            list += (list.empty() ? "" : ", ") + f.params[k].defaultValue;
        }
        return {Prefixed(f.name) + "(" + list + ")", f.result};
    }

    // ---- Declarations ----
    // An array size after a name; a typedef may have made the type an
    // array already.
    void ApplyArray(Type* type) {
        // 0 means that no size was written, in which case a typedef's array size stays as it was.
        const int n = ArraySize();
        if (!n) return;
        if (type->array) Fail("arrays of arrays are not supported");
        type->array = n;
    }

    // A variable's array size, which `[]` leaves to the braced list of
    // initial values after it.
    void VariableArray(Type* type, const std::string& name) {
        if (!(Is("[") && Ahead(1).text == "]")) return ApplyArray(type);
        if (type->array) Fail("arrays of arrays are not supported");
        pos_ += 2;
        if (!Is("=") || Ahead(1).text != "{") Fail("array '" + name + "' needs a size or a braced list of values");
        // The list is read ahead for its values, then again as the initialiser.
        const size_t saved = pos_;
        // Skips the `=` and the `{` to reach the first value.
        pos_ += 2;
        Flat flat;
        FlatValues(&flat.values);
        // Back to the `=`, where the caller expects to find the initial value.
        pos_ = saved;
        uint64_t total = 0;
        for (const Expr& v : flat.values) total += ScalarCount(v.type);
        // float2 a[] = {1, 2, 3, 4} holds 4 numbers at 2 for each element, so the size is 2. A
        // list that does not divide evenly is refused.
        const uint64_t each = ScalarCount(type->Element());
        if (each == 0 || total == 0 || total % each || total / each > 4096) Fail("wrong number of initial values");
        type->array = int(total / each);
    }

    // A size is an integer constant expression: numbers and integer
    // constants (static const int) with the operators.
    int ArraySize() {
        // 0 cannot be confused with a written size, because sizes below 1 are refused below.
        if (!Accept("[")) return 0;
        int64_t n = 0;
        if (!ConstantInteger(0, &n)) Fail("array sizes must be integer constants");
        if (n <= 0 || n > 4096) Fail("array size out of range");
        Expect("]");
        return int(n);
    }

    std::string Semantic() {
        std::string name = Name();
        // Gives every semantic one spelling, upper case with an index, so that the stages and
        // tables can compare plain strings: texcoord becomes TEXCOORD0, SV_Position POSITION0 and
        // SV_Target1 COLOR1.
        std::string upper;
        for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "SV_POSITION") upper = "POSITION";
        if (upper.rfind("SV_TARGET", 0) == 0) upper = "COLOR" + upper.substr(9);
        if (upper.empty() || !std::isdigit(static_cast<unsigned char>(upper.back()))) upper += "0";
        return upper;
    }

    // An initialiser: an expression, or a braced list for vectors, matrices
    // and arrays.
    std::string Initialiser(const Type& type) {
        Nested nested(this);
        // Without a brace the value is one expression, converted by the implicit rules.
        if (!Accept("{")) return Convert(Assignment(), type);
        if (type.base == kStruct || type.array) return FlatInitialiser(type);
        std::vector<Expr> values;
        do {
            // A comma before the closing brace is allowed.
            if (Is("}")) break;
            values.push_back(Assignment());
        } while (Accept(","));
        Expect("}");
        // The constructor rules apply, so the values must hold exactly as many numbers as the
        // type, or be a single scalar.
        return Construct(type, values).code;
    }

    // The values of a braced list, nested lists flattened, and how far
    // Assemble has taken them: a value is taken whole where it has the
    // shape wanted, else number by number.
    struct Flat {
        std::vector<Expr> values;
        size_t next = 0;           // the value the numbers come from next
        // Empty exactly when the next number starts a fresh value. Assemble takes a value whole
        // only in that state.
        std::vector<Expr> numbers;  // of the value being taken apart
        size_t number = 0;
    };

    // A braced list for a struct or an array: its values fill the members
    // and elements in order, however the list nests them.
    std::string FlatInitialiser(const Type& type) {
        Flat flat;
        FlatValues(&flat.values);
        std::string code = Assemble(type, &flat);
        // Every value must have been used, and the last one to its end.
        if (flat.next != flat.values.size() || !flat.numbers.empty()) Fail("wrong number of initial values");
        return code;
    }

    // The values of a braced list (after its '{'), nested lists flattened.
    void FlatValues(std::vector<Expr>* values) {
        Nested nested(this);
        do {
            if (Is("}")) break;
            // Inner braces only group: {{1, 2}, {3, 4}} gives the same values as {1, 2, 3, 4}.
            if (Accept("{")) FlatValues(values);
            else values->push_back(Assignment());
        } while (Accept(","));
        Expect("}");
    }

    // The numbers a value of type t holds, at most kMaxCount (nested arrays
    // of structs could hold more than 64 bits count).
    static constexpr uint64_t kMaxCount = uint64_t(1) << 32;
    uint64_t ScalarCount(const Type& t) const {
        // A struct of float3 a and float b[2] counts 3 + 2 = 5, and an array of two such structs
        // 10.
        uint64_t count = 0;
        if (t.base == kStruct)
            for (const Field& f : structs_[size_t(t.structId)].fields) count += ScalarCount(f.type);
        else if (t.Element().Numeric())
            count = uint64_t(t.rows) * t.cols;
        else
            Fail("an initial value of type '" + TypeText(t) + "'");
        // The cap is applied at every level of nesting, which keeps the products small: 2^32 times
        // the largest array size, 4096, is 2^44.
        return std::min(count * uint64_t(std::max(t.array, 1)), kMaxCount);
    }

    // A value's numbers in order: a matrix's row by row.
    void Numbers(const Expr& e, std::vector<Expr>* numbers) {
        const Type& t = e.type;
        if (t.array) {
            // Calls itself on each element, so arrays of vectors or structs come apart down to
            // single numbers.
            for (int k = 0; k < t.array; ++k) Numbers({e.code + "[" + std::to_string(k) + "]", t.Element()}, numbers);
        } else if (t.base == kStruct) {
            for (const Field& f : structs_[size_t(t.structId)].fields) Numbers({e.code + "." + Prefixed(f.name), f.type}, numbers);
        } else if (!t.Numeric()) {
            Fail("an initial value of type '" + TypeText(t) + "'");
        } else if (t.matrix) {
            // Walks by rows, the order of HLSL lists, but writes the column index first, as GLSL
            // wants it.
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.cols; ++c)
                    numbers->push_back({e.code + "[" + std::to_string(c) + "][" + std::to_string(r) + "]", ScalarOf(kFloat)});
        } else if (t.cols == 1) {
            numbers->push_back({"(" + e.code + ")", t});
        } else {
            for (int c = 0; c < t.cols; ++c) numbers->push_back({e.code + "[" + std::to_string(c) + "]", ScalarOf(t.base)});
        }
    }

    // A value of type t made of the flat values from where *flat stands.
    std::string Assemble(const Type& t, Flat* flat) {
        Nested nested(this);
        // Taking a value whole is possible only at its beginning. While numbers of the last value
        // are left over, the code below goes on with those.
        if (flat->numbers.empty() && flat->next < flat->values.size()) {
            const Expr& whole = flat->values[flat->next];
            // A struct must be the same struct. For numbers only the shape has to match, and
            // Convert changes the base where needed.
            const bool sameShape = t.base == kStruct ? whole.type == t
                                                     : t.Numeric() && whole.type.Numeric() &&
                                                           whole.type.matrix == t.matrix &&
                                                           whole.type.rows == t.rows && whole.type.cols == t.cols;
            if (sameShape) {
                ++flat->next;
                return t.base == kStruct ? whole.code : Convert(whole, t);
            }
        }
        if (t.array) {
            std::string list;
            // The elements are built in order from the one shared Flat, each continuing where the
            // one before stopped.
            for (int k = 0; k < t.array; ++k) list += (k ? ", " : "") + Assemble(t.Element(), flat);
            return GlslType(t.Element()) + "[" + std::to_string(t.array) + "](" + list + ")";
        }
        if (t.base == kStruct) {
            std::string list;
            for (const Field& f : structs_[size_t(t.structId)].fields)
                list += (list.empty() ? "" : ", ") + Assemble(f.type, flat);
            return GlslType(t) + "(" + list + ")";
        }
        if (!t.Numeric()) Fail("'" + TypeText(t) + "' cannot be initialised from a list");
        std::vector<Expr> parts;
        // Takes one number at a time and opens the next value when the last is used up. For a
        // float3 from {a, 1} with a float2 a, the numbers are h_a[0], h_a[1] and 1.
        for (int k = 0; k < t.rows * t.cols; ++k) {
            if (flat->numbers.empty()) {
                if (flat->next == flat->values.size()) Fail("wrong number of initial values");
                Numbers(flat->values[flat->next++], &flat->numbers);
                flat->number = 0;
            }
            parts.push_back(Converted(flat->numbers[flat->number++], ScalarOf(t.base)));
            // Cleared as soon as its last number is taken, so that the next member or element may
            // again take a value whole.
            if (flat->number == flat->numbers.size()) flat->numbers.clear();
        }
        return Construct(t, parts).code;
    }

    void TopLevel() {
        if (Accept(";")) return;
        // Written before each outer declaration, even one that adds no GLSL of its own.
        MarkLine();
        if (Accept("struct")) {
            StructDeclaration();
            return;
        }
        if (Accept("typedef")) return Typedef();
        bool isStatic = false, isConst = false, isUniform = false, rowMajor = Cur().rowMajorPacking;
        for (;;) {
            if (Accept("static")) isStatic = true;
            else if (Accept("const")) isConst = true;
            else if (Accept("row_major")) rowMajor = true;
            else if (Accept("column_major")) rowMajor = false;
            else if (Accept("uniform") || Accept("extern") || Accept("inline")) isUniform = true;
            else break;
        }
        Type type;
        if (!TryType(&type)) Fail("unexpected '" + Cur().text + "' at the outer level");
        // Kept with the uniform because registers are given out after the whole source has been
        // read, when the cursor no longer tells the line.
        int line = Cur().line;
        std::string name = Name();
        if (Is("(")) return FunctionDefinition(type, name);
        // A global const with a value is a constant; other globals are
        // uniforms unless static.
        for (;;) {
            // A copy for each name, since in `float a, b[2]` the size belongs to b alone.
            Type t = type;
            VariableArray(&t, name);
            // A static sampler is still a sampler of the device.
            bool constantValue = (isStatic || (isConst && Is("="))) && t.base != kSampler;
            if (t.base == kTexture) {
                TextureDeclaration(t, name);
            } else if (constantValue) {
                // Annotations stand between the name and its value, so they have to be skipped
                // before the `=` is looked for.
                SkipAnnotation();
                StaticGlobal(t, name, isConst);
            } else {
                (void)isUniform;
                UniformDeclaration(t, name, line, rowMajor);
            }
            if (!Accept(",")) break;
            line = Cur().line;
            name = Name();
        }
        Expect(";");
    }

    // A static global: a constant when its value is one; any other
    // initial value (one that reads a uniform, say) is given on entry,
    // after the uniforms are read.
    void StaticGlobal(const Type& t, const std::string& name, bool isConst) {
        std::string decl = GlslType(t.Element()) + " " + Prefixed(name) + (t.array ? "[" + std::to_string(t.array) + "]" : "");
        Symbol symbol{t, Prefixed(name), -1, isConst};
        if (Accept("=")) {
            bool constant = false;
            const std::string value = InitialiserOf(t, &constant, &symbol);
            // Both are needed for a GLSL const: the source says const, and the text depends on
            // nothing known only at run time.
            if (isConst && constant) {
                decl = "const " + decl + " = " + value;
                symbol.glslConstant = true;
            } else {
                // Collected in source order and run by kv_InitStatics, so a static may read
                // uniforms and the statics given before it.
                staticInits_ += "    " + Prefixed(name) + " = " + value + ";\n";
            }
        } else if (isConst) {
            Fail("constant '" + name + "' without a value");
        }
        body_ += decl + ";\n";
        // Declared only after its value has been read, so the value cannot refer to the name being
        // declared.
        Declare(name, symbol);
    }

    // A uniform: `name` in the constant table; the source calls it
    // `symbolName` and the GLSL `glslName` (both `name` when empty).
    void UniformDeclaration(const Type& t, const std::string& name, int line, bool rowMajor,
                            std::string symbolName = "", std::string glslName = "") {
        if (symbolName.empty()) symbolName = name;
        if (glslName.empty()) glslName = Prefixed(name);
        // Checked here, where the member can be named. LoadValue can fill numbers, vectors,
        // matrices and arrays of these.
        if (t.base == kStruct)
            for (const Field& f : structs_[size_t(t.structId)].fields)
                if (!f.type.Numeric() && !(f.type.array && f.type.Element().Numeric()))
                    Fail("member '" + f.name + "' of a struct uniform must be a number, vector or matrix");
        if (t.base == kVoid) Fail("'void' variable");
        Uniform u{name, t, 0, -1, line, rowMajor && t.matrix};
        if (Accept(":")) {
            if (!Accept("register")) Fail("semantics on uniforms are not supported");
            Expect("(");
            // The tokeniser gives register(c12) as one name, which is split into the kind 'c' and
            // the digits "12".
            std::string reg = Name();
            char kind = char(std::tolower(static_cast<unsigned char>(reg[0])));
            if (!std::strchr("cibs", kind) || reg.size() < 2) Fail("invalid register '" + reg + "'");
            u.registerKind = kind;
            const std::string digits = reg.substr(1);
            // At most three digits are allowed, so atoi cannot overflow; the value must also be no
            // more than 255.
            if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos ||
                std::atoi(digits.c_str()) > 255)
                Fail("invalid register '" + reg + "'");
            u.registerIndex = std::atoi(digits.c_str());
            Expect(")");
        }
        SkipAnnotation();
        // Direct3D 9 leaves default values to the application: registers
        // start at zero whatever the source says.
        if (Accept("=")) {
            if (t.base == kSampler) SamplerStateBlock(&u);
            else (void)Initialiser(t);
        }
        // Taken before the push, so it is the position the uniform will have. The symbol and the
        // placeholder both carry it.
        int index = int(uniforms_.size());
        u.glsl = glslName;
        uniforms_.push_back(u);
        // A sampler's name depends on its register and on the kind its first lookup gives it,
        // neither of which is settled yet. A placeholder holds its place until AllocateRegisters
        // or UnreadSamplers replaces it.
        std::string glsl = t.base == kSampler ? "@S" + std::to_string(index) + "@" : glslName;
        // Any other uniform becomes an ordinary GLSL global that kv_LoadUniforms fills from the
        // register arrays on entry, so the shader may assign to it without touching the registers.
        if (t.base != kSampler)
            body_ += GlslType(t.Element()) + " " + glsl + (t.array ? "[" + std::to_string(t.array) + "]" : "") + ";\n";
        Declare(symbolName, {t, glsl, index, false});
    }

    // Annotations after a declaration, `< type name = value; ... >`, are
    // read and left: they are for tools, not the device.
    void SkipAnnotation() {
        if (!Is("<")) return;
        // Kept for the message: if the closing '>' is missing, the cursor runs to the end of the
        // source, far from the annotation.
        const int line = Cur().line;
        ++pos_;
        // entryEnd tells whether the token just passed was a ';', or whether the annotation has
        // only begun. Only there can '>' close it, so a '>' inside a value is passed over.
        for (bool entryEnd = true;; entryEnd = Is(";"), ++pos_) {
            if (At(Token::End)) throw Failure{line, "an annotation without its closing '>'"};
            if (entryEnd && Is(">")) break;
            if (entryEnd && Is(">=")) {  // `;>=` closes the annotation and starts the value
                // The token is changed in place to the `=` that remains, and the cursor stays on
                // it for the caller to read the initial value.
                t_[pos_].text = "=";
                return;
            }
        }
        ++pos_;
    }

    // texture t; a name for sampler_state blocks to give the sampler.
    void TextureDeclaration(const Type& t, const std::string& name) {
        if (t.array) Fail("texture arrays are not supported");
        // The register is read for its form only; textures get no register of their own.
        if (Accept(":")) {
            Expect("register");
            Expect("(");
            (void)Name();
            Expect(")");
        }
        SkipAnnotation();
        if (Is("=")) Fail("texture '" + name + "' cannot take a value");
        // The empty GLSL text is never used: GlslType refuses the type, and only sampler_state
        // blocks look the name up.
        Declare(name, {t, "", -1, true});
    }

    // sampler_state { Texture = <t>; MinFilter = LINEAR; AddressU = CLAMP; ... }
    void SamplerStateBlock(Uniform* u) {
        if (u->type.array) Fail("sampler arrays cannot take a sampler_state");
        Expect("sampler_state");
        Expect("{");
        while (!Accept("}")) {
            if (At(Token::End)) Fail("'}' expected at the end of the source");
            const std::string state = Lower(Name());
            Expect("=");
            if (state == "texture") {
                // The texture may be written <t>, (t) or bare, and the matching bracket is
                // required afterwards.
                const bool angle = Accept("<"), paren = !angle && Accept("(");
                const std::string texture = Name();
                if (angle) Expect(">");
                if (paren) Expect(")");
                // The texture must be declared before the sampler that names it.
                const Symbol* found = Find(texture);
                if (!found || found->type.base != kTexture) Fail("'" + texture + "' is no texture");
                u->texture = texture;
            } else {
                u->samplerStates.push_back(SamplerStateValue(state));
            }
            Expect(";");
        }
    }

    std::pair<gpu::SamplerState, uint32_t> SamplerStateValue(const std::string& state) {
        using gpu::SamplerState;
        static const std::pair<const char*, SamplerState> kStates[] = {
            {"minfilter", SamplerState::MinFilter}, {"magfilter", SamplerState::MagFilter},
            {"mipfilter", SamplerState::MipFilter}, {"addressu", SamplerState::AddressU},
            {"addressv", SamplerState::AddressV},   {"addressw", SamplerState::AddressW},
            {"bordercolor", SamplerState::BorderColor}, {"maxanisotropy", SamplerState::MaxAnisotropy},
            {"maxmiplevel", SamplerState::MaxMipLevel}, {"mipmaplodbias", SamplerState::MipMapLodBias}};
        const auto* found = std::find_if(std::begin(kStates), std::end(kStates),
                                         [&](const auto& k) { return state == k.first; });
        if (found == std::end(kStates)) Fail("sampler state '" + state + "' is not supported");
        const SamplerState which = found->second;
        // These four states take numbers; the remaining ones take words from the two tables below.
        if (which == SamplerState::BorderColor || which == SamplerState::MaxAnisotropy ||
            which == SamplerState::MaxMipLevel || which == SamplerState::MipMapLodBias) {
            // If the value turns out not to be a whole number, the cursor goes back here so that
            // the message names its line.
            const size_t from = pos_;
            const bool negative = Accept("-");
            if (!At(Token::Number)) Fail("sampler state '" + state + "' takes a number");
            bool isFloat = false;
            const std::string number = NumberCode(t_[pos_++].text, &isFloat);
            if (which == SamplerState::MipMapLodBias) {
                float bias = std::strtof(number.c_str(), nullptr) * (negative ? -1.0f : 1.0f);
                // The bias travels as the bit pattern of the float inside a 32-bit value, so -1.0
                // is passed as 0xBF800000.
                uint32_t bits;
                std::memcpy(&bits, &bias, sizeof bits);
                return {which, bits};
            }
            // Base 0 accepts hexadecimal too, the usual form of a border colour.
            const unsigned long long v = std::strtoull(number.c_str(), nullptr, 0);
            if (negative || isFloat || v > UINT32_MAX) {
                pos_ = from;
                Fail("sampler state '" + state + "' takes a whole number");
            }
            return {which, uint32_t(v)};
        }
        const std::string value = Lower(Name());
        const bool filter = which == SamplerState::MinFilter || which == SamplerState::MagFilter ||
                            which == SamplerState::MipFilter;
        static const std::pair<const char*, uint32_t> kFilters[] = {
            {"none", uint32_t(gpu::TextureFilter::None)}, {"point", uint32_t(gpu::TextureFilter::Point)},
            {"linear", uint32_t(gpu::TextureFilter::Linear)}, {"anisotropic", uint32_t(gpu::TextureFilter::Anisotropic)}};
        static const std::pair<const char*, uint32_t> kAddresses[] = {
            {"wrap", uint32_t(gpu::TextureAddress::Wrap)}, {"mirror", uint32_t(gpu::TextureAddress::Mirror)},
            {"clamp", uint32_t(gpu::TextureAddress::Clamp)}, {"border", uint32_t(gpu::TextureAddress::Border)}};
        // Both tables must have the same number of entries: the size is part of the span's type,
        // and the two sides of ?: need one type.
        for (const auto& [name, v] : filter ? std::span(kFilters) : std::span(kAddresses))
            if (value == name) return {which, v};
        Fail("'" + value + "' is not supported for sampler state '" + state + "'");
    }

    static std::string Lower(std::string s) {
        // The cast is needed because tolower is undefined for negative char values.
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // Innermost scope first, so a local name hides a global one; null when the name is not
    // declared.
    const Symbol* Find(const std::string& name) const {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            auto found = scope->find(name);
            if (found != scope->end()) return &found->second;
        }
        return nullptr;
    }

    void Declare(const std::string& name, const Symbol& symbol) {
        // Only the innermost scope is checked. A block may reuse a name from outside it, which
        // then hides the outer one.
        if (scopes_.back().count(name)) Fail("redefinition of '" + name + "'");
        scopes_.back()[name] = symbol;
    }

    // typedef T Name[, Name2[n]]; T may be a struct defined on the spot.
    void Typedef() {
        Type type;
        if (Accept("struct")) {
            if (Is("{")) Fail("a struct in a typedef needs a name of its own");
            // The ';' belongs to the typedef and comes after the new names, so the struct must not
            // expect it.
            type = StructDeclaration(false);
        } else if (!TryType(&type)) {
            Fail("a type expected after 'typedef' before '" + Cur().text + "'");
        }
        do {
            const std::string name = Name();
            // A copy for each name, as the array size applies to that name alone.
            Type t = type;
            ApplyArray(&t);
            Symbol symbol{t, "", -1, true};
            symbol.typeName = true;
            Declare(name, symbol);
        } while (Accept(","));
        Expect(";");
    }

    // Reads a struct definition after 'struct'; `alone` when it is a
    // declaration of its own, ending with ';'.
    Type StructDeclaration(bool alone = true) {
        StructDef def;
        def.name = Name();
        Expect("{");
        std::string text = "struct " + Prefixed(def.name) + " {\n";
        while (!Accept("}")) {
            bool rowMajor = Cur().rowMajorPacking;
            std::string interpolation;
            for (;;) {
                if (Accept("row_major")) rowMajor = true;
                else if (Accept("column_major")) rowMajor = false;
                else if (!Interpolation(&interpolation)) break;
            }
            Type type;
            if (!TryType(&type)) Fail("a member type expected before '" + Cur().text + "'");
            if (type.base == kSampler || type.base == kVoid) Fail("invalid member type");
            do {
                Field f;
                f.name = Name();
                f.type = type;
                f.rowMajor = rowMajor && type.matrix;
                f.interpolation = interpolation;
                ApplyArray(&f.type);
                if (Accept(":")) f.semantic = Semantic();
                text += "    " + GlslType(f.type.Element()) + " " + Prefixed(f.name) +
                        (f.type.array ? "[" + std::to_string(f.type.array) + "]" : "") + ";\n";
                def.fields.push_back(f);
            } while (Accept(","));
            Expect(";");
        }
        if (alone) Expect(";");
        // Added after the closing brace, so a struct cannot have a member of its own type.
        structs_.push_back(def);
        // Goes to body_ in the place where the source has it, ahead of everything that can use the
        // type.
        body_ += text + "};\n";
        Type type{kStruct};
        type.structId = int(structs_.size() - 1);
        return type;
    }

    // Interpolation modifiers: GLSL's qualifier for each ("" for linear,
    // the default); false when the cursor is at none.
    bool Interpolation(std::string* qualifier) {
        static const std::pair<const char*, const char*> kModifiers[] = {
            {"linear", ""}, {"centroid", "centroid"}, {"nointerpolation", "flat"}, {"noperspective", "noperspective"}};
        for (const auto& [hlsl, glsl] : kModifiers)
            if (Accept(hlsl)) {
                // "centroid" goes last: GLSL writes `flat centroid in`.
                const std::string word = glsl;
                // `centroid nointerpolation` first gives "centroid" and then "flat centroid"; the
                // other order gives the same text.
                if (word == "centroid") *qualifier = qualifier->empty() ? word : *qualifier + " " + word;
                else if (!word.empty()) *qualifier = qualifier->empty() ? word : word + " " + *qualifier;
                return true;
            }
        if (Is("sample")) Fail("'sample' is not supported");
        return false;
    }

    Param Parameter(bool entry) {
        Param p;
        // Input is the default. Modifiers may come in any order, and the loop ends at the first
        // token that is none.
        p.qualifier = "in";
        bool uniform = false;
        for (;;) {
            if (Accept("out")) p.qualifier = "out";
            else if (Accept("inout")) p.qualifier = "inout";
            else if (Accept("in")) continue;
            else if (Accept("const")) p.isConst = true;
            else if (Accept("uniform")) uniform = true;
            else if (!Interpolation(&p.interpolation)) break;
        }
        if (p.isConst && p.qualifier != "in") Fail("a const parameter cannot be '" + p.qualifier + "'");
        if (!TryType(&p.type)) Fail("a parameter type expected before '" + Cur().text + "'");
        // A declaration may leave the names out.
        if (At(Token::Identifier) && !Is("uniform")) p.name = Name();
        ApplyArray(&p.type);
        if (Accept(":")) p.semantic = Semantic();
        if (Accept("=")) {
            if (p.qualifier != "in") Fail("an out parameter cannot take a default value");
            // Kept as GLSL text, already converted to the parameter's type, for CallUser to
            // insert.
            p.defaultValue = Initialiser(p.type);
        }
        // Only the entry point turns `uniform` into a uniform of the shader. On other functions
        // the word is read and the parameter stays an ordinary input.
        if (uniform && entry) {
            if (p.qualifier != "in" || p.name.empty()) Fail("a uniform parameter must be a named input");
            // A constant of the entry point, named as the compiler lists it.
            p.qualifier = "uniform";
        }
        return p;
    }

    void FunctionDefinition(const Type& result, const std::string& name) {
        Function f;
        f.name = name;
        f.result = result;
        Expect("(");
        // Opened before the parameters are read, because uniform parameters of main are declared
        // in it at once. The body shares this scope.
        scopes_.emplace_back();
        std::vector<Param> uniformParams;
        // f(void) means no parameters. The second token is checked too, so that only the bare word
        // is skipped.
        if (Is("void") && Ahead(1).text == ")") ++pos_;
        if (!Accept(")")) {
            do {
                const int line = Cur().line;
                Param p = Parameter(name == "main");
                if (p.qualifier == "uniform") {
                    // A uniform parameter `x` of main is listed as $x in the constants, called x
                    // in the source and kv_param_x in the GLSL. It is left out of the function's
                    // own parameters.
                    UniformDeclaration(p.type, "$" + p.name, line, p.type.matrix && Cur().rowMajorPacking,
                                       p.name, "kv_param_" + p.name);
                    continue;
                }
                f.params.push_back(p);
            } while (Accept(","));
            Expect(")");
        }
        if (Accept(":")) f.semantic = Semantic();
        std::string params;
        for (const Param& p : f.params)
            params += std::string(params.empty() ? "" : ", ") + (p.isConst ? "const " : "") + p.qualifier + " " +
                      GlslType(p.type.Element()) +
                      (p.name.empty() ? "" : " " + Prefixed(p.name)) +
                      (p.type.array ? "[" + std::to_string(p.type.array) + "]" : "");
        const std::string header = GlslType(result) + " " + Prefixed(name) + "(" + params + ")";
        // Registered before the body is read, so that a call of the function to itself inside the
        // body is recognised.
        const int index = DeclaredFunction(f);
        if (Accept(";")) {
            // A declaration before the body: GLSL takes it as it is.
            body_ += header + ";\n";
            scopes_.pop_back();
            return;
        }
        Function& defined = functions_[size_t(index)];
        if (defined.defined) Fail("function '" + name + "' already has a body");
        defined.defined = true;
        // The names come from the definition, since an earlier declaration may have left them out
        // or used others.
        for (size_t k = 0; k < f.params.size(); ++k) {
            const Param& p = f.params[k];
            if (p.name.empty()) Fail("parameter " + std::to_string(k + 1) + " of '" + name + "' has no name");
            defined.params[k].name = p.name;
            Declare(p.name, {p.type, Prefixed(p.name), -1, p.isConst});
        }
        // From here on Primary and CallUser note uniforms and callees in this entry. The pointer
        // leads into functions_, which must not grow while the body is read; functions are added
        // only at the outer level, so it does not.
        function_ = &defined;
        // The place before the header, where StaticLocal inserts the globals it needs.
        functionStart_ = body_.size();
        body_ += header + " ";
        // No new scope: the parameters' scope is the body's, so a local with a parameter's name is
        // a redefinition.
        const bool returns = Block(false);
        // The token just passed is the closing brace.
        defined.line = t_[pos_ - 1].line;
        if (result.base != kVoid && !returns) Fail("'" + name + "': not all control paths return a value");
        function_ = nullptr;
        scopes_.pop_back();
    }

    // The function a declaration or definition names: the earlier
    // declaration of the same parameters, or a new one. Default values are
    // given once.
    int DeclaredFunction(const Function& f) {
        for (size_t i = 0; i < functions_.size(); ++i) {
            Function& earlier = functions_[i];
            // Functions of one name but other parameter types or qualifiers are overloads and get
            // entries of their own.
            if (earlier.name != f.name || earlier.params.size() != f.params.size()) continue;
            bool same = true;
            for (size_t k = 0; k < f.params.size(); ++k)
                same &= earlier.params[k].type == f.params[k].type && earlier.params[k].qualifier == f.params[k].qualifier;
            if (!same) continue;
            // GLSL and HLSL do not tell functions apart by their result, so the same parameters
            // must give the same result type.
            if (earlier.result != f.result) Fail("function '" + f.name + "' declared with another result type");
            for (size_t k = 0; k < f.params.size(); ++k) {
                const Param& p = f.params[k];
                if (p.defaultValue.empty()) continue;
                if (!earlier.params[k].defaultValue.empty())
                    Fail("parameter " + std::to_string(k + 1) + " of '" + f.name + "' has its default value twice");
                // Default values from either declaration end up in the one shared entry, where
                // calls look for them.
                earlier.params[k].defaultValue = p.defaultValue;
            }
            if (!f.semantic.empty()) earlier.semantic = f.semantic;
            return int(i);
        }
        functions_.push_back(f);
        return int(functions_.size() - 1);
    }

    // ---- Statements ----
    // Each statement tells whether it always ends its function (by return,
    // discard or a loop without end), which a function with a result must.
    bool Block(bool newScope = true) {
        Expect("{");
        if (newScope) scopes_.emplace_back();
        body_ += "{\n";
        bool returns = false;
        while (!Accept("}")) {
            if (At(Token::End)) Fail("'}' expected at the end of the source");
            // One ending statement makes the whole block end the function. The statements after it
            // are still read and written.
            returns |= Statement();
        }
        body_ += "}\n";
        if (newScope) scopes_.pop_back();
        return returns;
    }

    // Skips the attributes before a statement; true when one of them is for
    // a switch only (named in *switchOnly).
    bool SkipAttributes(std::string* switchOnly) {
        bool onlySwitch = false;
        while (Is("[") && Ahead(1).kind == Token::Identifier) {
            static const char* const kAttributes[] = {"unroll", "loop", "branch", "flatten", "fastopt",
                                                      "allow_uav_condition", "forcecase", "call"};
            bool known = false;
            for (const char* a : kAttributes) known |= Ahead(1).text == a;
            // The cursor stays at the `[` of an attribute not listed here, which Statement then
            // refuses as an expression.
            if (!known) return onlySwitch;
            if (Ahead(1).text == "forcecase" || Ahead(1).text == "call") {
                onlySwitch = true;
                *switchOnly = Ahead(1).text;
            }
            pos_ += 2;
            if (Accept("(")) {
                while (!Accept(")")) ++pos_;
            }
            Expect("]");
        }
        return onlySwitch;
    }

    std::string Condition() {
        Expect("(");
        Expr c = Expression();
        Expect(")");
        // GLSL takes one bool as a condition; a vector would need any or all to say what is meant.
        if (!c.type.Scalar()) Fail("conditions must be scalars");
        return Convert(c, ScalarOf(kBool));
    }

    // The device compiler's messages name the source's lines.
    void MarkLine() { body_ += "\n#line " + std::to_string(Cur().line) + "\n"; }

    bool Statement() {
        Nested nested(this);
        MarkLine();
        std::string attribute;
        const bool switchOnly = SkipAttributes(&attribute);
        if (switchOnly && !Is("switch")) Fail("'[" + attribute + "]' applies to 'switch' only");
        if (Is("{")) return Block();
        // An empty statement writes nothing, which SubStatement allows for with its braces.
        if (Accept(";")) return false;
        if (Accept("if")) {
            body_ += "if (" + Condition() + ") ";
            const bool then = SubStatement();
            if (!Accept("else")) return false;
            body_ += "else ";
            // SubStatement is called first so that the else branch is read even when the first
            // branch does not end the function. Only both together end it.
            return SubStatement() && then;
        }
        if (Accept("while")) {
            const std::string condition = Condition();
            body_ += "while (" + condition + ") ";
            SubStatement();
            // Recognised by the text `true` alone: such a loop does not run out by its condition.
            return condition == "true";
        }
        if (Accept("do")) {
            body_ += "do ";
            const bool returns = SubStatement();
            Expect("while");
            body_ += "while (" + Condition() + ");\n";
            Expect(";");
            // The body of a do loop runs at least once, so if it ends the function, the loop does
            // too.
            return returns;
        }
        if (Accept("for")) {
            // Variables declared in the first clause belong to the
            // enclosing block and outlive the loop, as the compiler's old
            // scope rule has it; so they are declared before the loop.
            Expect("(");
            std::string init;
            if (!Accept(";")) {
                // LocalDeclaration reads its own ';' and writes to body_ ahead of the loop, while
                // an expression is kept as text for the for header.
                if (IsDeclarationAhead()) {
                    inForInit_ = true;
                    LocalDeclaration();
                    inForInit_ = false;
                } else {
                    init = Expression().code;
                    Expect(";");
                }
            }
            // An absent condition stays absent in GLSL, where it means an endless loop as well.
            std::string cond = Is(";") ? "" : Convert(Expression(), ScalarOf(kBool));
            Expect(";");
            std::string step = Is(")") ? "" : Expression().code;
            Expect(")");
            // for (int i = 0; i < 4; ++i) is written as int h_i = 0; followed by for (; (h_i < 4);
            // (++h_i)).
            body_ += "for (" + init + "; " + cond + "; " + step + ") ";
            SubStatement();
            return cond.empty() || cond == "true";
        }
        if (Accept("return")) {
            if (Accept(";")) {
                body_ += "return;\n";
                return true;
            }
            Expr e = Expression();
            Expect(";");
            // Statements are read only inside a function's body, so function_ is set here.
            const Type& r = function_->result;
            // A struct must match exactly. Fail never returns; the empty string after it only
            // gives both sides of ?: a type.
            std::string code = r.base == kStruct ? (e.type == r ? e.code : (Fail("return type mismatch"), ""))
                                                 : Convert(e, r);
            body_ += "return " + code + ";\n";
            return true;
        }
        if (Accept("break")) {
            Expect(";");
            body_ += "break;\n";
            return false;
        }
        if (Accept("continue")) {
            Expect(";");
            body_ += "continue;\n";
            return false;
        }
        if (Accept("discard")) {
            if (stage_ != Stage::Pixel) Fail("'discard' outside the pixel stage");
            Expect(";");
            body_ += "discard;\n";
            // Nothing after a discard runs for this pixel, so it counts as an ending for the check
            // on return values.
            return true;
        }
        if (Accept("switch")) return Switch();
        if (Accept("typedef")) {
            Typedef();
            return false;
        }
        // Tested before the expression case, because a type name can begin either: float3 v is a
        // declaration, float3(1, 2, 3) is not.
        if (IsDeclarationAhead()) {
            LocalDeclaration();
            return false;
        }
        body_ += Expression().code + ";\n";
        Expect(";");
        return false;
    }

    // switch on an integer: the labels are integer constants, and a label
    // that ends the body gets a break after it, as GLSL wants a statement
    // there.
    bool Switch() {
        Expect("(");
        Expr selector = Expression();
        Expect(")");
        if (!selector.type.Scalar() || selector.type.base == kBool) Fail("'switch' needs an integer selector");
        body_ += "switch (" + Convert(selector, ScalarOf(kInt)) + ") {\n";
        Expect("{");
        // One scope for the whole body, as in C: a name declared under one label is known under
        // the later ones.
        scopes_.emplace_back();
        bool labelLast = false, anyLabel = false, hasDefault = false, lastReturns = false;
        while (!Accept("}")) {
            if (At(Token::End)) Fail("'}' expected at the end of the source");
            // Statement writes its own line mark; labels are written here and need one too.
            if (Is("case") || Is("default")) MarkLine();
            if (Accept("case")) {
                Expr label = Ternary();
                if (!label.type.Scalar() || label.type.base == kBool) Fail("'case' needs an integer constant");
                Expect(":");
                body_ += "case " + Convert(label, ScalarOf(kInt)) + ":\n";
                labelLast = anyLabel = true;
            } else if (Accept("default")) {
                Expect(":");
                body_ += "default:\n";
                labelLast = anyLabel = hasDefault = true;
            } else {
                // GLSL allows no statement ahead of the first label.
                if (!anyLabel) Fail("a statement before the first 'case' of a 'switch'");
                lastReturns = Statement();
                labelLast = false;
            }
        }
        if (labelLast) body_ += "break;\n";
        scopes_.pop_back();
        body_ += "}\n";
        // Taken as ending the function when it has a default and its last
        // statement ends it (a case that breaks out is not followed).
        return hasDefault && lastReturns && !labelLast;
    }

    // A statement as the body of if, else or a loop keeps its own scope.
    bool SubStatement() {
        scopes_.emplace_back();
        bool braced = Is("{");
        // One source statement can become none or several in GLSL, as with an empty statement or a
        // static local. The added braces keep whatever comes out inside the if or loop. A source
        // block writes its own.
        if (!braced) body_ += "{\n";
        const bool returns = Statement();
        if (!braced) body_ += "}\n";
        scopes_.pop_back();
        return returns;
    }

    bool IsDeclarationAhead() {
        // These words can only begin a declaration; otherwise a type has to be followed by a name.
        if (Is("const") || Is("static") || Is("row_major") || Is("column_major")) return true;
        size_t saved = pos_;
        Type ignored;
        bool type = TryType(&ignored) && At(Token::Identifier);
        pos_ = saved;
        return type;
    }

    void LocalDeclaration() {
        bool isConst = false, isStatic = false;
        for (;;) {
            if (Accept("const")) isConst = true;
            else if (Accept("row_major") || Accept("column_major")) continue;
            else if (Accept("static")) isStatic = true;
            else break;
        }
        Type type;
        if (!TryType(&type)) Fail("a type expected");
        if (type.base == kSampler || type.base == kVoid || type.base == kTexture) Fail("invalid local variable type");
        // One GLSL declaration for all the names, as a for's first clause
        // takes only one; it is const when every value is a constant.
        std::string names;
        std::vector<std::string> declared;
        // Starts from the source's const and is cleared by the first value that is no GLSL
        // constant.
        bool allConstant = isConst;
        do {
            std::string name = Name();
            Type t = type;
            VariableArray(&t, name);
            // A static const is treated as a plain const: its value cannot change, so it need not
            // outlive the call.
            if (isStatic && !isConst) {
                StaticLocal(t, name);
                continue;
            }
            // A loop's variable may take the name of one declared before it
            // in the block: the later one is read from then on.
            std::string glsl = Prefixed(name);
            if (inForInit_ && scopes_.back().count(name)) {
                glsl = "kv_for" + std::to_string(loopRenames_++) + "_" + name;
                // The old entry is removed so that Declare accepts the name again. The earlier
                // variable keeps its own GLSL name, so code already written still refers to it.
                scopes_.back().erase(name);
            }
            std::string decl = glsl;
            if (t.array) decl.append("[").append(std::to_string(t.array)).append("]");
            Symbol symbol{t, glsl, -1, isConst};
            if (Accept("=")) {
                bool constant = false;
                decl += " = " + InitialiserOf(t, &constant, &symbol);
                allConstant &= constant;
            } else if (isConst) {
                Fail("constant '" + name + "' without a value");
            }
            // A provisional answer, needed at once because a later value in the same declaration
            // may read this name, as in const int a = 2, b = a.
            symbol.glslConstant = allConstant;
            names += (names.empty() ? "" : ", ") + decl;
            Declare(name, symbol);
            declared.push_back(name);
        } while (Accept(","));
        Expect(";");
        // All the names share one GLSL declaration, which is const only if every value allows it.
        // In const float a = 1, b = x with a variable x, the const is dropped, and a must no
        // longer pass for a constant either.
        for (const std::string& name : declared) scopes_.back()[name].glslConstant = allConstant;
        if (!names.empty()) body_ += (allConstant ? "const " : "") + GlslType(type.Element()) + " " + names + ";\n";
    }

    // A static local keeps its value from call to call: a global of its
    // own, given its first value the first time its declaration runs (zero
    // without one).
    void StaticLocal(const Type& t, const std::string& name) {
        if (inForInit_) Fail("a static variable in the first clause of a 'for' is not supported");
        // The number keeps statics of the same name in different functions or blocks apart.
        const std::string global = "kv_static" + std::to_string(staticLocals_++) + "_" + name;
        const std::string set = global + "_set";
        std::string value;
        if (Accept("=")) {
            value = Initialiser(t);
        } else {
            const Type element = t.Element();
            if (!element.Numeric()) Fail("static variable '" + name + "' of type '" + TypeText(t) + "' needs a value");
            // The constructor spreads the zero, and for a matrix sets the diagonal to 0 beside
            // zeros, so every element is 0.
            value = GlslType(element) + "(" + (element.base == kBool ? "false" : "0") + ")";
            if (t.array) {
                std::string list;
                for (int k = 0; k < t.array; ++k) list += (k ? ", " : "") + value;
                value = GlslType(element) + "[" + std::to_string(t.array) + "](" + list + ")";
            }
        }
        const std::string declaration = GlslType(t.Element()) + " " + global +
                                         (t.array ? "[" + std::to_string(t.array) + "]" : "") + ";\nbool " + set +
                                         " = false;\n";
        // GLSL has no static locals, so the variable and its flag become globals placed just
        // before the function being written.
        body_.insert(functionStart_, declaration);
        // Moved past the inserted text, so that it still points to the function's header and a
        // further static lands after this one.
        functionStart_ += declaration.size();
        // For `static int n = 5` the guard reads if (!kv_static0_n_set) { kv_static0_n_set = true;
        // kv_static0_n = 5; }. The value is worked out only on the first pass through the
        // declaration.
        body_ += "if (!" + set + ") { " + set + " = true; " + global + " = " + value + "; }\n";
        Declare(name, {t, global, -1, false});
    }

    // ---- Output ----
    std::string FileName(char kind) const { return RegisterFileName(stage_, kind == 'c' ? 'F' : kind == 'i' ? 'I' : 'B'); }
    void Finish(Translation* out);
    void RefuseRecursion() const;
    void AllocateRegisters(const std::set<int>& used, Translation* out, std::string* load);
    std::string UnreadSamplers();
    uint32_t RegistersPerElement(const Type& t, bool rowMajor) const;
    std::string LoadValue(const std::string& target, const Type& t, bool rowMajor, char kind, uint32_t r) const;
    std::string EntryGlue(const Function& main, std::string* declarations);

    std::vector<Token> t_;
    size_t pos_ = 0;
    Stage stage_;
    // Innermost scope last; the first entry is the global one.
    std::vector<std::unordered_map<std::string, Symbol>> scopes_;
    std::vector<StructDef> structs_;
    std::vector<Function> functions_;
    // Only appended to: functions, symbols and sampler placeholders hold indices into it.
    std::vector<Uniform> uniforms_;
    // The function whose body is being read, or null at the outer level, where uses are noted in
    // staticUniforms_ and staticCallees_.
    Function* function_ = nullptr;
    // The GLSL of structs, globals and functions in the order of the source. It holds sampler
    // placeholders until Finish replaces them.
    std::string body_;
    std::string helpers_;              // made while translating, placed before body_
    std::set<std::string> helperNames_;  // the helpers made so far
    std::string staticInits_;          // static globals' values, given after the uniforms are read
    std::set<int> staticUniforms_;     // uniforms and functions the static values read
    std::set<int> staticCallees_;
    int variableReads_ = 0;            // variables and functions read so far
    int effects_ = 0;                  // assignments and calls that may write, read so far
    int nesting_ = 0;
    size_t functionStart_ = 0;  // where the function being read starts in body_
    bool inForInit_ = false;    // reading the declaration of a for's first clause
    int loopRenames_ = 0;       // loop variables that took a name already declared
    int staticLocals_ = 0;
    bool writesPointSize_ = false;

public:
    std::vector<VertexInput> inputs_;  // filled by the vertex stage's glue
};

// Registers of one element of a value: a matrix takes one per column (per
// row when row-major), every struct member starts a register of its own.
uint32_t Translator::RegistersPerElement(const Type& t, bool rowMajor) const {
    if (t.base == kStruct) {
        uint32_t count = 0;
        // A member array repeats its element's registers: float3 a and float b[2] take 1 + 2 = 3
        // registers.
        for (const Field& f : structs_[size_t(t.structId)].fields)
            count += RegistersPerElement(f.type.Element(), f.rowMajor) * uint32_t(std::max(f.type.array, 1));
        return count;
    }
    // A float4x3 takes 3 registers by columns and 4 when packed by rows. Scalars and vectors fill
    // one register whatever their size.
    return t.matrix ? (rowMajor ? t.rows : t.cols) : 1;
}

// GLSL that assigns target (of type t, not an array) from the register file
// of `kind` at register r.
std::string Translator::LoadValue(const std::string& target, const Type& t, bool rowMajor, char kind,
                                  uint32_t r) const {
    auto reg4 = [&](uint32_t k) { return FileName(kind) + "[" + std::to_string(k) + "]"; };
    if (t.base == kStruct) {
        std::string text;
        // Walks the members in the same order and with the same steps as RegistersPerElement, so r
        // reaches exactly the registers counted there. The two must change together.
        for (const Field& f : structs_[size_t(t.structId)].fields) {
            const Type element = f.type.Element();
            const uint32_t step = RegistersPerElement(element, f.rowMajor);
            for (int k = 0; k < std::max(f.type.array, 1); ++k) {
                std::string member = target + "." + Prefixed(f.name) + (f.type.array ? "[" + std::to_string(k) + "]" : "");
                // The kind is that of the whole struct, so an int member is also read from a float
                // register and converted by its constructor.
                text += LoadValue(member, element, f.rowMajor, kind, r);
                r += step;
            }
        }
        return text;
    }
    std::string value;
    // Each bool register is one bool and not a vector, and only scalar bools are placed there, so
    // no component is picked.
    if (kind == 'b') {
        value = reg4(r);
    } else if (t.matrix) {
        // Registers hold columns, or rows of a row-major matrix (whose
        // transpose is the value).
        const int count = rowMajor ? t.rows : t.cols, length = rowMajor ? t.cols : t.rows;
        // A float4x3 packed by columns reads 3 registers as mat3x4(vec4(..), vec4(..), vec4(..)).
        // Packed by rows it reads 4 registers as vec3s into a mat4x3 and transposes that, which
        // gives a mat3x4 again.
        std::string vectors;
        for (int k = 0; k < count; ++k)
            vectors += (k ? ", " : "") + std::string("vec") + std::to_string(length) + "(" + reg4(r + uint32_t(k)) + ")";
        if (!rowMajor) value = GlslType(t) + "(" + vectors + ")";
        else value = "transpose(" + GlslType(MatrixOf(t.cols, t.rows)) + "(" + vectors + "))";
    } else if (t.cols == 1) {
        value = GlslType(t) + "(" + reg4(r) + ".x)";
    } else {
        // The constructor drops the components of the register that the vector does not have.
        value = GlslType(t) + "(" + reg4(r) + ")";
    }
    return "    " + target + " = " + value + ";\n";
}

ParameterType SamplerType(uint8_t dim) {
    // A `sampler` that no lookup gave a kind counts as 2D, in line with GlslType.
    return dim == kDim1D ? kTypeSampler1D : dim == kDim3D ? kTypeSampler3D : dim == kDimCube ? kTypeSamplerCube
                                                                                              : kTypeSampler2D;
}

// Samplers that only functions main never calls read have no register: they
// become samplers of their own, so that the text still compiles.
std::string Translator::UnreadSamplers() {
    std::string declarations;
    std::set<std::string> declared;
    // Runs after AllocateRegisters has replaced the placeholders of the samplers in use, so those
    // still found belong to unread ones. Each round removes one, which ends the loop.
    for (size_t at; (at = body_.find("@S")) != std::string::npos;) {
        const size_t end = body_.find('@', at + 2);
        if (end == std::string::npos) throw Failure{0, "a sampler placeholder without its end"};
        std::string name = "kv_unread_" + body_.substr(at + 2, end - at - 2);
        // Element 1 of uniform 3 gives "3.1"; a point cannot stand in a GLSL name, so this becomes
        // kv_unread_3_1.
        std::replace(name.begin(), name.end(), '.', '_');
        const Type& t = uniforms_[size_t(SamplerUniform(body_.substr(at, end - at)))].type;
        // Several places may read the same sampler, but it is declared once.
        if (declared.insert(name).second) declarations += "uniform " + GlslType(t.Element()) + " " + name + ";\n";
        body_.replace(at, end + 1 - at, name);
    }
    return declarations;
}

// Places the uniforms in `used`, fills the constant table and register counts of *out, puts
// sampler names into body_ and appends to *load the GLSL that copies registers into globals.
// `used` is ordered by index, which is the order of declaration.
void Translator::AllocateRegisters(const std::set<int>& used, Translation* out, std::string* load) {
    // Explicit bindings take their registers first; the rest fill the lowest
    // free range in declaration order.
    std::map<char, std::vector<bool>> taken;
    std::map<int, uint32_t> placed;
    // Bool vectors live in float registers, as the compiler places them.
    auto kindOf = [](const Type& t) {
        return t.base == kSampler ? 's' : t.base == kInt ? 'i' : t.base == kBool && t.cols == 1 ? 'b' : 'c';
    };
    auto countOf = [&](const Uniform& u) {
        return RegistersPerElement(u.type.Element(), u.rowMajor) * uint32_t(std::max(u.type.array, 1));
    };
    auto claim = [&](char kind, uint32_t start, uint32_t count) {
        // Each register file grows as far as it is needed; the limits are tested later, where the
        // uniform at fault can be named.
        std::vector<bool>& file = taken[kind];
        if (file.size() < start + count) file.resize(start + count, false);
        for (uint32_t r = start; r < start + count; ++r) file[r] = true;
    };
    auto fits = [&](char kind, uint32_t start, uint32_t count) {
        const std::vector<bool>& file = taken[kind];
        // Registers past the end of the list have not been claimed, so they are free.
        for (uint32_t r = start; r < start + count; ++r)
            if (r < file.size() && file[r]) return false;
        return true;
    };
    for (int i : used) {
        const Uniform& u = uniforms_[size_t(i)];
        if (u.registerIndex < 0) continue;
        // The letter must be the file the type belongs to: a float bound to i0 is refused, since
        // LoadValue would read it from the wrong array.
        if (u.registerKind != kindOf(u.type))
            throw Failure{u.line, "register kind '" + std::string(1, u.registerKind) + "' does not suit '" + u.name + "'"};
        uint32_t count = countOf(u);
        if (!fits(u.registerKind, uint32_t(u.registerIndex), count))
            throw Failure{u.line, "overlapping register binding of '" + u.name + "'"};
        claim(u.registerKind, uint32_t(u.registerIndex), count);
        placed[i] = uint32_t(u.registerIndex);
    }
    // If c0 is bound explicitly, a float4x4 without a binding takes c1 to c4. The search always
    // ends, as everything beyond the claimed registers is free.
    for (int i : used) {
        const Uniform& u = uniforms_[size_t(i)];
        if (u.registerIndex >= 0) continue;
        char kind = kindOf(u.type);
        uint32_t count = countOf(u), start = 0;
        while (!fits(kind, start, count)) ++start;
        claim(kind, start, count);
        placed[i] = start;
    }
    // The number of float constant registers that Direct3D 9 gives the two stages in shader model
    // 3.
    const uint32_t floatLimit = stage_ == Stage::Vertex ? 256 : 224;
    std::set<std::string> textureAliases;
    for (auto [i, reg] : placed) {
        const Uniform& u = uniforms_[size_t(i)];
        const Type& t = u.type;
        Constant c;
        c.name = u.name;
        c.registerIndex = reg;
        c.registerCount = countOf(u);
        c.elements = uint32_t(std::max(t.array, 1));
        char kind = kindOf(t);
        if (kind == 's') {
            if (reg + c.registerCount > kMaxSamplers) throw Failure{u.line, "sampler register beyond s15"};
            c.registerSet = kSetSampler;
            c.parameterClass = kClassObject;
            c.type = SamplerType(t.dim);
            // One 4-byte handle for each sampler.
            c.bytes = 4 * c.elements;
            out->constants.push_back(c);
            for (uint32_t e = 0; e < c.elements; ++e) {
                const std::string name = SamplerName(c.type, reg + e), index = "@S" + std::to_string(i);
                // Each element has its own placeholder, @S2.1@ for element 1 of uniform 2. The
                // form without an element stands for a sampler that is no array and takes the
                // first register.
                for (const std::string& placeholder : {index + "." + std::to_string(e) + "@", index + "@"}) {
                    if (placeholder == index + "@" && e) continue;
                    for (size_t at; (at = body_.find(placeholder)) != std::string::npos;)
                        body_.replace(at, placeholder.size(), name);
                }
            }
            for (const auto& [state, value] : u.samplerStates) out->samplerStates.push_back({reg, state, value});
            // The texture its sampler_state names finds the sampler too.
            if (!u.texture.empty() && textureAliases.insert(u.texture).second) {
                Constant alias = c;
                alias.name = u.texture;
                alias.type = kTypeTexture;
                out->constants.push_back(alias);
            }
            continue;
        }
        // Register files and constant sets go together: floats and structs in the float file, ints
        // in the int file, scalar bools in the bool file.
        c.registerSet = kind == 'c' ? kSetFloat4 : kind == 'i' ? kSetInt4 : kSetBool;
        if (t.base == kStruct) {
            // Written as float4 registers from the script's side.
            c.parameterClass = kClassStruct;
            c.type = kTypeVoid;
            c.rows = 1;
            c.columns = 4;
            c.bytes = 16 * c.registerCount;
        } else {
            c.parameterClass = t.matrix ? (u.rowMajor ? kClassMatrixRows : kClassMatrixColumns)
                               : t.cols > 1 ? kClassVector
                                            : kClassScalar;
            c.type = t.base == kFloat ? kTypeFloat : t.base == kInt ? kTypeInt : kTypeBool;
            c.rows = t.matrix ? t.rows : 1;
            c.columns = t.cols;
            // Four bytes for each number: a float3x3 has 4 * 3 * 3 = 36, although it takes up
            // three whole registers.
            c.bytes = 4 * c.rows * c.columns * c.elements;
        }
        uint32_t end = reg + c.registerCount;
        // The int and bool files have 16 registers each.
        uint32_t limit = kind == 'c' ? floatLimit : 16;
        if (end > limit) throw Failure{u.line, "'" + u.name + "' does not fit the register file"};
        uint32_t& size = kind == 'c' ? out->floatRegisters : kind == 'i' ? out->intRegisters : out->boolRegisters;
        // The highest register in use plus one, which becomes the length of the GLSL array; gaps
        // below it are included.
        size = std::max(size, end);
        out->constants.push_back(c);
        // The GLSL globals are filled from the register files on entry.
        const uint32_t step = RegistersPerElement(t.Element(), u.rowMajor);
        // An array is copied element by element, each starting `step` registers after the one
        // before.
        for (uint32_t e = 0; e < c.elements; ++e) {
            std::string target = u.glsl;
            if (t.array) target.append("[").append(std::to_string(e)).append("]");
            *load += LoadValue(target, t.Element(), u.rowMajor, kind, reg + e * step);
        }
    }
    // Higher set numbers first, then by register. The sort is stable, so a texture alias, which
    // has the same set and register, stays behind its sampler.
    std::stable_sort(out->constants.begin(), out->constants.end(), [](const Constant& a, const Constant& b) {
        return a.registerSet != b.registerSet ? a.registerSet > b.registerSet : a.registerIndex < b.registerIndex;
    });
}

// Attribute locations of the vertex inputs: the four of the fixed layouts
// keep theirs (0 to 3), the others take the lowest free ones from 4 on and
// then those the four leave unused.
std::string InputDeclarations(const std::vector<std::string>& semantics, std::vector<VertexInput>* inputs) {
    if (semantics.size() > kMaxVertexInputs)
        throw Failure{0, "more than " + std::to_string(kMaxVertexInputs) + " vertex inputs"};
    static const char* const kFixed[4] = {"POSITION0", "NORMAL0", "COLOR0", "TEXCOORD0"};
    bool taken[kMaxVertexInputs] = {};
    std::vector<int> locations(semantics.size(), -1);
    // The fixed semantics claim their locations before any other input is placed, whatever the
    // order of the list, so the second loop cannot take one of them away.
    for (size_t i = 0; i < semantics.size(); ++i)
        for (int slot = 0; slot < 4; ++slot)
            if (semantics[i] == kFixed[slot]) locations[i] = slot, taken[slot] = true;
    // Has to list every location once, kMaxVertexInputs of them. Inputs TEXCOORD1 and POSITION0
    // get the locations 4 and 0.
    const int order[kMaxVertexInputs] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3};
    std::string text;
    for (size_t i = 0; i < semantics.size(); ++i) {
        if (locations[i] < 0)
            for (int slot : order)
                if (!taken[slot]) {
                    locations[i] = slot, taken[slot] = true;
                    break;
                }
        VertexInput input{};
        // The result is not tested, because vertexInput accepted only semantics this function
        // knows.
        SemanticUsage(semantics[i], &input.usage, &input.usageIndex);
        input.location = uint8_t(locations[i]);
        inputs->push_back(input);
        // Declared as vec4 whatever the shader asks for; readInput takes the components it wants,
        // and GL fills those a vertex lacks with 0, 0 and 1.
        text += "layout(location = " + std::to_string(locations[i]) + ") in vec4 kv_a_" + semantics[i] + ";\n";
    }
    return text;
}

std::string Translator::EntryGlue(const Function& main, std::string* declarations) {
    std::set<std::string> declared;
    std::string before, after, call;
    bool positionWritten = false, colourWritten = false;
    std::vector<std::string> inputs;  // vertex input semantics in the order first read
    auto vertexInput = [&](const std::string& semantic) -> std::string {
        DeclUsage usage;
        uint8_t index;
        if (!SemanticUsage(semantic, &usage, &index))
            throw Failure{0, "vertex input semantic '" + semantic + "' is not supported"};
        // Kept once even if several parameters read it; the order of first use decides the
        // locations.
        if (std::find(inputs.begin(), inputs.end(), semantic) == inputs.end()) inputs.push_back(semantic);
        return "kv_a_" + semantic;
    };
    // A value handed from the vertex stage to the pixel stage. Its
    // interpolation is the one the pixel stage asks for, as on Direct3D 9;
    // the vertex stage's own modifiers are read and left.
    auto varying = [&](const std::string& semantic, bool output, const std::string& interpolation) {
        DeclUsage usage;
        uint8_t index;
        // A position cannot be handed over as an ordinary varying: POSITION0 of the vertex stage
        // is treated apart, and the pixel stage reads its place through VPOS.
        if (!SemanticUsage(semantic, &usage, &index) || usage == DeclUsage::Position || usage == DeclUsage::PositionT)
            throw Failure{0, std::string(output ? "vertex output" : "pixel input") + " semantic '" + semantic +
                                 "' is not supported"};
        // Both stages build the same name from the semantic, and GL joins an output to the input
        // of the same name.
        std::string name = "kv_v_" + semantic;
        if (declared.insert(name).second)
            *declarations += (output || interpolation.empty() ? "" : interpolation + " ") +
                             std::string(output ? "out" : "in") + " vec4 " + name + ";\n";
        return name;
    };
    auto readInput = [&](const std::string& semantic, const Type& type, const std::string& interpolation) -> std::string {
        if (!type.Numeric() || type.matrix) throw Failure{0, "input '" + semantic + "' must be a scalar or vector"};
        if (semantic.empty()) throw Failure{0, "an input of 'main' has no semantic"};
        std::string source;
        if (semantic == "VPOS0" && stage_ == Stage::Pixel) {
            // The pixel's column and row in the target, from its top left:
            // targets are drawn top-down, and pixel centres lie half a pixel
            // past GL's fragment coordinates.
            source = "vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0)";
        } else if (semantic == "VFACE0" && stage_ == Stage::Pixel) {
            // Positive on a triangle whose corners run clockwise on the
            // target, the side the device faces front.
            source = "vec4(gl_FrontFacing ? 1.0 : -1.0)";
        } else {
            source = stage_ == Stage::Vertex ? vertexInput(semantic) : varying(semantic, false, interpolation);
        }
        // Indexed by the number of components; a full vector needs no selection.
        static const char* const kParts[] = {"", ".x", ".xy", ".xyz", ""};
        Expr e{source + kParts[type.cols], type.cols == 1 ? ScalarOf(kFloat) : VectorOf(kFloat, type.cols)};
        // The registers hold floats, so an int input, such as blend indices, is converted here.
        return Convert(e, type);
    };
    auto writeOutput = [&](const std::string& semantic, const Type& type, const std::string& value) {
        if (!type.Numeric() || type.matrix) throw Failure{0, "output '" + semantic + "' must be a scalar or vector"};
        if (semantic.empty()) throw Failure{0, "an output of 'main' has no semantic"};
        Expr e{value, type};
        // Outputs leave the shader as floats, so ints and bools are converted without a change of
        // size.
        Type wide = type.cols == 1 ? ScalarOf(kFloat) : VectorOf(kFloat, type.cols);
        std::string v = Convert(e, wide);
        if (stage_ == Stage::Vertex) {
            if (semantic == "POSITION0") {
                if (type.cols != 4) throw Failure{0, "the POSITION output must be a float4"};
                // Written to a local and not to gl_Position, because the final steps of the glue
                // still adjust it.
                after += "    kv_position = " + v + ";\n";
                positionWritten = true;
                return;
            }
            if (semantic == "PSIZE0") {
                if (type.cols != 1) throw Failure{0, "the PSIZE output must be a float"};
                after += "    gl_PointSize = " + v + ";\n";
                // Reported in the result through writesPointSize.
                writesPointSize_ = true;
                return;
            }
            // Varyings are always vec4. kv_pad fills the missing components with 0, so each has a
            // defined value in the pixel stage.
            after += "    " + varying(semantic, true, "") + " = kv_pad(" + v + ");\n";
            return;
        }
        // COLOR1 to COLOR3 go to the surfaces set on stages 1 to 3.
        if (semantic.size() == 6 && semantic.rfind("COLOR", 0) == 0 && semantic[5] >= '0' && semantic[5] <= '3') {
            const std::string target = semantic == "COLOR0" ? "kv_o_color" : "kv_o_color" + semantic.substr(5);
            if (declared.insert(target).second)
                *declarations += "layout(location = " + semantic.substr(5) + ") out vec4 " + target + ";\n";
            // A colour without alpha is opaque.
            after += "    " + target + " = kv_colour(" + v + ");\n";
            // Only COLOR0 counts as the pixel's colour; the alpha test below reads its variable.
            colourWritten |= semantic == "COLOR0";
            return;
        }
        if (semantic == "DEPTH0" && type.cols == 1) {
            after += "    gl_FragDepth = " + v + ";\n";
            return;
        }
        throw Failure{0, "pixel output semantic '" + semantic + "' is not supported"};
    };
    // An array takes one register per element from its semantic's on
    // (TEXCOORD0, TEXCOORD1, ...).
    auto element = [&](const std::string& semantic, int k) {
        // Splits the number from the end of the name: for TEXCOORD2, element 1 is TEXCOORD3.
        size_t digits = semantic.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
        const int first = digits < semantic.size() ? std::atoi(semantic.c_str() + digits) : 0;
        if (semantic.empty() || first + k > 255) throw Failure{0, "the array's semantic '" + semantic + "' runs out"};
        return semantic.substr(0, digits) + std::to_string(first + k);
    };
    auto value = [&](const std::string& semantic, const Type& type, const std::string& target, bool input,
                     const std::string& interpolation) {
        for (int k = 0; k < std::max(type.array, 1); ++k) {
            const std::string at = type.array ? target + "[" + std::to_string(k) + "]" : target;
            const std::string reg = type.array ? element(semantic, k) : semantic;
            // Inputs are read before the call and outputs written after it, each into its own
            // string, so the order of the parameters does not matter.
            if (input) before += "    " + at + " = " + readInput(reg, type.Element(), interpolation) + ";\n";
            else writeOutput(reg, type.Element(), at);
        }
    };
    auto fields = [&](const Type& type, const std::string& base, bool input) {
        for (const Field& f : structs_[size_t(type.structId)].fields)
            value(f.semantic, f.type, base + "." + Prefixed(f.name), input, f.interpolation);
    };
    std::string args;
    for (size_t k = 0; k < main.params.size(); ++k) {
        const Param& p = main.params[k];
        std::string local = "kv_arg" + std::to_string(k);
        before += "    " + GlslType(p.type.Element()) + " " + local +
                  (p.type.array ? "[" + std::to_string(p.type.array) + "]" : "") + ";\n";
        // An inout parameter is both: it is filled before the call and its value sent on
        // afterwards.
        bool input = p.qualifier != "out", output = p.qualifier != "in";
        if (p.type.base == kStruct && p.type.array) throw Failure{0, "arrays of structs as parameters of 'main' are not supported"};
        if (p.type.base == kStruct) {
            if (input) fields(p.type, local, true);
            if (output) fields(p.type, local, false);
        } else {
            if (input) value(p.semantic, p.type, local, true, p.interpolation);
            if (output) value(p.semantic, p.type, local, false, p.interpolation);
        }
        args += (args.empty() ? "" : ", ") + local;
    }
    std::string glue = before;
    if (main.result.base == kVoid) {
        glue += "    " + Prefixed("main") + "(" + args + ");\n";
    } else {
        // The result is held in a local, since a struct is taken apart member by member.
        glue += "    " + GlslType(main.result) + " kv_result = " + Prefixed("main") + "(" + args + ");\n";
        if (main.result.base == kStruct) fields(main.result, "kv_result", false);
        else writeOutput(main.semantic, main.result, "kv_result");
    }
    glue += after;
    if (stage_ == Stage::Vertex) {
        if (!positionWritten) throw Failure{0, "the vertex stage writes no POSITION"};
        *declarations += InputDeclarations(inputs, &inputs_);
        // Pixel centres lie on integer coordinates (half a pixel over), and
        // targets are top-down with depth 0..1.
        *declarations += "uniform vec2 kv_pixelShift;\n";
        // kv_position is declared ahead of the rest because the output code assigns it. The shift
        // is multiplied by w so that it is a fixed distance after the division by w. y is negated
        // for targets stored top-down. Depth goes from 0..w to GL's -w..w: z = 0 gives -w, and z =
        // w gives 2w - w = w.
        glue = "    vec4 kv_position = vec4(0.0);\n" + glue +
               "    kv_position.x += kv_position.w * kv_pixelShift.x;\n"
               "    kv_position.y -= kv_position.w * kv_pixelShift.y;\n"
               "    gl_Position = vec4(kv_position.x, -kv_position.y, kv_position.z * 2.0 - kv_position.w, "
               "kv_position.w);\n";
    } else if (!colourWritten) {
        throw Failure{0, "the pixel stage writes no COLOR"};
    } else {
        // Comes after all outputs are written, as the test looks at the alpha that COLOR0 finally
        // has.
        glue += "    if (!kv_AlphaPasses(kv_o_color.a)) discard;\n";
    }
    return glue;
}

// A function that reaches itself through others: the compiler refuses
// recursion.
void Translator::RefuseRecursion() const {
    // kOnPath marks the functions on the current chain of calls, and meeting one again is a cycle.
    // kDone ones have been followed to the end, so two functions calling a third is no recursion.
    enum Mark : uint8_t { kNew, kOnPath, kDone };
    std::vector<Mark> marks(functions_.size(), kNew);
    // Depth-first with an explicit stack: (function, its callees not yet followed).
    for (size_t root = 0; root < functions_.size(); ++root) {
        if (marks[root] != kNew) continue;
        std::vector<std::pair<int, std::vector<int>>> path;
        auto enter = [&](int f) {
            marks[size_t(f)] = kOnPath;
            const std::set<int>& c = functions_[size_t(f)].callees;
            path.push_back({f, std::vector<int>(c.begin(), c.end())});
        };
        enter(int(root));
        while (!path.empty()) {
            auto& [f, pending] = path.back();
            if (pending.empty()) {
                marks[size_t(f)] = kDone;
                path.pop_back();
                continue;
            }
            // Copied out before enter is called: enter adds to `path`, which may move its elements
            // and leave f and pending dangling.
            const int next = pending.back();
            pending.pop_back();
            if (marks[size_t(next)] == kOnPath)
                throw Failure{functions_[size_t(next)].line,
                              "recursive call to '" + functions_[size_t(next)].name + "': recursion is not allowed"};
            if (marks[size_t(next)] == kNew) enter(next);
        }
    }
}

// Puts the shader together once all tokens are read. The order of the steps matters: the uniforms
// in reach must be known before registers are given out, and UnreadSamplers may only run after
// AllocateRegisters has replaced the placeholders of the samplers in use.
void Translator::Finish(Translation* out) {
    int mainIndex = -1;
    // A mere declaration of main does not count as an entry point.
    for (size_t i = 0; i < functions_.size(); ++i)
        if (functions_[i].name == "main" && functions_[i].defined) mainIndex = int(i);
    if (mainIndex < 0) throw Failure{Cur().line, "entrypoint not found"};
    RefuseRecursion();
    // Only the uniforms that main and the static initial values reach get
    // registers.
    std::set<int> reached, used = staticUniforms_;
    std::vector<int> work{mainIndex};
    work.insert(work.end(), staticCallees_.begin(), staticCallees_.end());
    while (!work.empty()) {
        int f = work.back();
        work.pop_back();
        // Each function is handled once, however many others call it.
        if (!reached.insert(f).second) continue;
        // A declaration without a body is an error only if something reachable calls it.
        if (!functions_[size_t(f)].defined)
            throw Failure{0, "function '" + functions_[size_t(f)].name + "' is called but has no body"};
        used.insert(functions_[size_t(f)].uniforms.begin(), functions_[size_t(f)].uniforms.end());
        for (int c : functions_[size_t(f)].callees) work.push_back(c);
    }
    std::string load;
    AllocateRegisters(used, out, &load);
    const std::string unreadSamplers = UnreadSamplers();
    std::string declarations;
    std::string glue = EntryGlue(functions_[size_t(mainIndex)], &declarations);
    std::string text = "#version 330 core\n";
    // An array of length 0 is not valid GLSL, so a register file without uniforms is not declared
    // at all.
    if (out->floatRegisters) text += "uniform vec4 " + FileName('c') + "[" + std::to_string(out->floatRegisters) + "];\n";
    if (out->intRegisters) text += "uniform ivec4 " + FileName('i') + "[" + std::to_string(out->intRegisters) + "];\n";
    if (out->boolRegisters) text += "uniform bool " + FileName('b') + "[" + std::to_string(out->boolRegisters) + "];\n";
    for (const Constant& c : out->constants) {
        // A texture alias shares the register of its sampler, which has an entry of its own;
        // declaring both would give the same name twice.
        if (c.registerSet != kSetSampler || c.type == kTypeTexture) continue;
        const char* type = c.type == kTypeSampler3D ? "sampler3D" : c.type == kTypeSamplerCube ? "samplerCube" : "sampler2D";
        for (uint32_t e = 0; e < c.registerCount; ++e)
            text += std::string("uniform ") + type + " " + SamplerName(c.type, c.registerIndex + e) + ";\n";
    }
    text += unreadSamplers;
    // GLSL wants functions and variables declared before their use, so the fixed helpers come
    // first, then those made during translation, which may call them, and last the shader's own
    // code.
    text += declarations + kHelpers;
    if (stage_ == Stage::Pixel) text += kPixelHelpers;
    text += helpers_ + body_;
    text += "void kv_LoadUniforms() {\n" + load + "}\n";
    text += "void kv_InitStatics() {\n" + staticInits_ + "}\n";
    // Uniforms are loaded first because the static values may read them, and both come before the
    // code that calls the shader's main.
    text += "void main() {\n    kv_LoadUniforms();\n    kv_InitStatics();\n" + glue + "}\n";
    out->glsl = text;
    out->writesPointSize = writesPointSize_;
}

}  // namespace

// Splits a semantic into its usage and index. It expects the spelling Semantic() makes, in upper
// case with a number at the end; without a number the answer is false, and the two outputs are
// left untouched.
bool SemanticUsage(const std::string& semantic, DeclUsage* usage, uint8_t* usageIndex) {
    static const std::pair<const char*, DeclUsage> kUsages[] = {
        {"POSITION", DeclUsage::Position},   {"BLENDWEIGHT", DeclUsage::BlendWeight},
        {"BLENDINDICES", DeclUsage::BlendIndices}, {"NORMAL", DeclUsage::Normal},
        {"PSIZE", DeclUsage::PointSize},     {"TEXCOORD", DeclUsage::TexCoord},
        {"TANGENT", DeclUsage::Tangent},     {"BINORMAL", DeclUsage::Binormal},
        {"TESSFACTOR", DeclUsage::TessFactor}, {"POSITIONT", DeclUsage::PositionT},
        {"COLOR", DeclUsage::Color},         {"FOG", DeclUsage::Fog},
        {"DEPTH", DeclUsage::Depth},         {"SAMPLE", DeclUsage::Sample}};
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
    // Three digits are enough for 255 and keep atoi within range.
    if (digits == semantic.size() || semantic.size() - digits > 3) return false;
    const int index = std::atoi(semantic.c_str() + digits);
    if (index > 255) return false;
    const std::string base = semantic.substr(0, digits);
    // The whole word must match, so POSITIONT is not taken for POSITION.
    for (const auto& [name, value] : kUsages)
        if (base == name) {
            *usage = value;
            *usageIndex = uint8_t(index);
            return true;
        }
    return false;
}

std::string SamplerName(ParameterType type, uint32_t sampler) {
    // The prefix tells the kind and the number the register: register 3 is kv_s3 as a 2D or 1D
    // sampler, kv_t3 as a 3D one and kv_c3 as a cube.
    const char* prefix = type == kTypeSampler3D ? "kv_t" : type == kTypeSamplerCube ? "kv_c" : "kv_s";
    return prefix + std::to_string(sampler);
}

std::string RegisterFileName(Stage stage, char file) {
    // The stage is part of the name, kv_vF or kv_pF for the float registers, because uniforms of
    // the same name in the two stages of one GL program are one variable.
    return std::string(stage == Stage::Vertex ? "kv_v" : "kv_p") + file;
}

Translation Translate(const std::string& source, Stage stage) {
    Translation out;
    std::vector<Token> tokens;
    std::string error;
    // The tokeniser's message names the line already and is passed on unchanged.
    if (!Tokenise(source, &tokens, &error)) {
        out.messages = error;
        return out;
    }
    try {
        // The Translator lives for this call only, so nothing carries over from one shader to the
        // next. Only Failure is caught below; any other exception goes on to the caller.
        return Translator(std::move(tokens), stage).Run();
    } catch (const Failure& failure) {
        // Starts again from an empty result, so a failed translation holds nothing but its
        // message, and ok keeps its default.
        out = Translation{};
        out.messages = (failure.line > 0 ? "line " + std::to_string(failure.line) + ": " : std::string()) +
                       "error: " + failure.message + "\n";
        return out;
    }
}

}  // namespace gpu::hlsl
