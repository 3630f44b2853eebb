// The parts of the shader language that have a GLSL 3.3 counterpart, each
// in a written game run by the program in a window on an X server of its
// own: 1D, 3D and cube lookups, sampler_state blocks, sampler arrays,
// static locals, default values, declarations before a body, uniform
// parameters, generic and bool-vector and int-matrix types, annotations,
// #line, # in a macro, dst, faceforward, interpolation modifiers, VFACE,
// PSIZE, the colour outputs COLOR1 to COLOR3, bool uniforms and uniforms of
// both stages, samplers s8 to s15 and stages without a texture. Each draws the pixels
// data/shader_language.py works out with numpy (data/shader_language.txt).
#include <gtest/gtest.h>

#include "support/ModelPixels.h"
#include "support/ScriptCalls.h"
#include "support/ShaderGame.h"
#include "support/ShaderSources.h"
#include "support/WrittenGame.h"
#include "support/WrittenGameOnX.h"
#include "support/XServer.h"

namespace {

using namespace xrun;
using script::Call;
using script::Do;
using script::Set;

// ---- Shaders ----

// The 2 x 1 row (green, white) on stage 1 read as a 1D texture, with the
// drawn two-colour surface.
const char* const kTex1D = R"(
sampler2D kv_BaseTexture;
sampler1D ramp : register(s1);
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
    float4 r = (tex1D(ramp, uv.x) + tex1Dlod(ramp, float4(uv.x, 0, 0, 0))) * 0.5;
    float4 b = tex2D(kv_BaseTexture, uv);
    return float4(r.r * 0.5 + b.r * 0.5, r.g * 0.75, r.b * 0.5 + b.b * 0.5, 1);
}
)";

// No stage holds a 3D or cube texture: each lookup gives (0, 0, 0, 1).
const char* const kTex3DCube = R"(
sampler3D volume;
samplerCUBE sky;
sampler any3;
float4 main(float4 col : COLOR0) : COLOR0 {
    float4 a = tex3D(volume, float3(0.5, 0.5, 0.5)) + tex3Dlod(volume, float4(0.5, 0.5, 0.5, 0)) +
               texCUBE(sky, float3(1, 0, 0)) + texCUBEbias(sky, float4(0, 1, 0, 0)) +
               tex3Dproj(any3, float4(1, 1, 1, 2));
    return float4(a.r + 0.25, a.g + 0.5, a.a / 5, 1);
}
)";

// The drawn texture reaches stage 2 through the texture the block names,
// filtered and addressed as the block says (the device's own states are
// point filtering); the script sets the two-colour surface by the name of
// the other block's texture.
const char* const kSamplerState = R"(
texture kv_BaseTexture;
texture halves < string ResourceName = "halves.png"; >;
sampler2D mirrored : register(s2) = sampler_state {
    Texture = <kv_BaseTexture>;
    MinFilter = LINEAR; MagFilter = Linear; MipFilter = NONE;
    AddressU = MIRROR; AddressV = CLAMP;
};
sampler plain = sampler_state { Texture = (halves); };
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
    return tex2D(mirrored, float2(uv.x * 2 - 0.5, uv.y)) * 0.5 + tex2D(plain, float2(0.75, 0.5)) * 0.5;
}
)";

// layers[0] holds the row, layers[1] the two-colour surface.
const char* const kSamplerArray = R"(
sampler2D kv_BaseTexture;
sampler2D layers[2] : register(s1);
static const int SECOND = 2 - 1;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
    return tex2D(layers[0], uv) * 0.5 + tex2D(layers[SECOND], float2(0.25, 0.5)) * 0.25 +
           tex2D(kv_BaseTexture, uv) * 0.25;
}
)";

const char* const kFunctions = R"(
float Count();
float4 Tint(float4 c, float scale = 0.5, float add = 0.25);
float Counted(float step = 1) { static float calls; calls += step; return calls; }
float4 main(float4 col : COLOR0) : COLOR0 {
    Count();
    Count();
    float n = Count();
    float4 t = Tint(float4(0.5, 0.25, 1, 1));
    float4 u = Tint(col, 0.25);
    Counted();
    Counted(0.5);
    return float4(n / 8, t.g + u.b * 0.5, Counted(0) * 0.25, 1);
}
float Count() { static float calls = 1.0 / 8; calls *= 2; return calls * 4; }
float4 Tint(float4 c, float scale, float add) { return c * scale + add; }
)";

