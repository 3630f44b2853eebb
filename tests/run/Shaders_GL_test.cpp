// Shaders of a written game image, run by the program: in a window on an X
// server of its own, quads drawn under a uniform-colour shader, a textured
// pass-through and a shader lit by the light uniforms show their
// hand-computed colours; headless, a shader outside the subset reports it
// is not compiled and selecting it ends the game with its fatal report.
#include <gtest/gtest.h>

#include "support/ShaderSources.h"
#include "support/WrittenGame.h"
#include "support/XServer.h"

namespace {

using namespace xrun;

constexpr int ROOM_WIDTH = 320, ROOM_HEIGHT = 240;

// Found by the name "tint": the underscored name is looked up first.
const char* const kUniformColour = R"(
uniform float4 _tint;
float4 main(float4 col : COLOR0) : COLOR0 { return _tint; }
)";


// Light 0 (red, pointing away along -z, so stored towards the light as +z)
// through its direction's z; light 1 (blue) is defined but not enabled and
// must add black; the ambient colour's alpha byte is 255.
const char* const kLit = R"(
uniform float4 kv_Lights_Direction[8];
uniform float4 kv_Lights_Colour[8];
uniform float4 kv_AmbientColour;
uniform bool kv_LightingEnabled;
float4 main(float4 col : COLOR0) : COLOR0 {
    float3 lit = kv_Lights_Colour[0].rgb * kv_Lights_Direction[0].z + kv_Lights_Colour[1].rgb;
    if (!kv_LightingEnabled) lit = float3(0, 1, 0);
    return float4(lit, kv_AmbientColour.a);
}
)";

const char* const kBroken = "float4 main(float4 col : COLOR0) : COLOR0 { return noise(col); }";

std::vector<ShaderRecord> Shaders() {
    auto shader = [](const char* name, const char* vertex, const char* fragment) {
        ShaderRecord s;
        s.name = name;
        s.sources[4] = vertex;
        s.sources[5] = fragment;
        s.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
        return s;
    };
    std::vector<ShaderRecord> shaders = {shader("shColour", kPassThroughVertex, kUniformColour),
                                         shader("shTextured", kPassThroughVertex, kTexturedPixel),
                                         shader("shLit", kPassThroughVertex, kLit),
                                         shader("shBroken", kPassThroughVertex, kBroken)};
    shaders[1].extended = true;
    shaders[1].version = 2;
    return shaders;
}

std::string Num(double v) { return "push.d " + std::to_string(v) + "\nconv.d.v\n"; }
std::string Str(const std::string& s) { return "push.s \"" + s + "\"\nconv.s.v\n"; }
// A call whose arguments are pushes (last pushed first); the result stays.
std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string code;
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += *a;
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Do(const std::string& name, const std::vector<std::string>& args) { return Call(name, args) + "popz.v\n"; }

std::string Rectangle(int x) {
    return Do("draw_rectangle", {Num(x), Num(10), Num(x + 39), Num(49), Num(0)});
}

std::vector<uint8_t> ShaderGame(const std::string& create, const std::string& draw,
                                const std::vector<ShaderRecord>& shaders = Shaders()) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.majorVersion = 2;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.lastInstanceId = 100002;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    WriteChunk_SHDR(w, shaders);
    RoomRecord room = OneInstanceLayerRoom("rmShaders", ROOM_WIDTH, ROOM_HEIGHT);
    const std::vector<ScriptedObject> objects = {{"oShaders", true, {{0, 0, create}, {8, 0, draw}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"surf", WRITTEN_GLOBAL},
                                                                          {"frames", WRITTEN_GLOBAL},
                                                                          {"fmt", WRITTEN_GLOBAL},
                                                                          {"vb", WRITTEN_GLOBAL}});
}

std::string CountFramesAndEndAt(int frames) {
    return "push.v global frames\npush.d 1\nadd.d.v\npop.v.v global frames\npush.v global frames\npush.d " +
           std::to_string(frames) + "\nset.d.v ge\nbf going\ncall.i game_end 0\npopz.v\ngoing:\n";
}

