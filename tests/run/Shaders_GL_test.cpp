// Shaders of a written game image, run by the program: in a window on an X
// server of its own, quads drawn under a uniform-colour shader, a textured
// pass-through and a shader lit by the light uniforms show their
// hand-computed colours, and a game for each construct of shaders as games
// write them (the preprocessor, matrix members, typedef, VPOS, the newer
// intrinsics and switch attributes) draws the pixels a numpy model works
// out; headless, a shader outside the subset reports it is not compiled and
// selecting it ends the game with its fatal report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ModelPixels.h"
#include "support/ShaderGame.h"
#include "support/ShaderSources.h"
#include "support/WrittenGame.h"
#include "support/WrittenGameOnX.h"
#include "support/XServer.h"

namespace {

using namespace xrun;

// The tests find the game's window on the X server by exactly this size, and sample pixels
// relative to its top-left corner. A value that differed from the window the game opens would
// leave the window unfound, and no pixel would ever be read.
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

// A record's place in this list is the handle the scripts use: 0 draws the tint, 1 the texture, 2
// the lit colour, and 3 is the broken one. The scripts pass these numbers literally, and 4 serves
// as the first illegal handle, so adding or reordering records changes what the tests select.
std::vector<ShaderRecord> Shaders() {
    // Slot 4 of the sources takes the vertex text and slot 5 the fragment text. The other slots
    // keep whatever ShaderRecord starts with, here and in the records the later tests build by
    // hand.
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
    // The textured record alone sets the extended flag and a version, so the one image holds
    // records with and without them and both kinds must load side by side.
    shaders[1].extended = true;
    shaders[1].version = 2;
    return shaders;
}

// std::to_string writes a double with six decimals, so 0.5 becomes "0.500000" and anything finer
// than a millionth is lost. The pushed double is then converted to the variable type that calls
// and global stores take.
std::string Num(double v) { return "push.d " + std::to_string(v) + "\nconv.d.v\n"; }
// The text goes between the quotes unescaped, so a string holding a quote or a line break would
// end the literal early and spoil the assembly. The names passed here hold neither.
std::string Str(const std::string& s) { return "push.s \"" + s + "\"\nconv.s.v\n"; }
// A call whose arguments are pushes (last pushed first); the result stays.
std::string Call(const std::string& name, const std::vector<std::string>& args) {
    // Walking the arguments backwards leaves the first one on top of the stack. An argument may
    // itself be a Call, since that leaves one value behind: shader_get_uniform's result becomes
    // the first argument of shader_set_uniform_f in this way. Text from Do cannot be used so,
    // because it pops its result.
    std::string code;
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += *a;
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
// Popping the unused result keeps the stack level between statements, so scripts can be built by
// joining any number of these.
std::string Do(const std::string& name, const std::vector<std::string>& args) { return Call(name, args) + "popz.v\n"; }

// The square spans x to x + 39 and rows 10 to 49. The screen test samples 20 pixels in from its
// left edge at row 30, so Rectangle(10) is read at (30, 30), well away from any edge.
std::string Rectangle(int x) {
    return Do("draw_rectangle", {Num(x), Num(10), Num(x + 39), Num(49), Num(0)});
}

std::vector<uint8_t> ShaderGame(const std::string& create, const std::string& draw,
                                const std::vector<ShaderRecord>& shaders = Shaders()) {
    // The four names are the globals that the scripts written in this file push and pop. A script
    // that stores to another global needs its name added here.
    return WrittenShaderGame(create, draw, shaders, {"surf", "frames", "fmt", "vb"});
}

// Runs once in each draw event: it adds one to global frames and ends the game when the count
// reaches the limit or passes it, otherwise jumping over game_end. The create script must store 0
// in frames first, or the addition has nothing to start from. The label "going" is fixed, so a
// script can hold this text once.
std::string CountFramesAndEndAt(int frames) {
    return "push.v global frames\npush.d 1\nadd.d.v\npop.v.v global frames\npush.v global frames\npush.d " +
           std::to_string(frames) + "\nset.d.v ge\nbf going\ncall.i game_end 0\npopz.v\ngoing:\n";
}

// Draws the four squares side by side on each frame while the test polls the screen from outside,
// then checks what the game printed about handles and compilation. The game ends itself at its
// 240th draw, which is the time the poll has to see all four colours together.
TEST(ShadersOnX, FixturesDrawTheirHandComputedColours) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    // Colour numbers put blue in the high byte, so light 0's 0x0000FF is red and light 1's
    // 0xFF0000 is blue. Light 1 is given a direction and a colour but no draw_light_enable. The
    // lit shader adds its colour without scaling it by a direction, so a disabled light that still
    // passed its colour on would turn the red square magenta.
    const std::string create =
        Num(0) + "pop.v.v global frames\n" + Call("surface_create", {Num(40), Num(40)}) + "pop.v.v global surf\n" +
        Do("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(-1), Num(0x0000FF)}) +
        Do("draw_light_enable", {Num(0), Num(1)}) +
        Do("draw_light_define_direction", {Num(1), Num(0), Num(0), Num(-1), Num(0xFF0000)}) +
        PrintLine("uniform", {Call("shader_get_uniform", {Num(0), Str("tint")})}) +
        PrintLine("sampler", {Call("shader_get_sampler_index", {Num(1), Str("kv_BaseTexture")})}) +
        PrintLine("compiled", {Call("shader_is_compiled", {Num(0)}), Call("shader_is_compiled", {Num(3)})});
    // The order matters within a frame. The surface is filled before it is drawn, each uniform is
    // set after its shader is selected, and lighting goes on before the lit square, which would
    // otherwise be green. shader_reset then lets the last square show the plain drawing colour.
    // That green is set at the end of each frame, and the tint and lit shaders ignore the vertex
    // colour, so it cannot tint their squares in the next one.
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
    // The game runs as a separate process that draws on the private X server through SDL's x11
    // driver and plays sound into OpenAL Soft's null device. Leak detection is turned off because
    // a leak report from the sanitizer would change the exit status, which must be 0 below.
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
    // Turns true when one poll finds all four colours right, and the screen is not read again
    // after that. The colours in seen stay those of the last reading, for the failure message.
    bool shown = false;
    int status = 0;
    bool ended = false;
    uint32_t seen[4] = {};
    // Polls until the game has ended, not until the colours appear, so the exit status is
    // collected in the same loop. The window may exist before its first complete frame, so a
    // reading that does not match is simply taken again at the next poll.
    WaitFor([&] {
        int left, top;
        if (!shown && FindWindowOfSize(server.connection, ROOM_WIDTH, ROOM_HEIGHT, &left, &top)) {
            // Assumed true and then and-ed with each sample, so one wrong square makes it false
            // again and colours seen in different polls are never added together.
            shown = true;
            for (int i = 0; i < 4; ++i) {
                seen[i] = ScreenPixel(server.connection, left + expected[i].first, top + 30);
                shown &= Near(seen[i], expected[i].second, 2);
            }
        }
        // With WNOHANG, waitpid gives 0 while the game runs and its pid once it has ended. That
        // call also reaps the process, so the loop must stop there: another waitpid would return
        // -1 and the status would be lost.
        ended = waitpid(game, &status, WNOHANG) == game;
        return ended;
    });
    // Reached when the wait gave up first. The game is killed and reaped so that it does not
    // outlive its X server and its folder. Because ended stays false, the check below fails
    // whatever status the kill leaves.
    if (!ended) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    const std::string output = folder.Read("out.txt");
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_TRUE(shown) << std::hex << seen[0] << " " << seen[1] << " " << seen[2] << " " << seen[3];
    // The vertex stage's kv_Matrices comes first.
    EXPECT_EQ(PrintedNumbers(output, "uniform"), std::vector<double>{1});
    // kv_BaseTexture is the textured shader's one sampler in the pixel stage and takes index 0.
    EXPECT_EQ(PrintedNumbers(output, "sampler"), std::vector<double>{0});
    ASSERT_FALSE(PrintedRows(output, "compiled").empty());
    // Handle 0 is compiled, while handle 3, the broken shader, is not. The game still runs to its
    // normal end because nothing here selects handle 3.
    EXPECT_EQ(PrintedRows(output, "compiled")[0], (std::vector<std::string>{"1", "0"}));
    ASSERT_FALSE(PrintedNumbers(output, "current").empty());
    // The draw event prints a row on every frame, and the first is enough. It is printed after
    // shader_reset, when no shader is selected, which reads as -1.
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
// Blue comes from the tangent varying alone. The vertex stage leaves the colour's blue at 0, so a
// TANGENT0 lost between the stages cannot be hidden by COLOR0.
const char* const kEveryUsagePixel = R"(
float4 main(float4 col : COLOR0, float3 tangent : TANGENT0) : COLOR0 { return float4(col.rg, tangent.x, 1); }
)";

// Builds a vertex buffer whose format goes beyond position, colour and one texture coordinate,
// draws it with a shader that reads each element by its semantic, and samples one pixel. Each
// channel of the pixel depends on a different element, so a wrong channel tells which input went
// astray.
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
    // Pushes the buffer handle, which is the first argument of each vertex call below.
    const std::string vb = "push.v global vb\n";
    std::string draw = Do("vertex_begin", {vb, "push.v global fmt\n"});
    // Two triangles covering the square from (20, 20) to (60, 60). The sampled pixel (40, 40) lies
    // along their shared diagonal, which does no harm because all six corners carry the same
    // values and either triangle gives the same colour.
    const int corners[6][2] = {{20, 20}, {60, 20}, {20, 60}, {60, 20}, {60, 60}, {20, 60}};
    // Each corner writes its six elements in the order the format lists them, since the calls fill
    // the vertex one after another. The first texture coordinate is 0.9, so a shader handed it in
    // place of the second would show a red byte near 230 instead of 64. The unread components
    // differ from the read ones too: the indices are 1, 2 and 3 before the 255 that is used.
    for (const auto& c : corners)
        draw += Do("vertex_position_3d", {vb, Num(c[0]), Num(c[1]), Num(0)}) +
                Do("vertex_texcoord", {vb, Num(0.9), Num(0.9)}) + Do("vertex_texcoord", {vb, Num(0), Num(0.25)}) +
                Do("vertex_float4", {vb, Num(0), Num(0), Num(0.5), Num(0)}) +
                Do("vertex_float3", {vb, Num(0.75), Num(0), Num(0)}) +
                Do("vertex_ubyte4", {vb, Num(1), Num(2), Num(3), Num(255)});
    // The primitive number 4 takes the six vertices as two separate triangles, and -1 means no
    // texture. The buffer is filled again on every frame, so vertex_begin has to start it afresh
    // each time.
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
    // As in the test before: the pixel is read until it matches once, and the loop goes on until
    // the game ends so that its exit status can be checked.
    WaitFor([&] {
        int left, top;
        if (!shown && FindWindowOfSize(server.connection, ROOM_WIDTH, ROOM_HEIGHT, &left, &top)) {
            seen = ScreenPixel(server.connection, left + 40, top + 40);
            shown = Near(seen, kExpected, 2);
        }
        ended = waitpid(game, &status, WNOHANG) == game;
        return ended;
    });
    // A game still running after the wait is killed and reaped here, and the test then fails
    // because ended is false.
    if (!ended) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    const std::string output = folder.Read("out.txt");
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_TRUE(shown) << std::hex << seen;
    EXPECT_EQ(PrintedNumbers(output, "compiled"), std::vector<double>{1}) << output;
}

// Selects handle 4, one past the last record, and then the broken handle 3. The order is needed
// because the second call ends the game. The illegal handle is reported on the game's output and
// leaves no shader selected, as the -1 printed between the calls shows, while the broken shader's
// report goes to the error stream and gives exit code 1.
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

// The fatal report of a broken shader ends the event that set it: nothing
// after the call runs or writes.
TEST(ShadersHeadless, ABrokenShaderStopsTheEventThatSetsIt) {
    // The broken shader is set first, followed by two statements that would leave traces, one in
    // the output and one on disk, so either of them still running would be noticed.
    const std::string create = Num(0) + "pop.v.v global frames\n" + Do("shader_set", {Num(3)}) +
                               PrintLine("after", {}) +
                               Do("ds_map_secure_save", {Call("ds_map_create", {}), Str("after.dat")});
    GameFolder folder;
    const std::string home = (folder / "home").string();
    // Both home variables point inside the test's own folder, so a file the game saved under its
    // home would land where WrittenUnder searches, and the user's real home is left alone.
    std::filesystem::create_directories(home);
    const GameFolder::Result run = folder.Run(ShaderGame(create, CountFramesAndEndAt(5)), "",
                                              "HOME='" + home + "' XDG_DATA_HOME='" + home + "'");
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("FATAL ERROR in Fragment Shader compilation\n\nShaderName: shBroken"), std::string::npos)
        << run.errors;
    // The printed line could stand after another line or at the very start of the output. The
    // first check covers the former. The second covers the latter, since rfind with position 0 can
    // match at the start and nowhere else.
    EXPECT_EQ(run.output.find("\nafter\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.rfind("after\n", 0), 0u) << run.output;
    EXPECT_FALSE(WrittenUnder(folder.Path(), "after.dat"));
}

// ---- The constructs of shaders as games write them ----
// Each pixel shader below draws a white rectangle, or the two-colour
// surface, at (20, 20)-(59, 59); data/shader_constructs.py works out with
// numpy the pixels each must show (data/shader_constructs.txt).

const char* const kConditionals = R"(
#define LEVEL 2
#if defined(LEVEL) && LEVEL > 1
#define RED 0.25
#elif LEVEL == 1
#define RED 0.5
#else
#define RED 1.0
#endif
#if LEVEL == 1
#define GREEN 0.1
#elif defined LEVEL && (LEVEL * 3) % 4 == 2
#define GREEN 0.75
#else
#define GREEN 0.2
#endif
#if 0
this is no shader text at all #
#else
#define BLUE 0.5
#endif
float4 main(float4 col : COLOR0) : COLOR0 { return float4(RED, GREEN, BLUE, 1); }
)";

// Red is 1 and green is 0.5, from the first #ifdef branch and from an #ifndef nested in an #else.
// The nested directives have spaces after the hash, which must not stop them from being
// recognised.
const char* const kIfdef = R"(
#define HAVE_TINT
#ifdef HAVE_TINT
static const float red = 1.0;
#else
static const float red = 0.0;
#endif
#ifndef HAVE_TINT
static const float green = 1.0;
#else
#  ifndef NO_GREEN
static const float green = 0.5;
#  endif
#endif
float4 main(float4 col : COLOR0) : COLOR0 { return float4(red, green, 0, 1); }
)";

