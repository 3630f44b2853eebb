// Finding and reading the game with its "options.ini" and debug-symbol side
// file, the display-mode codes, and whole runs of the program on written
// images.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/Timing.h"
#include "code/Code_Function.h"
#include "imagewriter/ImageWriter.h"
#include "io/IniFile.h"
#include "io/LoadSave.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_Main.h"
#include "run/LoadGame.h"

namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the unique name over the X's, so the pattern must be a writable array,
        // not a literal. The pointer it returns leads into this local array; m_path copies the
        // text before the array goes away.
        char pattern[] = "/tmp/korvane-load-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    fs::path operator/(const std::string& name) const { return m_path / name; }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
// A file that cannot be opened gives an empty string, so a caller's search for expected text fails
// without a separate existence check.
std::string ReadText(const fs::path& path) {
    std::stringstream all;
    all << std::ifstream(path).rdbuf();
    return all.str();
}

// A header, options with named options, and a language table.
std::vector<uint8_t> FixtureImage() {
    ImageWriter w;
    WriteChunk_GEN8(w, HeaderRecord{});
    OptionsRecord options;
    options.flags = 0x10;
    // The margin of 3 differs from both the default of 10 and the 6 in the options.ini below, so
    // the tests can tell which source set the value.
    options.named = {{"@@SleepMargin", "3"}, {"Greeting", "hello"}};
    WriteChunk_OPTN(w, options);
    WriteChunk_LANG(w, {"yes"}, {{"English", "GB", {"Yes"}}});
    return w.Finish();
}

// The side file: DBGI with one line table, SCPT with one text, INST with
// two names (offsets from the file start).
std::vector<uint8_t> SideFile() {
    // Each offset is a word reserved first and patched once the position of its target is known.
    // The line table directly follows its entry and holds the words 2, 8, 3, which the tests read
    // back by index.
    ImageWriter w;
    w.BeginChunk("DBGI");
    w.U32(1);
    uint32_t lineEntry = w.ReserveU32();
    w.PatchU32(lineEntry, w.Position());
    w.U32(2);
    w.U32(8);
    w.U32(3);
    w.EndChunk();
    w.BeginChunk("SCPT");
    w.U32(1);
    uint32_t textEntry = w.ReserveU32();
    w.PatchU32(textEntry, w.Position());
    // A text is reached in two steps: the entry points at this word, and this word points at the
    // characters. The 17 bytes are 16 characters and the closing zero.
    uint32_t textAt = w.ReserveU32();
    w.PatchU32(textAt, w.Position());
    w.Bytes("show_message(1);", 17);
    w.EndChunk();
    w.BeginChunk("INST");
    w.U32(2);
    w.U32(0);
    w.U32(0);
    w.EndChunk();
    return w.Finish();
}

class RunnerLoadGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedPath = g_GameFilePath;
        g_GameFilePath = nullptr;
        g_ExitCode = 0;
    }
    // The loader leaves its results in globals, so they are undone here. The two side-file paths
    // are set to null after being freed, so the next test does not start with dangling pointers,
    // and the path from before SetUp is put back.
    void TearDown() override {
        Runner_FreeGameData();
        MemFree(g_GameFilePath);
        g_GameFilePath = m_savedPath;
        g_ExitCode = 0;
        g_FrameTiming.sleepMargin = 10;
        LoadSave_SetBundleDirectory("");
        MemFree(g_OptionsIniPath);
        MemFree(g_DebugInfoPath);
        g_OptionsIniPath = g_DebugInfoPath = nullptr;
    }
    // Copies the path, since the caller's temporary dies with the statement; TearDown releases the
    // copy with MemFree. The old value is not freed here, so a test that sets the path twice has
    // to free the first one itself.
    void SetGamePath(const fs::path& path) { g_GameFilePath = DuplicateString(path.c_str()); }

    TempFolder m_folder;
    char* m_savedPath = nullptr;
};