TEST(ShadersOnX, FixturesDrawTheirHandComputedColours) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const std::string create =
        Num(0) + "pop.v.v global frames\n" + Call("surface_create", {Num(40), Num(40)}) + "pop.v.v global surf\n" +
        Do("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(-1), Num(0x0000FF)}) +
        Do("draw_light_enable", {Num(0), Num(1)}) +
        Do("draw_light_define_direction", {Num(1), Num(0), Num(0), Num(-1), Num(0xFF0000)}) +
        PrintLine("uniform", {Call("shader_get_uniform", {Num(0), Str("tint")})}) +
        PrintLine("sampler", {Call("shader_get_sampler_index", {Num(1), Str("kv_BaseTexture")})}) +
        PrintLine("compiled", {Call("shader_is_compiled", {Num(0)}), Call("shader_is_compiled", {Num(3)})});
    const std::string draw =
        Do("surface_set_target", {"push.v global surf\n"}) + Do("draw_clear", {Num(0xFF0000)}) +
        Do("surface_reset_target", {}) +
        Do("shader_set", {Num(0)}) +
        Do("shader_set_uniform_f", {Call("shader_get_uniform", {Num(0), Str("tint")}), Num(1), Num(0.5), Num(0), Num(1)}) +
        Rectangle(10) + Do("shader_set", {Num(1)}) + Do("draw_surface", {"push.v global surf\n", Num(60), Num(10)}) +
        Do("draw_set_lighting", {Num(1)}) + Do("shader_set", {Num(2)}) + Rectangle(110) + Do("shader_reset", {}) +
        Do("draw_set_lighting", {Num(0)}) +
        Do("draw_set_colour", {Num(0x00FF00)}) + Rectangle(160) +
        PrintLine("current", {Call("shader_current", {})}) + CountFramesAndEndAt(240);

    const std::string xvfb = FindProgram("Xvfb");
    XServer server;
    ASSERT_TRUE(server.Start(xvfb, 640, 480));
    GameFolder folder;
    folder.Write("game.win", ShaderGame(create, draw));
    const pid_t game = Spawn(KORVANE_BINARY,
                             {"-game", (folder / "game.win").string(), "-output", (folder / "out.txt").string()},
                             EnvironmentWith({{"DISPLAY", server.name},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"ALSOFT_DRIVERS", "null"},
                                              {"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_GT(game, 0);
    // Hand-computed: the tint (1, 0.5, 0); the surface's blue texels times
    // white; light 0's red, light 1 black; no shader: the drawing colour.
    const std::pair<int, uint32_t> expected[] = {{30, 0xFF8000}, {80, 0x0000FF}, {130, 0xFF0000}, {180, 0x00FF00}};
    bool shown = false;
    int status = 0;
    bool ended = false;
    uint32_t seen[4] = {};
    WaitFor([&] {
        int left, top;
        if (!shown && FindWindowOfSize(server.connection, ROOM_WIDTH, ROOM_HEIGHT, &left, &top)) {
            shown = true;
            for (int i = 0; i < 4; ++i) {
                seen[i] = ScreenPixel(server.connection, left + expected[i].first, top + 30);
                shown &= Near(seen[i], expected[i].second, 2);
            }
        }
        ended = waitpid(game, &status, WNOHANG) == game;
        return ended;
    });
    if (!ended) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    const std::string output = folder.Read("out.txt");
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_TRUE(shown) << std::hex << seen[0] << " " << seen[1] << " " << seen[2] << " " << seen[3];
    // The vertex stage's kv_Matrices comes first.
    EXPECT_EQ(PrintedNumbers(output, "uniform"), std::vector<double>{1});
    EXPECT_EQ(PrintedNumbers(output, "sampler"), std::vector<double>{0});
    ASSERT_FALSE(PrintedRows(output, "compiled").empty());
    EXPECT_EQ(PrintedRows(output, "compiled")[0], (std::vector<std::string>{"1", "0"}));
    ASSERT_FALSE(PrintedNumbers(output, "current").empty());
    EXPECT_EQ(PrintedNumbers(output, "current")[0], -1);
}

// Every input a vertex format can carry reaches the shader by its usage and
// usage index: the colour is made of the second texture coordinate, the
// blend weight and the tangent (scaled by the blend indices, handed on as a
// TANGENT varying), while the first texture coordinate, which holds other
// numbers, must not stand in for the second.
const char* const kEveryUsageVertex = R"(
uniform float4x4 kv_Matrices[5];
struct VSIn {
    float3 pos : POSITION; float2 uv0 : TEXCOORD0; float2 uv1 : TEXCOORD1;
    float4 weight : BLENDWEIGHT; float3 tangent : TANGENT; float4 indices : BLENDINDICES;
};
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float3 tangent : TANGENT0; };
VSOut main(VSIn v) {
    VSOut o;
    o.pos = mul(kv_Matrices[4], float4(v.pos, 1));
    o.col = float4(v.uv1.y, v.weight.z, 0, 1);
    o.tangent = v.tangent * (v.indices.w / 255.0);
    return o;
}
)";
const char* const kEveryUsagePixel = R"(
float4 main(float4 col : COLOR0, float3 tangent : TANGENT0) : COLOR0 { return float4(col.rg, tangent.x, 1); }
)";

