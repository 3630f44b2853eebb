// The shader translator: constant tables packed the Direct3D 9 way, source
// outside the subset refused with a message, and translated pairs drawing
// hand-computed pixels on the GL device.
#include "GpuFixture.h"
#include "host/gpu/hlsl/HlslLexer.h"
#include "host/gpu/hlsl/HlslTranslator.h"
#include "support/ShaderSources.h"

namespace gpu_test {
namespace {

using namespace gpu::hlsl;

// Checks what the translator reports, what it refuses, how its preprocessor forms tokens, and what
// the resulting GLSL draws. The text tests mostly walk tables of source and expected result and
// need no device; a refusal is matched by a part of its message, so rewording a message in the
// translator means changing the tables here. The drawing tests share a fixture that translates
// source, creates the shader and holds it until the test ends. They bind both stages, upload
// constants to the registers the translator assigns, clear, draw a rectangle and read pixels back,
// so a change in register packing also shows up as a wrong colour.
const char* const kUniformColourPixel = R"(
uniform float4 tint;          // c0
uniform float unused;         // dropped: main never reads it
uniform float2 offsets[3];    // c1..c3
float4 Shade(float4 c) { return saturate(c + float4(offsets[2], 0, 0)); }
float4 main(float4 col : COLOR0) : COLOR { return Shade(tint); }
)";

// The expected form of one entry of a translation's constant table. index and count are in
// registers.
struct TableRow {
    const char* name;
    RegisterSet set;
    uint32_t index, count;
    ParameterClass cls;
    ParameterType type;
    // elements is 1 for a uniform that is no array. For scalars, vectors and matrices bytes counts
    // the values without register padding: float weights[3] spans three registers but has 12
    // bytes.
    uint32_t rows, columns, elements, bytes;
};

// N is deduced from the expected table, so its length is checked too, and rows are compared by
// position, which makes the order of the constants part of what is tested.
template <size_t N>
void ExpectConstants(const Translation& t, const TableRow (&expected)[N]) {
    // A fatal check, because the loop below indexes both lists up to N. It leaves this helper
    // only; the calling test goes on.
    ASSERT_EQ(t.constants.size(), N);
    for (size_t i = 0; i < N; ++i) {
        const Constant& c = t.constants[i];
        const TableRow& e = expected[i];
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.registerSet, e.set) << e.name;
        EXPECT_EQ(c.registerIndex, e.index) << e.name;
        EXPECT_EQ(c.registerCount, e.count) << e.name;
        EXPECT_EQ(c.parameterClass, e.cls) << e.name;
        EXPECT_EQ(c.type, e.type) << e.name;
        EXPECT_EQ(c.rows, e.rows) << e.name;
        EXPECT_EQ(c.columns, e.columns) << e.name;
        EXPECT_EQ(c.elements, e.elements) << e.name;
        EXPECT_EQ(c.bytes, e.bytes) << e.name;
    }
}

TEST(HlslTranslator, ConstantTablesPackTheDirect3D9Way) {
    const char* source = R"(
float scale;                        // c0
float4 lights[8];                   // c1..c8
float4x4 world;                     // c9..c12, one register per column
float3x4 wide : register(c20);      // four columns at c20
float4x3 tall;                      // three columns: c13..c15
float weights[3];                   // every element its own register: c16..c18
int count;                          // i0
int2 pair[2];                       // i1..i2
bool enabled;                       // b0
float4 never;                       // not read: no register
float4 main(float4 p : POSITION) : POSITION {
    float4 v = mul(p, world) + lights[count] * scale + float4(mul(wide, p), 0) + float4(mul(p, tall), 1);
    v.x += weights[pair[1].y] + (enabled ? 1 : 0);
    return v;
}
)";
    // Registers are handed out in declaration order to the uniforms that are read: scale takes 0,
    // lights 1 to 8, world 9 to 12, tall 13 to 15 and weights 16 to 18. The explicit c20 of wide
    // does not move the ones after it, and integers and bools count from 0 in sets of their own.
    Translation t = Translate(source, Stage::Vertex);
    ASSERT_TRUE(t.ok) << t.messages;
    // The rows are sorted by register set and then by register, not by declaration: wide is
    // declared fourth but follows weights because it sits at c20. The uniform never has no row
    // since main does not read it.
    const TableRow expected[] = {
        {"scale", kSetFloat4, 0, 1, kClassScalar, kTypeFloat, 1, 1, 1, 4},
        {"lights", kSetFloat4, 1, 8, kClassVector, kTypeFloat, 1, 4, 8, 128},
        {"world", kSetFloat4, 9, 4, kClassMatrixColumns, kTypeFloat, 4, 4, 1, 64},
        {"tall", kSetFloat4, 13, 3, kClassMatrixColumns, kTypeFloat, 4, 3, 1, 48},
        {"weights", kSetFloat4, 16, 3, kClassScalar, kTypeFloat, 1, 1, 3, 12},
        {"wide", kSetFloat4, 20, 4, kClassMatrixColumns, kTypeFloat, 3, 4, 1, 48},
        {"count", kSetInt4, 0, 1, kClassScalar, kTypeInt, 1, 1, 1, 4},
        {"pair", kSetInt4, 1, 2, kClassVector, kTypeInt, 1, 2, 2, 16},
        {"enabled", kSetBool, 0, 1, kClassScalar, kTypeBool, 1, 1, 1, 4},
    };
    ExpectConstants(t, expected);
    // The count is the highest register used plus one, gaps included: wide ends at c23, which
    // gives 24 although c19 is free.
    EXPECT_EQ(t.floatRegisters, 24u);
    EXPECT_EQ(t.intRegisters, 3u);
    EXPECT_EQ(t.boolRegisters, 1u);
}

TEST(HlslTranslator, SamplersTakeStagesAndReachedUniformsOnly) {
    Translation t = Translate(kUniformColourPixel, Stage::Pixel);
    ASSERT_TRUE(t.ok) << t.messages;
    // Two of the three uniforms remain. offsets is read only inside Shade, so reads must be
    // followed through the functions main calls, and the dropped one leaves no gap: offsets starts
    // at c1, right after tint. The drawing tests upload to these same registers.
    ASSERT_EQ(t.constants.size(), 2u);
    EXPECT_EQ(t.constants[0].name, "tint");
    EXPECT_EQ(t.constants[1].name, "offsets");
    EXPECT_EQ(t.constants[1].registerIndex, 1u);
    EXPECT_EQ(t.constants[1].registerCount, 3u);

    Translation s = Translate("sampler2D a; sampler2D b : register(s3);\n"
                              "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(b, uv) + tex2D(a, uv); }",
                              Stage::Pixel);
    ASSERT_TRUE(s.ok) << s.messages;
    ASSERT_EQ(s.constants.size(), 2u);
    EXPECT_EQ(s.constants[0].name, "a");
    // The sampler without a register takes the first free stage, 0, while the other keeps its
    // explicit stage 3.
    EXPECT_EQ(s.constants[0].registerIndex, 0u);
    EXPECT_EQ(s.constants[1].registerIndex, 3u);
    EXPECT_EQ(s.constants[1].registerSet, kSetSampler);
    EXPECT_EQ(s.constants[1].type, kTypeSampler2D);
}