// Red is 0.25 plus red_level's 0.25, a name made by pasting, so 0.5. Green passes a macro's name
// as an argument, and SQUARE(SQUARE(0.9)) gives 0.6561. Blue is 0.25 * (2 + 1) = 0.75; without the
// parentheses around s it would be 1.5 and show as full blue. SCALE's body also runs on over a
// backslash.
const char* const kFunctionMacros = R"(
#define SQUARE(x) ((x) * (x))
#define SCALE(v, s) \
    ((v) * (s))
#define CHANNEL(name) name##_level
#define TWICE(f, x) f(f(x))
static const float red_level = 0.25;
float4 main(float4 col : COLOR0) : COLOR0 {
    return float4(SQUARE(0.5) + CHANNEL(red), TWICE(SQUARE, 0.9), SCALE(0.25, 2 + 1), 1);
}
)";

// A macro is replaced where it is used, so first keeps 0.25 while the later use gives 0.75.
// Undefining a name that was never defined has to pass without an error.
const char* const kUndef = R"(
#define AMOUNT 0.25
static const float first = AMOUNT;
#undef AMOUNT
#define AMOUNT 0.75
#undef NEVER_DEFINED
float4 main(float4 col : COLOR0) : COLOR0 { return float4(first, AMOUNT, 0, 1); }
)";

