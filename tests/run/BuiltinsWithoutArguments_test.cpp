// Every registered built-in of a version-1 game, and every row only a
// version-2 game has, is called with no arguments by written games run
// through the (sanitized) program: a
// built-in reads an argument it was not given as its neutral value or ends
// the game with a report, and never reads memory that is not its own, so no
// run ends with a sanitizer's report and none hangs. The registry is the one
// start-up builds, entry by entry (calls by index reach entries that share a
// name too), in parts that run side by side. Each game calls a part in order,
// printing its place before each call; a call that ends the game ends the run,
// and the next run goes on from the call after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "run/Korvane_StartUp.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"
#include "world/room/Function_Camera.h"

namespace {

struct Entry {
    int index;
    std::string name;
    TRoutine routine;
    int argc;
};

// Left out, each for its reason; none of them declares an argument.
const std::map<std::string, std::string> kLeftOut = {
    {"game_restart", "starts the game over, and the sweep's code with it, for ever"},
    {"keyboard_wait", "waits for a key press, which a headless run never gets"},
    {"mouse_wait", "waits for a mouse click, which a headless run never gets"},
};

// The registry as start-up builds it for a game of that major version: the
// camera rows at start-up, then the groups the header loader enters.
std::vector<Entry> Registry(uint32_t majorVersion) {
    const uint32_t header = g_GameHeader.majorVersion;
    const int32_t marker = g_LoadedImage.formatMarker;
    const bool version2 = g_IsVersion2, externalOff = g_ExternalCallsDisabled;
    g_GameHeader.majorVersion = majorVersion;
    g_LoadedImage.formatMarker = 800;
    g_IsVersion2 = majorVersion >= 2;
    g_ExternalCallsDisabled = false;
    Function_Free();
    InitCameraFunctions();
    InitKVLFunctions();
    std::vector<Entry> entries;
    for (int32_t i = 0; i < g_Functions.count; ++i) {
        const FunctionEntry& e = g_Functions.entries[i];
        entries.push_back({i, e.name, e.routine, e.argc});
    }
    Function_Free();
    g_GameHeader.majorVersion = header;
    g_LoadedImage.formatMarker = marker;
    g_IsVersion2 = version2;
    g_ExternalCallsDisabled = externalOff;
    return entries;
}

// Calls entries[from..] by index with no arguments, each after the line
// "at <place>"; then "swept". A room change or restart that makes the
// instance again ends the game instead of sweeping twice.
std::vector<uint8_t> SweepGame(uint32_t majorVersion, const std::vector<Entry>& entries, size_t from) {
    std::string code = script::Call("variable_global_exists", {"\"swept\""}) + "conv.v.b\nbf fresh\n" +
                       script::Do("game_end", {}) + "exit.i\nfresh:\npush.d 1\npop.v.d global swept\n";
    for (size_t k = from; k < entries.size(); ++k)
        code += script::Do("show_debug_message", {"\"at " + std::to_string(k) + "\""}) + "call.i " +
                std::to_string(entries[k].index) + " 0\npopz.v\n";
    code += script::Do("show_debug_message", {"\"swept\""}) + script::Do("game_end", {});
    ImageWriter w;
    const HeaderRecord header = WriteGameHeader(w, 100001, majorVersion);
    RoomRecord room;
    room.name = "rmSweep";
    room.instances.push_back({0, 0, 0, 100001});
    return FinishWrittenGame(w, header.bytecodeVersion, {{"oSweep", false, {{0, 0, code.c_str()}}}}, {room},
                             {{"swept", WRITTEN_GLOBAL}});
}

// What went wrong in a batch: a line per entry.
struct BatchResult {
    std::vector<std::string> faults;
    int endedGame = 0;  // entries that ended the game with a report
};

bool SanitizerReport(const std::string& errors) {
    return errors.find("Sanitizer") != std::string::npos || errors.find("runtime error:") != std::string::npos;
}

// The place printed last before the run ended, or -1.
int LastPlace(const std::string& output) {
    int last = -1;
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("at ", 0) == 0) last = std::atoi(line.c_str() + 3);
    return last;
}

// A run is given this many seconds; the shell reports one it killed with
// 128 + SIGKILL.
constexpr int kPatience = 400;
constexpr int kKilled = 128 + 9;

BatchResult Sweep(uint32_t majorVersion, const std::vector<Entry>& entries) {
    BatchResult result;
    size_t from = 0;
    while (from < entries.size()) {
        GameFolder folder;
        const GameFolder::Result run =
            folder.Run(SweepGame(majorVersion, entries, from), "", "timeout -s KILL " + std::to_string(kPatience));
        if (run.output.find("\nswept\n") != std::string::npos && run.exitCode == 0 && !SanitizerReport(run.errors))
            break;
        const int last = LastPlace(run.output);
        if (last < int(from)) {
            result.faults.push_back("the run from " + entries[from].name + " ended before its first call (exit " +
                                    std::to_string(run.exitCode) + "): " + run.errors.substr(0, 2000));
            break;
        }
        const Entry& culprit = entries[size_t(last)];
        if (SanitizerReport(run.errors)) {
            result.faults.push_back(culprit.name + " (" + std::to_string(culprit.index) +
                                    "): a sanitizer report: " + run.errors.substr(0, 4000));
        } else if (run.exitCode == -1 || run.exitCode == kKilled) {
            result.faults.push_back(culprit.name + " (" + std::to_string(culprit.index) + "): did not end");
        } else {
            ++result.endedGame;
        }
        from = size_t(last) + 1;
    }
    return result;
}