TEST_F(RunnerLoadGameTest, ReadsTheGameItsOptionsIniAndItsSideFile) {
    std::vector<uint8_t> image = FixtureImage();
    WriteBytes(m_folder / "game.win", image);
    WriteBytes(m_folder / "game.zzdebug", SideFile());
    WriteText(m_folder / "options.ini", "[Windows]\nSleepMargin=6\n");
    SetGamePath(m_folder / "game.win");

    ASSERT_TRUE(RunnerLoadGame());
    ASSERT_EQ(g_LoadedImage.size, image.size());
    EXPECT_EQ(memcmp(g_LoadedImage.data, image.data(), image.size()), 0);
    EXPECT_STREQ(g_GameFilePath, (m_folder / "game.win").c_str());
    EXPECT_STREQ(g_OptionsIniPath, (m_folder / "options.ini").c_str());
    EXPECT_STREQ(g_DebugInfoPath, (m_folder / "game.zzdebug").c_str());
    ASSERT_NE(g_pOptionsIni, nullptr);
    EXPECT_EQ(g_FrameTiming.sleepMargin, 6);

    ASSERT_EQ(g_LoadedImage.debugInfoCount, 1);
    ASSERT_NE(g_LoadedImage.debugLineTables[0], nullptr);
    EXPECT_EQ(g_LoadedImage.debugLineTables[0][0], 2u);
    EXPECT_EQ(g_LoadedImage.debugLineTables[0][2], 3u);
    EXPECT_STREQ(g_LoadedImage.debugSourceTexts[0], "show_message(1);");
    EXPECT_EQ(g_DebugInstanceNameCount, 2u);

    // Called by hand to check that it clears the globals; TearDown calls it again, so a second
    // call with nothing loaded has to work.
    Runner_FreeGameData();
    EXPECT_EQ(g_LoadedImage.data, nullptr);
    EXPECT_EQ(g_LoadedImage.debugInfoCount, 0);
    EXPECT_EQ(g_pOptionsIni, nullptr);
}

TEST_F(RunnerLoadGameTest, MissingSideFilesLeaveTheDefaults) {
    WriteBytes(m_folder / "game.win", FixtureImage());
    SetGamePath(m_folder / "game.win");
    ASSERT_TRUE(RunnerLoadGame());
    EXPECT_EQ(g_pOptionsIni, nullptr);
    EXPECT_EQ(g_LoadedImage.debugInfoCount, 0);
    // RunnerLoadGame does not apply the margin of 3 named in the image, so without an options.ini
    // the default stays.
    EXPECT_EQ(g_FrameTiming.sleepMargin, 10);
}

// The dot is looked for in the whole path, folders included. This game has no extension, so the
// last dot is the one in "v1.2", and ".../v1.2/game" becomes ".../v1.zzdebug". Replacing only the
// file name's extension would look for a different side file.
TEST_F(RunnerLoadGameTest, SideFileIsNamedFromTheLastDot) {
    fs::create_directories(m_folder / "v1.2");
    WriteBytes(m_folder / "v1.2" / "game", FixtureImage());
    SetGamePath(m_folder / "v1.2" / "game");
    ASSERT_TRUE(RunnerLoadGame());
    EXPECT_STREQ(g_DebugInfoPath, (m_folder / "v1.zzdebug").c_str());
}

// Covers a path to a file that does not exist, then no path at all. The exit code goes back to 0
// in between, so the second check proves that the second call set it.
TEST_F(RunnerLoadGameTest, AMissingGameFailsWithExitCode1) {
    SetGamePath(m_folder / "missing.win");
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_EQ(g_ExitCode, 1);
    Runner_FreeGameData();

    MemFree(g_GameFilePath);
    g_GameFilePath = nullptr;
    g_ExitCode = 0;
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_EQ(g_ExitCode, 1);
}

TEST_F(RunnerLoadGameTest, AMalformedSideFileIsPassedOver) {
    WriteBytes(m_folder / "game.win", FixtureImage());
    std::vector<uint8_t> side = SideFile();
    // Point the line table past the end of the file.
    for (size_t at = 8; at + 16 <= side.size(); at += 4) {
        // Counted from the tag, the size is at 4, the table count at 8 and the first table's
        // offset at 12, so the loop's bound of 16 bytes keeps the write inside the buffer.
        if (memcmp(side.data() + at, "DBGI", 4) == 0) {
            uint32_t far = (uint32_t)side.size() + 100;
            memcpy(side.data() + at + 12, &far, 4);
            break;
        }
    }
    WriteBytes(m_folder / "game.zzdebug", side);
    SetGamePath(m_folder / "game.win");
    ASSERT_TRUE(RunnerLoadGame());
    ASSERT_EQ(g_LoadedImage.debugInfoCount, 1);
    // Only the bad entry is dropped: its slot stays as null and the text of the same index still
    // loads, so readers of debugLineTables have to check for null.
    EXPECT_EQ(g_LoadedImage.debugLineTables[0], nullptr);
    EXPECT_STREQ(g_LoadedImage.debugSourceTexts[0], "show_message(1);");
}