// The script writes (0.25, 0.5, 0.75, 1) to the first register of m: its
// first row when rows are packed, its first column otherwise.
const char* const kPackRowMajor = R"(
#pragma pack_matrix(row_major)
float2x4 m;
float4 main(float4 col : COLOR0) : COLOR0 { return float4(m[0].x, m[0].y, m[0].z + m[1].x, 1); }
)";

const char* const kPackColumnMajor = R"(
#pragma pack_matrix(row_major)
#pragma pack_matrix( column_major )
float2x4 m;
float4 main(float4 col : COLOR0) : COLOR0 { return float4(m[0].x, m[0].y, m[0].z + m[1].x, 1); }
)";

const char* const kUnknownPragmas = R"(
#pragma warning(disable : 3571)
#pragma optimize_everything please
#pragma
float4 main(float4 col : COLOR0) : COLOR0 { return float4(0.5, 0.25, 0.75, 1); }
)";

// Members such as _m00 count from zero and those such as _33 from one. The writes make _m00 0.25,
// _m11 0.75 and _33 0.95. Green is 0.75 * _m12 = 0.75 * 0.6 = 0.45, and blue is _21 + _33 - 0.5 =
// 0.4 + 0.95 - 0.5 = 0.85.
const char* const kMatrixMembers = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float3x3 m = float3x3(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9);
    m._m00_m11 = float2(0.25, 0.75);
    m._33 += 0.05;
    float2 d = m._m00_m11;
    return float4(d.x, d.y * m._m12, m._21 + m._33 - 0.5, 1);
}
)";

// The specular part is zero when either of the first two arguments is negative, and the diffuse
// part is clamped at zero. So a gives 0.5 and 0.8 squared = 0.64, while b and c add nothing and
// leave blue at 0.1. Alpha is the product of the two components that are constantly 1.
const char* const kLitIntrinsic = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float4 a = lit(0.5, 0.8, 2.0), b = lit(-0.3, 0.9, 4), c = lit(0.6, -0.5, 3);
    return float4(a.y, a.z, b.y + b.z + c.z + 0.1, a.x * a.w);
}
)";

// Both parts keep the sign of the input: -1.25 splits into -0.25 and -1, so blue is 0.25 + 0 from
// the second component's whole part. A split based on floor would give 0.75 for that fraction and
// turn blue negative. Red is 0.75 and green is 2 / 4 = 0.5.
const char* const kModf = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float whole;
    float fraction = modf(2.75, whole);
    float2 wholes;
    float2 fractions = modf(float2(-1.25, 0.5), wholes);
    return float4(fraction, whole / 4, -fractions.x + wholes.y, 1);
}
)";

// The mantissa lies from 0.5 up to 1 in size: 12 is 0.75 * 2^4, so red is 0.75 and green 4 / 8 =
// 0.5. In the vector, -0.375 is -0.75 * 2^-1 and 1 is 0.5 * 2^1, so blue is 0.375 + 0.25 + 0.05 =
// 0.675.
const char* const kFrexp = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float e;
    float m = frexp(12.0, e);
    float2 e2;
    float2 m2 = frexp(float2(-0.375, 1), e2);
    return float4(m, e / 8, -m2.x * 0.5 - e2.x * 0.25 + m2.y * e2.y * 0.1, 1);
}
)";

const char* const kLdexp = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float a = ldexp(0.75, -1);
    float2 b = ldexp(float2(0.125, 3), float2(2, -3));
    return float4(a, b, 1);
}
)";

// The intrinsic swaps red and blue as it scales to bytes, so b holds 153, 102, 51 and 255, and the
// pixel is (0.6, 0.4, 0.2). A version without the swap would show the colour reversed.
const char* const kUbyte4 = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    int4 b = D3DCOLORtoUBYTE4(float4(0.2, 0.4, 0.6, 1.0));
    return float4(b.x / 255.0, b.y / 255.0, b.z / 255.0, 1);
}
)";

// Overflow of the white vertex colour's red makes an infinity, and the
// square root of its negative is not a number.
const char* const kIsfinite = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float big = col.r * 1e38 * 10;
    float nan = sqrt(-col.r);
    bool a = isfinite(col.r);
    bool2 v = isfinite(float2(big, 2));
    bool c = isfinite(nan);
    return float4(a ? 1 : 0, v.x ? 1 : 0.5, (v.y && !c) ? 0.25 : 0, 1);
}
)";

// The four-argument tex2D takes explicit gradients, first the real ones and then zero. Over the
// surface's red half the pixel is (1, 0, 0) and over its blue half (0, 1, 0.5), so green shows the
// second fetch and blue the first.
const char* const kGradients = R"(
sampler2D kv_BaseTexture;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
    float4 a = tex2D(kv_BaseTexture, uv, ddx(uv), ddy(uv));
    float4 b = tex2D(kv_BaseTexture, uv, float2(0, 0), float2(0, 0));
    return float4(a.r, b.b, a.b * 0.5, 1);
}
)";

