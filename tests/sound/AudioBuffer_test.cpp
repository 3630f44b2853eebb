// Buffer sounds, play queues, streams and recording on the real engine over
// OpenAL Soft's null output; recording through a capture device that hands
// the engine known samples.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "OggTestFiles.h"
#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/RunFlags.h"
#include "io/LoadSave.h"
#include "sound/AudioFixture.h"
#include "sound/Audio_Buffer.h"
#include "sound/Sound_Main.h"
#include "support/ConsoleCapture.h"
#include "support/PostedAsyncEvents.h"

namespace {

// A game buffer holding the bytes; its index.
int32_t GameBuffer(int32_t bytes, uint8_t fill = 0x40) {
    int32_t index = BufferManager_Create(bytes, buffer_fixed, 1);
    IBuffer* buffer = BufferManager_Get(index);
    memset(buffer->data, fill, bytes);
    // The bytes are written past the buffer's own functions, so the used size has to be set by
    // hand; a buffer with none used counts as empty when a sound is made from it.
    buffer->used = bytes;
    return index;
}

class AudioBuffers : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        Async_FreePending();
    }
    void TearDown() override {
        // The engine goes first, while the game buffers that its sounds use still exist. Events
        // and buffers are cleared after it.
        AudioEngineTest::TearDown();
        Async_FreePending();
        BufferManager_Clear();
    }
    // Ticks the engine at 60 frames per second for the time.
    static void RunFor(double seconds) {
        // In real time, because the sound output runs on its own clock: 0.1 s gives six ticks.
        for (int frame = 0; frame < seconds * 60; ++frame) {
            SoundTick();
            usleep(16667);
        }
    }
};

// The first six numbers go into the sound; the seconds and the sample rate are what must come out.
struct LengthCase {
    int32_t format, channels, bytes, rate, offset, length;
    float seconds;
    int32_t sampleRate;
};

class BufferSoundLengths : public AudioBuffers, public testing::WithParamInterface<LengthCase> {};

TEST_P(BufferSoundLengths, LengthFollowsBytesChannelsAndClampedRate) {
    const LengthCase& c = GetParam();
    int32_t buffer = GameBuffer(c.bytes);
    int32_t id = Audio_CreateBufferSound(buffer, c.format, c.rate, c.offset, c.length, c.channels);
    ASSERT_GE(id, 100000);
    CAudioAsset* sound = Audio_GetSound(id);
    ASSERT_TRUE(sound);
    EXPECT_FLOAT_EQ(sound->length, c.seconds);
    EXPECT_EQ(audio::Device().GetBufferInfo(sound->alBuffer).frequency, c.sampleRate);
    // The sound counts as a user of the game buffer until it is freed. Freeing it a second time
    // returns 0 and must not lower the count again.
    EXPECT_EQ(BufferManager_Get(buffer)->useCount, 1);
    EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    EXPECT_EQ(BufferManager_Get(buffer)->useCount, 0);
    EXPECT_EQ(Audio_FreeBufferSound(id), 0);
}

// Format 4 takes two bytes a sample and format 1 takes one; channels 1 doubles that, while 0 and 2
// do not. So 32000 bytes last 32000 / 4 / 16000 = 0.5 s, and an offset of 16000 halves it. A
// length of 0 means the rest of the buffer. The rate is held between 1000 and 48000: 4000 bytes at
// 500 become 4000 / 2 / 1000 = 2 s, and the offset of -5 takes nothing away.
INSTANTIATE_TEST_SUITE_P(Cases, BufferSoundLengths,
                         testing::Values(LengthCase{4, 1, 32000, 16000, 0, 0, 0.5f, 16000},
                                         LengthCase{4, 1, 32000, 16000, 16000, 0, 0.25f, 16000},
                                         LengthCase{1, 0, 16000, 16000, 0, 0, 1.0f, 16000},
                                         LengthCase{4, 2, 8000, 500, -5, 4000, 2.0f, 1000},
                                         LengthCase{1, 1, 9600, 96000, 0, 0, 0.1f, 48000}));