TEST(HlslTranslator, SourceOutsideTheSubsetFailsWithAMessage) {
    struct Case {
        const char* label;
        Stage stage;
        const char* source;
        // A part of the expected message, looked up with find, so the line number and other text
        // around it do not matter.
        const char* message;
    };
    const Case cases[] = {
        {"no main", Stage::Pixel, "float4 f() : COLOR0 { return 0; }", "entrypoint not found"},
        {"compound assignment to a struct", Stage::Pixel,
         "struct S { float a; };\nfloat4 main(float4 c : COLOR0) : COLOR0 { S s = (S)0; s += 1; return c; }",
         "'+=' on a value of type 'S'"},
        {"one-row matrix", Stage::Pixel, "float1x3 m;", "type 'float1x3' is not supported"},
        {"++ on a bool", Stage::Pixel, "float4 main(float4 c : COLOR0) : COLOR0 { bool b = true; b++; return c; }",
         "'++' needs a number"},
        {"directive", Stage::Pixel, "#include \"x.h\"\n", "'#include' is not supported"},
        {"making a string", Stage::Pixel, "#define F(x) #y\n", "'#' in macro 'F' is not followed by a parameter"},
        {"truncation", Stage::Pixel, "float4 main(float4 c : COLOR0) : COLOR0 { float2 t = c; return c; }",
         "implicit truncation"},
        {"truncation warned of again", Stage::Pixel,
         "#pragma warning(push)\n#pragma warning(disable : 3206)\n#pragma warning(pop)\n"
         "float4 main(float4 c : COLOR0) : COLOR0 { float2 t = c; return c; }",
         "implicit truncation"},
        {"unsized array without values", Stage::Pixel,
         "float4 main(float4 c : COLOR0) : COLOR0 { float a[]; return c; }",
         "array 'a' needs a size or a braced list of values"},
        {"unsized array of an empty struct", Stage::Pixel,
         "struct E { };\nfloat4 main(float4 c : COLOR0) : COLOR0 { E e[] = { 1 }; return c; }",
         "wrong number of initial values"},
        {"unknown function", Stage::Pixel, "float4 main() : COLOR0 { return noise(1); }", "unknown function 'noise'"},
        {"cbuffer", Stage::Pixel, "cbuffer C { float4 x; };", "'cbuffer' is not supported"},
        {"texture object", Stage::Pixel, "Texture2D t;", "'Texture2D' is not supported"},
        {"undeclared", Stage::Pixel, "float4 main() : COLOR0 { return missing; }", "undeclared identifier 'missing'"},
        {"no position", Stage::Vertex, "float4 main(float4 p : POSITION) : COLOR0 { return p; }",
         "writes no POSITION"},
        {"switch before case", Stage::Pixel, "float4 main() : COLOR0 { switch (1) { return 0; } return 0; }",
         "a statement before the first 'case'"},
        {"switch on a float vector", Stage::Pixel,
         "float4 main(float4 c : COLOR0) : COLOR0 { switch (c) { default: break; } return c; }",
         "'switch' needs an integer selector"},
        {"sincos into a value", Stage::Pixel, "float4 main() : COLOR0 { float s; sincos(1, s, 2.0); return s; }",
         "argument 3 of 'sincos' must be a variable"},
        {"input semantic", Stage::Vertex, "float4 main(float4 p : SHININESS) : POSITION { return p; }",
         "'SHININESS0' is not supported"},
        {"position as varying", Stage::Pixel, "float4 main(float4 p : POSITION) : COLOR0 { return p; }",
         "pixel input semantic 'POSITION0' is not supported"},
        {"unknown member type", Stage::Pixel, "struct S { float4 a; float4 b[2]; int c; S2 d; };",
         "a member type expected"},
        {"register beyond the file", Stage::Pixel, "float4 t : register(c4294967296);", "invalid register"},
    };
    for (const Case& c : cases) {
        Translation t = Translate(c.source, c.stage);
        EXPECT_FALSE(t.ok) << c.label;
        EXPECT_NE(t.messages.find(c.message), std::string::npos) << c.label << ": " << t.messages;
        // A failed translation must hand back no GLSL, not the part produced before the error.
        EXPECT_TRUE(t.glsl.empty()) << c.label;
    }
    EXPECT_NE(Translate("float4 main() : COLOR0 {\n\n return x; }", Stage::Pixel).messages.find("line 3: error:"),
              std::string::npos);
}

// Hostile texts: nesting far past any real shader and definitions that
// double a line are refused with a message, not followed to the end of the
// stack or of memory.
TEST(HlslTranslator, DeepOrExplodingSourceIsRefused) {
    // Each of the three nested texts goes 5000 levels deep against a limit of 256. They cover
    // separate ways to nest, through parentheses, blocks and unary operators, and each has to
    // count its levels.
    const std::string deep = "float4 main() : COLOR0 { return " + std::string(5000, '(') + "1" +
                             std::string(5000, ')') + "; }";
    const std::string blocks = "float4 main() : COLOR0 { " + std::string(5000, '{') + std::string(5000, '}') +
                               " return 1; }";
    const std::string negations = "float4 main() : COLOR0 { return " + std::string(5000, '-') + "1; }";
    // Each A(i) is two copies of A(i - 1), so A39 would expand to 2 to the power of 39 ones, over
    // 500 billion, from about 40 short lines. The limit therefore has to act while expanding, not
    // on the finished text.
    std::string doubling = "#define A0 1\n";
    for (int i = 1; i < 40; ++i)
        doubling += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " + A" + std::to_string(i - 1) + "\n";
    doubling += "float4 main() : COLOR0 { return A39; }";
    const struct {
        const char* label;
        // Refers to the strings built above, which live to the end of the test.
        const std::string& source;
        const char* message;
    } cases[] = {
        {"parentheses", deep, "nesting deeper than 256 levels"},
        {"blocks", blocks, "nesting deeper than 256 levels"},
        {"unary minus", negations, "nesting deeper than 256 levels"},
        {"doubling #define", doubling, "#define expansions exceed"},
    };
    for (const auto& c : cases) {
        Translation t = Translate(c.source, Stage::Pixel);
        EXPECT_FALSE(t.ok) << c.label;
        EXPECT_NE(t.messages.find(c.message), std::string::npos) << c.label << ": " << t.messages;
    }
    // 100 levels are still a shader.
    const std::string fine = "float4 main() : COLOR0 { return " + std::string(100, '(') + "1" + std::string(100, ')') + "; }";
    EXPECT_TRUE(Translate(fine, Stage::Pixel).ok);
}