// The codes come in the order depth, resolution, frequency, but the expected values read width,
// height, frequency, depth. An unlisted code gives -1 for its own part only: {2, 0, 1} leaves
// width and height at -1 and still gives frequency 60 and depth 32.
TEST(DisplayModeCodes, EachCodeNamesItsPartAndOthersLeaveItUnchanged) {
    struct Case {
        int depth, resolution, frequency;
        DisplayModeRequest expected;
    } cases[] = {
        {1, 1, 1, {320, 240, 60, 16}},   {2, 2, 2, {640, 480, 70, 32}},  {0, 3, 3, {800, 600, 85, -1}},
        {3, 4, 4, {1024, 768, 100, -1}}, {1, 5, 5, {1280, 1024, 120, 16}}, {1, 6, 6, {1600, 1200, -1, 16}},
        {2, 0, 1, {-1, -1, 60, 32}},     {-1, 7, 0, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        DisplayModeRequest mode = DisplayMode_FromOptionCodes(c.depth, c.resolution, c.frequency);
        EXPECT_EQ(mode.width, c.expected.width) << c.resolution;
        EXPECT_EQ(mode.height, c.expected.height) << c.resolution;
        EXPECT_EQ(mode.frequency, c.expected.frequency) << c.frequency;
        EXPECT_EQ(mode.depth, c.expected.depth) << c.depth;
    }
}

// --- The program run whole ---

int RunProgram(const fs::path& folder, const std::string& program, const std::string& arguments) {
    // Changing into the folder first lets the arguments use relative names and puts the two
    // captured streams there.
    std::string command = "cd '" + folder.string() + "' && '" + program + "' " + arguments +
                          " >stdout.txt 2>stderr.txt";
    int status = std::system(command.c_str());
    // An exit status lies in 0 to 255, so -1 can only mean that the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProgramLoad, LoadsAndPreparesAGameImageAndShutsDownCleanly) {
    TempFolder folder;
    WriteBytes(folder / "fixture.win", FixtureImage());
    EXPECT_EQ(RunProgram(folder.Path(), KORVANE_BINARY,
                         "-game fixture.win -headless -output trace.txt -debugoutput release.txt"),
              0);
    std::string trace = ReadText(folder / "trace.txt");
    for (const char* line : {"IFF wad found\n", "LoadGameData()\n", "Process Chunk: OPTN", "Process Chunk: LANG",
                             "Extension_Prepare() \n", "Room_Prepare() \n", "Finished PrepareGame() \n"}) {
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(ReadText(folder / "stderr.txt").find("korvane:"), std::string::npos);
}

TEST(ProgramLoad, FindsDataWinBesideTheProgram) {
    TempFolder folder;
    fs::copy_file(KORVANE_BARE_BINARY, folder / "korvane");
    WriteBytes(folder / "data.win", FixtureImage());
    fs::create_directories(folder / "elsewhere");
    // The program sits next to data.win but starts in a folder without one and gets no -game
    // argument, so only its own location can lead it to the file. The trace lands in the starting
    // folder.
    EXPECT_EQ(RunProgram(folder / "elsewhere", (folder / "korvane").string(),
                         "-headless -output trace.txt -debugoutput release.txt"),
              0);
    std::string trace = ReadText(folder / "elsewhere" / "trace.txt");
    EXPECT_NE(trace.find("RunnerLoadGame: " + (folder / "data.win").string()), std::string::npos);
    EXPECT_NE(trace.find("Finished PrepareGame() \n"), std::string::npos);
}

TEST(ProgramLoad, AMissingGameFileIsNamedAndFails) {
    TempFolder folder;
    // The relative name must come back joined to the starting folder, so the message shows where
    // the program looked.
    EXPECT_NE(RunProgram(folder.Path(), KORVANE_BINARY, "-headless -game nothing.win"), 0);
    EXPECT_NE(ReadText(folder / "stderr.txt").find("Unable to find game!!: " + (folder / "nothing.win").string()),
              std::string::npos);
}

}  // namespace