// VPOS counts whole pixels from the top left, so even columns give red 0 and odd ones 0.5, and
// rows do the same for green. Pixel centres, as OpenGL gives them, would turn 20 into 20.5 and the
// fractions into 0.25 and 0.75. Blue grows down the screen, 51 / 255 = 0.2 at row 51, which shows
// up a vertical flip.
const char* const kVpos = R"(
float4 main(float4 col : COLOR0, float2 p : VPOS) : COLOR0 {
    return float4(frac(p.x * 0.5), frac(p.y * 0.5), p.y / 255.0, 1);
}
)";

// Aliases for a vector, an array and a struct, plus one declared inside the function. LightCopy
// and Light name the same type, so l can be assigned to k. The colour is the tint times 0.5 * 1,
// that is (0.5, 0.25, 0.125).
const char* const kTypedef = R"(
typedef float3 Colour;
typedef float Weights[2];
typedef struct Light { Colour tint; float power; } LightCopy;
Colour Scale(Colour c, float s) { return c * s; }
float4 main(float4 col : COLOR0) : COLOR0 {
    typedef float2 Pair;
    Pair p = Pair(0.5, 1.0);
    Weights w = { p.x, p.y };
    LightCopy l;
    l.tint = Colour(1, 0.5, 0.25);
    l.power = w[0];
    Light k = l;
    return float4(Scale(k.tint, k.power * w[1]), 1);
}
)";

// The attributes before switch must be accepted and change no result. White makes k 2, so the
// first switch gives 0.75 and the second, on k - 1, gives 0.5. The last has a default label and
// nothing else.
const char* const kSwitchAttributes = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    int k = (int)(col.r * 2);
    float r = 0, g = 0;
    [forcecase] switch (k) { case 1: r = 0.25; break; case 2: r = 0.75; break; default: r = 1; break; }
    [call] switch (k - 1) { case 0: g = 0.1; break; case 1: g = 0.5; break; }
    [branch] switch (k) { default: break; }
    return float4(r, g, 0.25, 1);
}
)";

// Uses the constructs above together, so that one translation has to carry them all. White and the
// first register give pick 0.5 (bytes.x is 127, from 0.5 * 255 cut to an integer) and green 0.5 *
// 0.5 + 0.25 + 0.125 = 0.625. Blue is 0.125 plus a quarter of the texel's blue, and red combines
// half the texel's red with a column stripe of 0 or 0.25. With columns packed instead of rows,
// m[0].y would be 0.
const char* const kAllAtOnce = R"(
#pragma pack_matrix(row_major)
#pragma vendor_hint fast
#define USE_LIGHT 1
#define HALF(x) ((x) * 0.5)
#if defined(USE_LIGHT) && USE_LIGHT
#define LIGHT_GAIN 1.0
#elif 0
#define LIGHT_GAIN 0.0
#else
#define LIGHT_GAIN 2.0
#endif
#ifdef USE_LIGHT
#undef USE_LIGHT
#endif
#ifndef USE_LIGHT
#define SHADE 0.25
#endif
typedef float3 Colour;
float2x4 m;
sampler2D kv_BaseTexture;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0, float2 p : VPOS) : COLOR0 {
    float4 l = lit(0.5, 0.5, 2) * LIGHT_GAIN;
    float whole;
    float fraction = modf(1.25, whole);
    float e;
    float mantissa = frexp(8.0, e);
    float scaled = ldexp(mantissa, -2);
    int4 bytes = D3DCOLORtoUBYTE4(float4(0, 0, 0.5, 0));
    float2x2 t = float2x2(1, 0, 0, 1);
    t._m01_m10 = float2(fraction, scaled);
    float4 texel = tex2D(kv_BaseTexture, uv, ddx(uv), ddy(uv));
    float pick = 0;
    [forcecase] switch ((int)whole) { case 1: pick = 1; break; default: pick = 0.5; break; }
    [call] switch (bytes.x) { case 127: pick *= 0.5; break; default: break; }
    Colour c = Colour(texel.r * 0.5 + frac(p.x * 0.5) * 0.5,
                      m[0].y * pick + t._12 + (isfinite(scaled) ? t._m10 : 0),
                      texel.b * SHADE + l.z * HALF(e) * 0.25);
    return float4(c, 1);
}
)";

// ---- Valid source that the translator refused, or wrote as GLSL the
// driver refused ----

const char* const kForTwoNames = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float r = 0;
    for (int i = 0, j = 10; i < j; i++, j--) r += 0.05;
    return float4(r, 0.5, 0.25, 1);
}
)";

// These work element by element on matrices, which GLSL's own functions do not accept. Saturate
// gives 0, 1, 0.25, 0 and abs gives 0.5, 1.5, 0.25, 2, so red is 0.5 + 0.25 = 0.75. The remainders
// give 1.75 % 1 = 0.75 for green and 0.8 % 0.5 + 0.25 = 0.55 for blue.
const char* const kMatrixIntrinsics = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float2x2 a = float2x2(-0.5, 1.5, 0.25, -2.0);
    float2x2 s = saturate(a);
    float2x2 b = abs(a);
    float2x2 l = lerp(s, b, 0.5);
    float2x2 m = float2x2(1.75, 2.5, 0.8, 3.3);
    m %= float2x2(1, 1, 0.5, 2);
    return float4(s._12 * 0.5 + l._11, m._11, m._21 + b._21, 1);
}
)";

// Rows and elements written by constant and computed indices.
const char* const kMatrixRows = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float3x3 m = (float3x3)0;
    m[0] = float3(0.1, 0.2, 0.3);
    m[1][2] = 0.6;
    m[2] = m[0] * 2;
    m[2][1] += 0.25;
    int k = (int)(col.r * 1.5);
    m[k] = float3(0.5, 0.05, m[1][2]);
    return float4(m[0].z + m[1].y, m[2][1], m[1].x + m[2].x * 0.5, 1);
}
)";

// On vectors && and || act per component, while GLSL takes them on single bools only. Here a is
// (false, true, true) and b is (true, true, false), so both holds in y alone and either holds
// everywhere: the pixel is (0.25, 0.75, 0.5).
const char* const kBoolVectorLogic = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float3 v = float3(0.2, 0.7, 0.9);
    bool3 a = v > 0.5;
    bool3 b = v < 0.8;
    bool3 both = a && b;
    bool3 either = a || b;
    return float4(both.x ? 1 : 0.25, both.y ? 0.75 : 0, (either.x && either.z) ? 0.5 : 0, 1);
}
)";

const char* const kConstParameters = R"(
float Scale(const float s, const in float2 v) { return s * v.x + v.y; }
float4 main(float4 col : COLOR0) : COLOR0 {
    return float4(Scale(0.5, float2(0.5, 0.25)), Scale(0.25, float2(1, 0.25)), 0.125, 1);
}
)";