// Row-major matrices take a register per row; a struct uniform takes its
// members' registers in order, each member starting a register.
TEST(HlslTranslator, RowMajorAndStructUniformsPack) {
    const char* source = R"(
struct Light { float4 colour; float3 direction; row_major float2x3 spread; float weights[2]; };
row_major float4x3 rows;            // four rows: c0..c3
Light lights[2];                    // 1 + 1 + 2 + 2 = 6 registers each: c4..c15
column_major float4x3 columns;      // three columns: c16..c18
float4 main(float4 c : COLOR0) : COLOR0 {
    float3 v = mul(c, rows) + mul(c, columns) + lights[1].direction + mul(lights[0].spread, c.xyz).xyy;
    return float4(v, lights[1].weights[1]) * lights[0].colour;
}
)";
    Translation t = Translate(source, Stage::Pixel);
    ASSERT_TRUE(t.ok) << t.messages;
    // The struct's size counts whole registers: 2 elements of 6 registers of 16 bytes are 192. The
    // matrices count their values instead: rows is 4 x 3 floats, 48 bytes, though it spans four
    // registers.
    const TableRow expected[] = {
        {"rows", kSetFloat4, 0, 4, kClassMatrixRows, kTypeFloat, 4, 3, 1, 48},
        {"lights", kSetFloat4, 4, 12, kClassStruct, kTypeVoid, 1, 4, 2, 192},
        {"columns", kSetFloat4, 16, 3, kClassMatrixColumns, kTypeFloat, 4, 3, 1, 48},
    };
    ExpectConstants(t, expected);
    // The last register used is c18, the third column of columns, so the file is 19 long.
    EXPECT_EQ(t.floatRegisters, 19u);
}

// Every usage a vertex declaration names is an input semantic; the four of
// the fixed layouts keep their locations and the rest follow from 4.
TEST(HlslTranslator, VertexInputsTakeAttributeLocations) {
    // The members are deliberately out of location order, so the test can tell a fixed location
    // from one that is handed out. There are 16 inputs, exactly as many as are allowed.
    const char* source = R"(
struct In {
    float4 p : POSITION; float2 uv1 : TEXCOORD1; float4 w : BLENDWEIGHT; float4 i : BLENDINDICES;
    float3 t : TANGENT; float3 b : BINORMAL; float s : PSIZE; float f : FOG; float4 c : COLOR0; float2 uv : TEXCOORD0;
    float4 p1 : POSITION1; float3 n1 : NORMAL1; float d : DEPTH; float x : TESSFACTOR; float y : SAMPLE;
    float4 pt : POSITIONT;
};
float4 main(In v) : POSITION {
    return v.p + float4(v.uv1, v.uv) + v.w + v.i + float4(v.t + v.b + v.n1, v.s + v.f + v.d + v.x + v.y) + v.c + v.p1 + v.pt;
}
)";
    Translation t = Translate(source, Stage::Vertex);
    ASSERT_TRUE(t.ok) << t.messages;
    using gpu::DeclUsage;
    // Listed in declaration order, which is also the order of t.inputs. POSITION, POSITIONT,
    // COLOR0 and TEXCOORD0 have the fixed locations 0 to 3 wherever they are declared. The other
    // twelve take 4 to 15 as they come: TEXCOORD1 is the first of them and gets 4, SAMPLE is the
    // last and gets 15.
    const struct {
        DeclUsage usage;
        uint8_t index, location;
    } expected[] = {
        {DeclUsage::Position, 0, 0},  {DeclUsage::TexCoord, 1, 4},     {DeclUsage::BlendWeight, 0, 5},
        {DeclUsage::BlendIndices, 0, 6}, {DeclUsage::Tangent, 0, 7},   {DeclUsage::Binormal, 0, 8},
        {DeclUsage::PointSize, 0, 9}, {DeclUsage::Fog, 0, 10},         {DeclUsage::Color, 0, 2},
        {DeclUsage::TexCoord, 0, 3},  {DeclUsage::Position, 1, 11},    {DeclUsage::Normal, 1, 12},
        {DeclUsage::Depth, 0, 13},    {DeclUsage::TessFactor, 0, 14},  {DeclUsage::Sample, 0, 15},
        {DeclUsage::PositionT, 0, 1},
    };
    ASSERT_EQ(t.inputs.size(), std::size(expected));
    for (size_t i = 0; i < t.inputs.size(); ++i) {
        EXPECT_EQ(t.inputs[i].usage, expected[i].usage) << i;
        EXPECT_EQ(t.inputs[i].usageIndex, expected[i].index) << i;
        EXPECT_EQ(t.inputs[i].location, expected[i].location) << i;
    }
    // Sixteen texture coordinates and a position, one input more than the limit that the shader
    // above just meets.
    const std::string seventeen = std::string("float4 main(") +
                                  "float4 a : TEXCOORD0, float4 b : TEXCOORD1, float4 c : TEXCOORD2, float4 d : TEXCOORD3, "
                                  "float4 e : TEXCOORD4, float4 f : TEXCOORD5, float4 g : TEXCOORD6, float4 h : TEXCOORD7, "
                                  "float4 i : TEXCOORD8, float4 j : TEXCOORD9, float4 k : TEXCOORD10, float4 l : TEXCOORD11, "
                                  "float4 m : TEXCOORD12, float4 n : TEXCOORD13, float4 o : TEXCOORD14, float4 p : TEXCOORD15, "
                                  "float4 q : POSITION) : POSITION { return a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q; }";
    Translation many = Translate(seventeen, Stage::Vertex);
    EXPECT_FALSE(many.ok);
    EXPECT_NE(many.messages.find("more than 16 vertex inputs"), std::string::npos) << many.messages;
}

// ---- The preprocessor ----

std::string TokenTexts(const std::vector<Token>& tokens) {
    // Joins the tokens with single spaces, so the expected strings depend on where tokens are
    // split and not on the spacing of the source. The closing End token is left out.
    std::string text;
    for (const Token& t : tokens)
        if (t.kind != Token::End) text += (text.empty() ? "" : " ") + t.text;
    return text;
}

