// A written game run by the program reaches the buffer-sound, play-queue
// and recorder built-ins through the registry: the refusals a game meets
// without data or devices, and a queue made and freed twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Set;

constexpr const char* kBufferS16 = "4";
constexpr const char* kNoBuffer = "7";

std::string ControlCreate() {
    return PrintLine("refused", {Call("audio_create_buffer_sound", {kNoBuffer, kBufferS16, "16000", "0", "0", "0"})}) +
           Set("self.queue", "audio_create_play_queue", {kBufferS16, "16000", "1"}) +
           PrintLine("queue", {script::Push("self.queue"), Call("audio_queue_sound", {"self.queue", kNoBuffer, "0", "0"}),
                               Call("audio_free_play_queue", {"self.queue"}),
                               Call("audio_free_play_queue", {"self.queue"})}) +
           Set("self.recorders", "audio_get_recorder_count", {}) +
           PrintLine("recorder", {Call("audio_get_recorder_info", {"self.recorders"}),
                                  Call("audio_start_recording", {script::Push("self.recorders") + "push.d 1\nconv.d.v\nadd.v.v\n"}),
                                  Call("audio_stop_recording", {"0"})}) +
           "call.i game_end 0\npopz.v\n";
}

std::vector<uint8_t> BufferSoundGame() {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    OptionsRecord options;
    options.flags = 0x4;  // the audio engine
    WriteChunk_OPTN(w, options);
    const std::vector<ScriptedObject> objects = {
        {"oControl", false, {{0, 0, ControlCreate()}}},
    };
    RoomRecord room;
    room.name = "rmSounds";
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

TEST(WrittenBufferSounds, TheBuiltInsAnswerAGameWithoutDataOrDevices) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(BufferSoundGame(), "", "ALSOFT_DRIVERS=null");
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_NE(run.output.find("refused -1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("queue 200000 -1 1 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("recorder -1 -1 -1\n"), std::string::npos) << run.output;
}

}  // namespace