// The vertex stage writes an array of three TEXCOORDs from TEXCOORD0; the
// pixel stage reads two of them as an array and the third by its own name.
const char* const kArraySemanticsVertex = R"(
uniform float4x4 kv_Matrices[5];
struct VSIn { float4 pos : POSITION; float4 col : COLOR0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 tap[3] : TEXCOORD0; };
VSOut main(VSIn input) {
    VSOut o = (VSOut)0;
    o.pos = mul(kv_Matrices[4], input.pos);
    o.col = input.col;
    o.tap[0] = float2(0.25, 0);
    o.tap[1] = float2(0.5, 0);
    o.tap[2] = float2(0.75, 0.125);
    return o;
}
)";
// Here tap covers TEXCOORD0 and TEXCOORD1, and last takes TEXCOORD2, which the vertex stage wrote
// as the third element of its own array. The stages must be matched by semantic, not by name or
// array length. Blue is 0.75 + 0.125 = 0.875.
const char* const kArraySemanticsPixel = R"(
struct PSIn { float4 col : COLOR0; float2 tap[2] : TEXCOORD0; float2 last : TEXCOORD2; };
float4 main(PSIn input) : COLOR0 {
    return float4(input.tap[0].x, input.tap[1].x, input.last.x + input.last.y, 1);
}
)";

// Array sizes are constant expressions over a global and a local const: RADIUS * 2 + 1 is 5 and
// SIZE is 3, so tmp[2] is the last valid element. The weights add up to 0.9, which makes red 0.45,
// and green and blue are 0.25 and 0.5.
const char* const kArraySizes = R"(
static const int RADIUS = 2;
static const float weights[RADIUS * 2 + 1] = { 0.1, 0.2, 0.3, 0.2, 0.1 };
float4 main(float4 col : COLOR0) : COLOR0 {
    float total = 0;
    for (int i = 0; i < RADIUS * 2 + 1; i++) total += weights[i];
    const int SIZE = RADIUS + 1;
    float tmp[SIZE];
    tmp[RADIUS] = 0.25;
    return float4(total * 0.5, tmp[2], weights[4] * 5, 1);
}
)";

// Values fill the members in order, whether grouped by constructors, by nested braces or not at
// all, as for k. The three colours add up to (0.575, 0.4, 0.35), and the nested power adds 2 *
// 0.75 * 0.1 to blue, making it 0.5.
const char* const kStructInitialisers = R"(
struct Light { float3 colour; float power; };
struct Pair { Light a; float2 b; };
float4 main(float4 col : COLOR0) : COLOR0 {
    Light l = { float3(1, 0.5, 0.25), 0.5 };
    Light k = { 0.2, 0.4, 0.6, 0.5 };
    Pair p = { { 0.1, 0.2, 0.3, 2 }, float2(0.25, 0.75) };
    float3 c = l.colour * l.power + k.colour * 0.25 + p.a.colour * p.b.x;
    return float4(c.x, c.y, c.z + p.a.power * p.b.y * 0.1, 1);
}
)";

// As for isfinite: the white vertex colour's red overflows to infinity,
// and the square root of its negative is not a number.
const char* const kIsnanIsinf = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float big = col.r * 1e38 * 10;
    float nan = sqrt(-col.r);
    bool a = isnan(nan);
    bool b = isinf(big);
    bool2 c = isnan(float2(1, nan));
    bool d = isinf(-big);
    bool e = isnan(big) || isinf(1.0);
    float2x2 m = float2x2(nan, 1, big, 0);
    bool f = any(isnan(m)) && !all(isinf(m));
    return float4(a ? 1 : 0, b ? 0.5 : 0, (c.y && !c.x && d && !e && f) ? 0.25 : 0.75, 1);
}
)";

// The reduced-precision types must behave as ordinary float, int and uint types, and may be mixed
// in one expression: (2 + 3 + 1 + 2) * 0.0625 = 0.5 for blue. Green is 0.5 * 0.5 + 0.25 = 0.5.
const char* const kMinPrecision = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    min16float4 a = min16float4(0.25, 0.5, 0.75, 1);
    min10float2 b = a.xy;
    min16float3x3 m = (min16float3x3)0;
    m._11 = 0.5;
    min16int2 k = min16int2(2, 3);
    min12int c = 1;
    min16uint u = 2;
    return float4(a.x, b.y * m._11 + 0.25, (k.x + k.y + c + u) * 0.0625, 1);
}
)";

// A backslash at the end of a line joins the next line to it, inside a
// name too.
const char* const kBackslashNewline = R"(
float4 main(float4 col : COLOR0) : COLOR0 {
    float green = 0.75;
    return float4(0.25, green, 0.5, 1);
}
)";

// Static globals whose values read the uniform m, which the script writes.
const char* const kStaticFromUniform = R"(
float4 m;
static float4 g = m * 0.5;
static const float k = 2;
static float h = g.y * k + 0.1;
float4 main(float4 col : COLOR0) : COLOR0 { return float4(g.x, h, g.z + m.x, 1); }
)";

// Integer remainders of negative operands take the dividend's sign, in
// either stage; the values come from the white vertex colour, so they are
// computed as the shader runs.
const std::string kRemainders = R"(
float3 Remainders(float one) {
    int k = (int)(one * -4);
    int a = (int)(one * -7) % 2;
    int b = k % 3;
    int c = (int)(one * 7) % -2;
    int2 v = int2(k, 9) % int2(3, -4);
    int3 w = int3(-7, 7, k);
    w %= (int)(one * 3);
    int d = (int)(one * -9);
    d %= -4;
    return float3(0.5 + 0.25 * a + 0.0625 * b + 0.015625 * d, 0.5 + 0.25 * c + 0.0625 * v.x + 0.03125 * v.y,
                  0.5 + 0.25 * w.x + 0.0625 * w.y + 0.03125 * w.z);
}
)";
// With white, a, b and d are -1, c is 1, v is (-1, 1) and w is (-1, 1, -1). The pixel is therefore
// (0.171875, 0.71875, 0.28125), and a remainder with another sign moves a channel by at least
// 1/32, about 8 steps of 255.
const std::string kIntRemainder =
    kRemainders + "float4 main(float4 col : COLOR0) : COLOR0 { return float4(Remainders(col.r), 1); }\n";
// The same sums in the vertex stage. Each corner is white and so gets the same colour, and
// interpolation leaves it unchanged across the rectangle.
const std::string kIntRemainderVertex = "uniform float4x4 kv_Matrices[5];\n" + kRemainders + R"(
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; };
VSOut main(float4 pos : POSITION, float4 col : COLOR0) {
    VSOut o;
    o.pos = mul(kv_Matrices[4], pos);
    o.col = float4(Remainders(col.r), 1);
    return o;
}
)";

