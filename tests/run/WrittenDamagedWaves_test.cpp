// Damaged RIFF WAVE files handed to a written game on the older sound layer,
// run by the program: files added with sound_add and files embedded in the
// image are checked before the WAVE reader sees them, so a damaged one is a
// sound that does not play, never a read past its bytes (the sanitized build
// reports any), while a sound file that is whole still plays. Beside the
// table of hand-made damage, WAVE files mutated from a fixed seed are added
// and played; KORVANE_MUTATED_WAVS sets how many (40 by default).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "imagewriter/WaveWriter.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace damaged_waves {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& file, size_t at, uint32_t value) { memcpy(&file[at], &value, 4); }
void Put16(Bytes& file, size_t at, uint16_t value) { memcpy(&file[at], &value, 2); }

// 8820 samples: a whole number of words, so the chunks after an embedded
// copy stay aligned.
Bytes Tone() { return WriteToneWave(440.0, 0.4, 22050, 16000); }

struct DamagedWave {
    const char* name;
    Bytes bytes;
    bool plays;
};

// The tone's 44-byte head: "fmt " at 12 (size at 16, format 20, channels 22,
// rate 24, bits 34), "data" at 36 (size at 40).
std::vector<DamagedWave> DamagedWaves() {
    std::vector<DamagedWave> waves;
    auto damaged = [&](const char* name, auto damage) {
        Bytes file = Tone();
        damage(file);
        waves.push_back({name, file, false});
    };
    waves.push_back({"whole", Tone(), true});
    damaged("noData", [](Bytes& f) { f.resize(36); });
    damaged("formatPastEnd", [](Bytes& f) { Put32(f, 16, 0x7fffffff); });
    damaged("dataPastEnd", [](Bytes& f) { Put32(f, 40, uint32_t(f.size())); });
    damaged("dataHuge", [](Bytes& f) { Put32(f, 40, 0xfffffff0u); });
    damaged("formatShort", [](Bytes& f) { Put32(f, 16, 8); });
    damaged("dataFirst", [](Bytes& f) { memcpy(&f[12], "data", 4); });
    damaged("threeChannels", [](Bytes& f) { Put16(f, 22, 3); });
    damaged("noChannels", [](Bytes& f) { Put16(f, 22, 0); });
    damaged("bits24", [](Bytes& f) { Put16(f, 34, 24); });
    damaged("rateZero", [](Bytes& f) { Put32(f, 24, 0); });
    damaged("rateWild", [](Bytes& f) { Put32(f, 24, 0xffffffffu); });
    damaged("floatSamples", [](Bytes& f) { Put16(f, 20, 3); });
    damaged("cutInHead", [](Bytes& f) { f.resize(20); });
    damaged("notRiff", [](Bytes& f) { memcpy(&f[0], "RIFX", 4); });
    return waves;
}

// A whole tone damaged by a few of: bytes overwritten in the head, a size
// word made wild, the file cut short or chunks added before the samples.
Bytes MutatedWave(std::mt19937& random) {
    Bytes file = Tone();
    const uint32_t edits = 1 + random() % 4;
    for (uint32_t e = 0; e < edits; ++e) {
        switch (random() % 5) {
        case 0: file[random() % 48 % file.size()] = uint8_t(random()); break;
        case 1: {
            static const uint32_t kWild[] = {0, 1, 15, 16, 17, 0x7fffffff, 0x80000000u, 0xffffffffu};
            const size_t at = (random() % 11) * 4;
            if (at + 4 <= file.size()) Put32(file, at, kWild[random() % 8] + random() % 3);
            break;
        }
        case 2: file.resize(random() % (file.size() + 1)); break;
        case 3: {
            Bytes chunk = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
            Put32(chunk, 4, random() % 64);
            chunk.resize(8 + random() % 64, uint8_t(random()));
            if (file.size() >= 36) file.insert(file.begin() + 36, chunk.begin(), chunk.end());
            break;
        }
        default:
            if (!file.empty()) file[random() % file.size()] ^= uint8_t(1u << (random() % 8));
        }
    }
    return file;
}