// A game version and one of its parts of the registry, each its own test
// (and its own ctest entry), so the parts run side by side. A run costs
// seconds on the sanitized build, and each call that ends the game one more.
struct Part {
    uint32_t majorVersion;
    int part;
    int parts;
};
std::vector<Part> AllParts() {
    std::vector<Part> parts;
    constexpr int kVersion1Parts = 6, kVersion2Parts = 1;
    for (int part = 0; part < kVersion1Parts; ++part) parts.push_back({1, part, kVersion1Parts});
    for (int part = 0; part < kVersion2Parts; ++part) parts.push_back({2, part, kVersion2Parts});
    return parts;
}

// The entries a game of that version sweeps: one of each routine and
// declared count (rows under other names, such as the colour and color
// spellings, make the same call), and in a version-2 game only the ones a
// version-1 game does not sweep.
std::vector<Entry> SweptEntries(uint32_t majorVersion) {
    std::set<std::pair<TRoutine, int>> calls;
    for (uint32_t version = 1; version < majorVersion; ++version)
        for (const Entry& entry : Registry(version)) calls.insert({entry.routine, entry.argc});
    std::vector<Entry> entries;
    for (const Entry& entry : Registry(majorVersion))
        if (!kLeftOut.count(entry.name) && calls.insert({entry.routine, entry.argc}).second) entries.push_back(entry);
    return entries;
}

class BuiltinsWithoutArguments : public ::testing::TestWithParam<Part> {};

TEST_P(BuiltinsWithoutArguments, EachCalledWithNoArgumentsReadsOnlyItsOwn) {
    const Part& p = GetParam();
    const std::vector<Entry> entries = SweptEntries(p.majorVersion);
    ASSERT_GT(entries.size(), p.majorVersion >= 2 ? 100u : 1000u);
    const size_t per = (entries.size() + size_t(p.parts) - 1) / size_t(p.parts);
    const std::vector<Entry> part(entries.begin() + long(std::min(entries.size(), size_t(p.part) * per)),
                                  entries.begin() + long(std::min(entries.size(), size_t(p.part + 1) * per)));
    const BatchResult result = Sweep(p.majorVersion, part);
    for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
    std::printf("%zu built-ins swept; %d ended the game with a report\n", part.size(), result.endedGame);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, BuiltinsWithoutArguments, ::testing::ValuesIn(AllParts()),
                         [](const ::testing::TestParamInfo<Part>& info) {
                             return "v" + std::to_string(info.param.majorVersion) + "_part" +
                                    std::to_string(info.param.part);
                         });

}  // namespace

namespace {

// Pushes the numbers, the first pushed deepest: what a routine reading past
// the arguments it was given would find on the interpreter's stack.
std::string PushBelow(const std::vector<std::string>& numbers) {
    std::string code;
    for (const std::string& n : numbers) code += script::Push(n);
    return code;
}
std::string DropBelow(size_t count) {
    std::string code;
    for (size_t i = 0; i < count; ++i) code += "popz.v\n";
    return code;
}

// A call given fewer arguments than its built-in reads, with values below the
// call group that a read past it would take: the missing arguments read as
// undefined instead (0 for a number), so each answer is the one of zeros.
TEST(ShortBuiltinCalls, MissingArgumentsReadAsUndefinedNotTheStackBelow) {
    struct Case {
        const char* tag;
        std::vector<std::string> stale;  // deepest first
        std::vector<std::string> given;
        const char* name;
        const char* expected;  // what the zeros give; the stale values give another
    };
    const Case cases[] = {
        // (1, 2) in the triangle of three corners at the origin: no.
        {"pit", {"10", "0", "0", "10", "0", "0"}, {"1", "2"}, "point_in_triangle", "0"},
        // The rectangle (1, 0)-(0, 0) against a circle of radius 0 at the origin: it
        // touches it (2); the stale circle of radius 100 at (5, 5) holds it (1).
        {"ric", {"100", "5", "5", "10", "10", "0"}, {"1"}, "rectangle_in_circle", "2"},
        // All zeros: a point rectangle and a triangle of no area, apart (0).
        {"rit", {"10", "0", "0", "10", "0", "0", "2", "2", "1", "1"}, {}, "rectangle_in_triangle", "0"},
    };
    std::string code;
    // instance_create(5): object 0 at (5, 0), not object 2 at (5, 7).
    code += PushBelow({"2", "7"}) + script::Call("instance_create", {"5"}) + "pop.v.v self made\n" + DropBelow(2);
    code += PrintLine("created", {script::Call("variable_instance_get", {"self.made", "\"x\""}),
                                  script::Call("variable_instance_get", {"self.made", "\"y\""}),
                                  script::Call("instance_number", {"0"}), script::Call("instance_number", {"2"})});
    for (const Case& c : cases) {
        code += PushBelow(c.stale) + script::Call(c.name, c.given) + "pop.v.v self answer\n" + DropBelow(c.stale.size());
        code += PrintLine(c.tag, {"push.v self answer"});
    }
    code += script::Do("game_end", {});
    ImageWriter w;
    const HeaderRecord header = WriteGameHeader(w);
    RoomRecord room;
    room.name = "rmShort";
    room.instances.push_back({0, 0, 1, 100001});
    GameFolder folder;
    const GameFolder::Result run = folder.Run(FinishWrittenGame(
        w, header.bytecodeVersion, {{"oPlain", false}, {"oCaller", false, {{0, 0, code.c_str()}}}, {"oOther", false}},
        {room}, {}));
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    EXPECT_EQ(PrintedRows(run.output, "created"), (std::vector<std::vector<std::string>>{{"5", "0", "1", "0"}}))
        << run.output;
    for (const Case& c : cases)
        EXPECT_EQ(PrintedRows(run.output, c.tag), (std::vector<std::vector<std::string>>{{c.expected}}))
            << c.name << "\n" << run.output;
}

}  // namespace
