// A written game run by the program saves without end: each step it writes
// a saved game, a buffer file, an INI file and a text file, every one
// telling the step it was written at. The program is killed (SIGKILL) at a
// random moment of that, again and again; after each kill every file is
// whole (the one written before or the one being written, never a cut or
// empty one), and the saved game loads in a second run of the game.
// KORVANE_SAVE_KILLS sets how many kills (4 by default).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace crash_safe_saves {

// Large files, so that most of a step goes to writing them: a kill then
// mostly lands in the middle of a write.
constexpr int kBufferBytes = 1 << 23;
constexpr int kStringRepeats = 1 << 20;
constexpr const char* kU32 = "5";
constexpr const char* kGrow = "1";

// The buffer saved once more into the group folder "grp" (written in the
// asynchronous stage of the step).
std::string GroupSave() {
    return script::Do("buffer_async_group_begin", {"\"grp\""}) +
           script::Do("buffer_save_async", {"global.b", "\"a.bin\"", "0", std::to_string(kBufferBytes)}) +
           script::Do("buffer_async_group_end", {});
}

std::string Saver(bool group) {
    // The step number in every file: the buffer's first word (the rest is
    // filled at creation), an INI key, a text line closed by "end", and the
    // saved game's global.
    const std::string ini = script::Do("ini_open", {"\"c.ini\""}) +
                            script::Do("ini_write_real", {"\"saves\"", "\"step\"", "global.n"}) +
                            script::Do("ini_write_string", {"\"saves\"", "\"end\"", "\"end\""}) +
                            script::Do("ini_close", {});
    const std::string text = script::Set("self.t", "file_text_open_write", {"\"t.txt\""}) +
                             script::Do("file_text_write_string", {"self.t", script::Call("string", {"global.n"})}) +
                             script::Do("file_text_write_string", {"self.t", "global.pad"}) +
                             script::Do("file_text_write_string", {"self.t", "\"end\""}) +
                             script::Do("file_text_close", {"self.t"});
    return "push.v global n\npush.d 1\nadd.d.v\npop.v.v global n\n" +
           script::Do("buffer_poke", {"global.b", "0", kU32, "global.n"}) +
           script::Do("buffer_save", {"global.b", "\"b.bin\""}) + ini + text +
           script::Do("game_save", {"\"g.sav\""}) + (group ? GroupSave() : "") + PrintLine("saved", {"push.v global n"});
}

// The saving run counts steps from 1 and never ends by itself before the
// 100000th; the loading run loads the saved game at its creation and prints
// the loaded step count at its first step, then ends.
std::vector<uint8_t> SaveGame(bool load, int lastStep = 100000, bool group = false) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::string create = "push.d 0\npop.v.d global n\n" +
                               script::Set("global.pad", "string_repeat", {"\"x\"", std::to_string(kStringRepeats)}) +
                               script::Set("global.b", "buffer_create", {std::to_string(kBufferBytes), kGrow, "1"}) +
                               script::Do("buffer_fill", {"global.b", "0", kU32, "1515870810",
                                                          std::to_string(kBufferBytes)}) +
                               (load ? script::Do("game_load", {"\"g.sav\""}) : "") + "push.d 0\npop.v.d self steps\n";
    const std::string step = load ? PrintLine("loaded", {"push.v global n", script::Call("string_length", {"global.pad"})}) +
                                        "call.i game_end 0\npopz.v\n"
                                  : Saver(group) + CountStepsAndEndAt(lastStep);
    RoomRecord room;
    room.name = "rmSaves";
    room.speed = 1000;
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, {{"oSaver", false, {{0, 0, create}, {3, 0, step}}}}, {room},
                             {{"n", WRITTEN_GLOBAL}, {"pad", WRITTEN_GLOBAL}, {"b", WRITTEN_GLOBAL}});
}

int KillCount(const char* variable = "KORVANE_SAVE_KILLS", int fallback = 4) {
    const char* count = std::getenv(variable);
    return count ? std::atoi(count) : fallback;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The file the game saved under the name, in the save area.
std::filesystem::path Saved(const GameFolder& folder, const std::string& name) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "data", ignored))
        if (entry.path().filename() == name) return entry.path();
    return {};
}

// Why the buffer file is not one whole write, or "" when it is: its size,
// and the filling after the step number.
std::string BufferProblem(const std::string& bytes) {
    if (bytes.size() != size_t(kBufferBytes)) return "size " + std::to_string(bytes.size());
    if (bytes.find_first_not_of('\x5a', 4) != std::string::npos) return "damaged filling";
    return "";
}