// Written as "$tint" and "$gain", the names the compiler lists them by.
const char* const kUniformParameters = R"(
float4 main(float4 col : COLOR0, uniform float4 tint, uniform float gain) : COLOR0 {
    return float4((tint * gain * col).rgb, 1);
}
)";

// The script writes the first register of each: mask (1, 0, 1), the first
// column of counts (1, 2) and of spin (0.5, 0.25).
const char* const kTypes = R"(
vector<bool, 3> mask;
int2x2 counts;
matrix<float, 2, 2> spin;
float4 main(float4 col : COLOR0) : COLOR0 {
    float3 m = mask ? float3(0.5, 0.5, 0.5) : float3(0, 0, 0);
    float c = (counts[1].x - counts[0].x) * 0.25;
    vector<float, 2> turned = mul(float2(1, 1), spin);
    return float4(m.x * 0.5 + turned.x * 0.5, c + m.y, m.z * 0.5 + turned.y, 1);
}
)";

const char* const kSyntax = R"(
#define LABEL(x) #x
float4 gain < string UIName = LABEL(gain); float UIMin = 0; float UIMax = 1; >;
texture unused < string ResourceName = "ramp.png"; >;
#line 200 "effect.fx"
float4 main(float4 col : COLOR0) : COLOR0 {
    float4 d = dst(float4(0, 0.5, 0.25, 0), float4(0, 0.5, 0, 0.75));
    float3 f = faceforward(float3(0, 0, 0.5), float3(0, 0, 1), float3(0, 0, 1));
    return float4(d.y * gain.x, d.z - f.z * 0.5, d.w * gain.y, d.x);
}
)";

// The vertex colour four times over: flat, centroid, without perspective
// and linear.
const char* const kInterpolationVertex = R"(
uniform float4x4 kv_Matrices[5];
struct VSOut {
    float4 pos : POSITION;
    nointerpolation float4 flat : COLOR0;
    centroid float4 c : TEXCOORD1;
    noperspective float4 n : TEXCOORD2;
    linear float4 l : TEXCOORD3;
};
VSOut main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0) {
    VSOut o;
    o.pos = mul(kv_Matrices[4], pos);
    o.flat = col;
    o.c = col;
    o.n = col;
    o.l = col;
    return o;
}
)";
const char* const kInterpolationPixel = R"(
struct PSIn { nointerpolation float4 flat : COLOR0; centroid float4 c : TEXCOORD1; };
float4 main(PSIn i, noperspective float4 n : TEXCOORD2, linear float4 l : TEXCOORD3) : COLOR0 {
    return float4(i.flat.r, (i.c.g + n.g + l.g) / 3, i.flat.b, 1);
}
)";

const char* const kVface = R"(
float4 main(float face : VFACE) : COLOR0 { return float4(face > 0, face < 0, 0.5, 1); }
)";

const char* const kPointSizeVertex = R"(
uniform float4x4 kv_Matrices[5];
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float size : PSIZE; };
VSOut main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0) {
    VSOut o;
    o.pos = mul(kv_Matrices[4], pos);
    o.col = col;
    o.size = 9;
    return o;
}
)";

// Bools set by each uniform writer; `both` and `shared` are declared in
// both stages and one call sets both copies.
const char* const kBoolUniformsVertex = R"(
uniform float4x4 kv_Matrices[5];
bool both;
float4 shared;
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; };
VSOut main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0) {
    VSOut o;
    o.pos = mul(kv_Matrices[4], pos);
    o.col = float4(both ? 0.25 : 0, shared.y * 0.25, 0, 1);
    return o;
}
)";
const char* const kBoolUniformsPixel = R"(
bool byInt, byFloat, byIntArray, byFloatArray, unset, both;
float4 shared;
float4 main(float4 col : COLOR0) : COLOR0 {
    return float4((byInt ? 0.5 : 0) + (byFloat ? 0.25 : 0) + (unset ? 0.125 : 0),
                  (byIntArray ? 0.5 : 0) + (byFloatArray ? 0.25 : 0) + shared.w * 0.125,
                  (both ? 0.5 : 0) + col.r + col.g, 1);
}
)";

