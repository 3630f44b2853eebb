// A fresh temporary save area and game folder for each test, installed in the
// file layer and removed afterwards.
#pragma once
#include <gtest/gtest.h>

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
    }
    void Remove() {
        EXPECT_EQ(system(("rm -rf '" + save + "' '" + game + "'").c_str()), 0);
        LoadSave_SetSaveArea("");
        LoadSave_SetBundleDirectory("");
    }
    std::string save, game;
};

class TempGameFolders : public testing::Test {
protected:
    void SetUp() override {
        m_folders.Create();
        save = m_folders.save;
        game = m_folders.game;
    }
    void TearDown() override { m_folders.Remove(); }
    std::string save, game;

private:
    GameFolders m_folders;
};
