// Hostile resources: sound entries whose RIFF chunks lie, a sprite box turned
// inside out, and NaN and infinite numbers where the runtime needs whole
// ones. Each case is an image of the corpus run by the real program.
#include <cmath>
#include <cstring>

#include "hostile/HostileGame.h"
#include "imagewriter/WaveWriter.h"

namespace hostile {
namespace {

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { memcpy(&bytes[at], &v, 4); }

// A valid wave file cut before its data chunk (the RIFF size mended), and one
// whose data chunk announces nearly 4 GB.
std::vector<std::vector<uint8_t>> LyingWaves() {
    const std::vector<uint8_t> valid = WriteToneWave(440, 0.05);
    const size_t dataAt = (size_t)((const uint8_t*)memmem(valid.data(), valid.size(), "data", 4) - valid.data());
    std::vector<uint8_t> noData(valid.begin(), valid.begin() + (long)dataAt);
    PutU32(noData, 4, (uint32_t)noData.size() - 8);
    std::vector<uint8_t> hugeData = valid;
    PutU32(hugeData, dataAt + 4, 0xFFFFFFF0u);
    return {noData, hugeData, valid};
}

Game WaveChunks() {
    Game g;
    g.audio = LyingWaves();
    const char* names[] = {"no_data.wav", "huge_data.wav", "valid.wav"};
    for (int i = 0; i < 3; ++i) {
        SoundRecord sound;
        sound.name = names[i];
        sound.fileName = names[i];
        sound.audioIndex = i;
        g.sounds.push_back(sound);
    }
    for (int i = 0; i < 3; ++i) g.create += Drop(Call("audio_play_sound", {Num(i), Num(0), Num(0)}));
    g.create += Print(Str("played")) + Drop(Call("game_end"));
    return g;
}

SpriteRecord Square(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    SpriteRecord sprite;
    sprite.name = "sprSquare";
    sprite.width = sprite.height = 8;
    sprite.bboxLeft = left;
    sprite.bboxTop = top;
    sprite.bboxRight = right;
    sprite.bboxBottom = bottom;
    sprite.bboxMode = 2;
    sprite.pageEntryOffsets = {0};
    sprite.masks = {std::vector<uint8_t>(64, 1)};
    return sprite;
}

// Two overlapping instances of a precise sprite whose box runs from 7 to
// -100,000: a box larger than the mask would be walked pixel by pixel.
Game InvertedBox() {
    Game g;
    g.sprites = {Square(7, 7, -100000, -100000)};
    g.controllerSprite = 0;
    g.controllers = 2;
    g.create = Print(Str("created"));
    g.step = Print(Call("place_meeting", {Var("x"), Var("y"), Num(0)})) + Drop(Call("game_end"));
    return g;
}

// NaN and infinities in positions, speeds, angles, scales and the game
// speed, through three steps of motion, boxes and drawing state.
Game NonFiniteNumbers() {
    const double nan = std::nan(""), inf = INFINITY;
    Game g;
    g.sprites = {Square(0, 0, 7, 7)};
    g.controllerSprite = 0;
    g.controllers = 2;
    const std::pair<const char*, double> sets[] = {
        {"x", nan}, {"y", inf}, {"hspeed", inf}, {"vspeed", nan}, {"direction", -inf}, {"speed", nan},
        {"image_angle", nan}, {"image_xscale", inf}, {"image_yscale", nan}, {"image_index", inf},
        {"image_speed", nan}, {"friction", inf}, {"gravity", nan}, {"depth", inf}};
    for (const auto& [name, value] : sets) g.create += Set(name, Num(value));
    // Built-ins that take whole numbers, given non-finite ones.
    const std::pair<const char*, int> calls[] = {
        {"irandom", 1}, {"irandom_range", 2}, {"random_set_seed", 1}, {"array_create", 2}, {"chr", 1},
        {"string_copy", 3}, {"string_repeat", 2}, {"ds_list_find_value", 2}, {"ds_grid_get", 3},
        {"draw_sprite", 4}, {"draw_sprite_ext", 9}, {"place_meeting", 3}, {"instance_position", 3},
        {"point_distance", 4}, {"motion_set", 2}, {"move_towards_point", 3}, {"ds_grid_create", 2},
        {"merge_colour", 3}, {"draw_getpixel", 2}};
    for (const auto& [name, count] : calls) {
        for (double value : {nan, inf, -inf}) {
            std::vector<std::string> args(count, Num(value));
            if (std::string(name) == "string_copy" || std::string(name) == "string_repeat") args[0] = Str("abc");
            g.create += Drop(Call(name, args));
        }
    }
    g.create += Drop(Call("game_set_speed", {Num(inf), Num(0)})) + Set("steps", Num(0));
    g.step = Drop(Call("place_meeting", {Num(nan), Num(inf), Num(0)})) +
             Drop(Call("instance_position", {Num(inf), Num(nan), Num(0)})) +
             Drop(Call("point_distance", {Var("x"), Var("y"), Num(0), Num(0)})) +
             Set("steps", Var("steps") + "push.d 1\nadd.d.v\n") + Var("steps") + "push.d 3\nset.d.v ge\nbf go_on\n" +
             Print(Str("three steps")) + Drop(Call("game_end")) + "go_on:\n";
    return g;
}

const Case kCases[] = {
    {"res_wave_chunks.win", WaveChunks, {"played"}},
    // The box held to the frame: 8 pixels wide, so the instances 16 apart miss.
    {"res_sprite_inverted_box.win", InvertedBox, {"created", "created", "0"}},
    {"res_non_finite_numbers.win", NonFiniteNumbers, {"three steps"}},
};

class ResourceImages : public ::testing::TestWithParam<Case> {};

TEST_P(ResourceImages, EndCleanly) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Corpus, ResourceImages, ::testing::ValuesIn(kCases), CaseName);

// Rewrites this file's images: KORVANE_WRITE_CORPUS=1 test_hostile --gtest_filter=*WriteResourceCorpus*
TEST(HostileCorpus, WriteResourceCorpus) { WriteCorpus(kCases); }

// Each lying entry is skipped with the reason; the valid one loads.
TEST(WaveEntries, LyingChunksAreSkippedWithTheirReason) {
    const RunResult run = RunCase(kCases[0]);
    EXPECT_NE(run.log.find("Sound no_data.wav is not loaded: it has no data chunk\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Sound huge_data.wav is not loaded: a chunk runs past the end of its entry\n"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("Sound valid.wav"), std::string::npos) << run.log;
}

}  // namespace
}  // namespace hostile
