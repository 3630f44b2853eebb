// The game's name makes its save folder: whatever the name holds, the folder
// is one folder below the save prefix, and files the game names by climbing
// paths stay in it. Run by the real program with HOME inside a test folder;
// afterwards nothing but the save folder has changed there.
#include "hostile/vm_Game.h"

namespace {

using namespace hostile_vm;

// Writes an INI file by a plain name and by climbing names, and tries to
// delete folders beside and above the save area.
std::string SaveCode() {
    std::string code;
    for (const char* name : {"save.ini", "../../escape.ini", "../../../../escape.ini", "..\\\\..\\\\escape.ini",
                             "/tmp/../escape.ini"}) {
        code += CallWithTexts("ini_open", {name});
        code += CallWithTexts("ini_write_string", {"section", "key", "hostile"});
        code += "call.i ini_close 0\npopz.v\n";
    }
    for (const char* name : {"victim", "../victim", "../../victim", "../../../victim", "../../../../victim", ".."})
        code += CallWithTexts("directory_destroy", {name});
    code += "push.v self game_save_id\ncall.i show_debug_message 1\npopz.v\n";
    // A folder beside the game's own is not seen either.
    code += Print("outside") + "push.s \"../victim\"\nconv.s.v\ncall.i directory_exists 1\n" +
            "call.i show_debug_message 1\npopz.v\n";
    return code + kEnd;
}

class SaveArea : public ::testing::TestWithParam<const char*> {};

TEST_P(SaveArea, IsOneFolderBelowThePrefixAndNothingElseIsTouched) {
    Folder folder;
    for (const fs::path& victim : {folder.Home() / "victim", folder.Root() / "victim"}) {
        fs::create_directories(victim);
        std::ofstream(victim / "keep") << "keep";
    }
    Game game;
    game.projectName = GetParam();
    game.create = SaveCode();
    ASSERT_TRUE(Place(folder, game));
    const std::set<std::string> before = folder.Listing();
    const RunResult run = RunGame(folder);
    ASSERT_FALSE(run.Failed()) << run.Describe();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();

    const fs::path share = folder.Home() / ".local" / "share";
    std::vector<fs::path> saveFolders;
    for (const auto& entry : fs::directory_iterator(share)) saveFolders.push_back(entry.path());
    ASSERT_EQ(saveFolders.size(), 1u) << run.Describe();
    const std::string name = saveFolders[0].filename().string();
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_NE(run.out.find(saveFolders[0].string() + "/\noutside\n0\n"), std::string::npos) << run.Describe();

    std::set<std::string> expected = before;
    for (const std::string& added : {std::string("out.txt"), std::string("err.txt"), std::string("home/.local"),
                                     std::string("home/.local/share"), "home/.local/share/" + name,
                                     "home/.local/share/" + name + "/save.ini",
                                     // the achievement cache, written in the save area at every shut-down
                                     "home/.local/share/" + name + "/playerachievementcache.dat"})
        expected.insert(added);
    EXPECT_EQ(folder.Listing(), expected) << run.Describe();
    EXPECT_EQ(ReadFileText(saveFolders[0] / "save.ini").find("hostile") != std::string::npos, true);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveArea,
                         ::testing::Values("..\\..", "../..", "..", ".", "...", "a/../../b",
                                           "..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..", "\x01\x02\x1f",
                                           "Plain Game"));

}  // namespace