struct RefusalCase {
    // A buffer of -1 stands for the one the test makes; another number is passed on as it is, to
    // name a buffer that does not exist.
    int32_t bufferBytes, buffer, offset, length;
    const char* message;
};

class BufferSoundRefusals : public AudioBuffers, public testing::WithParamInterface<RefusalCase> {};

// Nothing is read outside the buffer and no sound or use is left behind.
TEST_P(BufferSoundRefusals, RefusedWithTheMessage) {
    const RefusalCase& c = GetParam();
    // The empty case gets a buffer of one byte whose used size is then set to 0, so it is the used
    // size that decides and not the room in the buffer.
    int32_t index = GameBuffer(std::max(c.bufferBytes, 1));
    if (c.bufferBytes == 0) BufferManager_Get(index)->used = 0;
    ReleaseConsoleCapture console;
    EXPECT_EQ(Audio_CreateBufferSound(c.buffer < 0 ? index : c.buffer, 4, 16000, c.offset, c.length, 0), -1);
    EXPECT_EQ(console.Text(), c.message);
    EXPECT_EQ(BufferManager_Get(index)->useCount, 0);
    for (auto& sound : g_Audio.bufferSounds) EXPECT_FALSE(sound);
}

// Offset 60 and length 50 would need 110 of the 100 bytes. The message repeats the numbers as the
// caller gave them. The last case prints buffer 0, which holds because the test's buffer is the
// first one made.
INSTANTIATE_TEST_SUITE_P(
    Cases, BufferSoundRefusals,
    testing::Values(
        RefusalCase{100, -1, 60, 50,
                    "audio_create_buffer_sound: not enough data in buffer to create sound with offset 60 length 50"},
        RefusalCase{100, -1, 0, -20,
                    "audio_create_buffer_sound: not enough data in buffer to create sound with offset 0 length -20"},
        RefusalCase{100, -1, 200, 0,
                    "audio_create_buffer_sound: not enough data in buffer to create sound with offset 200 length 0"},
        RefusalCase{100, 77, 0, 0, "audio_create_buffer_sound: Invalid buffer id: 77\n"},
        RefusalCase{0, -1, 0, 0, "audio_create_buffer_sound: not queueing data, buffer 0 is empty\n"}));

