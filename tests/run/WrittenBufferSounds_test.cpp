// A written game run by the program reaches the buffer-sound, play-queue
// and recorder built-ins through the registry: the refusals a game meets
// without data or devices, and a queue made and freed twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WrittenGame.h"

namespace {

using namespace written_calls;

constexpr int kBufferS16 = 4, kNoBuffer = 7;

std::string ControlCreate() {
    return PrintLine("refused", {Call("audio_create_buffer_sound",
                                      {Num(kNoBuffer), Num(kBufferS16), Num(16000), Num(0), Num(0), Num(0)})}) +
           Store(Call("audio_create_play_queue", {Num(kBufferS16), Num(16000), Num(1)}), "queue") +
           PrintLine("queue", {Var("queue"), Call("audio_queue_sound", {Var("queue"), Num(kNoBuffer), Num(0), Num(0)}),
                               Call("audio_free_play_queue", {Var("queue")}),
                               Call("audio_free_play_queue", {Var("queue")})}) +
           Store(Call("audio_get_recorder_count", {}), "recorders") +
           PrintLine("recorder", {Call("audio_get_recorder_info", {Var("recorders")}),
                                  Call("audio_start_recording", {Var("recorders") + Num(1) + "add.v.v\n"}),
                                  Call("audio_stop_recording", {Num(0)})}) +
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
