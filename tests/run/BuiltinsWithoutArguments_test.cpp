// Every registered built-in of a version-1 and a version-2 game is called with
// no arguments by written games run through the (sanitized) program: a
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
    for (int32_t i = 0; i < g_Functions.count; ++i) entries.push_back({i, g_Functions.entries[i].name});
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

// A game version and one of kParts parts of its registry, each its own test
// (and its own ctest entry), so the parts run side by side.
constexpr int kParts = 8;
struct Part {
    uint32_t majorVersion;
    int part;
};
std::vector<Part> AllParts() {
    std::vector<Part> parts;
    for (uint32_t version : {1u, 2u})
        for (int part = 0; part < kParts; ++part) parts.push_back({version, part});
    return parts;
}

class BuiltinsWithoutArguments : public ::testing::TestWithParam<Part> {};

TEST_P(BuiltinsWithoutArguments, EachCalledWithNoArgumentsReadsOnlyItsOwn) {
    const Part& p = GetParam();
    std::vector<Entry> entries;
    for (const Entry& entry : Registry(p.majorVersion))
        if (!kLeftOut.count(entry.name)) entries.push_back(entry);
    ASSERT_GT(entries.size(), 1000u);
    const size_t per = (entries.size() + kParts - 1) / kParts;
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
