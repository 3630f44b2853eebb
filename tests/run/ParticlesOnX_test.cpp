// A written game that makes a particle system, two types and two emitters
// through the built-ins, run by the program: the stream grows the system
// by one particle each step (the update after the end step), and in a
// window on an X server of its own the particles show where they were put,
// drawn with the room (older data) or on a layer (newer data), the star
// shape replaced by the game's embedded picture named after it.
#include <gtest/gtest.h>

#include <sstream>

#include "support/WrittenGame.h"
#include "support/XServer.h"

namespace {

using namespace xrun;

constexpr int ROOM_WIDTH = 320, ROOM_HEIGHT = 240, STEPS = 90;
constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF;
constexpr int SQUARE_X = 100, SQUARE_Y = 80, DISK_X = 200, DISK_Y = 150, STAR_X = 60, STAR_Y = 160;

std::string Num(double v) {
    std::ostringstream text;
    text << "push.d " << v << "\nconv.d.v\n";
    return text.str();
}
std::string Var(const std::string& name) { return "push.v self " + name + "\n"; }
// Arguments go on the stack last first.
std::string Call(const std::string& name, const std::vector<std::string>& args = {}) {
    std::string text;
    for (auto it = args.rbegin(); it != args.rend(); ++it) text += *it;
    return text + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Do(const std::string& name, const std::vector<std::string>& args) { return Call(name, args) + "popz.v\n"; }
std::string Set(const std::string& name, const std::string& value) { return value + "pop.v.v self " + name + "\n"; }

// A 16 x 16 red square (shape 2 at a quarter size) burst once from a point
// region, a green disk and a star made at places, and a stream of
// long-lived squares from a point off to the side. Newer data puts the
// system on a layer.
std::string CreateCode(bool version2) {
    const std::string system = version2 ? Call("part_system_create_layer", {"push.s \"Parts\"\nconv.s.v\n", Num(0)})
                                        : Call("part_system_create");
    return Set("steps", Num(0)) + Set("sys", system) +
           Set("square", Call("part_type_create")) + Do("part_type_shape", {Var("square"), Num(2)}) +
           Do("part_type_size", {Var("square"), Num(0.25), Num(0.25), Num(0), Num(0)}) +
           Do("part_type_colour1", {Var("square"), Num(0x0000FF)}) +
           Do("part_type_life", {Var("square"), Num(1000), Num(1000)}) +
           Set("disk", Call("part_type_create")) + Do("part_type_shape", {Var("disk"), Num(1)}) +
           Do("part_type_size", {Var("disk"), Num(0.5), Num(0.5), Num(0), Num(0)}) +
           Do("part_type_colour1", {Var("disk"), Num(0x00FF00)}) +
           Do("part_type_life", {Var("disk"), Num(1000), Num(1000)}) +
           Set("burst", Call("part_emitter_create", {Var("sys")})) +
           Do("part_emitter_region",
              {Var("sys"), Var("burst"), Num(SQUARE_X), Num(SQUARE_X), Num(SQUARE_Y), Num(SQUARE_Y), Num(1), Num(0)}) +
           Do("part_emitter_burst", {Var("sys"), Var("burst"), Var("square"), Num(1)}) +
           Do("part_particles_create", {Var("sys"), Num(DISK_X), Num(DISK_Y), Var("disk"), Num(1)}) +
           Set("star", Call("part_type_create")) + Do("part_type_shape", {Var("star"), Num(4)}) +
           Do("part_type_size", {Var("star"), Num(0.5), Num(0.5), Num(0), Num(0)}) +
           Do("part_type_life", {Var("star"), Num(1000), Num(1000)}) +
           Do("part_particles_create", {Var("sys"), Num(STAR_X), Num(STAR_Y), Var("star"), Num(1)}) +
           Set("stream", Call("part_emitter_create", {Var("sys")})) +
           Do("part_emitter_region", {Var("sys"), Var("stream"), Num(20), Num(20), Num(220), Num(220), Num(0), Num(0)}) +
           Do("part_emitter_stream", {Var("sys"), Var("stream"), Var("square"), Num(1)}) +
           PrintLine("layer", {Call("part_system_get_layer", {Var("sys")})}) +
           // Medium smoke: eleven particles in the shared system below (the next index).
           Do("effect_create_below", {Num(4), Num(160), Num(120), Num(1), Num(0xFFFFFF)}) +
           PrintLine("smoke", {Call("part_particles_count", {Var("sys") + "push.d 1\nadd.d.v\n"})});
}

// A 64 x 64 blue "RAW " page: the picture that replaces the star shape.
std::vector<uint8_t> BluePage() {
    std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 64, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 64 * 64; ++i) raw.insert(raw.end(), {0, 0, 255, 255});
    return raw;
}

std::vector<uint8_t> ParticleGame(bool version2) {
    ImageWriter w;
    const HeaderRecord header{.bytecodeVersion = 16, .lastInstanceId = 100001, .majorVersion = version2 ? 2u : 1u,
                              .windowWidth = ROOM_WIDTH, .windowHeight = ROOM_HEIGHT, .roomOrder = {0}};
    WriteChunk_GEN8(w, header);
    // Two 22-byte entries keep the chunks after them on 4-byte boundaries.
    const TexturePageRecord whole{{0, 0, 64, 64, 0, 0, 64, 64, 64, 64}, 0};
    const std::vector<uint32_t> entries = WriteChunk_TPAG(w, {whole, whole});
    WriteChunk_TXTR(w, {{.data = BluePage()}}, version2);
    WriteChunk_EMBI(w, {{"my_pt_shape_star_picture", entries[0]}});
    const std::vector<ScriptedObject> objects = {
        {"oParts", false,
         {{0, 0, CreateCode(version2)},
          {3, 0, PrintLine("count", {Call("part_particles_count", {Var("sys")})}) + CountStepsAndEndAt(STEPS)}}}};
    RoomRecord room{.name = "rmParts", .width = ROOM_WIDTH, .height = ROOM_HEIGHT, .colour = 0};
    room.format = version2 ? 2 : 0;
    room.instances = {{0, 0, 0, 100001}};
    if (version2) {
        RoomLayerRecord instances{.name = "Instances", .id = 1, .kind = 2, .depth = 0, .instanceIds = {100001}};
        RoomLayerRecord layer{.name = "Parts", .id = 2, .kind = 2, .depth = -100};
        room.layers = {instances, layer};
    }
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

class ParticlesInAGame : public ::testing::TestWithParam<bool> {};

TEST_P(ParticlesInAGame, TheStreamAddsOneParticleAfterEveryStep) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(ParticleGame(GetParam()));
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::vector<double> counts = PrintedNumbers(run.output, "count");
    ASSERT_EQ(counts.size(), size_t(STEPS)) << run.output;
    for (size_t step = 0; step < counts.size(); ++step) EXPECT_EQ(counts[step], double(step + 3)) << step;
    EXPECT_EQ(PrintedNumbers(run.output, "layer"), std::vector<double>{GetParam() ? 2.0 : -1.0}) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "smoke"), std::vector<double>{11}) << run.output;
}

