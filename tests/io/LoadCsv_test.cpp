/*
 * Calls the load_csv built-in on files planted in the game folder or the save area and compares
 * the resulting grid as one line of text. The fixture fills the function table, CallLoadCsv finds
 * and calls the entry, and Cells turns the returned handle into text and destroys the grid.
 * Failures are expected as -1, and the trap shows whether an error was raised as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/BuiltinTables.h"
#include "base/DS_Grid.h"
#include "base/Support_Data_Structures.h"
#include "code/Code_Function.h"
#include "host/FileSystem.h"
#include "io/BuiltinTables.h"
#include "io/Function_File.h"
#include "io/Function_FileRoutines.h"
#include "io/LoadSave.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"
#include "support/TempGameFolders.h"

namespace {

class LoadCsv : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        Function_Free();
        FileTables_Reset();
        RegisterTables({FileHandlesBuiltinRows, FileOpsBuiltinRows, FileBuiltinRows, HTTPFunctionsBuiltinRows, JsonBuiltinRows});
    }
    void TearDown() override {
        Function_Free();
        TempGameFolders::TearDown();
    }

    static RValue CallLoadCsv(const RValue& argument) {
        int id = -1;
        EXPECT_TRUE(Function_Find("load_csv", &id));
        // The call takes pointers to changeable values, so the const argument is copied first.
        RValue arg = argument;
        RValue* args[] = {&arg};
        RValue result;
        Function_CallByIndex(nullptr, nullptr, result, 1, id, args);
        return result;
    }

    // The cells of a loaded grid, rows separated by " | ".
    static std::string Cells(int handle) {
        CDS_Grid* g = g_Ds.grids.Get(handle);
        if (!g) return "<no grid>";
        std::string out;
        for (int y = 0; y < g->Height(); ++y) {
            if (y) out += " | ";
            for (int x = 0; x < g->Width(); ++x) {
                // Cells with text are quoted and the others print as 0, so an empty string, '',
                // differs from a cell that holds no text. The grid is destroyed afterwards, so a
                // handle can be passed in once.
                const char* text = ValueStringText(g->Cell(x, y));
                out += x ? "," : "";
                if (text) out.append("'").append(text).append("'");
                else out += '0';
            }
        }
        DestroyDsGrid(handle);
        return out;
    }

    void WriteGameFile(const char* name, const std::string& bytes) {
        ASSERT_TRUE(Host_WriteFile((game + "/" + name).c_str(), bytes.data(), bytes.size()));
    }

    ErrorTrap trap;
};

TEST_F(LoadCsv, ReadsTheSaveAreaFirstThenTheGamesFiles) {
    WriteGameFile("table.csv", "from,game\n");
    const RValue fromGame = CallLoadCsv(RValue::String("table.csv"));
    EXPECT_EQ(Cells((int)fromGame.val), "'from','game'");

    // The grid is as wide as the first line, two cells. The blank line fills its first cell with
    // '' and leaves 0 in the second, and the third line loses "extra".
    const std::string saved = "name,\"note, with comma\"\r\n\r\n\"say \"\"hi\"\"\",2,extra\r\nlast";
    ASSERT_TRUE(LoadSave_WriteSaveFile("table.csv", saved.data(), (int)saved.size()));
    const RValue fromSave = CallLoadCsv(RValue::String("table.csv"));
    // "last" follows the last line break: it is a line of its own.
    EXPECT_EQ(Cells((int)fromSave.val), "'name','note, with comma' | '',0 | 'say \"hi\"','2' | 'last',0");
    EXPECT_FALSE(trap.Raised());
}

TEST_F(LoadCsv, MissingOrEmptyFilesGiveMinusOne) {
    WriteGameFile("empty.csv", "");
    WriteGameFile("unended.csv", "a,b");
    const RValue unended = CallLoadCsv(RValue::String("unended.csv"));
    EXPECT_EQ(Cells((int)unended.val), "'a','b'") << "a file without a line break is one line";
    EXPECT_EQ(CallLoadCsv(RValue::String("missing.csv")).val, -1);
    EXPECT_EQ(CallLoadCsv(RValue::String("empty.csv")).val, -1);
    // A name that climbs out of the folder ends like a missing file: -1 with no error raised.
    EXPECT_EQ(CallLoadCsv(RValue::String("../outside.csv")).val, -1);
    EXPECT_FALSE(trap.Raised());
}

TEST_F(LoadCsv, ANonStringArgumentIsReported) {
    const RValue r = CallLoadCsv(RValue::Real(3));
    EXPECT_EQ(r.val, -1);
    EXPECT_TRUE(trap.Says("load_csv - parameter should be a filename"));
    // Reporting the error must not leave a room request pending.
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);
}

TEST_F(LoadCsv, ANulByteInsideTheFileEndsTheTextSafely) {
    // The text ends at the NUL, inside a line that no break ends: the line
    // is what comes before it.
    WriteGameFile("nul.csv", std::string("a,b\n1\0,2\n", 10));
    const RValue r = CallLoadCsv(RValue::String("nul.csv"));
    // The second row stops at the NUL: "1" is its one filled cell, and the ",2" after it does not
    // reach the grid.
    EXPECT_EQ(Cells((int)r.val), "'a','b' | '1',0");
}

}  // namespace