TEST_F(AudioBuffers, BadFormatOrChannelsAreRunnerErrors) {
    // The flag is global. The checks below are EXPECTs, so a failed one still reaches the line
    // that sets it back.
    g_Headless = true;
    int32_t buffer = GameBuffer(100);
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 2, 16000, 0, 0, 0), -1);
    EXPECT_STREQ(LastErrorText(), "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 4, 16000, 0, 0, 3), -1);
    EXPECT_STREQ(LastErrorText(), "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
    EXPECT_EQ(Audio_CreatePlayQueue(4, 16000, -1), -1);
    EXPECT_STREQ(LastErrorText(), "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
    EXPECT_EQ(Audio_CreatePlayQueue(5, 16000, 0), -1);
    EXPECT_STREQ(LastErrorText(), "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
    g_Headless = false;
}

// An id is 100000 plus the place in the table, and the full table of 16 grows to 32. All the
// sounds share one buffer, which counts each of them.
TEST_F(AudioBuffers, TheSeventeenthSoundGrowsTheTableBySixteen) {
    int32_t buffer = GameBuffer(64);
    for (int32_t i = 0; i < 17; ++i) EXPECT_EQ(Audio_CreateBufferSound(buffer, 4, 16000, 0, 0, 0), 100000 + i);
    EXPECT_EQ(g_Audio.bufferSounds.size(), 32u);
    EXPECT_EQ(BufferManager_Get(buffer)->useCount, 17);
    EXPECT_EQ(Audio_FreeBufferSound(100003), 1);
    // The freed place is taken again before the empty ones behind it, so an old id can come to
    // mean a new sound.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 4, 16000, 0, 0, 0), 100003);
}

TEST_F(AudioBuffers, AQueueOfTwoBuffersReportsEachAfterItPlays) {
    int32_t queue = Audio_CreatePlayQueue(4, 16000, 0);
    EXPECT_EQ(queue, 200000);
    int32_t first = GameBuffer(1600), second = GameBuffer(1600);  // 0.05 s each
    int32_t voice = Audio_QueueSound(queue, first, 0, 0);
    ASSERT_GT(voice, 400000);
    // A queue plays through a single voice, so the second buffer joins the first and the same
    // handle comes back.
    EXPECT_EQ(Audio_QueueSound(queue, second, 0, 0), voice);
    // Queueing alone reports nothing and does not start the queue; it has to be played like a
    // sound.
    EXPECT_TRUE(PostedAsyncEvents().empty());
    ASSERT_GT(Audio_PlaySimpleSound(queue, 1, 0), 400000);
    EXPECT_EQ(Audio_PlaySimpleSound(queue, 1, 0), -1);  // already playing
    // Each is reported once played: wait for both, and no more come.
    EXPECT_TRUE(TickUntil([] { return PostedAsyncEvents().size() >= 2; }));
    ASSERT_EQ(PostedAsyncEvents().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(PostedAsyncEvents()[i].subtype, 74);
        EXPECT_EQ(PostedAsyncEvents()[i]["queue_id"], queue);
        EXPECT_EQ(PostedAsyncEvents()[i]["buffer_id"], i == 0 ? first : second);
        // 0 tells a buffer that was played from one handed back because its queue was freed.
        EXPECT_EQ(PostedAsyncEvents()[i]["queue_shutdown"], 0);
    }
    // Each queued buffer was wrapped in a buffer sound of the engine's own; these must be gone
    // once the buffers are reported.
    for (auto& sound : g_Audio.bufferSounds) EXPECT_FALSE(sound);
    EXPECT_EQ(BufferManager_Get(first)->useCount, 0);
}

TEST_F(AudioBuffers, FreeingAQueueReturnsWhatIsStillQueued) {
    int32_t queue = Audio_CreatePlayQueue(1, 16000, 1);
    int32_t first = GameBuffer(3200), second = GameBuffer(3200);
    ASSERT_GT(Audio_QueueSound(queue, first, 0, 0), 0);
    ASSERT_GT(Audio_QueueSound(queue, second, 0, 0), 0);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    // The buffers were never played, and their events are there without a tick, in the order of
    // queueing.
    ASSERT_EQ(PostedAsyncEvents().size(), 2u);
    EXPECT_EQ(PostedAsyncEvents()[0]["buffer_id"], first);
    EXPECT_EQ(PostedAsyncEvents()[1]["buffer_id"], second);
    for (const PostedAsyncEvent& map : PostedAsyncEvents()) EXPECT_EQ(map["queue_shutdown"], 1);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
    EXPECT_EQ(Audio_QueueSound(queue, first, 0, 0), -1);
    for (auto& sound : g_Audio.bufferSounds) EXPECT_FALSE(sound);
}

// Linux lists each thread of the process as a directory here. The entries for the folder itself
// and its parent start with a dot and are not counted. The result is 0 if the folder cannot be
// opened.
int32_t ThreadCount() {
    int32_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

TEST_F(AudioBuffers, AStreamLeavesNoVoiceOrThreadBehind) {
    // Counted before there is a stream, so a thread started for it would show as one more at the
    // end.
    int32_t threads = ThreadCount();
    LoadSave_SetBundleDirectory(KORVANE_OGG_DIR);  // the game's own files
    int32_t stream = Audio_CreateStream(kOggMono.name);
    ASSERT_EQ(stream, 300000);
    int32_t voice = Audio_PlaySimpleSound(stream, 1, 1);
    RunFor(0.1);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    // Destroying only marks the stream. The tick stops its voice and frees the record, and from
    // then on the id is refused.
    EXPECT_EQ(Audio_DestroyStream(stream), 1) << "the record stays until the next tick";
    EXPECT_TRUE(TickUntil([voice] { return !Audio_IsPlaying(voice) && !g_Audio.streams[0]; }));
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_FALSE(g_Audio.streams[0]);
    EXPECT_EQ(Audio_DestroyStream(stream), -1) << "freed by the tick";
    // The stream thread serves the pool until the engine ends.
    Sound_End();
    // Fewer is fine: the first count may include threads of the engine that has just ended.
    EXPECT_LE(ThreadCount(), threads);
    // The teardown shuts the engine down once more, so it is started again.
    Sound_StartHardware();
    ReleaseConsoleCapture console;
    EXPECT_EQ(Audio_DestroyStream(299999), -1);
    EXPECT_EQ(console.Text(), "audio_destroy_stream : Invalid stream id: 299999\n");
}

// A capture device that hands out the samples it is given.
class FedCapture : public audio::CaptureDevice {
public:
    // Asked for anew at each call of Names, so a test can empty the list to take the device away.
    std::vector<std::string> names = {"fed microphone"};
    std::deque<int16_t> waiting;
    // Opens less closes, so anything but 0 after the shut-down is a handle left open or closed
    // twice.
    int32_t open = 0;
    std::vector<std::string> Names() override { return names; }
    uintptr_t Open(const char* name, int32_t rate, int32_t) override {
        // Refuses with 0 any rate but 16000 and any name but its own, so a recording that starts
        // also proves that the engine asked for the right ones.
        if (rate != 16000 || names.empty() || name != names[0]) return 0;
        ++open;
        return 1;
    }
    void Start(uintptr_t) override {}
    void Stop(uintptr_t) override {}
    void Close(uintptr_t) override { --open; }
    int32_t Available(uintptr_t) override { return (int32_t)waiting.size(); }
    void Take(uintptr_t, void* out, int32_t count) override {
        auto* samples = static_cast<int16_t*>(out);
        // The samples leave the queue as they are copied. The count must not be more than
        // Available gave, since an empty deque has no front.
        for (int32_t i = 0; i < count; ++i, waiting.pop_front()) samples[i] = waiting.front();
    }
};

class AudioRecording : public AudioBuffers {
protected:
    void SetUp() override {
        AudioBuffers::SetUp();
        audio::SetCapture(&capture);
    }
    void TearDown() override {
        // The order matters: the engine shuts down while the device is still set, so it can close
        // it. The device is a member of this fixture, so the engine's pointer to it is cleared
        // before it is destroyed.
        AudioBuffers::TearDown();
        EXPECT_EQ(capture.open, 0);  // shut-down closed it
        audio::SetCapture(nullptr);
    }
    FedCapture capture;
};

TEST_F(AudioRecording, SamplesArriveIntactOnceMoreThanATenthWaits) {
    ASSERT_EQ(Audio_GetRecorderCount(), 1);
    int32_t recorder = Audio_StartRecording(0);
    ASSERT_EQ(recorder, 0);
    ReleaseConsoleCapture console;
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(console.Text(), "audio_start_recording: device 0 already recording\n");
    // A rising run from -5000 to 6193, all within 16 bits, so a lost, doubled or swapped sample
    // shows in the comparison.
    for (int32_t i = 0; i < 1600; ++i) capture.waiting.push_back((int16_t)(i * 7 - 5000));
    SoundTick();
    // 1600 samples at 16000 a second are exactly a tenth, which is not yet enough; more than that
    // must wait.
    EXPECT_TRUE(PostedAsyncEvents().empty());
    // Copied before the next tick, because taking the samples empties the device's queue.
    std::vector<int16_t> fed(capture.waiting.begin(), capture.waiting.end());
    for (int32_t i = 0; i < 10; ++i) fed.push_back((int16_t)-i), capture.waiting.push_back((int16_t)-i);
    SoundTick();
    ASSERT_EQ(PostedAsyncEvents().size(), 1u);
    EXPECT_EQ(PostedAsyncEvents()[0].subtype, 73);
    EXPECT_EQ(PostedAsyncEvents()[0]["channel_index"], 0);
    // The 1600 samples held back and the 10 new ones arrive together: 1610 samples of two bytes.
    EXPECT_EQ(PostedAsyncEvents()[0]["data_len"], 3220);
    EXPECT_EQ(PostedAsyncEvents()[0].buffer, PostedAsyncEvents()[0]["buffer_id"]);
    IBuffer* buffer = BufferManager_Get((int32_t)PostedAsyncEvents()[0]["buffer_id"]);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->size, 3220);
    EXPECT_EQ(memcmp(buffer->data, fed.data(), 3220), 0);
    EXPECT_TRUE(capture.waiting.empty());
}

// A device that claims far more samples than its ring holds.
class BoastingCapture : public FedCapture {
public:
    int32_t Available(uintptr_t) override { return 68'700'000; }
    // Writes as many samples as it is asked for, so a count beyond the engine's own buffer would
    // overrun it.
    void Take(uintptr_t, void* out, int32_t count) override { memset(out, 0x11, size_t(count) * 2); taken += count; }
    int64_t taken = 0;
};

TEST_F(AudioRecording, AReadIsCappedAtTheRingTheDeviceWasOpenedWith) {
    BoastingCapture boasting;
    audio::SetCapture(&boasting);
    ASSERT_EQ(Audio_GetRecorderCount(), 1);
    ASSERT_EQ(Audio_StartRecording(0), 0);
    SoundTick();
    SoundTick();
    ASSERT_EQ(PostedAsyncEvents().size(), 2u);
    for (const auto& posted : PostedAsyncEvents()) {
        // 32000 samples are two seconds at 16000 a second. The claimed 68.7 million must not
        // decide the size.
        EXPECT_EQ(posted["data_len"], 64000);  // 32000 samples of two bytes
        IBuffer* buffer = BufferManager_Get((int32_t)posted["buffer_id"]);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->size, 64000);
    }
    // This counts samples, not bytes: two ticks of 32000 each. That it equals the byte length
    // above is chance.
    EXPECT_EQ(boasting.taken, 64000);
    // Stopped while the local device still exists; then the fixture's device is put back for the
    // teardown.
    EXPECT_EQ(Audio_StopRecording(0), 0);
    audio::SetCapture(&capture);
}

// With one device the list ends at 0. Index 1, equal to the count, gets another message than 2,
// which lies further out, so both are tried. Stopping device 0 fails for a different reason: it
// exists but is not recording.
TEST_F(AudioRecording, DeviceIndexesOutsideTheListAreRefused) {
    ASSERT_EQ(Audio_GetRecorderCount(), 1);
    ReleaseConsoleCapture console;
    EXPECT_EQ(Audio_GetRecorderInfo(1), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(2), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
    EXPECT_EQ(Audio_StartRecording(1), -1);
    EXPECT_EQ(Audio_StartRecording(2), -1);
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_EQ(console.Text(),
              "audio_get_recorder_info: device 1 no longer attached\n"
              "audio_get_recorder_info: device 2 not available\n"
              "audio_get_recorder_info: device -1 not available\n"
              "audio_start_recording: device 1 not available\n"
              "audio_start_recording: device 2 out of range\n"
              "audio_stop_recording : recorder 0 is not currently recording\n");
    EXPECT_GE(Audio_GetRecorderInfo(0), 0);
}

TEST_F(AudioRecording, WithoutACaptureDeviceNothingRecords) {
    // With the list empty, index 0 equals the count and gets the messages that index 1 gets with
    // one device.
    capture.names.clear();
    EXPECT_EQ(Audio_GetRecorderCount(), 0);
    ReleaseConsoleCapture console;
    EXPECT_EQ(Audio_GetRecorderInfo(0), -1);
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(console.Text(),
              "audio_get_recorder_info: device 0 no longer attached\n"
              "audio_start_recording: device 0 not available\n");
}

}  // namespace