// Macros are replaced where they are used, conditional sections chosen by
// integer conditions, and a macro does not replace itself again.
TEST(HlslPreprocessor, ReplacesAndChoosesAsTheCompilerDoes) {
    // What the less obvious rows pin down: parentheses shield a comma inside an argument; a
    // function-like name without '(' stays a plain name; a macro that names itself is expanded
    // once; a line break inside a comment or after a backslash does not end a definition; 1/0 is
    // no error in the part of a condition that is not evaluated, nor in an #elif after the chosen
    // branch; an unknown name in a condition counts as 0; 010 is octal; and a lone # is an empty
    // directive.
    const struct {
        const char* source;
        const char* tokens;
    } cases[] = {
        {"#define A B\n#define B 1\nA", "1"},
        {"#define F(x, y) x + y\nF((1, 2), 3)", "( 1 , 2 ) + 3"},
        {"#define x x + 1\nx", "x + 1"},
        {"#define F(a) a##1\nF(v)", "v1"},
        {"#define F(a) [a]\nF + F ()", "F + [ ]"},
        {"#define SQ(x) ((x)*(x))\n#define TWICE(f, x) f(f(x))\nTWICE(SQ, 2)", "( ( ( ( 2 ) * ( 2 ) ) ) * ( ( ( 2 ) * ( 2 ) ) ) )"},
        {"#define EMPTY\nEMPTY a EMPTY", "a"},
        {"#define A 1 + \\\n 2\nA", "1 + 2"},
        {"#define A /* a\n comment */ 3\nA", "3"},
        {"#if 1 ? 0 : 1/0\nno\n#else\nyes\n#endif", "yes"},
        {"#if 0 && 1/0\nno\n#endif\nend", "end"},
        {"#if 0\n#if garbage(\n#else\n#endif\n#elif 1\nyes\n#elif 1/0\n#endif", "yes"},
        {"#if defined(A) || !defined B\nyes\n#endif", "yes"},
        {"#define A\n#ifdef A\n#ifndef A\nno\n#else\nyes\n#endif\n#endif", "yes"},
        {"#if 0x10 == 16 && 010 == 8 && (-1 >> 1) == -1 && (1 << 4) == 16 && 7 % 4 == 3 && UNKNOWN == 0\nyes\n#endif", "yes"},
        {"#define L 2\n#if L > 1\n#undef L\n#define L 3\n#endif\nL", "3"},
        {"#pragma once\n#pragma warning(disable : 3571)\n#\na", "a"},
    };
    for (const auto& c : cases) {
        // The outputs are declared inside the loop, so no case sees the tokens or the error of the
        // one before.
        std::vector<Token> tokens;
        std::string error;
        ASSERT_TRUE(Tokenise(c.source, &tokens, &error)) << c.source << ": " << error;
        EXPECT_EQ(TokenTexts(tokens), c.tokens) << c.source;
    }
    std::vector<Token> tokens;
    std::string error;
    ASSERT_TRUE(Tokenise("#pragma pack_matrix(row_major)\na\n#pragma pack_matrix (column_major)\nb", &tokens, &error));
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_TRUE(tokens[0].rowMajorPacking);
    EXPECT_FALSE(tokens[1].rowMajorPacking);
}

TEST(HlslPreprocessor, RefusesWhatTheCompilerRefuses) {
    // Builds F(F(...F(1)...)) with 40 calls, past the limit of 32. The nesting here is in the
    // arguments of a single short macro, unlike the chain of definitions in the doubling test.
    const std::string nested = "#define F(x) x\n" + [] {
        std::string calls;
        for (int i = 0; i < 40; ++i) calls += "F(";
        return calls + "1" + std::string(40, ')');
    }();
    const struct {
        // A std::string and not a character pointer, because one row is the text built above.
        std::string source;
        const char* message;
    } cases[] = {
        {"#if 1\n", "#if without #endif"},
        {"#endif\n", "#endif without #if"},
        {"#else\n", "#else without #if"},
        {"#if 1\n#else\n#else\n#endif", "#else after #else"},
        {"#if 1\n#else\n#elif 1\n#endif", "#elif after #else"},
        {"#if 1/0\n#endif", "division by zero"},
        {"#if 1.5\n#endif", "floating-point number"},
        {"#if\n#endif", "#if without a condition"},
        {"#if (1\n#endif", "')' expected"},
        {"#ifdef\n#endif", "#ifdef without a name"},
        {"#error stop here", "#error stop here"},
        {"#define F(a) a\nF(1, 2)", "takes 1 arguments, not 2"},
        {"#define F(a) a\nF(1", "has no ')'"},
        {"#define F(a, a) a", "parameter 'a' twice"},
        {"#define F(...) 1", "variadic macro"},
        {"#define F(a) a ## +\nF(-)", "gives no token"},
        {"#define F(a) ## a", "'##' at an end"},
        {"#pragma pack_matrix(sideways)", "#pragma pack_matrix takes"},
        {"#line four", "#line takes a line number"},
        {"#undef", "#undef without a name"},
        {"float a; #define X", "'#' inside a line"},
        {nested, "nested deeper than 32"},
    };
    for (const auto& c : cases) {
        // These go through Translate rather than Tokenise, so the test also shows that a
        // preprocessor error reaches the translation's own messages.
        Translation t = Translate(c.source, Stage::Pixel);
        EXPECT_FALSE(t.ok) << c.source;
        EXPECT_NE(t.messages.find(c.message), std::string::npos) << c.source << ": " << t.messages;
    }
}

// The packing a pragma sets is the default of the matrices declared after
// it; a declaration's own row_major or column_major wins.
TEST(HlslPreprocessor, PackMatrixSetsHowMatrixUniformsPack) {
    const char* source = R"(
float4x3 before;
#pragma pack_matrix(row_major)
float4x3 rows;
column_major float4x3 columns;
struct S { float2x3 inner; };
S s;
float4 main(float4 c : COLOR0) : COLOR0 {
    return float4(mul(c, before) + mul(c, rows) + mul(c, columns) + mul(s.inner, c.xyz).xyy, 1);
}
)";
    Translation t = Translate(source, Stage::Pixel);
    ASSERT_TRUE(t.ok) << t.messages;
    const TableRow expected[] = {
        {"before", kSetFloat4, 0, 3, kClassMatrixColumns, kTypeFloat, 4, 3, 1, 48},
        {"rows", kSetFloat4, 3, 4, kClassMatrixRows, kTypeFloat, 4, 3, 1, 48},
        {"columns", kSetFloat4, 7, 3, kClassMatrixColumns, kTypeFloat, 4, 3, 1, 48},
        {"s", kSetFloat4, 10, 2, kClassStruct, kTypeVoid, 1, 4, 1, 32},
    };
    ExpectConstants(t, expected);
}

// Matrix members, typedefs, the switch attributes and VPOS: what the
// compiler refuses around them stays refused.
// The constructs with a GLSL counterpart still refuse their misuse, with
// the line #line gives.
TEST(HlslTranslator, LanguageConstructsRefuseTheirMisuse) {
    // The head of a pixel main, shared by most rows; each adds its own declarations before it and
    // a block after it.
    const std::string body = "float4 main(float4 c : COLOR0) : COLOR0 ";
    const struct {
        std::string source;
        const char* message;
    } cases[] = {
        {"sampler2D s[2];\n" + body + "{ int i = 1; return tex2D(s[i], c.xy); }", "constant indices only"},
        {"sampler2D s[2];\n" + body + "{ return tex2D(s[2], c.xy); }", "sampler index 2 outside the array"},
        {"sampler2D s = sampler_state { SRGBTexture = TRUE; };\n" + body + "{ return tex2D(s, c.xy); }",
         "sampler state 'srgbtexture' is not supported"},
        {"sampler2D s = sampler_state { AddressU = MirrorOnce; };\n" + body + "{ return tex2D(s, c.xy); }",
         "'mirroronce' is not supported for sampler state 'addressu'"},
        {"float4 t;\nsampler2D s = sampler_state { Texture = <t>; };\n" + body + "{ return tex2D(s, c.xy); }",
         "'t' is no texture"},
        {"sampler3D s;\n" + body + "{ return tex2D(s, c.xy); }", "read by a lookup of another kind"},
        {"sampler s;\n" + body + "{ return tex2D(s, c.xy) + texCUBE(s, c.xyz); }", "read as two kinds"},
        {"vector<float, 5> v;\n" + body + "{ return v; }", "generic sizes are 1 to 4"},
        {"float f(float);\n" + body + "{ return f(1); }", "function 'f' is called but has no body"},
        {"float f(float a = 1);\nfloat f(float a = 2) { return a; }\n" + body + "{ return f(); }",
         "has its default value twice"},
        {body + "{ for (static int i = 0; i < 2; ++i) {} return c; }", "static variable in the first clause"},
        {"#line 40\n" + body + "{ return missing; }", "line 40: error: undeclared identifier 'missing'"},
    };
    for (const auto& c : cases) {
        Translation t = Translate(c.source, Stage::Pixel);
        EXPECT_FALSE(t.ok) << c.source;
        EXPECT_NE(t.messages.find(c.message), std::string::npos) << c.source << ": " << t.messages;
    }
}

