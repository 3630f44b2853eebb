// Two whole games, title to Quit, kept as input recordings: one won by
// eating bugs, one lost by eating wasps. The recordings are replayed with
// -playback and must visit the same rooms, reach the ending by catches of
// their kind (the hunger meter's path counts them) and end with exit code 0;
// each is replayed twice at once, and the two replays must agree frame by
// frame.
// KORVANE_RECORD_GAMES=<folder> plays both again with a driver that steers
// the eyes and clicks the buttons through the window system's event queue,
// and writes new recordings there (scripts/record-builtin-game).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Driver.h"
#include "GameRun.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"

namespace {

namespace fs = std::filesystem;

const std::vector<int32_t> WON = {game::titleScreen, game::gameRoom, game::winRoom};
const std::vector<int32_t> LOST = {game::titleScreen, game::gameRoom, game::lostRoom};

// The hunger meter's path through a round: the catches that moved it (a
// bug raises it by 10, a wasp lowers it by 20; else it falls 0.01 a step)
// and whether the catch of the round's last step was what crossed the bound.
struct MeterPath {
    int32_t bugs = 0, wasps = 0;
    bool endedByCatch = false;
    double last = 50;
    bool started = false;

    void See(double hunger) {
        const double change = started ? hunger - last : 0;
        started = true;
        last = hunger;
        const bool bug = change > 5, wasp = change < -5;
        bugs += bug ? 1 : 0;
        wasps += wasp ? 1 : 0;
        if (bug || wasp) endedByCatch = (bug && hunger >= 100 - 0.011) || (wasp && hunger <= 0);
    }
};

// The meter as the game room's player has it after a step.
void WatchMeter(MeterPath& meter) {
    std::vector<CInstance*> players = InstancesOf(game::oPlayer);
    if (!players.empty()) meter.See(kvl::Number(kvl::Slot(players[0], game::playerHunger)));
}

// From 30, seven bugs win and two wasps lose: the round ended on a catch of
// the hunted kind, with none of the other.
void ExpectEatenTo(const MeterPath& meter, int32_t prey) {
    const bool won = prey == game::oBug;
    EXPECT_GE(won ? meter.bugs : meter.wasps, won ? 7 : 2);
    EXPECT_EQ(won ? meter.wasps : meter.bugs, 0);
    EXPECT_TRUE(meter.endedByCatch) << (won ? "the meter reached 100 between catches" : "the meter ran empty by starvation");
}

std::string RecordingPath(const std::string& folder, const char* name) { return folder + "/" + name + ".rec"; }

TEST(BuiltinGameRecording, WriteRecordings) {
    const char* folder = getenv("KORVANE_RECORD_GAMES");
    if (!folder) GTEST_SKIP() << "set KORVANE_RECORD_GAMES to a folder to record the games again";
    for (const auto& [name, prey, rooms] :
         {std::tuple{"won", game::oBug, WON}, std::tuple{"lost", game::oWasp, LOST}}) {
        Driver driver({prey});
        GameRun run;
        MeterPath meter;
        run.afterStep = [&]() { WatchMeter(meter); };
        run.atFrameEnd = [&](int) { driver.AtFrameEnd(); };
        EXPECT_EQ(run.Run(20000, {"-record", RecordingPath(folder, name)}), 0) << name;
        EXPECT_EQ(run.roomsVisited, rooms) << name;
        ExpectEatenTo(meter, prey);
    }
}

// ---- Playback ----

// The committed recordings are gzip files; playback reads a plain copy.
std::string Unpacked(const char* name) {
    const std::string packed = std::string(KORVANE_TEST_DATA) + "/game/builtin/data/" + name + ".rec.gz";
    // One file per process: test runs in other build trees replay the same name.
    const std::string plain =
        (fs::temp_directory_path() / ("korvane-" + std::to_string(getpid()) + "-" + name + ".rec")).string();
    gzFile in = gzopen(packed.c_str(), "rb");
    if (!in) return "";
    FILE* out = fopen(plain.c_str(), "wb");
    char buffer[1 << 16];
    for (int n; out && (n = gzread(in, buffer, sizeof buffer)) > 0;) fwrite(buffer, 1, (size_t)n, out);
    gzclose(in);
    if (out) fclose(out);
    return plain;
}

// What one replay shows: its exit code, the rooms it entered, the meter's
// path, and per frame a checksum of the room's instances (id, object and
// position).
struct ReplayTrace {
    int32_t exitCode = -1;
    MeterPath meter;
    std::vector<int32_t> rooms;
    std::vector<uint32_t> frameSums;
};

uint32_t InstancesChecksum() {
    uint32_t hash = 2166136261u;  // FNV-1a
    auto add = [&](const void* bytes, size_t size) {
        for (size_t k = 0; k < size; ++k) hash = (hash ^ static_cast<const uint8_t*>(bytes)[k]) * 16777619u;
    };
    for (CInstance* inst = g_pCurrentRoom->activeInstances.head; inst; inst = inst->next) {
        add(&inst->id, sizeof inst->id);
        add(&inst->object_index, sizeof inst->object_index);
        add(&inst->x, sizeof inst->x);
        add(&inst->y, sizeof inst->y);
    }
    return hash;
}

ReplayTrace ReplayOnce(const std::string& recording) {
    GameRun run;
    ReplayTrace trace;
    run.afterStep = [&]() { WatchMeter(trace.meter); };
    run.atFrameEnd = [&](int) { trace.frameSums.push_back(InstancesChecksum()); };
    trace.exitCode = run.Run(20000, {"-playback", recording});
    trace.rooms = run.roomsVisited;
    return trace;
}

// The trace through a pipe, as plain bytes.
template <class T>
void Send(int fd, const T* items, size_t count) {
    for (size_t done = 0, bytes = count * sizeof(T); done < bytes;) {
        const ssize_t n = write(fd, reinterpret_cast<const char*>(items) + done, bytes - done);
        if (n <= 0) return;
        done += (size_t)n;
    }
}
template <class T>
bool Receive(int fd, T* items, size_t count) {
    for (size_t done = 0, bytes = count * sizeof(T); done < bytes;) {
        const ssize_t n = read(fd, reinterpret_cast<char*>(items) + done, bytes - done);
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}
template <class T>
void SendList(int fd, const std::vector<T>& list) {
    const uint64_t size = list.size();
    Send(fd, &size, 1);
    Send(fd, list.data(), list.size());
}
template <class T>
bool ReceiveList(int fd, std::vector<T>& list) {
    uint64_t size = 0;
    if (!Receive(fd, &size, 1) || size > (1u << 24)) return false;
    list.resize(size);
    return Receive(fd, list.data(), list.size());
}

// Sends a replay's trace down the pipe.
void SendTrace(int fd, const ReplayTrace& trace) {
    Send(fd, &trace.exitCode, 1);
    Send(fd, &trace.meter, 1);
    SendList(fd, trace.rooms);
    SendList(fd, trace.frameSums);
}

// Starts this test program afresh to replay the recording as the peer test
// below, its trace written to the pipe's end it inherits.
pid_t StartReplayPeer(const std::string& recording, int readFd, int writeFd) {
    return StartPeer("BuiltinGameRecordingPeer.*",
                     {"KORVANE_REPLAY_PEER=" + recording, "KORVANE_REPLAY_FD=" + std::to_string(writeFd)}, readFd);
}

// Replays a recording twice, in two processes at once (a fresh start of this
// program and this one), and expects both to agree frame by frame; gives
// this process's replay.
ReplayTrace ReplayTwiceAlike(const char* name, const std::vector<int32_t>& rooms) {
    const std::string recording = Unpacked(name);
    EXPECT_FALSE(recording.empty()) << "no recording " << name;
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t child = StartReplayPeer(recording, pipeFds[0], pipeFds[1]);
    close(pipeFds[1]);
    const ReplayTrace mine = ReplayOnce(recording);
    ReplayTrace other;
    const bool received = Receive(pipeFds[0], &other.exitCode, 1) && Receive(pipeFds[0], &other.meter, 1) &&
                          ReceiveList(pipeFds[0], other.rooms) && ReceiveList(pipeFds[0], other.frameSums);
    close(pipeFds[0]);
    int status = -1;
    if (child > 0) waitpid(child, &status, 0);
    fs::remove(recording);

    EXPECT_EQ(mine.exitCode, 0) << name;
    EXPECT_EQ(mine.rooms, rooms) << name;
    EXPECT_TRUE(child > 0 && received && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second replay of " << name;
    EXPECT_EQ(other.exitCode, mine.exitCode) << name;
    EXPECT_EQ(other.rooms, mine.rooms) << name;
    EXPECT_EQ(other.meter.last, mine.meter.last) << name;
    EXPECT_EQ(other.meter.wasps, mine.meter.wasps) << name;
    EXPECT_EQ(other.meter.bugs, mine.meter.bugs) << name;
    EXPECT_EQ(other.frameSums.size(), mine.frameSums.size()) << name;
    EXPECT_TRUE(other.frameSums == mine.frameSums) << name << ": the replays part at frame "
        << std::mismatch(other.frameSums.begin(), other.frameSums.end(), mine.frameSums.begin(), mine.frameSums.end())
                   .first - other.frameSums.begin() + 1;
    return mine;
}

// The second replay of ReplayTwiceAlike, in a program of its own.
TEST(BuiltinGameRecordingPeer, ReplaysForTheTestThatStartedIt) {
    const char* recording = getenv("KORVANE_REPLAY_PEER");
    const char* fd = getenv("KORVANE_REPLAY_FD");
    if (!recording || !fd) GTEST_SKIP() << "runs only when a replay test starts it";
    SendTrace(atoi(fd), ReplayOnce(recording));
}

// The meter crossed its bound in the step the round ended (then fell by
// that step's 0.01), by a catch of the recording's kind.
TEST(BuiltinGameRecording, TheWonGameReplaysToWinRoomByEatingBugsAndQuitsTwiceAlike) {
    const MeterPath meter = ReplayTwiceAlike("won", WON).meter;
    EXPECT_GE(meter.last, 100 - 0.011);
    ExpectEatenTo(meter, game::oBug);
}
TEST(BuiltinGameRecording, TheLostGameReplaysToLostRoomByEatingWaspsAndQuitsTwiceAlike) {
    const MeterPath meter = ReplayTwiceAlike("lost", LOST).meter;
    EXPECT_LE(meter.last, 0.0);
    ExpectEatenTo(meter, game::oWasp);
}

}  // namespace