// Drawn with alpha blending: the colour without alpha is opaque.
const char* const kColourWithoutAlpha = R"(
float3 main(float4 col : COLOR0) : COLOR0 { return float3(0.25, 0.5, 0.75) * col.rgb; }
)";

// Row 0 becomes (0.3, 0.2, 0.1) because the swizzle on the left reverses the order, and row 2 gets
// y and z from row 0, doubled to 0.6 and 0.4. The matrix in h is a copy, so writing 1 into it must
// leave m[0].x at 0.3. The pixel comes to (0.625, 0.65, 0.75).
const char* const kMatrixRowSwizzles = R"(
struct Holder { float3x3 m; };
float4 main(float4 col : COLOR0) : COLOR0 {
    float3x3 m = (float3x3)0;
    m[1].y = 0.25;
    m[1].xz = float2(0.5, 0.125);
    m[0].zyx = float3(0.1, 0.2, 0.3);
    m[1].x += 0.25;
    int k = (int)(col.r * 2);
    m[k].yz = m[0].xy;
    m[k].yz *= 2;
    Holder h;
    h.m = m;
    h.m[2].x = 0.05;
    h.m[0].xy = float2(1, 1);
    return float4(m[1].x * 0.5 + m[1].y, m[0].x + m[2].y * 0.5 + h.m[2].x, m[1].z + m[0].z + m[2].z + h.m[0].y * 0.125, 1);
}
)";

// The right operands of && and || and both sides of ?: are evaluated,
// whatever the left one gives.
const char* const kBothSides = R"(
static float calls = 0;
bool Count(float step) { calls += step; return true; }
float Bump(inout float v) { v += 0.125; return v; }
float4 main(float4 col : COLOR0) : COLOR0 {
    bool no = col.r < 0, yes = col.r > 0;
    bool a = no && Count(0.25);
    bool b = yes || Count(0.125);
    float v = 0;
    float c = yes ? 0.25 : Bump(v);
    float d = no ? Bump(v) : 0.5;
    int n = 0;
    bool e = no && (++n > 0);
    return float4(calls, v + c, d * 0.5 + (a ? 0.5 : 0) + (b ? 0.25 : 0) + n * 0.125 + (e ? 0.5 : 0), 1);
}
)";

// Flat lists are spread over the elements: O[1] is (1, 0), and T's first three numbers make one
// whole Tap before the braced one follows. Arrays without a size count their initialisers, where a
// float2 counts as two floats, so a has three elements. The pixel is (0.725, 0.7125, 0.8625).
const char* const kArrayInitialisers = R"(
static const float2 O[4] = { -1, 0, 1, 0, 0, -1, 0, 1 };
static const float W[] = { 0.125, 0.25, 0.5 };
struct Tap { float2 at; float w; };
static const Tap T[] = { 0.5, 0.25, 0.75, { float2(0.1, 0.2), 0.3 } };
float4 main(float4 col : COLOR0) : COLOR0 {
    float2x2 m = (float2x2)float4(0.1, 0.2, 0.3, 0.4);
    float4 back = (float4)m;
    float a[] = { 0.25, float2(0.5, 0.75) };
    float3 b[2] = { { 0.1, 0.2 }, 0.3, float3(0.4, 0.5, 0.6) };
    return float4(O[1].x * 0.25 + W[2] * 0.25 + T[1].w * 0.5 + m[0].y,
                  T[0].at.y * 0.5 + a[2] * 0.25 + m[1].x + back.w * 0.25,
                  O[2].y * -0.25 + b[0].z + b[1].y * 0.5 + a[0] * 0.25, 1);
}
)";

// The truncation that #pragma warning silences, and a loop variable read
// after its loop (also when a second loop declares the same name).
const char* const kScopeAndPragmas = R"(
#pragma warning(disable : 3206)
float4 main(float4 col : COLOR0) : COLOR0 {
    float2 cut = float4(0.5, 0.25, 1, 1);
    float3 sum = float3(0.125, 0, 0) + float4(0, 0.125, 0.25, 1);
    float total = 0;
    for (int i = 0; i < 3; i++) total += 0.125;
    float after = i * 0.0625;
    for (int i = 5; i < 6; i++) total += 0.125;
    return float4(cut.x * 0.5 + after, cut.y + total * 0.5, sum.z + sum.x + i * 0.0625, 1);
}
)";

// A UTF-8 byte-order mark before the text.
const char* const kByteOrderMark = "\xEF\xBB\xBF"
    "float4 main(float4 col : COLOR0) : COLOR0 { return float4(0.75, 0.5, 0.25, 1); }\n";

// One construct and how to draw it. The expected pixels are not kept here but looked up by name in
// the data file, and the test fails if none are found.
struct ConstructCase {
    const char* name;  // as data/shader_constructs.txt names it
    const char* pixel;
    bool surface;  // draws the two-colour surface rather than a rectangle
    bool uniform;  // writes (0.25, 0.5, 0.75, 1) to m
    const char* vertex = nullptr;  // the pass-through when none
};

// The strings joined at start-up, such as kIntRemainder, are defined above this table because
// objects in one source file are initialised in order, and c_str() has to be taken after that.
// They are const, so the pointers stay valid. A new row also needs its pixels in the data file,
// and the uniform flag if its shader reads m.
const ConstructCase kConstructs[] = {
    {"conditionals", kConditionals, false, false},
    {"ifdef", kIfdef, false, false},
    {"function_macros", kFunctionMacros, false, false},
    {"undef", kUndef, false, false},
    {"pack_matrix_row_major", kPackRowMajor, false, true},
    {"pack_matrix_column_major", kPackColumnMajor, false, true},
    {"unknown_pragmas", kUnknownPragmas, false, false},
    {"matrix_members", kMatrixMembers, false, false},
    {"lit", kLitIntrinsic, false, false},
    {"modf", kModf, false, false},
    {"frexp", kFrexp, false, false},
    {"ldexp", kLdexp, false, false},
    {"D3DCOLORtoUBYTE4", kUbyte4, false, false},
    {"isfinite", kIsfinite, false, false},
    {"tex2D_gradients", kGradients, true, false},
    {"VPOS", kVpos, false, false},
    {"typedef", kTypedef, false, false},
    {"switch_attributes", kSwitchAttributes, false, false},
    {"all_at_once", kAllAtOnce, true, true},
    {"for_two_names", kForTwoNames, false, false},
    {"matrix_intrinsics", kMatrixIntrinsics, false, false},
    {"matrix_rows", kMatrixRows, false, false},
    {"bool_vector_logic", kBoolVectorLogic, false, false},
    {"const_parameters", kConstParameters, false, false},
    {"stage_array_semantics", kArraySemanticsPixel, false, false, kArraySemanticsVertex},
    {"array_sizes", kArraySizes, false, false},
    {"struct_initialisers", kStructInitialisers, false, false},
    {"isnan_isinf", kIsnanIsinf, false, false},
    {"min_precision", kMinPrecision, false, false},
    {"backslash_newline", kBackslashNewline, false, false},
    {"static_from_uniform", kStaticFromUniform, false, true},
    {"int_remainder", kIntRemainder.c_str(), false, false},
    {"int_remainder_vertex", kColourPixel, false, false, kIntRemainderVertex.c_str()},
    {"colour_without_alpha", kColourWithoutAlpha, false, false},
    {"matrix_row_swizzles", kMatrixRowSwizzles, false, false},
    {"both_sides_evaluated", kBothSides, false, false},
    {"array_initialisers", kArrayInitialisers, false, false},
    {"scope_and_pragmas", kScopeAndPragmas, false, false},
    {"byte_order_mark", kByteOrderMark, false, false},
};