// #x makes a string of the argument as written; #line renumbers the lines
// after it.
TEST(HlslPreprocessor, MakesStringsAndRenumbersLines) {
    std::vector<Token> tokens;
    std::string error;
    ASSERT_TRUE(Tokenise("#define S(x) #x\nS(a + \"b\")\n#line 10 \"effect.fx\"\nend", &tokens, &error)) << error;
    // The string, the name end and the End token.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, Token::String);
    // The token's text keeps its enclosing quotes, and the quotes inside the argument are escaped,
    // so the text reads as a string literal would in source.
    EXPECT_EQ(tokens[0].text, "\"a + \\\"b\\\"\"");
    EXPECT_EQ(tokens[1].text, "end");
    EXPECT_EQ(tokens[1].line, 10);
}

TEST(HlslTranslator, NewerConstructsRefuseTheirMisuse) {
    // The matrix rows turn on two ways of counting: _mRC starts at 0 and _RC at 1, so _m33 and _44
    // name the same element, which lies outside a float3x3. _m00_m00 may be read but not assigned,
    // as it would write one element twice. The typedef row checks that a name declared in an inner
    // block is gone after the block.
    const struct {
        Stage stage;
        const char* source;
        const char* message;
    } cases[] = {
        {Stage::Pixel, "float4 main() : COLOR0 { float3x3 m = 0; return m._m33; }", "beyond the 'float3x3'"},
        {Stage::Pixel, "float4 main() : COLOR0 { float3x3 m = 0; return m._m00_11; }", "mixes _mRC and _RC"},
        {Stage::Pixel, "float4 main() : COLOR0 { float3x3 m = 0; return m._44; }", "beyond the 'float3x3'"},
        {Stage::Pixel, "float4 main() : COLOR0 { float3x3 m = 0; return m._m0; }", "invalid matrix member"},
        {Stage::Pixel, "float4 main() : COLOR0 { float4x4 m = 0; return m._m00_m11_m22_m33_m01.x; }",
         "more than four elements"},
        {Stage::Pixel, "float4 main() : COLOR0 { float3x3 m = 0; m._m00_m00 = 1; return 0; }", "cannot be assigned"},
        {Stage::Pixel, "typedef float4 C; float C; float4 main() : COLOR0 { return C; }", "redefinition of 'C'"},
        {Stage::Pixel, "typedef float2 P[2]; float4 main() : COLOR0 { P q[3]; return 0; }", "arrays of arrays"},
        {Stage::Pixel, "float4 main() : COLOR0 { { typedef float2 P; } P p = 0; return 0; }", "undeclared identifier 'P'"},
        {Stage::Pixel, "float4 main() : COLOR0 { [forcecase] if (true) { } return 0; }", "applies to 'switch' only"},
        {Stage::Pixel, "float4 main() : COLOR0 { [call] for (;;) { } return 0; }", "applies to 'switch' only"},
        {Stage::Vertex, "float4 main(float2 p : VPOS) : POSITION { return p.xyxy; }", "'VPOS0' is not supported"},
        {Stage::Pixel, "float4 main() : COLOR0 { return lit(float2(1, 1), 1, 1); }", "implicit truncation"},
        {Stage::Pixel, "float4 main() : COLOR0 { float2 i; return modf(1.5, i); }", "argument 2 of 'modf'"},
        {Stage::Pixel, "float4 main() : COLOR0 { return D3DCOLORtoUBYTE4(float3(1, 1, 1)); }", "cannot convert"},
        {Stage::Pixel, "sampler2D s; float4 main() : COLOR0 { return tex2D(s, 0.5, 0); }", "takes 2 arguments"},
    };
    for (const auto& c : cases) {
        Translation t = Translate(c.source, c.stage);
        EXPECT_FALSE(t.ok) << c.source;
        EXPECT_NE(t.messages.find(c.message), std::string::npos) << c.source << ": " << t.messages;
    }
}

// The probe behind the README's list: each construct games carry either
// translates or is one of the refused ones the README names (#include only).
struct ProbeCase {
    // A label for failure output; it does not take part in the translation.
    const char* construct;
    std::string source;
    // Read by two tests: one expects the translation to fail exactly where this is set, the other
    // skips such rows and compiles the rest on the device.
    bool refused;
};