TEST_P(ParticlesInAGame, ParticlesShowInTheWindowWhereTheyWerePut) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    folder.Write("game.win", ParticleGame(GetParam()));
    XServer server;
    ASSERT_TRUE(server.Start(xvfb, 640, 480));
    const pid_t game = Spawn(KORVANE_BINARY, {"-game", (folder / "game.win").string()},
                             EnvironmentWith({{"DISPLAY", server.name},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"ALSOFT_DRIVERS", "null"},
                                              {"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_GT(game, 0);
    // Inside the square and the disk, and just outside the square's edge.
    struct Sample {
        int x, y;
        uint32_t colour;
    };
    const Sample samples[] = {{SQUARE_X, SQUARE_Y, RED},         {SQUARE_X + 6, SQUARE_Y - 6, RED},
                              {DISK_X, DISK_Y, GREEN},           {DISK_X + 10, DISK_Y, GREEN},
                              {SQUARE_X + 12, SQUARE_Y, 0},      {20, 220, RED},
                              // The embedded picture fills the star's whole square, corners too.
                              {STAR_X + 13, STAR_Y + 13, BLUE},  {STAR_X - 13, STAR_Y - 13, BLUE}};
    std::string wrong = "the window never showed";
    const bool shown = WaitFor([&] {
        int left, top;
        if (!FindWindowOfSize(server.connection, ROOM_WIDTH, ROOM_HEIGHT, &left, &top)) return false;
        wrong.clear();
        for (const Sample& s : samples) {
            const uint32_t pixel = ScreenPixel(server.connection, left + s.x, top + s.y);
            if (!Near(pixel, s.colour)) wrong += std::to_string(s.x) + "," + std::to_string(s.y) + " ";
        }
        return wrong.empty();
    });
    EXPECT_TRUE(shown) << wrong;
    EXPECT_EQ(ExitCode(game), 0);
}

// ---- Systems on the layers of newer data ----

std::string Global(const std::string& name) { return "push.v global " + name + "\n"; }
std::string SetGlobal(const std::string& name, const std::string& value) {
    return value + "pop.v.v global " + name + "\n";
}
std::string Text(const char* text) { return std::string("push.s \"") + text + "\"\nconv.s.v\n"; }

// A system made on the layer "Parts" for this room only, moved to the layer
// "Instances", then given a depth; a persistent one made on layer 2 by id;
// none for a layer that does not exist. The next room sees which remain.
std::vector<uint8_t> LayeredSystemsGame() {
    const std::string layerOf = "part_system_get_layer";
    const std::string first =
        SetGlobal("a", Call("part_system_create_layer", {Text("Parts"), Num(0)})) +
        PrintLine("layer", {Call(layerOf, {Global("a")})}) +
        PrintLine("moved", {Call("part_system_layer", {Global("a"), Text("instances")})}) +
        PrintLine("layer", {Call(layerOf, {Global("a")})}) + Do("part_system_depth", {Global("a"), Num(10)}) +
        PrintLine("layer", {Call(layerOf, {Global("a")})}) +
        SetGlobal("b", Call("part_system_create_layer", {Num(2), Num(1)})) +
        PrintLine("layer", {Call(layerOf, {Global("b")})}) +
        PrintLine("missing", {Call("part_system_create_layer", {Text("Nope"), Num(1)})}) + Do("room_goto_next", {});
    const std::string second = PrintLine("exists", {Call("part_system_exists", {Global("a")}),
                                                    Call("part_system_exists", {Global("b")})}) +
                               Do("game_end", {});
    ImageWriter w;
    const HeaderRecord header{.bytecodeVersion = 16, .lastInstanceId = 100002, .majorVersion = 2,
                              .windowWidth = ROOM_WIDTH, .windowHeight = ROOM_HEIGHT, .roomOrder = {0, 1}};
    WriteChunk_GEN8(w, header);
    const std::vector<ScriptedObject> objects = {{"oFirst", false, {{0, 0, first}}},
                                                 {"oSecond", false, {{0, 0, second}}}};
    std::vector<RoomRecord> rooms;
    for (int32_t i = 0; i < 2; ++i) {
        RoomRecord room{.name = i == 0 ? "rmFirst" : "rmSecond", .width = ROOM_WIDTH, .height = ROOM_HEIGHT};
        room.format = 2;
        room.instances = {{0, 0, i, 100001 + i}};
        RoomLayerRecord instances{.name = "Instances", .id = 1, .kind = 2, .depth = 0, .instanceIds = {100001 + i}};
        RoomLayerRecord layer{.name = "Parts", .id = 2, .kind = 2, .depth = -100};
        room.layers = {instances, layer};
        rooms.push_back(room);
    }
    return FinishWrittenGame(w, header.bytecodeVersion, objects, rooms, {{"a", WRITTEN_GLOBAL}, {"b", WRITTEN_GLOBAL}});
}

TEST(ParticleLayers, SystemsMoveBetweenLayersAndThoseOfTheRoomEndWithIt) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(LayeredSystemsGame());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(PrintedNumbers(run.output, "layer"), (std::vector<double>{2, 1, -1, 2})) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "moved"), std::vector<double>{-1}) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "missing"), std::vector<double>{-1}) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "exists"), (std::vector<std::vector<std::string>>{{"0", "1"}})) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Versions, ParticlesInAGame, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Version2" : "Version1"; });

}  // namespace