// Stage 8 holds the two-colour surface; stages 9 to 15, which no texture
// reaches, read (0, 0, 0, 1).
const char* const kHighSamplers = R"(
sampler2D high : register(s8);
sampler2D e9 : register(s9);
sampler2D e10 : register(s10);
sampler2D e11 : register(s11);
sampler2D e12 : register(s12);
sampler2D e13 : register(s13);
sampler2D e14 : register(s14);
sampler2D e15 : register(s15);
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
    float4 e = tex2D(e9, uv) + tex2D(e10, uv) + tex2D(e11, uv) + tex2D(e12, uv) + tex2D(e13, uv) +
               tex2D(e14, uv) + tex2D(e15, uv);
    float4 h = tex2D(high, uv);
    return float4(h.r * 0.5 + e.r, h.b * 0.5 + e.g, e.a / 14 + e.b, 1);
}
)";

// The primitive is drawn without a texture, stage 1's is taken away and
// stage 2 never had one: each reads (0, 0, 0, 1).
const char* const kEmptyStages = R"(
sampler2D kv_BaseTexture;
sampler2D one : register(s1);
sampler2D two : register(s2);
float4 main(float4 col : COLOR0) : COLOR0 {
    float4 a = tex2D(kv_BaseTexture, float2(0.5, 0.5));
    float4 b = tex2D(one, float2(0.25, 0.5));
    float4 c = tex2D(two, float2(0.75, 0.5));
    return float4(a.r + b.r + c.r + 0.25, (a.a + b.a + c.a) / 6, a.g + b.b + c.g, 1);
}
)";

// ---- The games ----

std::string Str(const std::string& s) { return "\"" + s + "\""; }
std::string Uniform(const std::string& name) { return Call("shader_get_uniform", {"0", Str(name)}); }
std::string Sampler(const std::string& name) { return Call("shader_get_sampler_index", {"0", Str(name)}); }
std::string TextureOf(const std::string& surface) { return Call("surface_get_texture", {surface}); }

enum class Draw { Rectangle, Surface, Row, Triangles, Points };

struct Vertex {
    int x, y;
    uint32_t colour;  // blue, green, red
};

// Two triangles over (20, 20)-(60, 60): A clockwise on the screen with
// vertex colours (1, 0.5, 0), (0, 0.5, 1), (0, 0.5, 1); B counter-clockwise
// with (0, 0.25, 1), (1, 0.25, 0), (1, 0.25, 0).
const std::vector<Vertex> kTriangles = {{20, 20, 0x0080FF}, {60, 20, 0xFF8000}, {20, 60, 0xFF8000},
                                        {60, 20, 0xFF4000}, {20, 60, 0x0040FF}, {60, 60, 0x0040FF}};
const std::vector<Vertex> kPoints = {{30, 30, 0xFFFFFF}, {50, 48, 0x00FF00}};

struct LanguageCase {
    const char* name;  // as data/shader_language.txt names it
    const char* vertex;
    const char* pixel;
    Draw draw;
    std::string setup;  // after shader_set, before drawing
};

