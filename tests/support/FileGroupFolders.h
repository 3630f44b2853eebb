// Temporary game folders with the file group registered alone; the test
// stands in the game's folder, and the group's open files are dropped after.
#pragma once
#include "base/BuiltinTables.h"
#include "code/Code_Function.h"
#include "io/BuiltinTables.h"
#include "io/Function_File.h"
#include "support/BuiltinCall.h"
#include "support/TempGameFolders.h"
#include "io/Function_FileRoutines.h"

class FileGroupFolders : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        StandIn(game);
        Function_Free();
        FileTables_Reset();
        RegisterTables({FileHandlesBuiltinRows, FileOpsBuiltinRows, FileBuiltinRows, HTTPFunctionsBuiltinRows, JsonBuiltinRows});
    }
    void TearDown() override {
        Ini_CloseWithoutWriting();
        FileFind_Close();
        FileFunctions_CloseAll();
        Function_Free();
        TempGameFolders::TearDown();
    }
};
