// The shader translator: constant tables packed the Direct3D 9 way, source
// outside the subset refused with a message, and translated pairs drawing
// hand-computed pixels on the GL device.
#include "GpuFixture.h"
#include "host/gpu/hlsl/HlslTranslator.h"
#include "support/ShaderSources.h"

namespace gpu_test {
namespace {

using namespace gpu::hlsl;

const char* const kUniformColourPixel = R"(
uniform float4 tint;          // c0
uniform float unused;         // dropped: main never reads it
uniform float2 offsets[3];    // c1..c3
float4 Shade(float4 c) { return saturate(c + float4(offsets[2], 0, 0)); }
float4 main(float4 col : COLOR0) : COLOR { return Shade(tint); }
)";

struct TableRow {
    const char* name;
    RegisterSet set;
    uint32_t index, count;
    ParameterClass cls;
    ParameterType type;
    uint32_t rows, columns, elements, bytes;
};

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
    Translation t = Translate(source, Stage::Vertex);
    ASSERT_TRUE(t.ok) << t.messages;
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
    ASSERT_EQ(t.constants.size(), std::size(expected));
    for (size_t i = 0; i < t.constants.size(); ++i) {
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
    EXPECT_EQ(t.floatRegisters, 24u);
    EXPECT_EQ(t.intRegisters, 3u);
    EXPECT_EQ(t.boolRegisters, 1u);
}

TEST(HlslTranslator, SamplersTakeStagesAndReachedUniformsOnly) {
    Translation t = Translate(kUniformColourPixel, Stage::Pixel);
    ASSERT_TRUE(t.ok) << t.messages;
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
        const char* message;
    };
    const Case cases[] = {
        {"no main", Stage::Pixel, "float4 f() : COLOR0 { return 0; }", "entrypoint not found"},
        {"directive", Stage::Pixel, "#include \"x.h\"\n", "'#include' is not supported"},
        {"macro function", Stage::Pixel, "#define F(x) x\n", "function-like macro"},
        {"truncation", Stage::Pixel, "float4 main(float4 c : COLOR0) : COLOR0 { float2 t = c; return c; }",
         "implicit truncation"},
        {"unknown function", Stage::Pixel, "float4 main() : COLOR0 { return noise(1); }", "unknown function 'noise'"},
        {"cbuffer", Stage::Pixel, "cbuffer C { float4 x; };", "'cbuffer' is not supported"},
        {"texture object", Stage::Pixel, "Texture2D t;", "'Texture2D' is not supported"},
        {"undeclared", Stage::Pixel, "float4 main() : COLOR0 { return missing; }", "undeclared identifier 'missing'"},
        {"no position", Stage::Vertex, "float4 main(float4 p : POSITION) : COLOR0 { return p; }",
         "writes no POSITION"},
        {"switch", Stage::Pixel, "float4 main() : COLOR0 { switch (1) { } return 0; }", "'switch' is not supported"},
        {"vertex sampler", Stage::Vertex, "sampler2D s;", "samplers in the vertex stage"},
        {"input semantic", Stage::Vertex, "float4 main(float4 p : BLENDWEIGHT) : POSITION { return p; }",
         "'BLENDWEIGHT0' is not supported"},
    };
    for (const Case& c : cases) {
        Translation t = Translate(c.source, c.stage);
        EXPECT_FALSE(t.ok) << c.label;
        EXPECT_NE(t.messages.find(c.message), std::string::npos) << c.label << ": " << t.messages;
        EXPECT_TRUE(t.glsl.empty()) << c.label;
    }
    EXPECT_NE(Translate("float4 main() : COLOR0 {\n\n return x; }", Stage::Pixel).messages.find("line 3: error:"),
              std::string::npos);
}

// ---- Drawing through the GL device ----

class ShaderDrawing : public GpuTest {
protected:
    void TearDown() override {
        device_->SetShader(ShaderStage::Vertex, nullptr);
        device_->SetShader(ShaderStage::Pixel, nullptr);
        for (Shader*& s : made_)
            if (s) s->Release();
        GpuTest::TearDown();
    }

    Shader* Make(ShaderStage stage, const char* source) {
        Translation t = Translate(source, stage == ShaderStage::Vertex ? Stage::Vertex : Stage::Pixel);
        EXPECT_TRUE(t.ok) << t.messages;
        Shader* shader = nullptr;
        ShaderCode code{t.glsl.c_str(), t.floatRegisters, t.intRegisters, t.boolRegisters};
        EXPECT_EQ(device_->CreateShader(stage, code, &shader), kOk) << t.glsl;
        made_.push_back(shader);
        return shader;
    }

