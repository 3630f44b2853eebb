// Ogg Vorbis decoding and streaming, on files the build encodes
// (tests/sound/writer) and on OpenAL Soft's null output, which plays in real
// time.
#include <tremor/ivorbisfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "OggTestFiles.h"
#include "sound/OggEngineFixture.h"
#include "sound/Audio_Ogg.h"
#include "sound/Audio_OggCheck.h"

namespace {

// The decoder's own loop over the file, as its documentation shows it.
std::vector<uint8_t> ReferenceDecode(const std::string& path) {
    // A file that cannot be opened gives an empty result, so callers compare sizes or positions
    // before contents.
    std::vector<uint8_t> pcm;
    FILE* file = fopen(path.c_str(), "rb");
    OggVorbis_File vf;
    if (!file || ov_open(file, &vf, nullptr, 0) != 0) return pcm;
    char chunk[4096];
    int bitstream = 0;
    // ov_read gives the number of bytes decoded, 0 at the end and a negative value on an error, so
    // the loop ends on either of the last two.
    for (long got; (got = ov_read(&vf, chunk, sizeof chunk, &bitstream)) > 0;) pcm.insert(pcm.end(), chunk, chunk + got);
    // ov_open took over the FILE, and ov_clear closes it along with the decoder's state, so there
    // is no fclose.
    ov_clear(&vf);
    return pcm;
}

class OggDecodeTest : public testing::TestWithParam<OggTestFile> {};

// Decodes a file in one go from memory and compares it with the decoder's own loop reading the
// same file from disk.
TEST_P(OggDecodeTest, WholeDecodeMatchesTheReferenceByteForByte) {
    const OggTestFile& file = GetParam();
    std::vector<uint8_t> bytes = ReadBytes(OggPath(file));
    ASSERT_FALSE(bytes.empty());
    OggPcm pcm;
    ASSERT_TRUE(Ogg_DecodeWhole(bytes.data(), (uint32_t)bytes.size(), file.name, &pcm));
    EXPECT_EQ(pcm.channels, file.channels);
    EXPECT_EQ(pcm.rate, file.rate);
    // Samples are 16 bits, so a frame takes 2 bytes for each channel. The length is checked first,
    // so a difference below is one of content.
    ASSERT_EQ((int64_t)pcm.bytes.size(), file.frames * file.channels * 2);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole byte lists.
    EXPECT_TRUE(pcm.bytes == ReferenceDecode(OggPath(file)));
}

INSTANTIATE_TEST_SUITE_P(Files, OggDecodeTest, testing::Values(kOggMono, kOggStereo),
                         [](const auto& info) { return std::string(info.param.channels == 1 ? "Mono" : "Stereo"); });

// Feeds the bytes to the header check through a reader callback. The position is captured by
// reference and moves on with each call; n is cut to what is left, so at the end the callback
// returns 0 and copies nothing.
bool HeadersSafe(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    return Ogg_HeadersSafe([&](uint8_t* into, size_t room) {
        const size_t n = std::min(room, bytes.size() - at);
        memcpy(into, bytes.data() + at, n);
        at += n;
        return n;
    });
}

// Every file the encoder makes passes; a code length flipped in the setup
// header (the decoder then divides by zero) does not; a damaged audio page
// is no matter of the headers.
TEST(OggHeaders, EncodedFilesPassAndADamagedSetupHeaderDoesNot) {
    for (const OggTestFile& file : kOggTestFiles) EXPECT_TRUE(HeadersSafe(ReadBytes(OggPath(file)))) << file.name;
    const std::string hostile = std::string(KORVANE_TEST_DATA) + "/hostile/";
    EXPECT_FALSE(HeadersSafe(ReadBytes(hostile + "ogg_setup_flip.ogg")));
    // The damage in this file lies outside the headers, so the check lets it through.
    EXPECT_TRUE(HeadersSafe(ReadBytes(hostile + "ogg_sync_version.ogg")));
    std::vector<uint8_t> cut = ReadBytes(OggPath(kOggMono));
    cut.resize(40);  // no setup header: left to the decoder
    EXPECT_TRUE(HeadersSafe(cut));
}

// A seek lands on the frame the decoder's reference decode has there, from
// the start, inside and at the end; past the end nothing moves.
TEST(OggSeek, LandsOnTheFrameOfTheReferenceDecode) {
    for (const OggTestFile& file : {kOggMono, kOggStereo}) {
        const std::vector<uint8_t> bytes = ReadBytes(OggPath(file));
        const std::vector<uint8_t> reference = ReferenceDecode(OggPath(file));
        CAudioAsset source;
        // The asset is set up by hand and points into bytes without copying, so bytes must stay
        // alive and unchanged while the channel reads from it.
        source.compressed = 1;
        source.compressedData = bytes.data();
        source.compressedLength = (uint32_t)bytes.size();
        SOggChannel channel;
        channel.asset = &source;
        // One allocation holds both PCM chunks, and the second chunk starts OGG_CHUNK_BYTES into
        // it.
        channel.pcmBlock = new uint8_t[2 * OGG_CHUNK_BYTES];
        channel.pcm[0] = channel.pcmBlock;
        channel.pcm[1] = channel.pcmBlock + OGG_CHUNK_BYTES;
        ASSERT_TRUE(channel.Open(nullptr));
        // Turns frames into byte offsets in the reference. In stereo a frame is 4 bytes, so frame
        // 4097 starts at byte 16388.
        const int64_t frameBytes = 2 * file.channels;
        // The order makes the same open channel seek backwards, from the middle to 0, as well as
        // forwards. The last entry is the end itself, which is a valid target with nothing left to
        // read.
        for (int64_t frame : {file.frames / 2, (int64_t)0, (int64_t)1, (int64_t)4097, file.frames - 100, file.frames}) {
            SCOPED_TRACE(std::string(file.name) + " frame " + std::to_string(frame));
            ASSERT_TRUE(Ogg_SeekFrame(channel, frame));
            EXPECT_EQ(ov_pcm_tell(&channel.vf), frame);
            char chunk[4096];
            int bitstream = 0;
            const long got = ov_read(&channel.vf, chunk, sizeof chunk, &bitstream);
            // A read gives at most what one packet holds.
            const size_t at = (size_t)(frame * frameBytes);
            // Data must come exactly when the offset lies before the end. At file.frames the
            // offset equals the reference size, so the read has to give nothing.
            ASSERT_EQ(got > 0, at < reference.size());
            // Keeps the comparison below inside the reference. The max turns a negative error
            // result into 0 before it is used as a size.
            ASSERT_LE((size_t)std::max(got, 0L), reference.size() - at);
            EXPECT_EQ(memcmp(chunk, reference.data() + at, (size_t)std::max(got, 0L)), 0);
        }
        EXPECT_FALSE(Ogg_SeekFrame(channel, file.frames + 1));
    }
}


TEST_F(OggEngineTest, DecompressOnLoadGivesABufferOfEverySample) {
    int32_t id = AddOggSound(kOggStereo);
    CAudioAsset* sound = Audio_GetSound(id);
    // The caller owns the returned buffer, which is why the test deletes it; 0 means that none was
    // made.
    uint32_t buffer = DecompressOgg(sound);
    ASSERT_NE(buffer, 0u);
    audio::BufferInfo info = audio::Device().GetBufferInfo(buffer);
    EXPECT_EQ(info.size, kOggStereo.frames * kOggStereo.channels * 2);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.frequency, kOggStereo.rate);
    audio::Device().DeleteBuffer(buffer);