std::vector<LanguageCase> Cases() {
    return {
        {"tex1D", kPassThroughVertex, kTex1D, Draw::Surface,
         Do("texture_set_stage", {Sampler("ramp"), TextureOf("global.row")})},
        {"tex3D_texCUBE", kPassThroughVertex, kTex3DCube, Draw::Rectangle, ""},
        {"sampler_state", kPassThroughVertex, kSamplerState, Draw::Row,
         Do("texture_set_stage", {Sampler("halves"), TextureOf("global.surf")})},
        {"sampler_array", kPassThroughVertex, kSamplerArray, Draw::Surface,
         Do("texture_set_stage", {Sampler("layers"), TextureOf("global.row")}) +
             Do("texture_set_stage", {"2", TextureOf("global.surf")})},
        {"functions", kPassThroughVertex, kFunctions, Draw::Rectangle, ""},
        {"uniform_parameters", kPassThroughVertex, kUniformParameters, Draw::Rectangle,
         Do("shader_set_uniform_f", {Uniform("$tint"), "0.5", "1", "0.25", "1"}) +
             Do("shader_set_uniform_f", {Uniform("$gain"), "0.5"})},
        {"types", kPassThroughVertex, kTypes, Draw::Rectangle,
         Do("shader_set_uniform_f", {Uniform("mask"), "1", "0", "1"}) +
             Do("shader_set_uniform_f", {Uniform("counts"), "1", "2"}) +
             Do("shader_set_uniform_f", {Uniform("spin"), "0.5", "0.25"})},
        {"syntax", kPassThroughVertex, kSyntax, Draw::Rectangle,
         Do("shader_set_uniform_f", {Uniform("gain"), "1", "0.5", "0", "0"})},
        {"interpolation", kInterpolationVertex, kInterpolationPixel, Draw::Triangles, ""},
        {"VFACE", kPassThroughVertex, kVface, Draw::Triangles, ""},
        // Culling the clockwise side leaves B, still facing back.
        {"VFACE_culled", kPassThroughVertex, kVface, Draw::Triangles, Do("gpu_set_cullmode", {"1"})},
        {"PSIZE", kPointSizeVertex, kColourPixel, Draw::Points, ""},
        {"bool_uniforms", kBoolUniformsVertex, kBoolUniformsPixel, Draw::Rectangle,
         Do("shader_set_uniform_i", {Uniform("byInt"), "1"}) + Do("shader_set_uniform_f", {Uniform("byFloat"), "1"}) +
             Do("shader_set_uniform_i_array", {Uniform("byIntArray"), Call("array_create", {"1", "1"})}) +
             Do("shader_set_uniform_f_array", {Uniform("byFloatArray"), Call("array_create", {"1", "1"})}) +
             Do("shader_set_uniform_i", {Uniform("unset"), "0"}) + Do("shader_set_uniform_i", {Uniform("both"), "1"}) +
             Do("shader_set_uniform_f", {Uniform("shared"), "0.25", "0.5", "0.75", "1"})},
        // Stage 9 is beyond what texture_set_stage binds.
        {"samplers_s8_s15", kPassThroughVertex, kHighSamplers, Draw::Surface,
         Do("texture_set_stage", {Sampler("high"), TextureOf("global.surf")}) +
             Do("texture_set_stage", {Sampler("e9"), TextureOf("global.surf")})},
        {"empty_stages", kPassThroughVertex, kEmptyStages, Draw::Triangles,
         Do("texture_set_stage", {Sampler("one"), TextureOf("global.surf")}) +
             Do("texture_set_stage", {Sampler("one"), "-1"})},
    };
}

std::vector<uint8_t> LanguageGame(const std::string& create, const std::string& draw, const ShaderRecord& shader) {
    return WrittenShaderGame(create, draw, {shader}, {"surf", "row", "frames", "fmt", "vb", "s1", "s2"});
}

// The create event: the surfaces, the vertex format and buffer.
std::string CreateCode() {
    return script::Push("0") + "pop.v.v global frames\n" + Set("global.surf", "surface_create", {"40", "40"}) +
           Set("global.row", "surface_create", {"2", "1"}) + Do("vertex_format_begin", {}) +
           Do("vertex_format_add_position_3d", {}) + Do("vertex_format_add_colour", {}) +
           Do("vertex_format_add_texcoord", {}) + Set("global.fmt", "vertex_format_end", {}) +
           Set("global.vb", "vertex_create_buffer", {}) +
           PrintLine("compiled", {Call("shader_is_compiled", {"0"})});
}

// Fills the two-colour surface (red left, blue right) and the row (green,
// white); colours are written blue, green, red.
std::string FillSurfaces() {
    return Do("surface_set_target", {"global.surf"}) + Do("draw_clear", {std::to_string(0xFF0000)}) +
           Do("draw_set_colour", {std::to_string(0x0000FF)}) + Do("draw_rectangle", {"0", "0", "19", "39", "0"}) +
           Do("surface_reset_target", {}) + Do("surface_set_target", {"global.row"}) +
           Do("draw_clear", {std::to_string(0xFFFFFF)}) + Do("draw_set_colour", {std::to_string(0x00FF00)}) +
           Do("draw_rectangle", {"0", "0", "0", "0", "0"}) + Do("surface_reset_target", {}) +
           Do("draw_set_colour", {std::to_string(0xFFFFFF)});
}