// Holds no state: each case writes and runs a game of its own, so one shader cannot affect the
// next.
class ShaderConstructsOnX : public testing::TestWithParam<ConstructCase> {};

// Puts one shader into a game as its only record, with handle 0, and draws the same 40 by 40
// square with it on each frame, while the helper compares the window with the model's pixels.
// Compilation is checked separately, so a refused shader can be told from one that draws wrong
// colours.
TEST_P(ShaderConstructsOnX, DrawsTheModelsPixels) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const ConstructCase& c = GetParam();
    const std::vector<ModelPixel> expected = ModelPixels("run/data/shader_constructs.txt", c.name);
    ASSERT_FALSE(expected.empty()) << c.name;
    ShaderRecord record;
    record.name = "shConstruct";
    record.sources[4] = c.vertex ? c.vertex : kPassThroughVertex;
    record.sources[5] = c.pixel;
    const std::string create = Num(0) + "pop.v.v global frames\n" + Call("surface_create", {Num(40), Num(40)}) +
                               "pop.v.v global surf\n" +
                               PrintLine("compiled", {Call("shader_is_compiled", {Num(0)})});
    // The surface: red on the left half, blue on the right (colours are
    // written blue, green, red).
    std::string draw = Do("surface_set_target", {"push.v global surf\n"}) + Do("draw_clear", {Num(0x0000FF)}) +
                       Do("draw_set_colour", {Num(0xFF0000)}) +
                       Do("draw_rectangle", {Num(20), Num(0), Num(39), Num(39), Num(0)}) +
                       Do("surface_reset_target", {}) + Do("draw_set_colour", {Num(0xFFFFFF)}) +
                       Do("shader_set", {Num(0)});
    // Set after shader_set, because the values go to the shader that is selected. The four floats
    // fill the first register of m, whether m is a matrix or a float4.
    if (c.uniform)
        draw += Do("shader_set_uniform_f",
                   {Call("shader_get_uniform", {Num(0), Str("m")}), Num(0.25), Num(0.5), Num(0.75), Num(1)});
    // The drawing colour was set to white just before, and several shaders rely on it: (int)(col.r
    // * 2) has to be 2 in the switch and matrix row cases.
    draw += c.surface ? Do("draw_surface", {"push.v global surf\n", Num(20), Num(20)})
                      : Do("draw_rectangle", {Num(20), Num(20), Num(59), Num(59), Num(0)});
    draw += Do("shader_reset", {}) + EndOnceSeenOr(1800);

    GameFolder folder;
    std::string seen;
    const xrun::RunResult run = RunUntilModelShown(folder, ShaderGame(create, draw, {record}), expected, &seen);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "compiled"), std::vector<double>{1}) << run.output;
    EXPECT_TRUE(run.shown) << c.name << ":" << seen;
}

// Each construct's name becomes the end of a test name, so it may hold only letters, digits and
// underscores, and no two rows may share one.
INSTANTIATE_TEST_SUITE_P(Constructs, ShaderConstructsOnX, testing::ValuesIn(kConstructs),
                         [](const testing::TestParamInfo<ConstructCase>& info) { return std::string(info.param.name); });

// ---- Source the shader compiler refuses ----

struct RefusedCase {
    // Quoted in the console's error header, by which the test finds this case's message, so each
    // case needs a name of its own.
    const char* name;
    const char* pixel;
    const char* message;  // the error text after "line N: error: "
};

// The last row is the one the test selects, and its fatal report is written out in the final
// check. A row added at the end would need that check changed, while one added earlier would not.
const RefusedCase kRefused[] = {
    {"shRecursion",
     "float f(float x) { return x <= 0 ? 0 : f(x - 1) + 1; }\n"
     "float4 main(float4 c : COLOR0) : COLOR0 { return f(c.r); }",
     "recursive call to 'f': recursion is not allowed"},
    {"shMutualRecursion",
     "float g(float x);\nfloat f(float x) { return g(x * 0.5); }\nfloat g(float x) { return x > 1 ? f(x) : x; }\n"
     "float4 main(float4 c : COLOR0) : COLOR0 { return f(c.r); }",
     "recursive call to 'g': recursion is not allowed"},
    {"shTwoMains",
     "float4 main(float4 c : COLOR0) : COLOR0 { return c; }\n"
     "float4 main(float4 c : COLOR0) : COLOR0 { return c * 0.5; }",
     "function 'main' already has a body"},
    {"shIndexOutside",
     "static const float w[3] = { 0.25, 0.5, 0.75 };\n"
     "float4 main(float4 c : COLOR0) : COLOR0 { return c * w[3]; }",
     "index 3 out of bounds of 'float[3]'"},
    {"shArgumentCount",
     "float4 tint(float4 c, float k) { return c * k; }\n"
     "float4 main(float4 c : COLOR0) : COLOR0 { return tint(c); }",
     "'tint': no matching 1 parameter function"},
    {"shNoReturn",
     "float f(float x) { if (x > 0) return 1; }\n"
     "float4 main(float4 c : COLOR0) : COLOR0 { return c * f(c.r); }",
     "'f': not all control paths return a value"},
};

