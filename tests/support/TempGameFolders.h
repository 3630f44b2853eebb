// A fresh temporary save area and game folder for each test, installed in the
// file layer and removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "io/LoadSave.h"

class TempGameFolders : public testing::Test {
protected:
    void SetUp() override {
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
        m_savedDirectory = here;
    }
    void TearDown() override {
        EXPECT_EQ(chdir(m_savedDirectory.c_str()), 0);
        EXPECT_EQ(system(("rm -rf '" + save + "' '" + game + "'").c_str()), 0);
        LoadSave_SetSaveArea("");
        LoadSave_SetBundleDirectory("");
    }
    // Makes the folder the current directory until the test ends.
    void StandIn(const std::string& folder) { ASSERT_EQ(chdir(folder.c_str()), 0); }

    std::string save, game;

private:
    std::string m_savedDirectory;
};
