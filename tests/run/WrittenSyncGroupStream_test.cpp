// A written game run by the program destroys a stream while a started sync
// group plays it, the group running on or paused: the group's worker goes on
// reading the stream's record, so the record lives until the group is
// destroyed, and only then does the audio layer free it (the sanitized build
// reports a use after free at once).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace sync_group_stream {

// Steps: at creation the group starts with the stream; once its track
// position passes 0.2 s (or after 1200 steps, and the test fails) the stream
// is destroyed (the group paused first when
// asked); the group plays on (or stays paused) until its position passes
// 0.6 s or 120 further steps went by, then is destroyed; 30 steps later the
// game destroys the stream once more (-1: the record was freed) and ends.
std::string Create() {
    return script::Set("self.stream", "audio_create_stream", {"\"tone.ogg\""}) +
           script::Set("self.group", "audio_create_sync_group", {"1"}) +
           PrintLine("added", {script::Call("audio_play_in_sync_group", {"self.group", "self.stream"})}) +
           script::Do("audio_start_sync_group", {"self.group"}) + "push.d 0\npop.v.d self phase\n" +
           "push.d 0\npop.v.d self waited\n";
}

std::string InPhase(int phase, const std::string& code) {
    const std::string label = "notPhase" + std::to_string(phase);
    return "push.v self phase\npush.d " + std::to_string(phase) + "\nset.d.v eq\nbf " + label + "\n" + code + label +
           ":\n";
}

std::string NextPhase() { return "push.v self phase\npush.d 1\nadd.d.v\npop.v.v self phase\npush.d 0\npop.v.d self waited\n"; }

std::string Position() { return script::Call("audio_sync_group_get_track_pos", {"self.group"}); }

std::string Step(bool pauseFirst) {
    const std::string countWait = "push.v self waited\npush.d 1\nadd.d.v\npop.v.v self waited\n";
    const std::string pause = pauseFirst ? script::Do("audio_pause_sync_group", {"self.group"}) : "";
    // Phase 0: playing; destroy the stream once the worker has mixed it.
    const std::string destroy = countWait + Position() + "push.d 0.2\nset.d.v gt\nbt now0\n" +
                                "push.v self waited\npush.d 1200\nset.d.v ge\nbf notYet0\nnow0:\n" + pause +
                                PrintLine("destroyed", {script::Call("audio_destroy_stream", {"self.stream"}), Position()}) +
                                NextPhase() + "notYet0:\n";
    // Phase 1: the worker keeps the group going on a record that must live.
    const std::string goOn = countWait + Position() + "push.d 0.6\nset.d.v gt\nbt now1\n" +
                             "push.v self waited\npush.d 120\nset.d.v ge\nbf notYet1\nnow1:\n" +
                             PrintLine("before", {script::Call("audio_sync_group_is_playing", {"self.group"})}) +
                             script::Do("audio_destroy_sync_group", {"self.group"}) + NextPhase() + "notYet1:\n";
    // Phase 2: the record goes at a later tick.
    const std::string end = countWait + "push.v self waited\npush.d 30\nset.d.v ge\nbf notYet2\n" +
                            PrintLine("freed", {script::Call("audio_destroy_stream", {"self.stream"})}) +
                            "call.i game_end 0\npopz.v\nnotYet2:\n";
    return InPhase(2, end) + InPhase(1, goOn) + InPhase(0, destroy);
}

std::vector<uint8_t> StreamInGroupGame(bool pauseFirst) {
    ImageWriter w;
    const HeaderRecord header = WriteOneRoomGameHead(w, WRITTEN_AUDIO_ENGINE);
    RoomRecord room;
    room.name = "rmStream";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, {{"oPlayer", false, {{0, 0, Create()}, {3, 0, Step(pauseFirst)}}}},
                             {room}, {});
}

TEST(WrittenSyncGroupStream, AStreamDestroyedWhileItsGroupPlaysLivesUntilTheGroupGoes) {
    for (const bool pauseFirst : {false, true}) {
        SCOPED_TRACE(pauseFirst ? "paused first" : "playing");
        GameFolder folder;
        std::ifstream in(std::string(KORVANE_OGG_DIR) + "/music_60s.ogg", std::ios::binary);
        folder.Write("tone.ogg", {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        const GameFolder::Result run = folder.Run(StreamInGroupGame(pauseFirst), "", "ALSOFT_DRIVERS=null");
        ASSERT_EQ(run.exitCode, 0) << run.errors.substr(0, 4000) << run.output;
        EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors.substr(0, 4000);
        EXPECT_EQ(PrintedRows(run.output, "added"), (std::vector<std::vector<std::string>>{{"0"}})) << run.output;
        const auto destroyed = PrintedRows(run.output, "destroyed");
        ASSERT_EQ(destroyed.size(), 1u) << run.output;
        EXPECT_EQ(destroyed[0][0], "1");
        EXPECT_GT(std::stod(destroyed[0][1]), 0.2) << "the group had mixed the stream";
        EXPECT_EQ(PrintedRows(run.output, "before").size(), 1u) << run.output;
        EXPECT_EQ(PrintedRows(run.output, "freed"), (std::vector<std::vector<std::string>>{{"-1"}})) << run.output;
    }
}

}  // namespace sync_group_stream
