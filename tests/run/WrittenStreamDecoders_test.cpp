// A written game run by the program plays a file-streamed Ogg sound over
// and over, as a game's rounds play their effects: every stream that has
// ended has its decoder closed, so the decoders open (each holds its file
// open) stay as few after seventy plays as after ten, with OpenAL Soft's
// null output and with no sound device at all. Without a device no source
// ever reports its buffers played, and each play used to keep its decoder
// (about 150 KB) for good.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace stream_decoders {

using script::Call;
using script::Do;
using script::Set;

constexpr int kWarmPlays = 10;
constexpr int kLastPlays = 70;
constexpr int kStepsBetweenPlays = 4;
constexpr int kDrainSteps = 900;  // the longest wait for the sounds to end

std::string Variable(const char* name, int value) {
    return "push.d " + std::to_string(value) + "\npop.v.d self " + name + "\n";
}

std::string AddOne(const char* name) {
    return std::string("push.v self ") + name + "\npush.d 1\nadd.d.v\npop.v.v self " + name + "\n";
}

// The text tag followed by the number of plays so far ("at10").
std::string Named(const char* tag) {
    return std::string("push.s \"") + tag + "\"\nconv.s.v\npush.v self played\ncall.i string 1\nadd.v.v\n";
}

std::string InPhase(int phase, const std::string& code) {
    const std::string label = "notPhase" + std::to_string(phase);
    return "push.v self phase\npush.d " + std::to_string(phase) + "\nset.d.v eq\nbf " + label + "\n" + code + label +
           ":\n";
}

std::string Create() {
    return Set("self.stream", "audio_create_stream", {"\"tone.ogg\""}) + Variable("played", 0) +
           Variable("refused", 0) + Variable("since", 0) + Variable("phase", 0) + Variable("steps", 0);
}

// Phase 0 plays the stream every few steps, without waiting for it to end;
// after the warm-up plays and after the last ones phase 1 waits until no
// play sounds any more (or gives up), prints and leaves a file for the test;
// phase 2 waits for the test's answer, then plays on or ends the game.
std::string Step() {
    const std::string play =
        "push.v self since\npush.d " + std::to_string(kStepsBetweenPlays) + "\nset.d.v ge\nbf notYetPlay\n" +
        Set("self.voice", "audio_play_sound", {"self.stream", "0", "0"}) +
        "push.v self voice\npush.d 0\nset.d.v lt\nbf playedOk\n" + AddOne("refused") + "playedOk:\n" +
        AddOne("played") + Variable("since", 0) + "push.v self played\npush.d " + std::to_string(kWarmPlays) +
        "\nset.d.v eq\nbt toDrain\npush.v self played\npush.d " + std::to_string(kLastPlays) +
        "\nset.d.v eq\nbf notYetPlay\ntoDrain:\n" + Variable("phase", 1) + "notYetPlay:\n";
    const std::string drain =
        Call("audio_is_playing", {"self.stream"}) + "push.d 0.5\nset.d.v lt\nbt drained\n" +
        "push.v self since\npush.d " + std::to_string(kDrainSteps) + "\nset.d.v ge\nbf notYetDrained\ndrained:\n" +
        PrintLine("checkpoint", {"push.v self played", Call("audio_is_playing", {"self.stream"}), "push.v self refused"}) +
        Set("self.file", "file_text_open_write", {Named("at")}) + Do("file_text_close", {"self.file"}) +
        Variable("phase", 2) + "notYetDrained:\n";
    const std::string answered = Call("file_exists", {Named("ack")}) + "push.d 0.5\nset.d.v gt\nbf notYetAnswered\n" +
                                 "push.v self played\npush.d " + std::to_string(kLastPlays) +
                                 "\nset.d.v ge\nbf playOn\ncall.i game_end 0\npopz.v\nplayOn:\n" +
                                 Variable("phase", 0) + Variable("since", 0) + "notYetAnswered:\n";
    return AddOne("since") + InPhase(2, answered) + InPhase(1, drain) + InPhase(0, play) +
           CountStepsAndEndAt(60 * 600, PrintLine("timeout", {}));
}

std::vector<uint8_t> PlayingGame() {
    ImageWriter w;
    const HeaderRecord header = WriteOneRoomGameHead(w, WRITTEN_AUDIO_ENGINE);
    RoomRecord room;
    room.name = "rmRounds";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, {{"oPlayer", false, {{0, 0, Create()}, {3, 0, Step()}}}},
                             {room}, {});
}

// At each of the game's files the decoders open on the stream's file are
// counted (its descriptors), then the game is answered.
std::string CountAtCheckpoints() {
    std::string shell;
    for (int plays : {kWarmPlays, kLastPlays}) {
        const std::string n = std::to_string(plays);
        if (!shell.empty()) shell += "; ";
        shell += "for i in $(seq 6000); do [ -n \"$(find data -name at" + n +
                 " 2>/dev/null)\" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
                 "ls -l /proc/$pid/fd 2>/dev/null | grep -c tone.ogg > fds" + n + ".txt; touch ack" + n;
    }
    return shell;
}

TEST(WrittenStreamDecoders, EndedStreamsCloseTheirDecodersHoweverOftenTheyPlay) {
    for (const char* drivers : {"null", "absent"}) {
        SCOPED_TRACE(std::string("ALSOFT_DRIVERS=") + drivers);
        GameFolder folder;
        std::ifstream in(std::string(KORVANE_OGG_DIR) + "/tone_stereo.ogg", std::ios::binary);
        folder.Write("tone.ogg", {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        const std::string environment =
            std::string("ALSOFT_DRIVERS=") + drivers + " XDG_DATA_HOME='" + (folder / "data").string() + "'";
        const GameFolder::Result run = folder.Run(PlayingGame(), "", environment, CountAtCheckpoints());
        ASSERT_EQ(run.exitCode, 0) << run.errors.substr(0, 4000) << run.output;
        // Every play got a voice and every one has ended by each checkpoint.
        EXPECT_EQ(PrintedRows(run.output, "checkpoint"),
                  (std::vector<std::vector<std::string>>{{std::to_string(kWarmPlays), "0", "0"},
                                                         {std::to_string(kLastPlays), "0", "0"}}))
            << run.output;
        const std::string warm = folder.Read("fds" + std::to_string(kWarmPlays) + ".txt");
        const std::string last = folder.Read("fds" + std::to_string(kLastPlays) + ".txt");
        ASSERT_FALSE(warm.empty() || last.empty()) << run.output;
        // Flat: sixty more plays may leave at most two more decoders open.
        EXPECT_LE(std::stoi(last), std::stoi(warm) + 2) << "after warm-up " << warm << ", at the end " << last;
    }
}

}  // namespace stream_decoders
