// Written games run by the real program: the runtime tiles through their
// built-ins, and a two-room game saved to a file by one run and loaded by
// another, which then steps on exactly as the first run did.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imagewriter/ImageWriter.h"
#include "support/WrittenGame.h"

namespace {

// ---- Code pieces: each call or value leaves one value on the stack ----

std::string Num(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return "push.d " + text.str() + "\nconv.d.v";
}
std::string Str(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v"; }
std::string Self(const std::string& name) { return "push.v self " + name; }
std::string Call(const std::string& function, const std::vector<std::string>& args) {
    std::string code;
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) code += *arg + "\n";
    return code + "call.i " + function + " " + std::to_string(args.size());
}
std::string Do(const std::string& value) { return value + "\npopz.v\n"; }
std::string SetSelf(const std::string& name, const std::string& value) {
    return value + "\npop.v.v self " + name + "\n";
}
std::string AddTo(const std::string& place, double amount) {
    return "push.v " + place + "\npush.d " + std::to_string(amount) + "\nadd.d.v\npop.v.v " + place + "\n";
}
// Runs the code when the variable equals the number (labels named by tag).
std::string When(const std::string& variable, const char* test, double number, const std::string& tag,
                 const std::string& code) {
    return variable + "\npush.d " + std::to_string(number) + "\nset.d.v " + test + "\nbf skip_" + tag + "\n" + code +
           "skip_" + tag + ":\n";
}

// Warnings go to the release console's file (-debugoutput warnings.txt).
std::string AllOutput(const GameFolder& folder, const GameFolder::Result& run) {
    return run.output + folder.Read("warnings.txt") + run.errors;
}
constexpr const char* WARNINGS = "-debugoutput warnings.txt";

// ---- Legacy tiles ----

// The first number printed after the tag.
double Printed(const std::string& output, const std::string& tag) {
    const std::vector<double> numbers = PrintedNumbers(output, tag);
    EXPECT_EQ(numbers.size(), 1u) << tag << " in\n" << output;
    return numbers.empty() ? -999 : numbers[0];
}

std::string TileAdd(double x, double y, double depth, double background = 0) {
    return Call("tile_add", {Num(background), Num(0), Num(0), Num(16), Num(16), Num(x), Num(y), Num(depth)});
}

std::vector<uint8_t> TileGame() {
    ImageWriter w;
    HeaderRecord header;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    BackgroundRecord background;
    background.name = "bgTiles";
    WriteChunk_BGND(w, {background}, false);
    const std::string create =
        SetSelf("a", TileAdd(100, 100, 10)) + PrintLine("add1", {Self("a")}) +
        SetSelf("b", TileAdd(108, 100, 10)) + PrintLine("add2", {Self("b")}) +
        // Both hold (110, 105); a's centre is the nearer. Right and bottom edges are outside.
        PrintLine("nearest", {Call("tile_layer_find", {Num(10), Num(110), Num(105)})}) +
        PrintLine("rightedge", {Call("tile_layer_find", {Num(10), Num(124), Num(105)})}) +
        PrintLine("bottomedge", {Call("tile_layer_find", {Num(10), Num(105), Num(116)})}) +
        // A mirrored tile covers the area to the left of its x.
        SetSelf("c", TileAdd(200, 100, 20)) + Do(Call("tile_set_scale", {Self("c"), Num(-1), Num(1)})) +
        PrintLine("mirrored", {Call("tile_layer_find", {Num(20), Num(190), Num(105)})}) +
        PrintLine("notright", {Call("tile_layer_find", {Num(20), Num(205), Num(105)})}) +
        // Depths compare as single-precision floats.
        SetSelf("d", TileAdd(300, 300, 1.5)) +
        PrintLine("single", {Call("tile_layer_find", {Num(1.50000001), Num(305), Num(305)})}) +
        PrintLine("missing", {Call("tile_get_x", {Num(99)})}) +
        // A depth without tiles gives [0] while the room has tiles elsewhere.
        PrintLine("nodepth", {Call("array_length_1d", {Call("tile_get_ids_at_depth", {Num(99)})})}) +
        PrintLine("nodepthid", {Call("array_get", {Call("tile_get_ids_at_depth", {Num(99)}), Num(0)})}) +
        // Every tile of the depth holding the point goes, not only the nearest.
        Do(Call("tile_layer_delete_at", {Num(10), Num(110), Num(105)})) +
        PrintLine("afterdelete", {Call("tile_get_count", {})}) +
        PrintLine("ids", {Call("array_length_1d", {Call("tile_get_ids", {})})}) +
        PrintLine("firstid", {Call("tile_get_id", {Num(0)})}) +
        PrintLine("beyond", {Call("tile_get_id", {Num(2)})}) +
        // The layer operations.
        Do(Call("tile_layer_shift", {Num(20), Num(5), Num(-2)})) + PrintLine("shifted", {Call("tile_get_x", {Self("c")})}) +
        Do(Call("tile_layer_depth", {Num(20), Num(30)})) + PrintLine("redepth", {Call("tile_get_depth", {Self("c")})}) +
        Do(Call("tile_layer_hide", {Num(30)})) + PrintLine("hidden", {Call("tile_get_visible", {Self("c")})}) +
        Do(Call("tile_set_alpha", {Self("c"), Num(2)})) + PrintLine("alpha", {Call("tile_get_alpha", {Self("c")})}) +
        Do(Call("tile_set_region", {Self("c"), Num(1), Num(2), Num(3), Num(4)})) +
        PrintLine("region", {Call("tile_get_height", {Self("c")})}) +
        // Deleting the last tiles frees the array: no ids at all.
        Do(Call("tile_delete", {Self("c")})) + Do(Call("tile_layer_delete", {Num(1.5)})) +
        PrintLine("exists", {Call("tile_exists", {Self("c")})}) +
        PrintLine("empty", {Call("tile_get_count", {})}) +
        PrintLine("noresult", {Call("is_array", {Call("tile_get_ids", {})})}) +
        PrintLine("emptyroom", {Call("array_length_1d", {Call("tile_get_ids_at_depth", {Num(10)})})}) +
        PrintLine("nobackground", {TileAdd(0, 0, 0, 5)}) + PrintLine("next", {TileAdd(0, 0, 0)}) +
        Do(Call("game_end", {}));
    const std::vector<ScriptedObject> objects = {{"oTiles", true, {{0, 0, create}}}};
    RoomRecord room;
    room.name = "rTiles";
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

TEST(WrittenTiles, TheTileBuiltinsActOnTheRoomsTiles) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(TileGame(), WARNINGS);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string out = run.output;
    const std::map<std::string, double> expected = {
        {"add1", 10000001}, {"add2", 10000002},   {"nearest", 10000001}, {"rightedge", -1}, {"bottomedge", -1},
        {"mirrored", 10000003}, {"notright", -1}, {"single", 10000004},  {"missing", 0},    {"nodepth", 1}, {"nodepthid", 0},
        {"afterdelete", 2},   {"ids", 2},         {"firstid", 10000003}, {"beyond", -1},    {"shifted", 205},
        {"redepth", 30},      {"hidden", 0},      {"alpha", 2},          {"region", 4},     {"exists", 0},
        {"empty", 0},         {"noresult", 0},    {"emptyroom", 0},      {"nobackground", -1}, {"next", 10000005},
    };
    for (const auto& [tag, value] : expected) EXPECT_EQ(Printed(out, tag), value) << tag;
    const std::string all = AllOutput(folder, run);
    EXPECT_NE(all.find("Tile does not exist."), std::string::npos) << all;
    EXPECT_NE(all.find("Background does not exist."), std::string::npos) << all;
}

// ---- Saved games ----

constexpr int SAVE_STEP = 5, LAST_STEP = SAVE_STEP + 300, RETURN_STEP = 200;

// The starter in the persistent room rA sets the globals up (and, in the
// loading run, asks for the saved game). The controller, placed in both
// rooms, goes to rB at once, moves a camera, adds tiles at steps 50, 150 and
// 250, goes back to the kept rA at step 200 and prints a line each step; in
// its end step it saves at step 5. The movers keep variables and an alarm
// and print a line each step.
std::vector<uint8_t> SavingGame(bool loadAtStart) {
    ImageWriter w;
    HeaderRecord header;
    header.majorVersion = 2;
    header.gameSpeed = 1000;
    header.roomOrder = {0, 1};
    WriteChunk_GEN8(w, header);
    BackgroundRecord background;
    background.name = "bgTiles";
    WriteChunk_BGND(w, {background}, true);

    auto global = [](const std::string& name) { return "push.v global " + name; };
    auto setGlobal = [](const std::string& name, const std::string& value) {
        return value + "\npop.v.v global " + name + "\n";
    };
    std::string start = setGlobal("steps", Num(0)) + setGlobal("tile", Num(-1)) + setGlobal("g", Num(0)) +
                        setGlobal("cam", Call("camera_create", {}));
    if (loadAtStart) start += Do(Call("game_load", {Str("g.sav")}));
    const std::string controlStep =
        AddTo("global steps", 1) + AddTo("self score", 3) + AddTo("global g", 2) +
        When(global("steps"), "eq", 1, "leave", Do(Call("room_goto", {Num(1)}))) +
        When(global("steps"), "eq", RETURN_STEP, "back", Do(Call("room_goto", {Num(0)}))) +
        Do(Call("camera_set_view_pos", {global("cam"), global("steps"), Num(7)})) +
        When(global("steps"), "eq", 50, "tile50", setGlobal("tile", TileAdd(50, 0, 10))) +
        When(global("steps"), "eq", 150, "tile150", setGlobal("tile", TileAdd(150, 0, 10))) +
        When(global("steps"), "eq", 250, "tile250", setGlobal("tile", TileAdd(250, 0, 10))) +
        PrintLine("S", {global("steps"), Self("score"), global("g"), Call("camera_get_view_x", {global("cam")}),
                        global("tile"), Call("tile_get_count", {}), Call("tile_exists", {Num(10000001)}),
                        Self("room")}) +
        When(global("steps"), "ge", LAST_STEP, "end", Do(Call("game_end", {})));
    const std::string controlEndStep = When(global("steps"), "eq", SAVE_STEP, "save",
                                            Do(Call("game_save", {Str("g.sav")})) + PrintLine("SAVED", {}));
    const std::string moverCreate = SetSelf("vx", "push.v self x\npush.d 10\ndiv.d.v\npush.d 1\nadd.d.v") +
                                    SetSelf("hits", Num(0)) + Do(Call("alarm_set", {Num(0), Num(7)}));
    const std::string moverStep = "push.v self x\npush.v self vx\nadd.v.v\npop.v.v self x\n" +
                                  PrintLine("T", {Self("id"), Self("x"), Self("hits"), Call("alarm_get", {Num(0)}),
                                                  global("g")});
    const std::string moverAlarm = AddTo("self hits", 1) + Do(Call("alarm_set", {Num(0), Num(7)}));

    std::vector<ScriptedObject> objects = {
        {"oStart", false, {{0, 0, start}}},
        {"oControl", false, {{3, 0, controlStep}, {3, 2, controlEndStep}}},
        {"oMover", true, {{0, 0, moverCreate}, {3, 0, moverStep}, {2, 0, moverAlarm}}},
    };
    RoomRecord roomA;
    roomA.name = "rA";
    roomA.persistent = true;
    roomA.speed = 1000;
    roomA.instances = {{0, 0, 0, 100001}, {0, 0, 1, 100002}, {10, 10, 2, 100003}};
    RoomRecord roomB;
    roomB.name = "rB";
    roomB.speed = 1000;
    roomB.instances = {{0, 0, 1, 100004}, {20, 20, 2, 100005}, {40, 20, 2, 100006}};
    RoomTilePlacement tile;
    tile.x = 12;
    tile.id = 10000001;
    tile.depth = 10;
    roomB.tiles = {tile};
    std::map<std::string, int32_t> scopes = {{"g", WRITTEN_GLOBAL},     {"steps", WRITTEN_GLOBAL},
                                             {"tile", WRITTEN_GLOBAL},  {"cam", WRITTEN_GLOBAL},
                                             {"x", WRITTEN_BUILTIN},    {"id", WRITTEN_BUILTIN},
                                             {"score", WRITTEN_BUILTIN}, {"room", WRITTEN_BUILTIN}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {roomA, roomB}, scopes);
}

// The printed trace lines from the first one after the marker line (all
// of them for an empty marker).
std::vector<std::string> TraceAfter(const std::string& output, const std::string& marker) {
    std::vector<std::string> lines;
    std::stringstream all(output);
    bool started = marker.empty();
    for (std::string line; std::getline(all, line);) {
        if (!started) {
            started = line.rfind(marker, 0) == 0;
            continue;
        }
        if (line.rfind("S ", 0) == 0 || line.rfind("T ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST(WrittenSavedGames, ALoadedGameStepsOnAsTheSavedOneDid) {
    GameFolder folder;
    const std::string saveArea = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
    const GameFolder::Result saving = folder.Run(SavingGame(false), "", saveArea);
    ASSERT_EQ(saving.exitCode, 0) << saving.errors;
    std::filesystem::remove(folder / "out.txt");  // each run appends to it
    const GameFolder::Result loading = folder.Run(SavingGame(true), WARNINGS, saveArea);
    ASSERT_EQ(loading.exitCode, 0) << loading.errors;

    const std::vector<std::string> expected = TraceAfter(saving.output, "SAVED");
    const std::vector<std::string> loaded = TraceAfter(loading.output, "");
    // Each step prints the controller's line and one per mover in the room.
    size_t steps = 0;
    for (const std::string& line : expected) steps += line.rfind("S ", 0) == 0;
    ASSERT_EQ(steps, size_t(LAST_STEP - SAVE_STEP)) << saving.output;
    ASSERT_EQ(loaded.size(), expected.size()) << loading.output << AllOutput(folder, loading);
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(loaded[i], expected[i]) << "line " << i;
    // The game came back in rB and went back to the kept rA at step 200.
    EXPECT_EQ(PrintedRows(loading.output, "S").front().back(), "1");
    EXPECT_EQ(PrintedRows(loading.output, "S").back().back(), "0");
}

// ---- Persistent instances that have changed rooms ----

constexpr int CARRIED_LAST_STEP = 30;
// Steps whose end step saves and at once loads what it saved: through a
// file, then a buffer, after one room change, another, and a third.
struct SaveStep {
    int step;
    bool buffer;
};
constexpr SaveStep CARRIED_SAVES[] = {{5, false}, {10, true}, {15, false}, {20, true}, {25, false}};
constexpr int LEAVE_A = 1, BACK_TO_A = 12, LEAVE_A_AGAIN = 17;

// The controller oRun, placed in rA and persistent, holds a real, a string
// and an array, creates a persistent oKeep and carries both through the
// rooms; a second oKeep is placed in rA. After each save the controller
// spoils what a load must bring back (the step count, zz, its own
// variables); each keeper, in its begin step, spoils its own once it sees
// zz spoilt. Every line printed after a load thus shows whether that load
// was applied.
std::vector<uint8_t> CarriedGame(uint32_t optionFlags) {
    ImageWriter w;
    HeaderRecord header;
    header.majorVersion = 2;
    header.gameSpeed = 1000;
    header.roomOrder = {0, 1};
    header.optionFlags = optionFlags;
    WriteChunk_GEN8(w, header);

    auto global = [](const std::string& name) { return "push.v global " + name; };
    auto setGlobal = [](const std::string& name, const std::string& value) {
        return value + "\npop.v.v global " + name + "\n";
    };
    auto holdValues = [](double real, const char* text, double length, const char* element) {
        return SetSelf("r", Num(real)) + SetSelf("s", Str(text)) +
               SetSelf("a", Call("array_create", {Num(length), Str(element)}));
    };
    auto values = [](int element) {
        return std::vector<std::string>{Self("r"), Self("s"), Call("array_length_1d", {Self("a")}),
                                        Call("array_get", {Self("a"), Num(element)})};
    };
    const std::string spoil = setGlobal("zz", Num(777)) + AddTo("global steps", 100) + holdValues(-1, "lost", 3, "lost");

    const std::string runCreate = setGlobal("steps", Num(0)) + setGlobal("zz", Num(0)) + setGlobal("buf", Num(-1)) +
                                  holdValues(1.5, "run", 2, "x") +
                                  Do(Call("instance_create", {Num(0), Num(0), Num(1)}));
    std::vector<std::string> runLine = {global("steps"), global("zz"), Self("room")};
    for (const std::string& value : values(1)) runLine.push_back(value);
    const std::string runStep =
        AddTo("global steps", 1) + When(global("steps"), "eq", LEAVE_A, "leave", Do(Call("room_goto", {Num(1)}))) +
        When(global("steps"), "eq", BACK_TO_A, "back", Do(Call("room_goto", {Num(0)}))) +
        When(global("steps"), "eq", LEAVE_A_AGAIN, "again", Do(Call("room_goto", {Num(1)}))) +
        PrintLine("S", runLine) + When(global("steps"), "ge", CARRIED_LAST_STEP, "end", Do(Call("game_end", {})));
    std::string runEndStep;
    for (const SaveStep& save : CARRIED_SAVES) {
        const std::string tag = "save" + std::to_string(save.step);
        const std::string saveAndLoad =
            save.buffer ? setGlobal("buf", Call("buffer_create", {Num(1024), Num(1), Num(1)})) +
                              Do(Call("game_save_buffer", {global("buf")})) +
                              Do(Call("buffer_seek", {global("buf"), Num(0), Num(0)})) + spoil +
                              Do(Call("game_load_buffer", {global("buf")}))
                        : Do(Call("game_save", {Str("carried.sav")})) + spoil +
                              Do(Call("game_load", {Str("carried.sav")}));
        runEndStep += When(global("steps"), "eq", save.step, tag, PrintLine("SAVED", {global("steps")}) + saveAndLoad);
    }

    const std::string keepCreate = holdValues(2.5, "keep", 3, "k");
    std::vector<std::string> keepLine = {global("steps"), Self("id")};
    for (const std::string& value : values(2)) keepLine.push_back(value);
    const std::string keepBeginStep =
        When(global("zz"), "eq", 777, "spoilt", holdValues(-1, "lost", 3, "lost")) + PrintLine("K", keepLine);

    std::vector<ScriptedObject> objects = {
        {"oRun", false, {{0, 0, runCreate}, {3, 0, runStep}, {3, 2, runEndStep}}, 0xffffffffu, false, true},
        {"oKeep", false, {{0, 0, keepCreate}, {3, 1, keepBeginStep}}, 0xffffffffu, false, true},
    };
    RoomRecord roomA;
    roomA.name = "rA";
    roomA.speed = 1000;
    roomA.instances = {{0, 0, 0, 100001}, {0, 0, 1, 100002}};
    RoomRecord roomB;
    roomB.name = "rB";
    roomB.speed = 1000;
    std::map<std::string, int32_t> scopes = {{"steps", WRITTEN_GLOBAL}, {"zz", WRITTEN_GLOBAL},
                                             {"buf", WRITTEN_GLOBAL},   {"id", WRITTEN_BUILTIN},
                                             {"room", WRITTEN_BUILTIN}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {roomA, roomB}, scopes);
}

TEST(WrittenSavedGames, PersistentInstancesThatChangedRoomsLoadWhatWasSaved) {
    constexpr uint32_t VARIABLE_LIST_MODE = 0x8000;
    for (const uint32_t flags : {0u, VARIABLE_LIST_MODE}) {
        SCOPED_TRACE(flags ? "variables in lists" : "variables in slots");
        GameFolder folder;
        const std::string saveArea = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
        const GameFolder::Result run = folder.Run(CarriedGame(flags), WARNINGS, saveArea);
        const std::string all = AllOutput(folder, run);
        ASSERT_EQ(run.exitCode, 0) << all;
        EXPECT_EQ(all.find("WARNING"), std::string::npos) << all;
        std::vector<double> saved;
        for (const SaveStep& save : CARRIED_SAVES) saved.push_back(save.step);
        EXPECT_EQ(PrintedNumbers(run.output, "SAVED"), saved) << all;

        // Every step once, in order: a load not applied would leave the
        // count 100 up and zz spoilt.
        const auto rows = PrintedRows(run.output, "S");
        ASSERT_EQ(rows.size(), size_t(CARRIED_LAST_STEP)) << all;
        for (int step = 1; step <= CARRIED_LAST_STEP; ++step) {
            const std::string room = step <= LEAVE_A || (step > BACK_TO_A && step <= LEAVE_A_AGAIN) ? "0" : "1";
            const std::vector<std::string> expected = {std::to_string(step), "0", room, "1.50", "run", "2", "x"};
            EXPECT_EQ(rows[size_t(step - 1)], expected) << "step " << step;
        }
        // Both keepers, the placed one and the created one, every step.
        const auto keeps = PrintedRows(run.output, "K");
        ASSERT_EQ(keeps.size(), size_t(2 * CARRIED_LAST_STEP)) << all;
        std::map<std::string, int> perKeeper;
        for (size_t i = 0; i < keeps.size(); ++i) {
            ASSERT_EQ(keeps[i].size(), 6u) << "line " << i;
            EXPECT_EQ(keeps[i][0], std::to_string(i / 2)) << "line " << i;  // before the step's count
            EXPECT_EQ(std::vector<std::string>(keeps[i].begin() + 2, keeps[i].end()),
                      (std::vector<std::string>{"2.50", "keep", "3", "k"}))
                << "line " << i;
            ++perKeeper[keeps[i][1]];
        }
        EXPECT_EQ(perKeeper.size(), 2u);
        EXPECT_EQ(perKeeper["100002"], CARRIED_LAST_STEP);
    }
}

TEST(WrittenSavedGames, LoadFailuresAreWarnings) {
    GameFolder folder;
    const std::string saveArea = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
    ImageWriter w;
    HeaderRecord header;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    // A missing buffer; two loads in one step: the first wins, the second is
    // dropped; a missing file.
    const std::string create = SetSelf("steps", Num(0)) + Do(Call("game_save", {Str("a.sav")})) +
                               Do(Call("game_load_buffer", {Num(12)})) +
                               Do(Call("game_load", {Str("a.sav")})) + Do(Call("game_load", {Str("a.sav")})) +
                               Do(Call("game_load", {Str("none.sav")}));
    // Then a file that holds no whole saved game.
    const std::string step = OnFirstStep(PrintLine("score", {Self("score")}) + Do(Call("game_load", {Str("bad.sav")}))) +
                             CountStepsAndEndAt(2);
    const int32_t version = 851;
    folder.Write("bad.sav", {uint8_t(version & 0xFF), uint8_t(version >> 8), 0, 0, 1, 2});
    RoomRecord room;
    room.name = "rOnly";
    room.instances = {{0, 0, 0, 100001}};
    const std::vector<uint8_t> image = FinishWrittenGame(
        w, header.bytecodeVersion, {{"oLoad", true, {{0, 0, create}, {3, 0, step}}}}, {room},
        {{"score", WRITTEN_BUILTIN}});
    const GameFolder::Result run = folder.Run(image, WARNINGS, saveArea);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // A headless run prints nothing: each line is in its -output file and on
    // standard error as well as in the release console's file.
    for (const char* line : {"WARNING: Load game being ignored due to load game already queued\n",
                             "WARNING: Game load failed, none.sav not found\n", "WARNING: No buffer available for 12\n",
                             "WARNING: Game load failed, the saved game is damaged\n"}) {
        EXPECT_NE(folder.Read("warnings.txt").find(line), std::string::npos) << line << AllOutput(folder, run);
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
        EXPECT_NE(run.errors.find(line), std::string::npos) << line << run.errors;
    }
    EXPECT_EQ(Printed(run.output, "score"), 0) << "the queued load applied";
}

// ---- Instance ids in a saved file ----

constexpr int32_t SAVED_COUNTER = 100007;  // the header's counter, above the one placed instance

// One run saves "g.sav" at its creation and ends, the other loads it there;
// the first step prints the id a new instance gets and how many there are.
std::vector<uint8_t> IdGame(bool load) {
    ImageWriter w;
    HeaderRecord header;
    header.roomOrder = {0};
    header.lastInstanceId = SAVED_COUNTER;
    WriteChunk_GEN8(w, header);
    const std::string create = load ? Do(Call("game_load", {Str("g.sav")}))
                                    : Do(Call("game_save", {Str("g.sav")})) + Do(Call("game_end", {}));
    const std::string step = PrintLine("after", {Call("instance_create", {Num(0), Num(0), Num(0)}),
                                                 Call("instance_number", {Num(0)})}) +
                             Do(Call("game_end", {}));
    RoomRecord room;
    room.name = "rOnly";
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, {{"oIds", true, {{0, 0, create}, {3, 0, step}}}}, {room}, {});
}

std::string SaveFileIn(const GameFolder& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "data"))
        if (entry.path().filename() == "g.sav") return entry.path().string();
    return "";
}

TEST(WrittenSavedGames, AFileWithInconsistentInstanceIdsIsRefusedWithAMessage) {
    struct Case {
        const char* what;
        int32_t counter;
        bool applied;
        const char* after;  // the new instance's id and the instance count
    } cases[] = {
        {"the counter as saved", SAVED_COUNTER, true, "100008 2"},
        {"a counter far above", 150000, true, "150001 2"},
        {"a counter below the loaded id", 100000, false, "100008 2"},
        {"a counter whose next id wraps", 0x7FFFFFFF, false, "100008 2"},
    };
    for (const Case& c : cases) {
        GameFolder folder;
        const std::string saveArea = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
        const GameFolder::Result saving = folder.Run(IdGame(false), "", saveArea);
        ASSERT_EQ(saving.exitCode, 0) << saving.errors;
        const std::string path = SaveFileIn(folder);
        ASSERT_FALSE(path.empty()) << c.what;
        std::string bytes = folder.Read(std::filesystem::relative(path, folder.Path()).string());
        const std::string counter(reinterpret_cast<const char*>(&SAVED_COUNTER), 4);
        const size_t at = bytes.find(counter);
        ASSERT_NE(at, std::string::npos) << c.what;
        bytes.replace(at, 4, reinterpret_cast<const char*>(&c.counter), 4);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

        const GameFolder::Result loading = folder.Run(IdGame(true), WARNINGS, saveArea);
        ASSERT_EQ(loading.exitCode, 0) << c.what << loading.errors;
        const std::string all = AllOutput(folder, loading);
        EXPECT_EQ(all.find("instance ids are inconsistent") == std::string::npos, c.applied) << c.what << all;
        const auto rows = PrintedRows(loading.output, "after");
        ASSERT_EQ(rows.size(), 1u) << c.what << all;
        EXPECT_EQ(rows[0][0] + " " + rows[0][1], c.after) << c.what;
    }
}

}  // namespace