// Each is not compiled, its error text is on the release console at load
// (logged by -debugoutput), and selecting the last ends the game with it.
TEST(ShadersHeadless, RefusedSourceIsNotCompiledAndSaysWhy) {
    // Records and checks are built in the same loop, so the handle asked about is the index of its
    // row in kRefused.
    std::vector<ShaderRecord> shaders;
    std::string create = Num(0) + "pop.v.v global frames\n";
    std::vector<std::string> checks;
    for (size_t i = 0; i < std::size(kRefused); ++i) {
        ShaderRecord s;
        s.name = kRefused[i].name;
        s.sources[4] = kPassThroughVertex;
        s.sources[5] = kRefused[i].pixel;
        shaders.push_back(s);
        checks.push_back(Call("shader_is_compiled", {Num(double(i))}));
    }
    // The compiled row is printed before the last shader is selected, since selecting it ends the
    // game and nothing later in the event would run.
    create += PrintLine("compiled", checks) + Do("shader_set", {Num(double(std::size(kRefused) - 1))});
    GameFolder folder;
    const GameFolder::Result run =
        folder.Run(ShaderGame(create, CountFramesAndEndAt(5), shaders), "-debugoutput console.txt");
    ASSERT_FALSE(PrintedRows(run.output, "compiled").empty()) << run.output;
    // One "0" for each refused case, however many rows the table has.
    EXPECT_EQ(PrintedRows(run.output, "compiled")[0], std::vector<std::string>(std::size(kRefused), "0"));
    const std::string console = folder.Read("console.txt");
    for (const RefusedCase& c : kRefused) {
        const std::string logged = std::string("Error in fragment shader \"") + c.name + "\"\n\n line ";
        const size_t at = console.find(logged);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << console;
        // Cuts out the one line that holds this case's message. The search for its end starts past
        // the header, which has line breaks of its own, and confining the check to that line keeps
        // another shader's message from satisfying it.
        const size_t end = console.find('\n', at + logged.size());
        EXPECT_NE(console.substr(at, end - at).find(std::string("error: ") + c.message), std::string::npos)
            << console.substr(at, end - at);
    }
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("FATAL ERROR in Fragment Shader compilation\n\nShaderName: shNoReturn\n\n\nline 2: "
                              "error: 'f': not all control paths return a value"),
              std::string::npos)
        << run.errors;
}

// A pair the translator takes but the device cannot link (more varyings
// than the device has) is not compiled, and its error text is the
// linker's; the pass-through pair beside it is compiled.
TEST(ShadersOnX, TheDevicesLinkFailureReachesTheShader) {
    // The vertex and pixel texts are generated in step, so both stages declare the same 34 float4
    // fields. Whether that is too many depends on the device, so a driver offering more varyings
    // would need a higher count for the link to fail.
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    std::string outputs, inputs, writes, sum;
    for (int i = 0; i < 34; ++i) {
        // The fields are spread over three semantics to keep each index within 0 to 15: 0 to 15
        // become TEXCOORD, 16 to 31 TANGENT, and 32 and 33 BINORMAL0 and BINORMAL1. No pair is
        // used twice, as two fields sharing one would clash.
        const std::string semantic = i < 16 ? "TEXCOORD" + std::to_string(i)
                                     : i < 32 ? "TANGENT" + std::to_string(i - 16)
                                              : "BINORMAL" + std::to_string(i - 32);
        const std::string field = "float4 v" + std::to_string(i) + " : " + semantic + "; ";
        outputs += field;
        writes += "o.v" + std::to_string(i) + " = p * " + std::to_string(i) + "; ";
        // Adds up every field, since a linker may drop a varying that the pixel stage does not
        // read, and the count would then fall back within the limit.
        sum += (i ? " + i.v" : "i.v") + std::to_string(i);
    }
    const std::string vertex = "uniform float4x4 kv_Matrices[5];\nstruct O { float4 pos : POSITION; " + outputs +
                               "};\nO main(float4 p : POSITION) { O o = (O)0; o.pos = mul(kv_Matrices[4], p); " +
                               writes + "return o; }\n";
    const std::string pixel = "struct I { " + outputs + "};\nfloat4 main(I i) : COLOR0 { return " + sum + "; }\n";
    ShaderRecord wide, plain;
    wide.name = "shTooManyVaryings";
    wide.sources[4] = vertex.c_str();
    wide.sources[5] = pixel.c_str();
    plain.name = "shPlain";
    plain.sources[4] = kPassThroughVertex;
    plain.sources[5] = kTexturedPixel;
    const std::string create = Num(0) + "pop.v.v global frames\n" +
                               PrintLine("compiled", {Call("shader_is_compiled", {Num(0)}),
                                                      Call("shader_is_compiled", {Num(1)})});
    GameFolder folder;
    // The callback accepts whatever is on the screen, because this test looks at the printed row
    // and the console and not at pixels. A real window is still needed, as linking is done by the
    // device's driver.
    const xrun::RunResult run =
        xrun::RunOnX(folder, ShaderGame(create, CountFramesAndEndAt(30), {wide, plain}),
                     [](Display*, int, int) { return true; }, ROOM_WIDTH, ROOM_HEIGHT,
                     {"-debugoutput", (folder / "console.txt").string()});
    // A shader that failed to link does not end the game by itself. It is never selected here, so
    // the game reaches frame 30 and exits normally.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(PrintedRows(run.output, "compiled").empty()) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "compiled")[0], (std::vector<std::string>{"0", "1"}));
    const std::string console = folder.Read("console.txt");
    // Unlike the translator's own errors, this text has no "line N" before "error:", as a link
    // failure belongs to no single line. The driver's message follows after the colon and line
    // break, and just its opening "error: " is checked.
    EXPECT_NE(console.find("Error in fragment shader \"shTooManyVaryings\"\n\n error: the device refused the "
                           "translated shader (linking):\nerror: "),
              std::string::npos)
        << console;
}

// A case label that is no constant passes the translator but not the
// device's compiler, whose message names the line of the source (6), not
// one of the translated text.
TEST(ShadersOnX, TheDevicesMessagesNameTheSourcesLines) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ShaderRecord shader;
    shader.name = "shCaseLabel";
    shader.sources[4] = kPassThroughVertex;
    // The line breaks count: "case n" must remain on the sixth line, because the last check looks
    // for that number in the driver's message.
    shader.sources[5] = "float4 main(float4 c : COLOR0) : COLOR0 {\n"
                        "    int n = (int)c.r;\n"
                        "    float r = 0;\n"
                        "    switch ((int)(c.g * 2)) {\n"
                        "    case 0: r = 0.5; break;\n"
                        "    case n: r = 1; break;\n"
                        "    }\n"
                        "    return float4(r, 0, 0, 1);\n"
                        "}\n";
    const std::string create = Num(0) + "pop.v.v global frames\n" +
                               PrintLine("compiled", {Call("shader_is_compiled", {Num(0)})});
    GameFolder folder;
    const xrun::RunResult run =
        xrun::RunOnX(folder, ShaderGame(create, CountFramesAndEndAt(30), {shader}),
                     [](Display*, int, int) { return true; }, ROOM_WIDTH, ROOM_HEIGHT,
                     {"-debugoutput", (folder / "console.txt").string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The translator lets the label through, so this 0 comes from the device's refusal to compile
    // the translated text.
    EXPECT_EQ(PrintedNumbers(run.output, "compiled"), std::vector<double>{0}) << run.output;
    const std::string console = folder.Read("console.txt");
    const std::string header = "Error in fragment shader \"shCaseLabel\"\n\n error: the device refused the "
                               "translated shader (fragment):\n";
    const size_t at = console.find(header);
    ASSERT_NE(at, std::string::npos) << console;
    // Keeps what follows the header, so that the search below looks into the driver's message and
    // not into anything logged before it.
    const std::string log = console.substr(at + header.size());
    // Matches a position written as source:line(column), the form Mesa uses. A driver that writes
    // positions differently would fail this check even if its line number were right.
    EXPECT_NE(log.find(":6("), std::string::npos) << log;
}

}  // namespace
