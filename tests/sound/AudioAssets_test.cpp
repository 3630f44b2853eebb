/*
 * Builds small game images and audio group files in memory, hands them to the audio loaders and
 * checks the sounds, groups and failure messages that come out. A test describes its chunks, the
 * fixture writes them into an image it keeps for the whole test, and the loaders take the sound
 * list, then the groups, then the audio data. Audio_PrepareSounds must follow a successful load
 * before buffers exist. Group tests add a file in the game folder, wait for its loader thread and
 * then tick the engine, since the tick is what turns the group to loaded and posts the event. The
 * damaged cases change a few bytes of a good image or file and expect a refusal that leaves
 * nothing half loaded.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "imagewriter/ImageWriter.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "sound/AudioFixture.h"
#include "sound/Audio_Emitter.h"
#include "sound/Audio_Group.h"
#include "sound/Audio_Load.h"
#include "support/ConsoleCapture.h"
#include "support/PostedAsyncEvents.h"
#include "support/TempGameFolders.h"

namespace {

// Bytes that stand for an Ogg Vorbis file: kept, never decoded here.
const std::vector<uint8_t> kOggBytes = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0};


// What a test wants in its image. With no sounds or no groups that chunk is left out altogether,
// which is how the case of a game without groups is made; the audio chunk is written even when it
// has no files.
struct Chunks {
    std::vector<SoundRecord> sounds;
    std::vector<const char*> groups;
    std::vector<std::vector<uint8_t>> files;
};

class AudioAssets : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        folders.Create();
        // Events posted by an earlier test would upset the exact event counts checked here, so the
        // list starts empty.
        Async_FreePending();
    }
    void TearDown() override {
        AudioEngineTest::TearDown();  // shut-down frees what the image holds
        // The image vector dies with the fixture, so the global pointer to it is cleared, but not
        // before the engine has shut down.
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
        // The failure text outlives the load that set it; a test of refused chunks must not leave
        // it for the next test.
        Chunk_ClearFailure();
        folders.Remove();
    }

    // Writes the chunks into an image and hands them to the three loaders.
    bool LoadChunks(const Chunks& c) {
        ImageWriter w;
        if (!c.sounds.empty()) WriteChunk_SOND(w, c.sounds);
        if (!c.groups.empty()) WriteChunk_AGRP(w, c.groups);
        WriteChunk_AUDO(w, c.files);
        // Kept in the fixture and not in a local, because the loaders get pointers into these
        // bytes and the sounds go on using them after this method returns.
        image = w.Finish();
        return LoadImage();
    }
    // Separate from LoadChunks so that a test can spoil the finished image before loading it.
    bool LoadImage() {
        g_LoadedImage.data = image.data();
        g_LoadedImage.size = image.size();
        ImageWriterView view(image);
        // The order matters: the audio loader checks the entry numbers that the sounds give, so
        // the sounds must already be loaded when it runs.
        for (const char* tag : {"SOND", "AGRP", "AUDO"}) {
            uint32_t offset = 0, length = 0;
            // An absent chunk is no failure; its loader is simply not called.
            if (!view.Find(tag, &offset, &length)) continue;
            uint8_t* payload = image.data() + offset;
            bool ok = strcmp(tag, "SOND") == 0   ? Audio_Load(payload, length, image.data())
                      : strcmp(tag, "AGRP") == 0 ? AudioGroup_Load(payload, length, image.data())
                                                 : Audio_WAVs(payload, length, image.data(), image.size(), 0);
            // Stops at the first refusal, so the failure text still names the chunk that caused
            // it.
            if (!ok) return false;
        }
        return true;
    }

    // Finds chunks in a finished image.
    struct ImageWriterView {
        // Holds a reference and copies nothing: the image must outlive the view and must not be
        // resized while it is used.
        explicit ImageWriterView(const std::vector<uint8_t>& bytes) : bytes(bytes) {}
        bool Find(const char* tag, uint32_t* offset, uint32_t* length) const {
            // The walk starts behind the image's own 8-byte header. Each chunk is a 4-byte tag, a
            // 4-byte payload size and the payload, and the condition keeps the tag and size inside
            // the image before they are read.
            for (size_t at = 8; at + 8 <= bytes.size();) {
                uint32_t size = 0;
                memcpy(&size, &bytes[at + 4], 4);
                if (memcmp(&bytes[at], tag, 4) == 0) {
                    *offset = (uint32_t)at + 8;
                    *length = size;
                    return true;
                }
                // A chunk at 8 with size 20 has its payload at 16, and the next chunk starts at
                // 36.
                at += 8 + size;
            }
            return false;
        }
        const std::vector<uint8_t>& bytes;
    };

    // The group's number is part of the file name, so group 1 is looked for as audiogroup1.dat in
    // the game folder.
    void WriteGroupFile(int group, const std::vector<uint8_t>& bytes) {
        std::ofstream(folders.game + "/audiogroup" + std::to_string(group) + ".dat", std::ios::binary)
            .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }

    // Runs the loader to its end; the group turns Loaded only at a tick.
    void WaitForLoader(int group) {
        CAudioGroup* record = g_Audio.groups[group].get();
        // The loader is there only after a Load that was accepted, so call this after one. A
        // failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(record->loader);
        patience::Eventually([record] { return !record->loader->IsRunning(); }, std::chrono::milliseconds(2));
        // The wait may give up without the thread having ended, so the result is checked again
        // here.
        ASSERT_FALSE(record->loader->IsRunning());
    }

    GameFolders folders;
    std::vector<uint8_t> image;
};

// Makes a sound record for the image. The file name is the same for all of them, and the test of
// sound kinds expects to read it back.
SoundRecord Sound(const char* name, uint32_t flags, int32_t audioIndex, uint32_t group = 0, float volume = 1.0f) {
    SoundRecord s;
    s.name = name;
    s.flags = flags;
    s.audioIndex = audioIndex;
    s.group = group;
    s.volume = volume;
    s.fileName = "file.ext";
    return s;
}

// The table of sound kinds and the fields each one gives.
struct KindCase {
    // The record goes into the image; the other fields are what the loaded sound must show.
    SoundRecord record;
    uint8_t streamed, compressed, decompress;
    bool buffer;          // an output buffer after preparation
    bool compressedData;  // the Ogg bytes kept
};

// The flags choose the kind: 101 is a plain wave, and 0 and 250 end up the same; 100 and 7 are
// streamed and name no audio entry; 102 stays compressed; 103 is marked to be decompressed on
// load.
TEST_F(AudioAssets, EachKindOfSoundGetsItsFields) {
    std::vector<uint8_t> wave = WriteToneWave(440, 0.5);
    const KindCase cases[] = {
        {Sound("wave", 101, 0, 0, 0.5f), 0, 0, 0, true, false},
        {Sound("older", 0, 0), 0, 0, 0, true, false},
        {Sound("above", 250, 0), 0, 0, 0, true, false},
        {Sound("streamed", 100, -1), 1, 1, 0, false, false},
        {Sound("olderStreamed", 7, -1), 1, 1, 0, false, false},
        {Sound("ogg", 102, 1), 0, 1, 0, false, true},
        {Sound("decoded", 103, 1), 0, 0, 1, false, true},
    };
    Chunks chunks;
    for (const KindCase& c : cases) chunks.sounds.push_back(c.record);
    // The order is what the records count on: audio index 0 is the wave and 1 the Ogg bytes.
    chunks.files = {wave, kOggBytes};
    ASSERT_TRUE(LoadChunks(chunks)) << Chunk_LastFailure();
    Audio_PrepareSounds();

    ASSERT_EQ(Audio_Count(), (int32_t)std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const KindCase& c = cases[i];
        const CAudioAsset* asset = Audio_GetSound((int32_t)i);
        ASSERT_TRUE(asset) << c.record.name;
        SCOPED_TRACE(c.record.name);
        EXPECT_STREQ(Audio_NameAt((int32_t)i), c.record.name);
        EXPECT_EQ(asset->streamed, c.streamed);
        EXPECT_EQ(asset->compressed, c.compressed);
        EXPECT_EQ(asset->decompressOnLoad, c.decompress);
        EXPECT_EQ(asset->gain, c.record.volume);
        EXPECT_EQ(asset->pitch, 1.0f);
        EXPECT_EQ(asset->audioIndex, c.record.audioIndex);
        // The image has no group chunk, so the default group is the one expected.
        EXPECT_EQ(asset->group, 0);
        // The length is not worked out by loading or preparing; -1 marks it as not yet known.
        EXPECT_EQ(asset->length, -1.0f);
        EXPECT_EQ(asset->fileName, "file.ext");
        // A sound with no output buffer may hold 0 or a negative number here, so the test asks for
        // a positive one and not for a nonzero one.
        EXPECT_EQ(asset->alBuffer > 0, c.buffer);
        EXPECT_EQ(asset->compressedData != nullptr, c.compressedData);
        if (c.compressedData) {
            EXPECT_EQ(asset->compressedLength, kOggBytes.size());
            EXPECT_EQ(memcmp(asset->compressedData, kOggBytes.data(), kOggBytes.size()), 0);
        }
        EXPECT_EQ(Audio_GetType((int32_t)i), c.streamed ? 1 : 0);
    }
    // Playing the first sound shows that the buffer made from the wave can really be used.
    EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(0, 1, 0)));
}

TEST_F(AudioAssets, LookupsByNameAndIdAndLengths) {
    Chunks chunks;
    chunks.sounds = {Sound("twin", 101, 0), Sound("other", 101, 0), Sound("twin", 101, 1)};
    // An absent record still takes up its index, so the count is 4 while index 3 has no sound
    // behind it.
    chunks.sounds.push_back(SoundRecord{.present = false});
    chunks.files = {WriteToneWave(440, 0.5), WriteToneWave(440, 0.25)};
    ASSERT_TRUE(LoadChunks(chunks));
    Audio_PrepareSounds();
    EXPECT_EQ(Audio_Find("twin"), 2);  // the later of two equal names
    EXPECT_EQ(Audio_Find("Twin"), -1);
    EXPECT_EQ(Audio_Count(), 4);
    EXPECT_EQ(Audio_GetSound(3), nullptr);
    EXPECT_EQ(Audio_NameAt(3), nullptr);
    EXPECT_FALSE(Audio_Exists(3));
    EXPECT_STREQ(Audio_GetName(1), "other");
    EXPECT_STREQ(Audio_GetName(3), "<undefined>");
    // A voice handle works as well as a sound index and gives the name of the sound it plays.
    EXPECT_STREQ(Audio_GetName(Audio_PlaySimpleSound(1, 1, 1)), "other");

    EXPECT_FLOAT_EQ(Audio_SoundLength(0), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetSound(0)->length, 0.5f);  // kept once computed
    // The wave cannot hold a part of a sample, so it falls short of a quarter second by less than
    // one sample, about 0.25 / 5512 = 0.000045 s, which the tolerance of 0.0001 allows.
    EXPECT_NEAR(Audio_SoundLength(2), 0.25f, 1e-4);  // 5512 whole samples
    EXPECT_EQ(Audio_SoundLength(3), -1.0f);
    // A start offset at or beyond the length is refused.
    Audio_SetTrackPos(2, 0.3);
    // The sound lasts 0.25 s, so 0.3 is turned down and the offset stays at its earlier value of
    // 0.
    EXPECT_EQ(Audio_GetTrackPos(2), 0.0f);
    Audio_SetTrackPos(2, 0.1);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(2), 0.1f);
}

// The record asks for group 3, but without a group chunk it lands in group 0, which counts as
// loaded from the start and cannot be loaded again.
TEST_F(AudioAssets, WithoutGroupsEverySoundIsInTheDefaultGroup) {
    Chunks chunks;
    chunks.sounds = {Sound("a", 101, 0, 3)};
    chunks.files = {WriteToneWave(440, 0.1)};
    ASSERT_TRUE(LoadChunks(chunks));
    Audio_PrepareSounds();
    EXPECT_EQ(Audio_GetSound(0)->group, 0);
    EXPECT_TRUE(CAudioGroupTable::IsLoaded(0));
    EXPECT_FALSE(CAudioGroupTable::Load(0));
    EXPECT_EQ(CAudioGroupTable::GetProgress(0), 100.0);
    EXPECT_STREQ(CAudioGroupTable::GetName(1), "<undefined>");
}

// Three groups: the default one with two sounds, group 1 with two sounds whose audio is in a file
// of its own, and group 2 with none. A failed load in the set-up keeps the test body from running.
class AudioGroups : public AudioAssets {
protected:
    void SetUp() override {
        AudioAssets::SetUp();
        Chunks chunks;
        // For a sound of group 1 the audio index counts the entries of that group's file. That is
        // why index 1 is accepted although the image itself holds a single entry.
        chunks.sounds = {Sound("main", 101, 0), Sound("inGroup", 101, 0, 1), Sound("alsoInGroup", 101, 1, 1),
                         Sound("empty", 101, 0, 0)};
        chunks.groups = {"audiogroup_default", "music", "nothing"};
        chunks.files = {WriteToneWave(440, 0.5)};
        ASSERT_TRUE(LoadChunks(chunks)) << Chunk_LastFailure();
        Audio_PrepareSounds();
    }
    // Two entries, as the two sounds of the group name entries 0 and 1. Each lasts a second, which
    // tells them apart from the half second of the wave in the image.
    void WriteGoodGroupFile() { WriteGroupFile(1, WriteAudioGroupFile({WriteToneWave(220, 1.0), WriteToneWave(330, 1.0)})); }
};

TEST_F(AudioGroups, AGroupLoadsOnItsThreadAndReportsAtTheNextTick) {
    EXPECT_STREQ(CAudioGroupTable::GetName(1), "music");
    EXPECT_EQ(g_Audio.groups[1]->soundCount, 2);
    // The group lists its sounds in the order of the sound chunk, as pointers to the very same
    // assets.
    EXPECT_EQ(g_Audio.groups[1]->sounds, (std::vector<CAudioAsset*>{Audio_GetSound(1), Audio_GetSound(2)}));
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr);  // not in the image's entries
    {
        // The block ends this capture before the next one begins, so the text checked later holds
        // the messages of the load alone.
        ReleaseConsoleCapture console;
        EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), -1);
        EXPECT_EQ(console.Text(), "inGroup: Audio Group 1 is not loaded\n");
    }
    EXPECT_FALSE(CAudioGroupTable::Load(2));  // no sounds
    WriteGoodGroupFile();
    ReleaseConsoleCapture console;
    ASSERT_TRUE(CAudioGroupTable::Load(1));
    EXPECT_FALSE(CAudioGroupTable::Load(1));  // already loading
    WaitForLoader(1);
    // The thread is done, but until the engine ticks the group does not count as loaded and no
    // event is posted. Scripts therefore never see the change in the middle of a step.
    EXPECT_EQ(CAudioGroupTable::GetProgress(1), 100.0);
    EXPECT_FALSE(CAudioGroupTable::IsLoaded(1));
    EXPECT_TRUE(PostedAsyncEvents().empty());

    SoundTick();
    EXPECT_TRUE(CAudioGroupTable::IsLoaded(1));
    ASSERT_EQ(PostedAsyncEvents().size(), 1u);
    EXPECT_EQ(PostedAsyncEvents()[0].subtype, 72);
    // The whole map is compared, so an extra or missing key fails too. The group's number arrives
    // as text.
    EXPECT_EQ(PostedAsyncEvents()[0].entries, (std::map<std::string, std::string>{{"type", "audiogroup_load"}, {"group_id", "1"}}));
    SoundTick();
    EXPECT_EQ(PostedAsyncEvents().size(), 1u);  // once per load
    EXPECT_FALSE(CAudioGroupTable::Load(1));
    // The two refused calls, one during the load and one after it, print nothing.
    EXPECT_EQ(console.Text(), "Audio group 1 -> Loading...\nAudio group 1 -> Loaded\n");

    // The buffers of the group's sounds are made by the group's own load; Audio_PrepareSounds is
    // not called again.
    EXPECT_GT(Audio_GetSound(1)->alBuffer, 0);
    EXPECT_FLOAT_EQ(Audio_SoundLength(2), 1.0f);
    EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(1, 1, 1)));
}

TEST_F(AudioGroups, EachPlayRefusesASoundOfAnUnloadedGroupWithItsOwnResult) {
    int32_t emitter = Audio_CreateEmitter();
    // The three calls run while the array is filled, in the order written. Their failure values
    // differ: -1 from the simple play, 0 from the other two.
    struct {
        const char* play;
        int32_t result;
    } cases[] = {
        {"simple", Audio_PlaySimpleSound(1, 1, 0)},
        {"at", Audio_PlaySoundAt(1, 0, 0, 0, 100, 1000, 1, 0, 1)},
        {"emitter", Audio_PlaySound(emitter, 1, 0, 1)},
    };
    EXPECT_EQ(cases[0].result, -1);
    EXPECT_EQ(cases[1].result, 0);
    EXPECT_EQ(cases[2].result, 0);
    // A refused play must not use up a voice either.
    EXPECT_TRUE(g_Audio.voices.empty());
}

TEST_F(AudioGroups, UnloadWaitsUntilTheGroupIsSilent) {
    EXPECT_FALSE(CAudioGroupTable::Unload(1));  // not loaded
    WriteGoodGroupFile();
    ASSERT_TRUE(CAudioGroupTable::Load(1));
    WaitForLoader(1);
    SoundTick();
    int32_t voice = Audio_PlaySimpleSound(1, 1, 1);
    int32_t mainVoice = Audio_PlaySimpleSound(0, 1, 1);
    // The handle is read before the unload, which later sets the field to -1, so that the device
    // can still be asked about it.
    int32_t buffer = Audio_GetSound(1)->alBuffer;

    ASSERT_TRUE(CAudioGroupTable::Unload(1));
    // The voice counts as stopped at once, although its sound is still fading out and needs the
    // buffer.
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_TRUE(Audio_IsPlaying(mainVoice));
    EXPECT_EQ(g_Audio.groups[1]->state, CAudioGroup::Unloading);
    SoundTick();
    SoundTick();  // the soft stop ends here
    // After two ticks the fade is over, but the buffer must outlast the voice that uses it, so the
    // group is freed no sooner than the third tick.
    EXPECT_EQ(g_Audio.groups[1]->state, CAudioGroup::Unloading);
    EXPECT_TRUE(audio::Device().IsBuffer((uint32_t)buffer));
    SoundTick();
    EXPECT_EQ(g_Audio.groups[1]->state, CAudioGroup::Unloaded);
    EXPECT_FALSE(audio::Device().IsBuffer((uint32_t)buffer));
    EXPECT_EQ(Audio_GetSound(1)->alBuffer, -1);
    EXPECT_EQ(g_Audio.groups[1]->fileData, nullptr);

    // It loads again.
    ASSERT_TRUE(CAudioGroupTable::Load(1));
    WaitForLoader(1);
    SoundTick();
    EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(2, 1, 1)));
    // One event for each of the two loads; the unload posts none.
    EXPECT_EQ(PostedAsyncEvents().size(), 2u);
}

TEST_F(AudioGroups, GroupGainAndStopReachOnlyTheGroupsSounds) {
    WriteGoodGroupFile();
    ASSERT_TRUE(CAudioGroupTable::Load(1));
    WaitForLoader(1);
    SoundTick();
    int32_t inGroup = Audio_PlaySimpleSound(1, 1, 1);
    int32_t outside = Audio_PlaySimpleSound(0, 1, 1);
    Audio_GroupSetGain(1, 0.25, 0);
    // The gain reaches both sounds of the group, including sound 2, which is not playing, and
    // leaves sound 0 of the default group alone.
    EXPECT_EQ(Audio_SoundGetGain(1), 0.25f);
    EXPECT_EQ(Audio_SoundGetGain(2), 0.25f);
    EXPECT_EQ(Audio_SoundGetGain(0), 1.0f);
    EXPECT_FALSE(Audio_GroupIsSilent(1));
    Audio_StopGroup(1);
    EXPECT_FALSE(Audio_IsPlaying(inGroup));
    EXPECT_TRUE(Audio_IsPlaying(outside));
}

struct BadGroupFile {
    const char* name;
    // Makes the file's bytes. An empty result means that no file is written, which is the missing
    // file case.
    std::vector<uint8_t> (*make)();
    const char* message;
};

std::vector<uint8_t> GoodFile() { return WriteAudioGroupFile({WriteToneWave(220, 0.1), WriteToneWave(330, 0.1)}); }
// Overwrites four bytes of a good file and keeps its size, so a case differs from a loadable file
// in that one field.
std::vector<uint8_t> Patched(size_t at, uint32_t value) {
    std::vector<uint8_t> file = GoodFile();
    memcpy(&file[at], &value, 4);
    return file;
}

class AudioBadGroupFiles : public AudioGroups, public testing::WithParamInterface<BadGroupFile> {};

TEST_P(AudioBadGroupFiles, AreRefusedWithTheirMessage) {
    std::vector<uint8_t> file = GetParam().make();
    if (!file.empty()) WriteGroupFile(1, file);
    ReleaseConsoleCapture console;
    // The refusal comes from Load itself, so there is no thread to wait for and no tick is needed
    // before the checks.
    EXPECT_FALSE(CAudioGroupTable::Load(1));
    EXPECT_EQ(console.Text(), GetParam().message);
    EXPECT_EQ(g_Audio.groups[1]->state, CAudioGroup::Unloaded);
    EXPECT_EQ(g_Audio.groups[1]->fileData, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr);  // nothing points into the refused file
    EXPECT_EQ(CAudioGroupTable::GetProgress(1), 0.0);
    // A good file loads afterwards.
    WriteGoodGroupFile();
    // A refusal leaves the group ready for another try. The loader started here is not waited for,
    // so the shut-down may meet it still running.
    EXPECT_TRUE(CAudioGroupTable::Load(1));
}

constexpr const char* kFormatError = "Format error loading audiogroup1.dat\n";
// The patched places follow the file's layout: chunk tag at 8, chunk length at 12, entry count at
// 16, offset of the first entry at 20. The last case is a well-formed file with one entry, refused
// because a sound of the group names entry 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBadGroupFiles,
    testing::Values(
        BadGroupFile{"Missing", [] { return std::vector<uint8_t>(); }, "Failed to load audiogroup1.dat\n"},
        BadGroupFile{"WrongTag", [] { return Patched(8, 0x41414141); }, kFormatError},
        BadGroupFile{"ChunkLengthZero", [] { return Patched(12, 0); }, kFormatError},
        BadGroupFile{"ChunkPastTheEnd", [] { return Patched(12, 0x10000000); }, kFormatError},
        BadGroupFile{"Short", [] { return std::vector<uint8_t>{'F', 'O', 'R', 'M', 0, 0}; }, kFormatError},
        BadGroupFile{"CountPastTheChunk", [] { return Patched(16, 0x01000000); }, kFormatError},
        BadGroupFile{"EntryOffsetPastTheEnd", [] { return Patched(20, 0x7fffff00); }, kFormatError},
        BadGroupFile{"EntryLengthPastTheEnd",
                     [] {
                         std::vector<uint8_t> file = GoodFile();
                         uint32_t entry = 0;
                         memcpy(&entry, &file[20], 4);
                         // The entry starts with its length. Adding 4 and 0xfffffff0 to the
                         // entry's offset in 32 bits wraps round to 12 below that offset, which
                         // looks as if it were inside the file, so the check has to hold without
                         // such a sum.
                         uint32_t huge = 0xfffffff0;
                         memcpy(&file[entry], &huge, 4);
                         return file;
                     },
                     kFormatError},
        BadGroupFile{"TooFewEntries", [] { return WriteAudioGroupFile({WriteToneWave(220, 0.1)}); }, kFormatError}),
    [](const testing::TestParamInfo<BadGroupFile>& info) { return std::string(info.param.name); });

struct BadChunk {
    const char* name;
    // Gets the image offsets of the two payloads, behind their tags and sizes, and damages one
    // field in place.
    void (*spoil)(std::vector<uint8_t>& image, uint32_t sond, uint32_t audo);
    const char* failure;
};

class AudioBadChunks : public AudioAssets, public testing::WithParamInterface<BadChunk> {};

// Writes the image without LoadChunks, because the damage has to happen between finishing the
// image and loading it.
TEST_P(AudioBadChunks, AreRefusedNamingTheRecord) {
    ImageWriter w;
    WriteChunk_SOND(w, {Sound("a", 101, 0), Sound("b", 101, 1)});
    WriteChunk_AUDO(w, {WriteToneWave(440, 0.1), WriteToneWave(440, 0.1)});
    image = w.Finish();
    uint32_t sond = 0, audo = 0, length = 0;
    ImageWriterView view(image);
    ASSERT_TRUE(view.Find("SOND", &sond, &length));
    ASSERT_TRUE(view.Find("AUDO", &audo, &length));
    GetParam().spoil(image, sond, audo);
    EXPECT_FALSE(LoadImage());
    EXPECT_EQ(std::string(Chunk_LastFailure()), GetParam().failure);
}

// The place is an offset from the start of the image, the same kind that the image's own offset
// lists hold, so the result of Get can be passed straight back in.
void Put(std::vector<uint8_t>& image, uint32_t at, uint32_t value) { memcpy(&image[at], &value, 4); }
uint32_t Get(const std::vector<uint8_t>& image, uint32_t at) {
    uint32_t v;
    memcpy(&v, &image[at], 4);
    return v;
}

// Both payloads start with a count and then a list of image offsets, so s + 8 is the offset of
// sound record 1 and a + 4 that of audio entry 0. A record starts with its name's offset and has
// its audio index at 32; an audio entry starts with its length. A count of 1000 needs a list of
// 4000 bytes, far more than the chunk has.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBadChunks,
    testing::Values(
        BadChunk{"SoundCountPastTheChunk", [](auto& im, uint32_t s, uint32_t) { Put(im, s, 1000); },
                 "Failed to load chunk SOND: the offset list runs past the chunk"},
        BadChunk{"SoundRecordOutsideTheImage", [](auto& im, uint32_t s, uint32_t) { Put(im, s + 8, 0xfffffff0); },
                 "Failed to load chunk SOND: sound record 1 lies outside the image"},
        BadChunk{"SoundNameOutsideTheImage",
                 [](auto& im, uint32_t s, uint32_t) { Put(im, Get(im, s + 4), 0xfffffff0); },
                 "Failed to load chunk SOND: a name of sound record 0 lies outside the image"},
        BadChunk{"AudioEntryPastTheImage",
                 [](auto& im, uint32_t, uint32_t a) { Put(im, Get(im, a + 4), 0x7ffffff0); },
                 "Failed to load chunk AUDO: audio entry 0 lies outside the data"},
        BadChunk{"AudioIndexPastTheEntries",
                 [](auto& im, uint32_t s, uint32_t) { Put(im, Get(im, s + 8) + 32, 7); },
                 "Failed to load chunk AUDO: a sound names audio entry 7 of 2"}),
    [](const testing::TestParamInfo<BadChunk>& info) { return std::string(info.param.name); });

TEST_F(AudioAssets, MalformedWaveDataLeavesTheSoundSilent) {
    std::vector<uint8_t> broken = WriteToneWave(440, 0.1);
    // Byte 8 of a RIFF file holds the form type, so this is no longer a wave although its sizes
    // still add up.
    memcpy(&broken[8], "JUNK", 4);
    Chunks chunks;
    chunks.sounds = {Sound("broken", 101, 0), Sound("truncated", 101, 1)};
    std::vector<uint8_t> truncated = WriteToneWave(440, 0.1);
    // Shorter than the headers of any PCM wave, so no sample is left.
    truncated.resize(30);
    chunks.files = {broken, truncated};
    // Loading succeeds because the chunk and its entries are in order; what is inside a wave is
    // looked at when the sounds are prepared.
    ASSERT_TRUE(LoadChunks(chunks));
    Audio_PrepareSounds();
    for (int32_t id : {0, 1}) {
        EXPECT_EQ(Audio_GetSound(id)->alBuffer, 0);
        int32_t voice = Audio_PlaySimpleSound(id, 1, 0);
        // Playing such a sound still hands out a voice handle, unlike a refused play, but nothing
        // sounds on it.
        EXPECT_GT(voice, 400000);
        EXPECT_FALSE(Audio_IsPlaying(voice));
    }
}

}  // namespace