int MutationCount() {
    const char* count = std::getenv("KORVANE_MUTATED_WAVS");
    return count ? std::atoi(count) : 40;
}

// Adds and plays the file; prints the tag, the index sound_add gave and
// whether it plays.
std::string AddPlayPrint(const std::string& tag, const std::string& file) {
    return script::Set("self.s", "sound_add", {"\"" + file + "\"", "0", "1"}) + script::Do("sound_play", {"self.s"}) +
           PrintLine(tag, {"push.v self s", script::Call("sound_isplaying", {"self.s"})});
}

std::vector<uint8_t> DamagedWavesGame(const std::vector<DamagedWave>& embedded, int mutations) {
    ImageWriter w;
    const HeaderRecord header = WriteOneRoomGameHead(w, 0);  // the older sound layer
    std::vector<SoundRecord> sounds(embedded.size());
    std::vector<Bytes> entries;
    for (size_t i = 0; i < embedded.size(); ++i) {
        sounds[i].name = embedded[i].name;
        sounds[i].flags = 0;
        sounds[i].fileName = "embedded.wav";
        sounds[i].group = 1;  // the older layer reads this word as "preload"
        sounds[i].audioIndex = int32_t(i);
        entries.push_back(embedded[i].bytes);
    }
    WriteChunk_SOND(w, sounds);
    WriteChunk_AUDO(w, entries);

    std::string create;
    for (size_t i = 0; i < embedded.size(); ++i)
        create += script::Do("sound_play", {std::to_string(i)}) +
                  PrintLine(std::string("embedded ") + embedded[i].name, {script::Call("sound_isplaying", {std::to_string(i)})});
    for (const DamagedWave& wave : embedded)
        create += AddPlayPrint(std::string("added ") + wave.name, std::string(wave.name) + ".wav");
    for (int i = 0; i < mutations; ++i)
        create += AddPlayPrint("mutated " + std::to_string(i), "mutated" + std::to_string(i) + ".wav");
    create += "push.d 0\nconv.d.v\npop.v.v self steps\n";

    RoomRecord room;
    room.name = "rmWaves";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    const std::vector<ScriptedObject> objects = {
        {"oLoader", false, {{0, 0, create}, {3, 0, CountStepsAndEndAt(3, PrintLine("done", {}))}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

TEST(WrittenDamagedWaves, DamagedFilesAreRefusedAndWholeOnesPlay) {
    const std::vector<DamagedWave> waves = DamagedWaves();
    const int mutations = MutationCount();
    GameFolder folder;
    for (const DamagedWave& wave : waves) folder.Write(std::string(wave.name) + ".wav", wave.bytes);
    std::mt19937 random(20261216);
    for (int i = 0; i < mutations; ++i) folder.Write("mutated" + std::to_string(i) + ".wav", MutatedWave(random));

    const auto run = folder.Run(DamagedWavesGame(waves, mutations));
    ASSERT_EQ(run.exitCode, 0) << run.errors.substr(0, 4000);
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors.substr(0, 4000);
    EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors.substr(0, 4000);
    EXPECT_NE(run.output.find("done\n"), std::string::npos) << run.output;
    for (size_t i = 0; i < waves.size(); ++i) {
        const std::string plays = waves[i].plays ? "1" : "0";
        EXPECT_NE(run.output.find(std::string("embedded ") + waves[i].name + " " + plays + "\n"), std::string::npos)
            << waves[i].name << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("added ") + waves[i].name + " " + std::to_string(waves.size() + i) +
                                  " " + plays + "\n"),
                  std::string::npos)
            << waves[i].name << "\n" << run.output;
    }
    const auto mutated = PrintedRows(run.output, "mutated");
    EXPECT_EQ(mutated.size(), size_t(mutations)) << run.output;
    size_t playing = 0;
    for (const auto& row : mutated) playing += !row.empty() && row.back() == "1";
    std::cout << mutations << " mutated files: " << playing << " played, " << mutated.size() - playing
              << " refused or silent\n";
}

}  // namespace damaged_waves