TEST(WrittenCrashSafeSaves, AKilledGameLeavesEveryFileWholeAndTheSaveLoads) {
    const int kills = KillCount();
    std::mt19937 random(140);
    GameFolder folder;
    const std::string saveArea = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
    const std::vector<uint8_t> saving = SaveGame(false), loading = SaveGame(true);
    int killedWhileSaving = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Once the first files are there (up to two minutes), a random
        // moment of up to 0.4 s later.
        const int delayMs = int(random() % 1000);
        const std::string killer =
            "for i in $(seq 1200); do [ -n \"$(find data -name g.sav 2>/dev/null)\" ] && break; sleep 0.1; done; "
            "sleep " + std::to_string(delayMs / 1000.0) + "; kill -9 $pid";
        const GameFolder::Result run = folder.Run(saving, "", saveArea, killer);
        killedWhileSaving += run.exitCode == -1 || run.exitCode == 137;
        for (const char* name : {"g.sav", "b.bin", "c.ini", "t.txt"})
            ASSERT_FALSE(Saved(folder, name).empty()) << name << "\n" << run.errors.substr(0, 3000);

        EXPECT_EQ(BufferProblem(ReadAll(Saved(folder, "b.bin"))), "");
        const std::string ini = ReadAll(Saved(folder, "c.ini"));
        EXPECT_NE(ini.find("step="), std::string::npos) << ini.substr(0, 200);
        EXPECT_NE(ini.find("end=\"end\""), std::string::npos) << "a cut INI file: " << ini;
        const std::string text = ReadAll(Saved(folder, "t.txt"));
        EXPECT_EQ(text.size() > 3 ? text.substr(text.size() - 3) : text, "end") << "a cut text file";

        std::filesystem::remove(folder / "out.txt");
        const GameFolder::Result loaded = folder.Run(loading, "", saveArea);
        ASSERT_EQ(loaded.exitCode, 0) << loaded.errors.substr(0, 3000);
        const auto rows = PrintedRows(loaded.output, "loaded");
        ASSERT_EQ(rows.size(), 1u) << loaded.output;
        EXPECT_GE(std::stod(rows[0][0]), 1.0) << "the saved game's step count came back";
        EXPECT_EQ(rows[0][1], std::to_string(kStringRepeats));
        std::filesystem::remove(folder / "out.txt");
    }
    EXPECT_EQ(killedWhileSaving, kills) << "the game ended before a kill";
    std::cout << "killed " << killedWhileSaving << " times while saving; every save loaded\n";
}

// The temporaries of the save area (names holding ".kvtmp"), by path.
std::vector<std::string> Temporaries(const GameFolder& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "data", ignored))
        if (entry.path().filename().string().find(".kvtmp") != std::string::npos) found.push_back(entry.path().string());
    return found;
}

// Killed saves leave temporaries of the files they were writing, the group
// folder's too; once the game has saved again none is left, but the files
// that only look like one, and one whose writer still runs (this test), stay.
// KORVANE_TEMPORARY_KILLS sets how many kills (3 by default;
// scripts/killed-saves runs 100).
TEST(WrittenCrashSafeSaves, KilledSavesLeaveNoTemporaryOnceTheGameSavesAgain) {
    const int kills = KillCount("KORVANE_TEMPORARY_KILLS", 3);
    std::mt19937 random(156);
    GameFolder folder;
    const std::string saveArea = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
    const std::vector<uint8_t> saving = SaveGame(false, 100000, true), savingOnce = SaveGame(false, 1, true);
    int left = 0;
    for (int kill = 0; kill < kills; ++kill) {
        // The group's file of the run before goes first: the kill waits for
        // this run's first step to have saved, then lands at a random moment
        // of the saves after it.
        std::error_code ignored;
        std::filesystem::remove(Saved(folder, "a.bin"), ignored);
        const int delayMs = int(random() % 1000);
        const std::string killer =
            "for i in $(seq 1200); do [ -n \"$(find data -name a.bin 2>/dev/null)\" ] && break; sleep 0.1; done; "
            "sleep " + std::to_string(delayMs / 1000.0) + "; kill -9 $pid";
        folder.Run(saving, "", saveArea, killer);
        left += (int)Temporaries(folder).size();
        std::filesystem::remove(folder / "out.txt");
    }
    const std::filesystem::path saves = Saved(folder, "g.sav").parent_path();
    ASSERT_FALSE(saves.empty());
    const std::vector<std::string> keep = {".g.sav.kvtmp" + std::to_string(getpid()) + "_0", ".g.sav.kvtmp12_x",
                                           "g.sav.kvtmp12_3", ".g.sav.kvtmp_7"};
    for (const std::string& name : keep) std::ofstream(saves / name) << "not a stale temporary";
    const GameFolder::Result again = folder.Run(savingOnce, "", saveArea);
    ASSERT_EQ(again.exitCode, 0) << again.errors.substr(0, 3000);
    std::vector<std::string> expected;
    for (const std::string& name : keep) expected.push_back((saves / name).string());
    std::vector<std::string> found = Temporaries(folder);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    std::cout << kills << " kills left " << left << " temporaries in all; after the next save only the "
              << keep.size() << " files that are not stale temporaries stay\n";
}

}  // namespace crash_safe_saves