    // An asset without compressed data gives 0 and no buffer.
    CAudioAsset empty;
    EXPECT_EQ(DecompressOgg(&empty), 0u);
}

TEST_F(OggEngineTest, HeaderProbeFillsLengthRateAndChannels) {
    // The same probe has to work on data held in memory and on a file on disk.
    for (bool fromFile : {false, true}) {
        CAudioAsset* sound = Audio_GetSound(AddOggSound(kOggMono, fromFile));
        EnsureOggInfo(sound);
        EXPECT_EQ(sound->sampleRate, kOggMono.rate);
        EXPECT_EQ(sound->channels, 1);
        EXPECT_EQ(sound->totalSamples, kOggMono.frames);
        // The length is in seconds, frames divided by rate, and this file lasts half a second.
        EXPECT_FLOAT_EQ(sound->length, 0.5f);
    }
}

TEST_F(OggEngineTest, StreamedVoicePlaysToTheEndAndIsReleased) {
    for (bool fromFile : {false, true}) {
        int32_t voiceId = Audio_PlaySimpleSound(AddOggSound(kOggMono, fromFile), 1, 0);
        ASSERT_GE(voiceId, AUDIO_VOICE_BASE);
        // The pointer is kept because the record outlives the voice: active is read from it after
        // the id has stopped answering.
        CSoundInstance* voice = VoiceRecord(voiceId);
        ASSERT_TRUE(voice && voice->ogg);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(PlaysUntilQuiet(voiceId)) << (fromFile ? "file" : "memory");
        // Half a second of sound is never over sooner, however fast the machine.
        const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The bound is 0.4 rather than the full 0.5 because the clock starts after the play call
        // and the end is noticed in steps.
        EXPECT_GE(played, 0.4) << (fromFile ? "file" : "memory");
        EXPECT_FALSE(voice->active);
        EXPECT_EQ(Audio_FindInstance(voiceId), nullptr);
    }
}