// Returns a fresh list on each call. All sources are pixel shaders, since both users translate
// them for that stage, so a row with a vertex main would not fit here.
std::vector<ProbeCase> ProbeCases() {
    const std::string body = "float4 main(float4 c : COLOR0) : COLOR0 ";
    return {
        {"#if #elif #else #endif defined", "#if defined(A)\n#elif 1\n#else\n#endif\n" + body + "{ return c; }", false},
        {"#ifdef #ifndef", "#ifdef A\n#endif\n#ifndef A\n#endif\n" + body + "{ return c; }", false},
        {"function-like #define", "#define F(x) ((x) * 2)\n" + body + "{ return F(c); }", false},
        {"#undef", "#define A 1\n#undef A\n" + body + "{ return c; }", false},
        {"#pragma pack_matrix", "#pragma pack_matrix(row_major)\nfloat4x4 m;\n" + body + "{ return mul(c, m); }", false},
        {"unknown #pragma", "#pragma anything\n" + body + "{ return c; }", false},
        {"matrix members", "float4x4 m;\n" + body + "{ return float4(m._m12, m._21, m._m00_m11); }", false},
        {"lit", body + "{ return lit(c.x, c.y, c.z); }", false},
        {"modf", body + "{ float4 i; return modf(c, i); }", false},
        {"frexp", body + "{ float4 e; return frexp(c, e); }", false},
        {"ldexp", body + "{ return ldexp(c, 2); }", false},
        {"D3DCOLORtoUBYTE4", body + "{ return D3DCOLORtoUBYTE4(c); }", false},
        {"isfinite", body + "{ return isfinite(c.x) ? c : 0; }", false},
        {"tex2D with gradients", "sampler2D s;\n" + body + "{ return tex2D(s, c.xy, ddx(c.xy), ddy(c.xy)); }", false},
        {"VPOS", "float4 main(float2 p : VPOS) : COLOR0 { return p.xyxy; }", false},
        {"typedef", "typedef float4 C;\nC main(C c : COLOR0) : COLOR0 { return c; }", false},
        {"[forcecase] [call]", body + "{ [forcecase] switch (1) { default: break; } [call] switch (1) { default: break; } return c; }", false},
        {"bool-vector uniform", "bool2 f;\n" + body + "{ return f.x ? c : 0; }", false},
        {"int-matrix uniform", "int2x2 f;\n" + body + "{ return f[0].x; }", false},
        {"sampler array", "sampler2D s[2];\n" + body + "{ return tex2D(s[0], c.xy); }", false},
        {"static sampler", "sampler2D s = sampler_state { MinFilter = Linear; };\n" + body + "{ return tex2D(s, c.xy); }", false},
        {"texture object", "texture t;\n" + body + "{ return c; }", false},
        {"1D sampler", "sampler1D s;\n" + body + "{ return tex1D(s, c.x); }", false},
        {"3D sampler", "sampler3D s;\n" + body + "{ return tex3D(s, c.xyz); }", false},
        {"cube sampler", "samplerCUBE s;\n" + body + "{ return texCUBE(s, c.xyz); }", false},
        {"uniform parameter", "float4 main(float4 c : COLOR0, uniform float4 t) : COLOR0 { return c * t; }", false},
        {"default parameter value", "float4 f(float4 a, float b = 1) { return a * b; }\n" + body + "{ return f(c); }", false},
        {"declaration without a body", "float4 f(float4 a);\n" + body + "{ return f(c); }\nfloat4 f(float4 a) { return a; }", false},
        {"static local", body + "{ static float k = 1; return c * k; }", false},
        {"interpolation modifier", "struct I { centroid float4 c : COLOR0; };\nfloat4 main(I i) : COLOR0 { return i.c; }", false},
        {"generic vector", "vector<float, 4> v;\n" + body + "{ return v; }", false},
        {"annotation", "float4 v < string UIName = \"v\"; >;\n" + body + "{ return v; }", false},
        {"VFACE", "float4 main(float f : VFACE) : COLOR0 { return f; }", false},
        {"second colour output", "void main(float4 c : COLOR0, out float4 a : COLOR0, out float4 b : COLOR1) { a = c; b = c; }", false},
        {"#include", "#include \"common.h\"\n" + body + "{ return c; }", true},
        {"sampler read only where main never calls",
         "samplerCUBE s[2];\nfloat4 Unused(float3 d) { return texCUBE(s[1], d); }\n" + body + "{ return c; }", false},
        {"#line", "#line 10\n" + body + "{ return c; }", false},
        {"# in a macro", "#define S(x) #x\n" + body + "{ return c; }", false},
        {"dst", body + "{ return dst(c, c); }", false},
        {"faceforward", body + "{ return float4(faceforward(c.xyz, c.xyz, c.xyz), 1); }", false},
    };
}

TEST(HlslTranslator, ProbedConstructsMatchTheReadmesList) {
    for (const ProbeCase& c : ProbeCases()) {
        Translation t = Translate(c.source, Stage::Pixel);
        // Not a fatal check, so one run lists every construct that differs.
        EXPECT_EQ(t.ok, !c.refused) << c.construct << ": " << t.messages;
    }
}

// ---- Drawing through the GL device ----

class ShaderDrawing : public GpuTest {
protected:
    void TearDown() override {
        // Both stages are unbound before the fixture gives up its references, so the device is not
        // left set to a shader released here. The base TearDown clears textures, the vertex
        // stream, the declaration and the trace, but no shaders, so this has to happen here.
        device_->SetShader(ShaderStage::Vertex, nullptr);
        device_->SetShader(ShaderStage::Pixel, nullptr);
        // An entry is null when the device refused the shader, hence the test before the release.
        for (Shader*& s : made_)
            if (s) s->Release();
        GpuTest::TearDown();
    }

    // Translates the source, creates the shader and keeps it in made_, which owns it; the returned
    // pointer is borrowed and a test must not release it. The checks inside do not stop the test,
    // so the result can be null, and a caller that draws has to assert on it first.
    Shader* Make(ShaderStage stage, const char* source) {
        // The translator and the device each have their own stage type, so the value is converted
        // rather than passed through.
        Translation t = Translate(source, stage == ShaderStage::Vertex ? Stage::Vertex : Stage::Pixel);
        EXPECT_TRUE(t.ok) << t.messages;
        Shader* shader = nullptr;
        ShaderCode code{t.glsl.c_str(), t.floatRegisters, t.intRegisters, t.boolRegisters, t.inputs};
        EXPECT_EQ(device_->CreateShader(stage, code, &shader), kOk) << t.glsl;
        // Also recorded when creation failed and the pointer is null. Tests that ignore the return
        // value rely on this to find the failure in made_.
        made_.push_back(shader);
        return shader;
    }

    // The pixel projection as the five matrices a script would write:
    // register k holds row k of each.
    void SendMatrices(const Matrix& wvp) {
        // Five matrices of four registers fill c0 to c19. The first four are identity, and wvp
        // goes into the fifth, c16 to c19, which the vertex shaders written in this file read as
        // kv_Matrices[4]. They are packed by column, so a register holding a row of wvp is seen as
        // a column: the shader gets the transpose, and mul(matrix, p) there equals the row vector
        // p times wvp here.
        float block[5][16];
        Matrix identity = Matrix::Identity();
        for (int i = 0; i < 4; ++i) std::memcpy(block[i], identity.m, sizeof block[i]);
        std::memcpy(block[4], wvp.m, sizeof block[4]);
        // 20 is a count of registers of four floats each, 80 floats in all. A failure here returns
        // from this helper and not from the test.
        ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Vertex, 0, &block[0][0], 20), kOk);
    }

    std::vector<Shader*> made_;
};

// What translates, the driver's own compiler takes.
TEST_F(ShaderDrawing, ProbedConstructsCompileOnTheDevice) {
    for (const ProbeCase& c : ProbeCases()) {
        if (c.refused) continue;
        Translation t = Translate(c.source, Stage::Pixel);
        // Fatal, because a failed translation has no GLSL to give to the device.
        ASSERT_TRUE(t.ok) << c.construct << ": " << t.messages;
        Shader* shader = nullptr;
        // Passes samplerStates as well, unlike the other places that fill a ShaderCode, since one
        // of the probed shaders sets its filter in a sampler_state block.
        ShaderCode code{t.glsl.c_str(), t.floatRegisters, t.intRegisters, t.boolRegisters, t.inputs, t.samplerStates};
        EXPECT_EQ(device_->CreateShader(ShaderStage::Pixel, code, &shader), kOk) << c.construct << ":\n" << t.glsl;
        // These shaders bypass Make and made_, so TearDown does not know of them and they are
        // released here.
        if (shader) shader->Release();
    }
}

