// A fresh temporary save area and game folder for each test, installed in the
// file layer and removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "io/LoadSave.h"

// The two folders, for fixtures that cannot derive from TempGameFolders.
struct GameFolders {
    void Create() {
        char saveTemplate[] = "/tmp/korvane_save_XXXXXX";
        char gameTemplate[] = "/tmp/korvane_game_XXXXXX";
        ASSERT_NE(mkdtemp(saveTemplate), nullptr);
        ASSERT_NE(mkdtemp(gameTemplate), nullptr);
        save = saveTemplate;
        game = gameTemplate;
        LoadSave_SetSaveArea(save.c_str());
        LoadSave_SetBundleDirectory(game.c_str());
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        savedDirectory = here;
    }
    void Remove() {
        EXPECT_EQ(chdir(savedDirectory.c_str()), 0);
        EXPECT_EQ(system(("rm -rf '" + save + "' '" + game + "'").c_str()), 0);
        LoadSave_SetSaveArea("");
        LoadSave_SetBundleDirectory("");
    }
    std::string save, game;
    std::string savedDirectory;  // the current directory before Create
};

class TempGameFolders : public testing::Test {
protected:
    void SetUp() override {
        m_folders.Create();
        save = m_folders.save;
        game = m_folders.game;
    }
    void TearDown() override { m_folders.Remove(); }
    // Makes the folder the current directory until the test ends.
    void StandIn(const std::string& folder) { ASSERT_EQ(chdir(folder.c_str()), 0); }

    std::string save, game;

private:
    GameFolders m_folders;
};