TEST_F(OggEngineTest, LoopingStreamKeepsPlayingPastItsEnd) {
    int32_t voiceId = Audio_PlaySimpleSound(AddOggSound(kOggMono), 1, 1);
    ASSERT_GE(voiceId, AUDIO_VOICE_BASE);
    // Three times its length, and more than one pass played out (one pass
    // is three chunks of mono), however late the stream thread runs.
    const auto start = std::chrono::steady_clock::now();
    // Looks the channel up afresh on each call by the voice's source. Without a channel the count
    // is 0, so the wait simply goes on.
    auto passes = [voiceId] {
        SOggChannel* channel = g_OggAudio.FindChannel(VoiceRecord(voiceId)->sourceIndex, -1);
        return channel ? channel->buffersDone : 0;
    };
    TickUntil([&] {
        const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Also leaves the wait when the voice has ended, so that failure shows at the assertion
        // below and does not use up the whole patience. The 1.6 seconds are a little over three
        // passes of 0.5.
        return !Audio_IsPlaying(voiceId) || (played >= 1.6 && passes() > 3);
    });
    ASSERT_TRUE(Audio_IsPlaying(voiceId));
    SOggChannel* channel = g_OggAudio.FindChannel(VoiceRecord(voiceId)->sourceIndex, -1);
    ASSERT_NE(channel, nullptr);
    EXPECT_GT(channel->buffersDone, 3);
    // The position counts within the current pass, so it stays between 0 and 0.5 however many
    // passes have gone by.
    float position = Audio_GetTrackPos(voiceId);
    EXPECT_GE(position, 0.0f);
    EXPECT_LE(position, 0.5f);
    // A looping stream does not run out, so it has to be stopped; the voice must then be released
    // as for a sound that ends.
    Audio_StopSound(voiceId);
    EXPECT_TRUE(PlaysUntilQuiet(voiceId));
}

TEST_F(OggEngineTest, SeekingAPausedStreamLeavesItPaused) {
    int32_t voiceId = Audio_PlaySimpleSound(AddOggSound(kOggMono), 1, 1);
    // The stream has to be running before the pause, or this would test a pause made ahead of the
    // start, which the next test covers.
    RunFramesUntilStarted(voiceId);
    Audio_PauseSound(voiceId);
    EXPECT_EQ(SourceStateOf(voiceId), audio::SourceState::Paused);
    Audio_SetTrackPos(voiceId, 0.25);
    // Gives the stream thread time to act on the seek. Refilling the source at the new place must
    // not set it playing again.
    RunFrames(6);
    EXPECT_EQ(SourceStateOf(voiceId), audio::SourceState::Paused);
    // Nothing moves while paused, so the position can be held to a hundredth of a second.
    EXPECT_NEAR(Audio_GetTrackPos(voiceId), 0.25, 0.01);
    Audio_ResumeSound(voiceId);
    EXPECT_EQ(SourceStateOf(voiceId), audio::SourceState::Playing);
}

// A play is started by the stream thread some time after the call returns. A stop or pause made in
// between must still hold once the thread takes the play up.
TEST_F(OggEngineTest, AStopOrPauseBeforeTheStreamStartsIsKept) {
    int32_t id = AddOggSound(kOggMono);
    int32_t stopped = Audio_PlaySimpleSound(id, 1, 1);
    Audio_StopInstance(VoiceRecord(stopped), true);  // before the stream thread took the play
    EXPECT_TRUE(PlaysUntilQuiet(stopped)) << "a looping voice ends only when its stop is kept";

    int32_t paused = Audio_PlaySimpleSound(id, 1, 1);
    Audio_PauseSound(paused);
    // Waits until the thread has taken the play. The source must then come up as paused, while the
    // voice still counts as playing.
    RunFramesUntilStarted(paused);
    EXPECT_EQ(SourceStateOf(paused), audio::SourceState::Paused);
    EXPECT_TRUE(Audio_IsPlaying(paused));
}

TEST_F(OggEngineTest, AMissingFileReleasesItsVoice) {
    int32_t id = AddOggSound(kOggMono, true);
    // Replaces the path after the asset was made, so the play is accepted and the file turns out
    // to be missing when it is opened.
    Audio_GetSound(id)->resolvedPath = std::string(KORVANE_OGG_DIR) + "/no_such_file.ogg";
    // Looping: only the release can end it.
    int32_t voiceId = Audio_PlaySimpleSound(id, 1, 1);
    ASSERT_GE(voiceId, AUDIO_VOICE_BASE);
    EXPECT_TRUE(PlaysUntilQuiet(voiceId));
}

// Damage done to a good file's bytes.
struct Damage {
    const char* name;
    // A plain function pointer, so the entries below must be lambdas that capture nothing.
    void (*apply)(std::vector<uint8_t>& bytes);
};