    // The pixel projection as the five matrices a script would write:
    // register k holds row k of each.
    void SendMatrices(const Matrix& wvp) {
        float block[5][16];
        Matrix identity = Matrix::Identity();
        for (int i = 0; i < 4; ++i) std::memcpy(block[i], identity.m, sizeof block[i]);
        std::memcpy(block[4], wvp.m, sizeof block[4]);
        ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Vertex, 0, &block[0][0], 20), kOk);
    }

    std::vector<Shader*> made_;
};

TEST_F(ShaderDrawing, UniformColourFillsTheQuad) {
    Shader* vs = Make(ShaderStage::Vertex, kPassThroughVertex);
    Shader* ps = Make(ShaderStage::Pixel, kUniformColourPixel);
    ASSERT_TRUE(vs && ps);
    device_->SetShader(ShaderStage::Vertex, vs);
    device_->SetShader(ShaderStage::Pixel, ps);
    SendMatrices(PixelProjection(kWidth, kHeight));
    const float tint[4] = {0.25f, 0.5f, 0.0f, 1.0f};
    const float offsets[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.25f, 0, 0};  // offsets[2] = (0.5, 0.25)
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 0, tint, 1), kOk);
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 1, offsets, 3), kOk);
    device_->Clear(kClearTarget, 0xFF000000u, 1, 0);
    DrawRect(8, 8, 24, 24, 0xFFFFFFFFu);
    auto pixels = ReadTarget();
    // (0.25 + 0.5, 0.5 + 0.25, 0, 1) -> 0xFFBFBF00
    EXPECT_EQ(Pixel(pixels, 8, 8), 0xFFBFBF00u);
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
    move.m[12] = 16;
    move.m[13] = 8;
    const Matrix projection = PixelProjection(kWidth, kHeight);
    Matrix wvp{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) wvp.m[r * 4 + c] += move.m[r * 4 + k] * projection.m[k * 4 + c];
    SendMatrices(wvp);
    const float tint[4] = {1, 1, 1, 1};
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 0, tint, 1), kOk);
    device_->Clear(kClearTarget, 0xFF000000u, 1, 0);
    DrawRect(0, 0, 8, 8, 0xFFFFFFFFu);
    auto pixels = ReadTarget();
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
    const float tint[4] = {1.0f, 1.0f, 1.0f, 0.25f};  // alpha byte 64
    ASSERT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 0, tint, 1), kOk);
    device_->SetRenderState(RenderState::AlphaTestEnable, 1);
    device_->SetRenderState(RenderState::AlphaFunc, uint32_t(Compare::Greater));
    const struct {
        uint32_t reference;
        uint32_t pixel;
    } cases[] = {{128, 0xFF000000u}, {63, 0x40FFFFFFu}};
    for (const auto& c : cases) {
        device_->SetRenderState(RenderState::AlphaRef, c.reference);
        device_->Clear(kClearTarget, 0xFF000000u, 1, 0);
        DrawRect(8, 8, 24, 24, 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(ReadTarget(), 10, 10), c.pixel) << c.reference;
    }
    device_->SetRenderState(RenderState::AlphaTestEnable, 0);
}

// Every construct of the subset, translated, must be GLSL the driver takes.
TEST_F(ShaderDrawing, EveryConstructTranslatesToCompilingGlsl) {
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
    Make(ShaderStage::Pixel, pixel);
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
    ASSERT_EQ(made_.size(), 2u);
    for (Shader* s : made_) EXPECT_NE(s, nullptr);
}

TEST_F(ShaderDrawing, RegisterWritesBeyondTheFileFailWhole) {
    float values[8] = {};
    EXPECT_EQ(device_->SetShaderConstantF(ShaderStage::Pixel, 223, values, 2), kErrInvalidCall);
    EXPECT_EQ(device_->SetShaderConstantF(ShaderStage::Vertex, 255, values, 1), kOk);
    int32_t ints[8] = {};
    EXPECT_EQ(device_->SetShaderConstantI(ShaderStage::Vertex, 15, ints, 2), kErrInvalidCall);
    EXPECT_EQ(device_->SetShaderConstantB(ShaderStage::Pixel, 0xFFFFFFFFu, ints, 2), kErrInvalidCall);
}

}  // namespace
}  // namespace gpu_test
