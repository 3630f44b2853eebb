// The built-in game played round after round as its player would (lost
// rounds retried, won ones played again), each run in a fresh program of
// its own: its heap and resident memory, read on every ending screen, stay
// flat once the game has warmed up. It runs with OpenAL Soft's null output
// and with no sound device at all, where each effect used to keep its
// stream's decoder for good.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Driver.h"
#include "GameRun.h"
#include "base/RunFlags.h"
#include "game/Game_Resources.h"
#include "host/SystemInfo.h"

namespace builtin_rounds {

namespace fs = std::filesystem;

constexpr int kRounds = 20;
// The readings compared: the least of the warm rounds' and of the last
// rounds' (a round's sounds may still be playing on its ending screen).
constexpr int kWarmFrom = 4, kWarmTo = 7, kLastFrom = 16;
constexpr double kMiB = 1 << 20;
// Measured from the warm rounds to the last: a few hundred KiB at most, but
// the heap may also step up by about 1.1 MiB, up to three times in a run,
// at rounds that change from run to run and never past the same ceiling.
// The sanitizer's allocator keeps each block size's high-water mark: its
// resident memory rose by up to 7 MiB, mostly once, after the second won
// round. Effects that each kept their decoder grew the heap by 4.7 to 5.3
// MiB over these rounds.
constexpr double kHeapGrowthBound = 3.5 * kMiB;
#if defined(__SANITIZE_ADDRESS__)
constexpr double kResidentGrowthBound = 16 * kMiB;
#else
constexpr double kResidentGrowthBound = 8 * kMiB;
#endif
// The game room draws only its first frames, where its overlay makes and
// draws its surface (freed when the room ends); the title and the ending
// screens draw every frame. The software rasteriser would otherwise take
// most of the run. Drawing in between also reuses the holes that freed
// surfaces used to leave in the heap: drawn one frame in eight, that old
// storage grew the resident memory only while warming up; drawn as here, by
// 20 MiB from the warm rounds to the last.
constexpr int kGameRoomFramesDrawn = 2;

// Lost rounds, the quickest, and two won ones.
std::vector<int32_t> Plan() {
    std::vector<int32_t> rounds;
    for (int round = 1; round <= kRounds; ++round) rounds.push_back(round % 10 == 3 ? game::oBug : game::oWasp);
    return rounds;
}

// This process's resident memory, from the kernel's account of it.
int64_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// What one ending screen showed: the room, the heap in use and the
// resident memory.
struct Ending {
    int32_t room = -1;
    int64_t heap = 0, resident = 0;
};

// The peer's file: one line per ending, then the exit code.
struct Rounds {
    std::vector<Ending> endings;
    int exitCode = -1;
};

Rounds ReadRounds(const std::string& path) {
    Rounds rounds;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        Ending ending;
        if (kind == "ending" && fields >> ending.room >> ending.heap >> ending.resident) rounds.endings.push_back(ending);
        if (kind == "exit") fields >> rounds.exitCode;
    }
    return rounds;
}

// The least reading of the rounds from..to (counted from 1).
int64_t Least(const std::vector<Ending>& endings, int from, int to, int64_t Ending::*reading) {
    int64_t least = INT64_MAX;
    for (int round = from; round <= to; ++round) least = std::min(least, endings[round - 1].*reading);
    return least;
}

std::string Table(const std::vector<Ending>& endings) {
    std::string table;
    char line[96];
    for (size_t r = 0; r < endings.size(); ++r) {
        snprintf(line, sizeof line, "round %2zu %s: heap %.2f MiB, resident %.2f MiB\n", r + 1,
                 endings[r].room == game::winRoom ? "won " : "lost", endings[r].heap / kMiB,
                 endings[r].resident / kMiB);
        table += line;
    }
    return table;
}

// The rounds of the plan, in a program of its own.
TEST(BuiltinGameRoundsPeer, PlaysForTheTestThatStartedIt) {
    const char* path = getenv("KORVANE_ROUNDS_PEER");
    if (!path) GTEST_SKIP() << "runs only when the rounds test starts it";
    FILE* out = fopen(path, "w");
    ASSERT_NE(out, nullptr) << path;
    Driver driver(Plan());
    driver.atEnding = [&](int) {
        fprintf(out, "ending %d %lld %lld\n", (int)g_CurrentRoomIndex, (long long)Host_HeapBytesInUse(),
                (long long)ResidentBytes());
    };
    int roomFrames = 0;
    GameRun run;
    run.atFrameEnd = [&](int) {
        driver.AtFrameEnd();
        roomFrames = g_CurrentRoomIndex == game::gameRoom ? roomFrames + 1 : 0;
        g_DrawEnabled = roomFrames < kGameRoomFramesDrawn;
    };
    const int code = run.Run(kRounds * 4000);
    fprintf(out, "exit %d\n", code);
    fclose(out);
}

TEST(BuiltinGameRounds, HeapAndResidentMemoryStayFlatAfterWarmUp) {
    const std::vector<std::string> outputs = {"null", "absent"};
    std::vector<std::string> files;
    std::vector<pid_t> peers;
    // The sanitizer's quarantine of freed blocks (256 MiB by default) would
    // fill all through the run and read as growth, and its allocator hands
    // free pages back now and then, which moved the resident memory by 10
    // MiB between rounds: it keeps them, as the C library's heap does.
    const char* sanitizer = getenv("ASAN_OPTIONS");
    const std::string sanitizerOptions =
        std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
    for (const std::string& drivers : outputs) {
        files.push_back(
            (fs::temp_directory_path() / ("korvane-" + std::to_string(getpid()) + "-rounds-" + drivers + ".txt"))
                .string());
        peers.push_back(StartPeer("BuiltinGameRoundsPeer.*", {"KORVANE_ROUNDS_PEER=" + files.back(),
                                                              "ALSOFT_DRIVERS=" + drivers,
                                                              "ASAN_OPTIONS=" + sanitizerOptions}));
    }
    for (size_t k = 0; k < outputs.size(); ++k) {
        SCOPED_TRACE("ALSOFT_DRIVERS=" + outputs[k]);
        int status = -1;
        if (peers[k] > 0) waitpid(peers[k], &status, 0);
        const Rounds rounds = ReadRounds(files[k]);
        fs::remove(files[k]);
        EXPECT_TRUE(peers[k] > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer failed";
        EXPECT_EQ(rounds.exitCode, 0);
        ASSERT_EQ(rounds.endings.size(), (size_t)kRounds) << Table(rounds.endings);
        // The plan's wins and losses were played as planned.
        std::vector<int32_t> rooms, planned;
        for (const Ending& ending : rounds.endings) rooms.push_back(ending.room);
        for (int32_t prey : Plan()) planned.push_back(prey == game::oBug ? game::winRoom : game::lostRoom);
        EXPECT_EQ(rooms, planned);
        const std::vector<Ending>& e = rounds.endings;
        const double heapGrowth = double(Least(e, kLastFrom, kRounds, &Ending::heap) -
                                         Least(e, kWarmFrom, kWarmTo, &Ending::heap));
        const double residentGrowth = double(Least(e, kLastFrom, kRounds, &Ending::resident) -
                                             Least(e, kWarmFrom, kWarmTo, &Ending::resident));
        EXPECT_LT(heapGrowth, kHeapGrowthBound);
        EXPECT_LT(residentGrowth, kResidentGrowthBound);
        printf("ALSOFT_DRIVERS=%s\n%s", outputs[k].c_str(), Table(e).c_str());
    }
}

}  // namespace builtin_rounds
