// Damaged Ogg sounds run by the real program: one whose last page claims
// 2^63 - 1 sample frames, marked to be decoded whole at load; one that
// declares samples but decodes none, played looping from memory and from a
// file and started in a looping sync group; one whose first audio page has
// an unknown version, in one-shot sync groups destroyed while they play; and
// one whose setup header has a bit flipped, streamed, looped and
// repositioned. The game starts, goes on without the sound that cannot be
// decoded, and ends; destroying a group does not wait for ever. The damaged
// files are fixtures of tests/hostile (damaged_fixtures.py).
#include "hostile/HostileGame.h"

namespace hostile {
namespace {

std::vector<uint8_t> Fixture(const char* name) { return ReadFileBytes((kCorpus / name).string()); }

SoundRecord OggSound(const char* name, uint32_t flags, int32_t audioIndex) {
    SoundRecord sound;
    sound.name = name;
    sound.fileName = name;
    sound.extension = ".ogg";
    sound.flags = flags;
    sound.audioIndex = audioIndex;
    return sound;
}

constexpr uint32_t kDecodeWholeAtLoad = 103, kCompressedInMemory = 102, kStreamedFromFile = 1;

// Runs the step code once the step count reaches the limit.
std::string AtStep(int step, const std::string& code) {
    return Set("steps", Var("steps") + "push.d 1\nadd.d.v\n") + Var("steps") + "push.d " + std::to_string(step) +
           "\nset.d.v ge\nbf not_yet\n" + code + "not_yet:\n";
}

Game HugeLength() {
    Game g;
    g.audio = {Fixture("ogg_huge_length.ogg")};
    g.sounds = {OggSound("huge.ogg", kDecodeWholeAtLoad, 0)};
    g.create = Print(Str("started")) + Drop(Call("audio_play_sound", {Num(0), Num(0), Num(0)})) +
               Print(Str("went on")) + Drop(Call("game_end"));
    return g;
}

Game NoSamples() {
    Game g;
    g.audio = {Fixture("ogg_no_samples.ogg")};
    g.sounds = {OggSound("silent.ogg", kCompressedInMemory, 0), OggSound("silent_file.ogg", kStreamedFromFile, -1)};
    g.create = Drop(Call("audio_play_sound", {Num(0), Num(0), Num(1)})) +
               Drop(Call("audio_play_sound", {Num(1), Num(0), Num(1)})) +
               Set("group", Call("audio_create_sync_group", {Num(1)})) +
               Drop(Call("audio_play_in_sync_group", {Var("group"), Num(0)})) +
               Drop(Call("audio_start_sync_group", {Var("group")})) + Set("steps", Num(0)) + Print(Str("playing"));
    g.step = AtStep(60, Drop(Call("audio_destroy_sync_group", {Var("group")})) + Print(Str("group destroyed")) +
                            Drop(Call("game_end")));
    return g;
}

void WriteStreamedFile(const fs::path& folder) {
    WriteFileBytes((folder / "silent_file.ogg").string(), Fixture("ogg_no_samples.ogg"));
}

std::string Increment(const std::string& name) { return Set(name, Var(name) + "push.d 1\nadd.d.v\n"); }

// Twenty rounds: a one-shot sync group of the sound whose first audio page
// has an unknown version is made, started, and destroyed 16 to 130 frames
// later.
Game SyncVersion() {
    Game g;
    g.audio = {Fixture("ogg_sync_version.ogg")};
    g.sounds = {OggSound("version.ogg", kCompressedInMemory, 0)};
    g.create = Set("round", Num(0)) + Set("steps", Num(0)) + Set("wait", Num(0)) + Set("group", Num(-1)) +
               Print(Str("playing"));
    g.step = Increment("steps") + Var("steps") + Var("wait") + "set.v.v ge\nbf not_yet\n" +
             Drop(Call("audio_destroy_sync_group", {Var("group")})) + Var("round") +
             "push.d 20\nset.d.v ge\nbf next_round\n" + Print(Str("rounds done")) + Drop(Call("game_end")) +
             "b not_yet\nnext_round:\n" + Set("group", Call("audio_create_sync_group", {Num(0)})) +
             Drop(Call("audio_play_in_sync_group", {Var("group"), Num(0)})) +
             Drop(Call("audio_start_sync_group", {Var("group")})) + Increment("round") + Set("steps", Num(0)) +
             Set("wait", Var("round") + "push.d 6\nmul.d.v\npush.d 10\nadd.d.v\n") + "not_yet:\n";
    return g;
}

// A code length of the setup header flipped: thirty rounds of the sound
// played looping from memory and from a file, each repositioned, after it
// was decoded whole at load; every open is refused and the game goes on.
Game SetupFlip() {
    Game g;
    g.audio = {Fixture("ogg_setup_flip.ogg")};
    g.sounds = {OggSound("flip.ogg", kCompressedInMemory, 0), OggSound("flip_file.ogg", kStreamedFromFile, -1),
                OggSound("flip_whole.ogg", kDecodeWholeAtLoad, 0)};
    g.create = Set("round", Num(0)) + Set("steps", Num(0)) + Print(Str("playing"));
    g.step = Increment("steps") + Var("steps") + "push.d 3\nset.d.v ge\nbf not_yet\n" + Set("steps", Num(0)) +
             Var("round") + "push.d 30\nset.d.v ge\nbf next_round\n" + Drop(Call("audio_stop_all")) +
             Print(Str("rounds done")) + Drop(Call("game_end")) + "b not_yet\nnext_round:\n" +
             Set("m", Call("audio_play_sound", {Num(0), Num(0), Num(1)})) +
             Drop(Call("audio_sound_set_track_position", {Var("m"), Num(0.25)})) +
             Set("f", Call("audio_play_sound", {Num(1), Num(0), Num(1)})) +
             Drop(Call("audio_sound_set_track_position", {Var("f"), Num(0.5)})) +
             Drop(Call("audio_play_sound", {Num(2), Num(0), Num(0)})) + Increment("round") + "not_yet:\n";
    return g;
}

void WriteFlippedFile(const fs::path& folder) {
    WriteFileBytes((folder / "flip_file.ogg").string(), Fixture("ogg_setup_flip.ogg"));
}

// What a case prints, and what the runtime logs, each in order.
struct OggCase {
    Case run;
    std::vector<std::string> logged;
};

const OggCase kOggCases[] = {
    {{"ogg_huge_length.win", HugeLength, {"started", "went on"}},
     {"Decoding ogg huge.ogg", "ERROR: failed to allocate buffer of 36893488147419103228 bytes for sound huge.ogg"}},
    {{"ogg_no_samples.win", NoSamples, {"playing", "group destroyed"}, WriteStreamedFile}, {}},
    {{"ogg_sync_version.win", SyncVersion, {"playing", "rounds done"}}, {}},
    // The decoder's own code for a bad header.
    {{"ogg_setup_flip.win", SetupFlip, {"playing", "rounds done"}, WriteFlippedFile},
     {"Error -133 opening ogg stream for flip_whole.ogg", "ov_open_callbacks error -133", "ov_open error -133"}},
};

const Case kOggCorpus[] = {kOggCases[0].run, kOggCases[1].run, kOggCases[2].run, kOggCases[3].run};

class OggImages : public ::testing::TestWithParam<OggCase> {};

TEST_P(OggImages, GoOnWithoutTheSoundAndEnd) {
    const RunResult run = RunCase(GetParam().run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string said = run.log + run.out;
    // Every group's worker ended when asked, none was left in the decoder.
    EXPECT_EQ(said.find("left behind"), std::string::npos) << said;
    size_t at = 0;
    for (const std::string& line : GetParam().logged) {
        const size_t found = said.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing \"" << line << "\" in\n" << said;
        at = found + line.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, OggImages, ::testing::ValuesIn(kOggCases),
                         [](const ::testing::TestParamInfo<OggCase>& info) {
                             const std::string name = info.param.run.file;
                             return name.substr(0, name.find('.'));
                         });

// Rewrites this file's images: KORVANE_WRITE_CORPUS=1 test_hostile --gtest_filter=*WriteOggCorpus*
TEST(HostileCorpus, WriteOggCorpus) { WriteCorpus(kOggCorpus); }

}  // namespace
}  // namespace hostile