std::string Submit(const std::vector<Vertex>& vertices, int primitive) {
    std::string code = Do("vertex_begin", {"global.vb", "global.fmt"});
    for (const Vertex& v : vertices)
        code += Do("vertex_position_3d", {"global.vb", std::to_string(v.x), std::to_string(v.y), "0"}) +
                Do("vertex_colour", {"global.vb", std::to_string(v.colour), "1"}) +
                Do("vertex_texcoord", {"global.vb", "0", "0"});
    return code + Do("vertex_end", {"global.vb"}) + Do("vertex_submit", {"global.vb", std::to_string(primitive), "-1"});
}


// Runs the game until the window shows every model pixel (or the game
// ends), and checks the shader compiled.
void ExpectModelPixels(const std::string& name, const ShaderRecord& shader, const std::string& create,
                       const std::string& draw) {
    const std::vector<ModelPixel> expected = ModelPixels("run/data/shader_language.txt", name);
    ASSERT_FALSE(expected.empty()) << name;
    GameFolder folder;
    std::string seen;
    const xrun::RunResult run = RunUntilModelShown(folder, LanguageGame(create, draw, shader), expected, &seen);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "compiled"), std::vector<double>{1}) << run.output;
    EXPECT_TRUE(run.shown) << name << ":" << seen;
}

ShaderRecord Record(const char* vertex, const char* pixel) {
    ShaderRecord record;
    record.name = "shLanguage";
    record.sources[4] = vertex;
    record.sources[5] = pixel;
    return record;
}

class ShaderLanguageOnX : public testing::TestWithParam<LanguageCase> {};

TEST_P(ShaderLanguageOnX, DrawsTheModelsPixels) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const LanguageCase& c = GetParam();
    std::string draw = FillSurfaces() + Do("shader_set", {"0"}) + c.setup;
    switch (c.draw) {
        case Draw::Rectangle: draw += Do("draw_rectangle", {"20", "20", "59", "59", "0"}); break;
        case Draw::Surface: draw += Do("draw_surface", {"global.surf", "20", "20"}); break;
        case Draw::Row: draw += Do("draw_surface_stretched", {"global.row", "20", "20", "40", "40"}); break;
        case Draw::Triangles: draw += Submit(kTriangles, 4); break;
        case Draw::Points: draw += Submit(kPoints, 1); break;
    }
    draw += Do("shader_reset", {}) + EndOnceSeenOr(1800);
    ExpectModelPixels(c.name, Record(c.vertex, c.pixel), CreateCode(), draw);
}

INSTANTIATE_TEST_SUITE_P(Constructs, ShaderLanguageOnX, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// COLOR1 and COLOR2 reach the surfaces set on stages 1 and 2 while COLOR0
// goes to stage 0's; the three are then drawn side by side.
const char* const kColourOutputs = R"(
struct PSOut { float4 first : COLOR0; float4 second : COLOR1; };
PSOut main(float4 col : COLOR0, out float4 third : COLOR2) {
    PSOut o;
    o.first = float4(0.25, 0, 0, 1);
    o.second = float4(0, 0.5, 0, 1);
    third = float4(0, 0, 0.75, 1);
    return o;
}
)";

TEST(ShaderLanguageOnX, ColourOutputsReachTheSurfacesOfTheirStages) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const std::string create = CreateCode() + Set("global.s1", "surface_create", {"40", "40"}) +
                               Set("global.s2", "surface_create", {"40", "40"});
    std::string draw;
    for (const char* s : {"global.surf", "global.s1", "global.s2"})
        draw += Do("surface_set_target", {s}) + Do("draw_clear", {"0"}) + Do("surface_reset_target", {});
    draw += Do("surface_set_target", {"global.surf"}) + Do("surface_set_target_ext", {"1", "global.s1"}) +
            Do("surface_set_target_ext", {"2", "global.s2"}) + Do("shader_set", {"0"}) +
            Do("draw_rectangle", {"0", "0", "39", "39", "0"}) + Do("shader_reset", {}) +
            Do("surface_reset_target", {}) + Do("draw_surface", {"global.surf", "20", "20"}) +
            Do("draw_surface", {"global.s1", "70", "20"}) + Do("draw_surface", {"global.s2", "120", "20"}) + EndOnceSeenOr(1800);
    ExpectModelPixels("colour_outputs", Record(kPassThroughVertex, kColourOutputs), create, draw);
}

}  // namespace
