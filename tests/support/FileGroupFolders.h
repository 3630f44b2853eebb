// Temporary game folders with the file group registered alone; the test
// stands in the game's folder, and the group's open files are dropped after.
#pragma once
#include "code/Code_Function.h"
#include "io/Function_File.h"
#include "support/TempGameFolders.h"

class FileGroupFolders : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        StandIn(game);
        Function_Free();
        InitFileFunctions();
    }
    void TearDown() override {
        Ini_CloseWithoutWriting();
        FileFind_Close();
        FileFunctions_CloseAll();
        Function_Free();
        TempGameFolders::TearDown();
    }
};