TEST_F(ShaderDrawing, UniformColourFillsTheQuad) {
    Shader* vs = Make(ShaderStage::Vertex, kPassThroughVertex);
    Shader* ps = Make(ShaderStage::Pixel, kUniformColourPixel);
    ASSERT_TRUE(vs && ps);
    device_->SetShader(ShaderStage::Vertex, vs);
    device_->SetShader(ShaderStage::Pixel, ps);
    SendMatrices(PixelProjection(kWidth, kHeight));
    const float tint[4] = {0.25f, 0.5f, 0.0f, 1.0f};
    // A float2 array element still takes a whole register, so offsets[2] begins at float 8, the
    // start of the third group of four.
    const float offsets[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.25f, 0, 0};  // offsets[2] = (0.5, 0.25)
    // The register numbers are those the translator assigns: tint at c0 and offsets at c1 to c3,
    // the unread uniform between them being dropped.
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 0, tint, 1), kOk);
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 1, offsets, 3), kOk);
    device_->Clear(kClearTarget, 0xFF000000u, 1, 0);
    DrawRect(8, 8, 24, 24, 0xFFFFFFFFu);
    auto pixels = ReadTarget();
    // (0.25 + 0.5, 0.5 + 0.25, 0, 1) -> 0xFFBFBF00
    EXPECT_EQ(Pixel(pixels, 8, 8), 0xFFBFBF00u);
    // The rectangle from 8 to 24 covers the pixels 8 to 23: its far edge belongs to the
    // background, which the next two checks confirm on both sides.
    EXPECT_EQ(Pixel(pixels, 23, 23), 0xFFBFBF00u);
    EXPECT_EQ(Pixel(pixels, 24, 24), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 7, 8), 0xFF000000u);
}

TEST_F(ShaderDrawing, TheMatrixBlockMovesWhatIsDrawn) {
    Shader* vs = Make(ShaderStage::Vertex, kPassThroughVertex);
    Shader* ps = Make(ShaderStage::Pixel, kUniformColourPixel);
    ASSERT_TRUE(vs && ps);
    device_->SetShader(ShaderStage::Vertex, vs);
    device_->SetShader(ShaderStage::Pixel, ps);
    // 16 pixels right and 8 down, then the pixel projection: a row vector
    // times the translation first.
    Matrix move = Matrix::Identity();
    // With row vectors the translation sits in the fourth row, which starts at index 12.
    move.m[12] = 16;
    move.m[13] = 8;
    const Matrix projection = PixelProjection(kWidth, kHeight);
    // The braces set every element to zero, which the += in the loop depends on.
    Matrix wvp{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) wvp.m[r * 4 + c] += move.m[r * 4 + k] * projection.m[k * 4 + c];
    SendMatrices(wvp);
    // The shader adds offsets to this and clamps at 1, so a white tint stays white under any
    // offset that is not negative, and this test need not upload offsets.
    const float tint[4] = {1, 1, 1, 1};
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 0, tint, 1), kOk);
    device_->Clear(kClearTarget, 0xFF000000u, 1, 0);
    DrawRect(0, 0, 8, 8, 0xFFFFFFFFu);
    auto pixels = ReadTarget();
    // The 8 x 8 square at the origin must land on x 16 to 23 and y 8 to 15. These two are its
    // opposite corners, (15, 8) lies just outside, and (3, 3) would be lit if the move were lost.
    EXPECT_EQ(Pixel(pixels, 16, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 23, 15), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 15, 8), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 3, 3), 0xFF000000u);
}

TEST_F(ShaderDrawing, AlphaTestAppliesToWhatThePixelStageWrites) {
    Shader* vs = Make(ShaderStage::Vertex, kPassThroughVertex);
    Shader* ps = Make(ShaderStage::Pixel, kUniformColourPixel);
    ASSERT_TRUE(vs && ps);
    device_->SetShader(ShaderStage::Vertex, vs);
    device_->SetShader(ShaderStage::Pixel, ps);
    SendMatrices(PixelProjection(kWidth, kHeight));
    // 0.25 * 255 is 63.75, which rounds to 64, or 0x40.
    const float tint[4] = {1.0f, 1.0f, 1.0f, 0.25f};  // alpha byte 64
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 0, tint, 1), kOk);
    device_->SetRenderState(RenderState::AlphaTestEnable, 1);
    device_->SetRenderState(RenderState::AlphaFunc, uint32_t(Compare::Greater));
    // With Greater, 64 > 128 fails and the cleared black remains, while 64 > 63 passes and the
    // pixel is written with its alpha byte 0x40. 63 is the largest reference that still lets 64
    // through, so an error of one in either value shows.
    const struct {
        uint32_t reference;
        uint32_t pixel;
    } cases[] = {{128, 0xFF000000u}, {63, 0x40FFFFFFu}};
    for (const auto& c : cases) {
        device_->SetRenderState(RenderState::AlphaRef, c.reference);
        // Cleared for each case, so a pixel seen after the second draw cannot come from the first.
        device_->Clear(kClearTarget, 0xFF000000u, 1, 0);
        DrawRect(8, 8, 24, 24, 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(ReadTarget(), 10, 10), c.pixel) << c.reference;
    }
    device_->SetRenderState(RenderState::AlphaTestEnable, 0);
}

// Every construct of the subset, translated, must be GLSL the driver takes.
TEST_F(ShaderDrawing, EveryConstructTranslatesToCompilingGlsl) {
    // Compiled but not drawn, so its arithmetic need not mean anything; what counts is that each
    // construct appears. A construct added to the translator can be added here as long as the
    // whole still translates.
    const char* pixel = R"(
#define COUNT 3
static const float PI = 3.14159;
static const float2 weights[COUNT] = {float2(0.25, 0.5), {0.5, 0.25}, float2(1, 0)};
uniform float4x4 basis; uniform float3x3 turn; uniform int steps; uniform bool flip; uniform float2 offsets[2];
sampler2D kv_BaseTexture : register(s0);
sampler2D lookup;
struct Sample { float4 colour : COLOR0; float2 uv : TEXCOORD0; float3 normal : TEXCOORD1; };
float Luma(float3 c) { return dot(c, float3(0.299, 0.587, 0.114)); }
void Swap(inout float a, inout float b) { float t = a; a = b; b = t; }
float4 Blur(sampler2D s, float2 uv) {
    float4 sum = 0;
    [unroll] for (int i = 0; i < COUNT; i++) sum += tex2D(s, uv + weights[i].xy * 0.01) * weights[i].x;
    return sum;
}
float4 main(Sample input) : COLOR0 {
    float4 c = Blur(kv_BaseTexture, input.uv) * input.colour;
    float3 n = normalize(cross(input.normal, float3(0, 1, 0)));
    float a = 0.5, b = 0.25;
    Swap(a, b);
    int k = steps % 4;
    int bits = (k << 1) | 1 ^ 2 & ~k;
    float3x3 m = float3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    float4x4 t = transpose(basis);
    float3 r = mul(n, turn) + mul(m, n) + mul(float4(n, 1), t).xyz + m[1] + (float3)mul(basis, c);
    bool2 less = c.xy < c.zw;
    float2 pick = less ? c.xy : c.zw;
    clip(c.a - 0.01);
    int j = 0;
    while (j < 2) { j++; if (flip) break; else continue; }
    do { j--; } while (j > 0);
    float f = lerp(a, b, saturate(frac(c.r * PI))) + fmod(c.g, 0.3) + step(0.5, c.b) + pow(abs(c.r), 2.0);
    f += smoothstep(0, 1, c.a) + atan2(c.y, c.x) + log10(1 + c.x) + rsqrt(2) + (any(c) ? 1 : 0) + (all(less) ? 1 : 0);
    f += determinant(m) + length(r) + distance(pick, offsets[1]) + Luma(c.rgb) + sign(-c.x) + bits + trunc(1.5);
    float4 l = tex2Dlod(lookup, float4(input.uv, 0, 0)) + tex2Dbias(lookup, float4(input.uv, 0, 1));
    c.rgb = max(c.rgb, 0.1) * min(f, 2) + clamp(r, 0, 1) * l.xxx;
    c.xy += float2(ddx(input.uv.x), ddy(input.uv.y)) + reflect(n, r).xy + refract(n, r, 0.5).xy;
    return flip ? c.bgra : float4(c.rgb, 1);
}
)";
    // The result is not kept, because Make reports a failure itself and made_ holds the shader for
    // the checks below.
    Make(ShaderStage::Pixel, pixel);
    // Covers a main that returns nothing and writes through out parameters, semantics without an
    // index, and a matrix array element cast to float3x3.
    const char* vertex = R"(