TEST(ShadersOnX, EveryVertexUsageReachesTheShader) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ShaderRecord usages;
    usages.name = "shUsages";
    usages.sources[4] = kEveryUsageVertex;
    usages.sources[5] = kEveryUsagePixel;
    // Format: position 3D, TEXCOORD0, TEXCOORD1, BLENDWEIGHT (float4),
    // TANGENT (float3), BLENDINDICES (four bytes).
    const std::string create =
        Num(0) + "pop.v.v global frames\n" + Do("vertex_format_begin", {}) + Do("vertex_format_add_position_3d", {}) +
        Do("vertex_format_add_texcoord", {}) + Do("vertex_format_add_texcoord", {}) +
        Do("vertex_format_add_custom", {Num(4), Num(5)}) + Do("vertex_format_add_custom", {Num(3), Num(8)}) +
        Do("vertex_format_add_custom", {Num(6), Num(6)}) + Call("vertex_format_end", {}) + "pop.v.v global fmt\n" +
        Call("vertex_create_buffer", {}) + "pop.v.v global vb\n" +
        PrintLine("compiled", {Call("shader_is_compiled", {Num(0)})});
    const std::string vb = "push.v global vb\n";
    std::string draw = Do("vertex_begin", {vb, "push.v global fmt\n"});
    const int corners[6][2] = {{20, 20}, {60, 20}, {20, 60}, {60, 20}, {60, 60}, {20, 60}};
    for (const auto& c : corners)
        draw += Do("vertex_position_3d", {vb, Num(c[0]), Num(c[1]), Num(0)}) +
                Do("vertex_texcoord", {vb, Num(0.9), Num(0.9)}) + Do("vertex_texcoord", {vb, Num(0), Num(0.25)}) +
                Do("vertex_float4", {vb, Num(0), Num(0), Num(0.5), Num(0)}) +
                Do("vertex_float3", {vb, Num(0.75), Num(0), Num(0)}) +
                Do("vertex_ubyte4", {vb, Num(1), Num(2), Num(3), Num(255)});
    draw += Do("vertex_end", {vb}) + Do("shader_set", {Num(0)}) + Do("vertex_submit", {vb, Num(4), Num(-1)}) +
            Do("shader_reset", {}) + CountFramesAndEndAt(240);

    XServer server;
    ASSERT_TRUE(server.Start(FindProgram("Xvfb"), 640, 480));
    GameFolder folder;
    folder.Write("game.win", ShaderGame(create, draw, {usages}));
    const pid_t game = Spawn(KORVANE_BINARY,
                             {"-game", (folder / "game.win").string(), "-output", (folder / "out.txt").string()},
                             EnvironmentWith({{"DISPLAY", server.name},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"ALSOFT_DRIVERS", "null"},
                                              {"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_GT(game, 0);
    // (0.25, 0.5, 0.75 x 255 / 255): the red, green and blue bytes 64, 128, 191.
    constexpr uint32_t kExpected = 0x4080BF;
    bool shown = false, ended = false;
    int status = 0;
    uint32_t seen = 0;
    WaitFor([&] {
        int left, top;
        if (!shown && FindWindowOfSize(server.connection, ROOM_WIDTH, ROOM_HEIGHT, &left, &top)) {
            seen = ScreenPixel(server.connection, left + 40, top + 40);
            shown = Near(seen, kExpected, 2);
        }
        ended = waitpid(game, &status, WNOHANG) == game;
        return ended;
    });
    if (!ended) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    const std::string output = folder.Read("out.txt");
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_TRUE(shown) << std::hex << seen;
    EXPECT_EQ(PrintedNumbers(output, "compiled"), std::vector<double>{1}) << output;
}

TEST(ShadersHeadless, IllegalHandleGoesOnAndABrokenShaderEndsTheGame) {
    const std::string create = Num(0) + "pop.v.v global frames\n" + Do("shader_set", {Num(4)}) +
                               PrintLine("after", {Call("shader_current", {})}) + Do("shader_set", {Num(3)});
    GameFolder folder;
    const GameFolder::Result run = folder.Run(ShaderGame(create, CountFramesAndEndAt(5)));
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.output.find("ERROR!!! :: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Illegal shader handle"), std::string::npos) << run.output;
    EXPECT_NE(run.errors.find("FATAL ERROR in Fragment Shader compilation\n\nShaderName: shBroken\n\n\nline 1: error: "
                              "unknown function 'noise'"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(PrintedNumbers(run.output, "after"), std::vector<double>{-1});
}

}  // namespace
