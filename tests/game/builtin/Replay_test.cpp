// Two whole games, title to Quit, kept as input recordings: one won by
// eating bugs, one lost by eating wasps. The recordings are replayed with
// -playback and must visit the same rooms and end with exit code 0.
// KORVANE_RECORD_GAMES=<folder> plays both again with a driver that steers
// the eyes and clicks the buttons through the window system's event queue,
// and writes new recordings there (scripts/record-builtin-game).
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GameRun.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"

namespace {

namespace fs = std::filesystem;

const std::vector<int32_t> WON = {game::titleScreen, game::gameRoom, game::winRoom};
const std::vector<int32_t> LOST = {game::titleScreen, game::gameRoom, game::lostRoom};

// ---- The driver ----

// Clicks Start on the title screen, eats creatures of one kind until the
// round ends, then clicks Quit.
class Driver {
public:
    explicit Driver(int32_t prey) : m_prey(prey) {}

    void AtFrameEnd(int frame) {
        if (m_click > 0 && --m_click == 0) PushMouse(m_clickX, m_clickY, false);
        const int32_t room = g_CurrentRoomIndex;
        if (room != m_room) {
            m_room = room;
            m_roomFrames = 0;
            m_keys.ReleaseAll();
        }
        ++m_roomFrames;
        if (room == game::titleScreen && m_roomFrames == 10) Click(110, 460);  // Start
        if ((room == game::winRoom || room == game::lostRoom) && m_roomFrames == 10) Click(842, 480);  // Quit
        if (room == game::gameRoom) Hunt();
    }

private:
    int32_t m_prey;
    Keys m_keys;
    int32_t m_room = -1;
    int m_roomFrames = 0;
    int m_click = 0, m_clickX = 0, m_clickY = 0;

    void Click(int x, int y) {
        PushMouse(x, y, true);
        m_click = 2;  // released two frames later
        m_clickX = x;
        m_clickY = y;
    }

    void Hunt() {
        std::vector<CInstance*> left = InstancesOf(game::oLeftEye), right = InstancesOf(game::oRightEye);
        std::vector<CInstance*> prey = InstancesOf(m_prey);
        if (left.empty() || right.empty() || prey.empty()) {
            m_keys.ReleaseAll();
            return;
        }
        // The creature nearest the middle between the eyes.
        CInstance* target = prey[0];
        auto distance = [&](CInstance* c) { return std::hypot(c->x - 480.0, c->y - 465.0); };
        for (CInstance* c : prey)
            if (distance(c) < distance(target)) target = c;
        Steer(m_keys, left[0], target->x, target->y, 'A', 'D');
        Steer(m_keys, right[0], target->x, target->y, 37, 39);
    }
};

std::string RecordingPath(const std::string& folder, const char* name) { return folder + "/" + name + ".rec"; }

TEST(BuiltinGameRecording, WriteRecordings) {
    const char* folder = getenv("KORVANE_RECORD_GAMES");
    if (!folder) GTEST_SKIP() << "set KORVANE_RECORD_GAMES to a folder to record the games again";
    for (const auto& [name, prey, rooms] :
         {std::tuple{"won", game::oBug, WON}, std::tuple{"lost", game::oWasp, LOST}}) {
        Driver driver(prey);
        GameRun run;
        run.atFrameEnd = [&](int frame) { driver.AtFrameEnd(frame); };
        EXPECT_EQ(run.Run(20000, {"-record", RecordingPath(folder, name)}), 0) << name;
        EXPECT_EQ(run.roomsVisited, rooms) << name;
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

// Replays a recording; gives the hunger meter as the game room last saw it.
double Replay(const char* name, const std::vector<int32_t>& rooms) {
    const std::string recording = Unpacked(name);
    EXPECT_FALSE(recording.empty()) << "no recording " << name;
    GameRun run;
    double lastHunger = 50;
    run.afterStep = [&]() {
        std::vector<CInstance*> players = InstancesOf(game::oPlayer);
        if (!players.empty()) lastHunger = kvl::Number(kvl::Slot(players[0], game::playerHunger));
    };
    EXPECT_EQ(run.Run(20000, {"-playback", recording}), 0) << name;
    EXPECT_EQ(run.roomsVisited, rooms) << name;
    fs::remove(recording);
    return lastHunger;
}

// The meter crossed its bound in the step the round ended (then fell by
// that step's 0.01).
TEST(BuiltinGameRecording, TheWonGameReplaysToWinRoomAndQuits) { EXPECT_GE(Replay("won", WON), 100 - 0.011); }
TEST(BuiltinGameRecording, TheLostGameReplaysToLostRoomAndQuits) { EXPECT_LE(Replay("lost", LOST), 0.0); }

}  // namespace