uniform float4x4 kv_Matrices[5];
void main(in float3 p : POSITION, in float3 n : NORMAL, in float4 col : COLOR, in float2 uv : TEXCOORD,
          out float4 pos : POSITION, out float4 oc : COLOR0, out float2 ouv : TEXCOORD0, out float3 on : TEXCOORD1) {
    pos = mul(kv_Matrices[4], float4(p, 1));
    oc = col;
    ouv = uv;
    on = mul((float3x3)kv_Matrices[2], n);
}
)";
    Make(ShaderStage::Vertex, vertex);
    // The count is 2 even if the device refused a shader, since Make records null too; the loop
    // after it is what catches that.
    ASSERT_EQ(made_.size(), 2u);
    for (Shader* s : made_) EXPECT_NE(s, nullptr);
}

// switch, sincos, a row-major matrix, a struct uniform and a vertex-stage
// sampler, drawn: each adds its part of the hand-computed colour.
TEST_F(ShaderDrawing, TheLaterConstructsDrawTheirValues) {
    // fetched travels to the pixel stage as TEXCOORD3, and the pixel shader declares its input
    // with the same semantic to receive it. Position comes from the fifth matrix, where
    // SendMatrices puts wvp.
    const char* vertex = R"(
uniform float4x4 kv_Matrices[5];
sampler2D ramp : register(s1);
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float4 fetched : TEXCOORD3; };
VSOut main(float4 p : POSITION, float4 col : COLOR0) {
    VSOut o;
    o.pos = mul(kv_Matrices[4], p);
    o.col = col;
    o.fetched = tex2Dlod(ramp, float4(0.5, 0.5, 0, 0));
    return o;
}
)";
    // With the constants uploaded below, red is 0.5 * 1 + 0 = 0.5. pick is 2, an empty case that
    // falls through to case 3, so green is 0.75. Blue is r.y = rows[1].x = 1. The white texel
    // multiplies all of it by 1, so a failed fetch in the vertex stage would darken the pixel.
    const char* pixel = R"(
struct Tint { float4 base; float pick; };
uniform Tint tint;                 // c0, c1
row_major float2x4 rows;           // c2, c3: two rows of four
float4 main(float4 col : COLOR0, float4 fetched : TEXCOORD3) : COLOR0 {
    float s, c;
    sincos(0.0, s, c);             // s 0, c 1
    float green = 0;
    switch ((int)tint.pick) {
        case 1: green = 0.25; break;
        case 2:
        case 3: green = 0.75; break;
        default: green = 1;
    }
    float2 r = mul(rows, float4(1, 0, 0, 0));   // first column: (rows[0].x, rows[1].x)
    return float4(tint.base.r * c + s, green, r.y, 1) * fetched;
}
)";
    Shader* vs = Make(ShaderStage::Vertex, vertex);
    Shader* ps = Make(ShaderStage::Pixel, pixel);
    ASSERT_TRUE(vs && ps);
    // A 1 x 1 texture on stage 1 that the vertex stage reads: opaque white.
    Texture* white = nullptr;
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, &white), kOk);
    LockedRect locked;
    ASSERT_EQ(white->LockRect(0, &locked, nullptr, 0), kOk);
    *static_cast<uint32_t*>(locked.bits) = 0xFFFFFFFFu;
    white->UnlockRect(0);
    // Stage 1 matches register(s1) of the vertex shader's sampler.
    device_->SetTexture(1, white);
    device_->SetShader(ShaderStage::Vertex, vs);
    device_->SetShader(ShaderStage::Pixel, ps);
    SendMatrices(PixelProjection(kWidth, kHeight));
    // One group of four floats per register: base, pick, then the two rows. The 1 is the first
    // float of the second row. If the matrix were packed by column, that float would be read as
    // rows[0].w and blue would come out 0.
    const float registers[16] = {0.5f, 0, 0, 0, /* pick */ 2, 0, 0, 0, /* rows */ 0, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 0, registers, 4), kOk);
    device_->Clear(kClearTarget, 0xFF000000u, 1, 0);
    DrawRect(8, 8, 24, 24, 0xFFFFFFFFu);
    // (0.5, 0.75, 1, 1) -> 0xFF80BFFF
    const uint32_t seen = Pixel(ReadTarget(), 12, 12);
    // Taken off the stage before the test drops its own reference; the pixel has already been read
    // by then.
    device_->SetTexture(1, nullptr);
    white->Release();
    // Compares blue, green, red and alpha in turn. One step of tolerance is needed because 0.5 *
    // 255 is 127.5, which may be stored as 127 or 128.
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(int(seen >> shift & 255), int(0xFF80BFFFu >> shift & 255), 1) << std::hex << seen;
}

TEST_F(ShaderDrawing, RegisterWritesBeyondTheFileFailWhole) {
    float values[8] = {};
    // Register 223 with a count of 2 would reach 224, one past the pixel stage's float registers,
    // so the call is refused although its first register exists. The vertex stage has more of
    // them, and its register 255 is taken on the next line.
    EXPECT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 223, values, 2), kErrInvalidCall);
    EXPECT_EQ(device_->SetShaderConstantF(ShaderStage::Vertex, 255, values, 1), kOk);
    int32_t ints[8] = {};
    // Register 15 exists but the second one asked for, 16, does not.
    EXPECT_EQ(device_->SetShaderConstantI(ShaderStage::Vertex, 15, ints, 2), kErrInvalidCall);
    // 0xFFFFFFFF + 2 wraps round to 1 in 32 bits, so a range check that adds start and count in
    // that width would take this call.
    EXPECT_EQ(device_->SetShaderConstantB(ShaderStage::Pixel, 0xFFFFFFFFu, ints, 2), kErrInvalidCall);
}

}  // namespace
}  // namespace gpu_test