const Damage kDamages[] = {
    {"Empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"HeaderOnly", [](std::vector<uint8_t>& b) { b.resize(40); }},
    {"CutInHalf", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    {"CutNearTheEnd", [](std::vector<uint8_t>& b) { b.resize(b.size() - 7); }},
    {"NoiseInTheMiddle",
     [](std::vector<uint8_t>& b) {
         // Alters every seventh byte of the middle third. The mask is the low byte of i * 131,
         // which is 0 when i is a multiple of 256, so those bytes stay as they were.
         for (size_t i = b.size() / 3; i < b.size() * 2 / 3; i += 7) b[i] ^= (uint8_t)(i * 131);
     }},
    {"NoiseInTheCodebooks",
     [](std::vector<uint8_t>& b) {
         // Stays within bytes 200 to 2999 and within the file. The mask is not zero, so each byte
         // touched really changes.
         for (size_t i = 200; i < 3000 && i < b.size(); i += 5) b[i] ^= 0x5a;
     }},
    {"LastPageLengthWrong",
     [](std::vector<uint8_t>& b) {
         // Walks backwards to the last page. An Ogg page header has at least 27 bytes, so starting
         // below size - 27 keeps the marker compare and the writes up to offset 13 inside the
         // data. The file must be longer than 27 bytes for the start to be valid.
         for (size_t i = b.size() - 27; i-- > 0;) {
             if (memcmp(&b[i], "OggS", 4) == 0) {
                 for (int k = 6; k < 14; ++k) b[i + k] = 0xff;  // granule position -1
                 break;
             }
         }
     }},
    {"AllZero", [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.end(), 0); }},
};

class OggDamageTest : public OggEngineTest, public testing::WithParamInterface<Damage> {};

// Takes each damaged file through whole decoding, loading into a buffer, the header probe and
// streaming. Either success or failure is accepted at the first steps; what counts is that the
// results stay bounded and the voice ends.
TEST_P(OggDamageTest, FailsCleanlyWhetherDecodedOrStreamed) {
    for (const OggTestFile& file : {kOggMono, kOggStereo}) {
        std::vector<uint8_t> bytes = ReadBytes(OggPath(file));
        GetParam().apply(bytes);
        OggPcm pcm;
        if (Ogg_DecodeWhole(bytes.data(), (uint32_t)bytes.size(), "damaged", &pcm)) {
            // A decoder may still make sound of damaged data, but not more than twice what the
            // good file holds. The last factor 2 is that allowance, the one before it the bytes
            // per sample.
            EXPECT_LE((int64_t)pcm.bytes.size(), file.frames * file.channels * 2 * 2);
        }
        // The asset only points at its data and the stream thread reads it later, so the bytes are
        // moved into the fixture's store. From here on kept is used, since bytes has been moved
        // from.
        auto& kept = m_files.emplace_back(std::move(bytes));
        // Adds the good file's asset first and then points it at the damaged bytes, before
        // anything has read it.
        int32_t id = AddOggSound(file);
        CAudioAsset* sound = Audio_GetSound(id);
        sound->compressedData = kept.data();
        sound->compressedLength = (uint32_t)kept.size();
        uint32_t buffer = DecompressOgg(sound);
        if (buffer) audio::Device().DeleteBuffer(buffer);
        EnsureOggInfo(sound);
        // Unknown (-1) when the header cannot be read; never negative else.
        EXPECT_TRUE(sound->length == -1.0f || sound->length >= 0.0f) << sound->length;
        int32_t voiceId = Audio_PlaySimpleSound(id, 1, 0);
        EXPECT_TRUE(PlaysUntilQuiet(voiceId)) << GetParam().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, OggDamageTest, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OggMessages, LinesAreCutAndTheQueueStopsAtItsLimit) {
    COggThread thread;
    // No thread runs in this test, so the lock that the message queue uses is made by hand.
    thread.lock = std::make_unique<Mutex>("OggMutex");
    std::string longLine(300, 'x');
    thread.QueueMessage("%s", longLine.c_str());
    EXPECT_EQ(strlen(thread.messages), 255u);
    EXPECT_TRUE(thread.messagePending);
    // Together with the first line that makes eleven tries. Eight lines of 255 come to 2040
    // characters; a ninth would need 2295, beyond the 2047 that fit, so it is dropped whole.
    for (int i = 0; i < 10; ++i) thread.QueueMessage("%s", longLine.c_str());
    EXPECT_LE(strlen(thread.messages), 2047u);
    EXPECT_EQ(strlen(thread.messages), 255u * 8);  // the ninth line no longer fits whole
    // A dropped line does not close the queue: these 6 characters bring it to 2046, which still
    // fits.
    thread.QueueMessage("short\n");
    EXPECT_EQ(strlen(thread.messages), 255u * 8 + 6);
    thread.FlushMessages();
    EXPECT_EQ(thread.messages[0], '\0');
    EXPECT_FALSE(thread.messagePending);
}

}  // namespace
