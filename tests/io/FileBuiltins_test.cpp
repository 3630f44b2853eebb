// The file group's text, byte and older files, whole-file operations, file
// names, zip extraction and CSV loading, called as scripts call them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/DS_Grid.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "host/FileSystem.h"
#include "io/Function_File.h"
#include "io/Launch.h"
#include "io/LoadSave.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "support/FileGroupFolders.h"

namespace {

// Runs file routines by name through CallBuiltin, the way a script reaches them, and checks what
// they return, raise, print and leave on disk. Tests usually put input straight into the game
// folder and read results back from the save folder, so a pass also shows which folder a routine
// used. Raised errors are read from the fixture's trap, and printed messages from a console
// capture that a test must create before the call it checks. Ids returned by an open call are
// passed on to later calls, so the order of steps within a test matters. The command-line and
// address tests at the end call their functions directly and need no folders.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Gives a marker for a file that can't be opened, so an absent file can't pass for an empty one.
// Binary mode keeps \r\n as two bytes, which the line-end checks rely on.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class FileBuiltins : public FileGroupFolders {
protected:
    // Reads the val field whatever kind the result has, so a test that must tell undefined from a
    // number has to look at Kind() itself.
    static double Num(const char* name, std::vector<RValue> args = {}) { return CallBuiltin(name, args).val; }
    static std::string Str(const char* name, std::vector<RValue> args = {}) {
        // The result stays in a local so that the text pointer is still good when the returned
        // string is copied from it.
        RValue r = CallBuiltin(name, args);
        const char* text = ValueStringText(r);
        return text ? text : "<not a string>";
    }
    // Runs a shell command in the test's temporary folders.
    static void Shell(const std::string& command) { ASSERT_EQ(system(command.c_str()), 0) << command; }

    // GoogleTest builds a new fixture for each test, so errors don't carry over between tests.
    // Within one test they do, and Reset is needed before checking that nothing, or something new,
    // was raised.
    ErrorTrap trap;
};

TEST_F(FileBuiltins, TextFilesReadLinesAndLineEndsAsScriptsExpect) {
    // The break sits in the middle so that each read can be placed against it. The first string
    // read stops before \r\n and a second one gets nothing, because only readln moves past the
    // break. It returns the break itself, and "de" is then left for the last read.
    WriteFile(game + "/lines.txt", "abc\r\nde");
    const RValue id = RValue::Real(Num("file_text_open_read", {S("lines.txt")}));
    EXPECT_EQ(id.val, 1);
    EXPECT_EQ(Str("file_text_read_string", {id}), "abc");
    EXPECT_EQ(Num("file_text_eoln", {id}), 1);
    EXPECT_EQ(Str("file_text_read_string", {id}), "");
    EXPECT_EQ(Str("file_text_readln", {id}), "\r\n");
    EXPECT_EQ(Str("file_text_read_string", {id}), "de");
    EXPECT_EQ(Num("file_text_eof", {id}), 1);
    // Reading a line at the end of the file gives an empty string.
    EXPECT_EQ(Str("file_text_readln", {id}), "");
    CallBuiltin("file_text_close", {id});

    WriteFile(game + "/reals.txt", "3.5\r\n7");
    const RValue reals = RValue::Real(Num("file_text_open_read", {S("reals.txt")}));
    EXPECT_EQ(reals.val, 1);  // the closed id is handed out again
    EXPECT_EQ(Num("file_text_read_real", {reals}), 3.5);
    // The second number is found without a readln between, so reading a real skips the line break
    // before it. A further read at the end gives 0.
    EXPECT_EQ(Num("file_text_read_real", {reals}), 7);
    EXPECT_EQ(Num("file_text_read_real", {reals}), 0);
    CallBuiltin("file_text_write_string", {reals, S("no")});
    EXPECT_TRUE(trap.Says("File not opened for writing."));
    // Looks for words no step here should have raised, which would also catch a trap that matches
    // any text.
    EXPECT_FALSE(trap.Says("maximum"));
    CallBuiltin("file_text_close", {reals});
    EXPECT_FALSE(Host_FileExists((save + "/reals.txt").c_str()));  // a file read is never written
}

TEST_F(FileBuiltins, TextFilesWriteRealsAndLinesWithTheirSeparators) {
    const RValue id = RValue::Real(Num("file_text_open_write", {S("out/w.txt")}));
    ASSERT_GE(id.val, 1);
    // The values cover a whole number, a fraction, one large enough for exponent form and a
    // negative. Each is written with a space after it, which is why the expected line has a space
    // before its break.
    for (double value : {2.0, 0.1, 1e20, -3.25}) CallBuiltin("file_text_write_real", {id, R(value)});
    CallBuiltin("file_text_writeln", {id});
    CallBuiltin("file_text_write_string", {id, S("a\nb")});
    EXPECT_EQ(FileText(save + "/out/w.txt"), "<missing>");  // nothing before the close
    // The refused read must leave the pending text alone: the file checked after the close still
    // holds everything written.
    CallBuiltin("file_text_read_string", {id});
    EXPECT_TRUE(trap.Says("File is not opened for reading."));
    CallBuiltin("file_text_close", {id});
    // The \n inside the written string "a\nb" comes out as \r\n, the same break that writeln adds.
    EXPECT_EQ(FileText(save + "/out/w.txt"), "2 0.1 1e+20 -3.25 \r\na\r\nb");

    // Appending to a file only among the game's files copies it first.
    WriteFile(game + "/log.txt", "old");
    const RValue log = RValue::Real(Num("file_text_open_append", {S("log.txt")}));
    CallBuiltin("file_text_write_string", {log, S("+new")});
    CallBuiltin("file_text_close", {log});
    EXPECT_EQ(FileText(save + "/log.txt"), "old+new");
    EXPECT_EQ(FileText(game + "/log.txt"), "old");
}

TEST_F(FileBuiltins, ThirtyOneFilesOfEachKindAreTheLimit) {
    // The text files from the first pass are still open when the second begins, yet byte files
    // again get ids 1 to 31. The two kinds therefore have separate limits and ids.
    for (const char* open : {"file_text_open_write", "file_bin_open"}) {
        // Without this, the limit error raised at the end of the first pass would fail the second
        // pass's check that nothing was raised.
        trap.Reset();
        for (int i = 1; i <= 31; ++i)
            ASSERT_EQ(Num(open, {S(std::string("f").append(std::to_string(i)).c_str()), R(1)}), i) << open;
        EXPECT_FALSE(trap.Raised());
        EXPECT_EQ(Num(open, {S("one_more"), R(1)}), -1) << open;
        EXPECT_TRUE(trap.Says("Cannot open another file (maximum exceeded).")) << open;
    }
    // With all 31 ids taken, closing 7 leaves it as the one free id, so the next open has to
    // return it.
    CallBuiltin("file_bin_close", {R(7)});
    EXPECT_EQ(Num("file_bin_open", {S("again"), R(1)}), 7);
}

TEST_F(FileBuiltins, StringsOpenAsFilesAndOtherArgumentsAreRefused) {
    ReleaseConsoleCapture console;
    // A number in place of the text gives -1 and a console message, so no id is used up for it.
    EXPECT_EQ(Num("file_text_open_from_string", {R(5)}), -1);
    EXPECT_NE(console.Text().find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
    const RValue id = RValue::Real(Num("file_text_open_from_string", {S("x\ny")}));
    // A text opened from a string keeps its own line end: readln returns the bare \n, not \r\n.
    EXPECT_EQ(Str("file_text_readln", {id}), "x\n");
    EXPECT_EQ(Str("file_text_read_string", {id}), "y");
    EXPECT_EQ(Num("file_text_open_read", {S("absent.txt")}), -1);
    EXPECT_NE(console.Text().find("ERROR!!! :: Failed to open file: absent.txt\n"), std::string::npos);
    // 40 lies above the highest id, 31, so this checks an id out of range and not merely one that
    // is closed.
    CallBuiltin("file_text_close", {R(40)});
    EXPECT_TRUE(trap.Says("Trying to close text file that has not been opened."));
}

TEST_F(FileBuiltins, ByteFilesKeepTheirModes) {
    ReleaseConsoleCapture console;
    // Mode 0 doesn't create a missing file, while the mode 2 open below does, along with its
    // folder.
    EXPECT_EQ(Num("file_bin_open", {S("none.bin"), R(0)}), -1);
    EXPECT_NE(console.Text().find("Error opening binary file none.bin\n"), std::string::npos);

    const RValue id = RValue::Real(Num("file_bin_open", {S("data/b.bin"), R(2)}));
    ASSERT_EQ(id.val, 1);
    EXPECT_EQ(Num("file_bin_size", {id}), 0);
    // Only the low byte is written: 256 + 67 is 323, which is stored as 67, the letter C in the
    // final "ABC".
    for (int byte : {65, 66, 256 + 67}) CallBuiltin("file_bin_write_byte", {id, R(byte)});
    EXPECT_EQ(Num("file_bin_position", {id}), 3);
    // A seek before the start stops at 0, so the next read returns the first byte, 65.
    CallBuiltin("file_bin_seek", {id, R(-5)});
    EXPECT_EQ(Num("file_bin_read_byte", {id}), 65);
    // Position 3 equals the size, one past the last byte. The read there returns 0, which could
    // also be a real byte, so the raised error is what tells the two apart.
    CallBuiltin("file_bin_seek", {id, R(3)});
    EXPECT_EQ(Num("file_bin_read_byte", {id}), 0);
    EXPECT_TRUE(trap.Says("Error reading byte."));
    CallBuiltin("file_bin_close", {id});
    EXPECT_EQ(FileText(save + "/data/b.bin"), "ABC");

    const RValue again = RValue::Real(Num("file_bin_open", {S("data/b.bin"), R(0)}));
    CallBuiltin("file_bin_write_byte", {again, R(90)});  // mode 0 writes nothing
    EXPECT_EQ(Num("file_bin_size", {again}), 3);
    // A rewrite empties the file and also lets writes through on an id opened in mode 0. The same
    // write of 90 that was dropped above now leaves "Z".
    CallBuiltin("file_bin_rewrite", {again});
    EXPECT_EQ(Num("file_bin_size", {again}), 0);
    CallBuiltin("file_bin_write_byte", {again, R(90)});
    CallBuiltin("file_bin_close", {again});
    EXPECT_EQ(FileText(save + "/data/b.bin"), "Z");
    // Clears the read error from earlier, so that the text found next comes from closing the same
    // id twice.
    trap.Reset();
    CallBuiltin("file_bin_close", {again});
    EXPECT_TRUE(trap.Says("Trying to close unopened file."));
}

TEST_F(FileBuiltins, TheOlderFamilyKeepsToTheSaveArea) {
    // These routines take no id: each call works on the file that the last open call chose, so
    // open, use and close must follow one another.
    CallBuiltin("file_open_write", {S("old.txt")});
    CallBuiltin("file_write_string", {S("line")});
    CallBuiltin("file_write_real", {R(2.5)});
    CallBuiltin("file_writeln", {});
    CallBuiltin("file_close", {});
    // The real is right-aligned in ten characters with four decimals: 2.5 becomes four spaces and
    // "2.5000".
    EXPECT_EQ(FileText(save + "/old.txt"), "line    2.5000\r\n");

    CallBuiltin("file_open_read", {S("old.txt")});
    // The string read leaves out the \r\n, and the end of the file is reported right after it
    // without a separate line read.
    EXPECT_EQ(Str("file_read_string", {}), "line    2.5000");
    EXPECT_EQ(Num("file_eof", {}), 1);
    CallBuiltin("file_close", {});

    // Names outside the save area are refused, and nothing is written there.
    const std::string outside = game + "/../korvane_old_escape.txt";
    // Tries the same kind of escape as a relative name and as a full path. The write and close
    // after each refused open must do no harm either.
    for (const std::string& name : {std::string("../korvane_old_escape.txt"), outside}) {
        CallBuiltin("file_open_write", {S(name.c_str())});
        CallBuiltin("file_write_string", {S("x")});
        CallBuiltin("file_close", {});
    }
    EXPECT_FALSE(Host_FileExists(outside.c_str()));
    CallBuiltin("file_open_write", {});  // no name at all
    EXPECT_TRUE(trap.Says("Error opening file for writing.")) << trap.Text();
}

TEST_F(FileBuiltins, WholeFilesCopyRenameAndDelete) {
    WriteFile(game + "/shipped.txt", "shipped");
    ReleaseConsoleCapture console;
    EXPECT_EQ(Num("file_exists", {S("shipped.txt")}), 1);
    // A copy reports success as 0 and a missing source as -1, unlike rename and delete, which
    // return 1 on success. The source is found among the game's files, while the copy goes to the
    // save folder, whose "copies" subfolder is made on the way.
    EXPECT_EQ(Num("file_copy", {S("shipped.txt"), S("copies/c.txt")}), 0);
    EXPECT_EQ(FileText(save + "/copies/c.txt"), "shipped");
    EXPECT_EQ(Num("file_copy", {S("nothing.txt"), S("d.txt")}), -1);
    EXPECT_NE(console.Text().find("Unable to open source file nothing.txt\n"), std::string::npos);
    EXPECT_EQ(Num("file_rename", {S("copies/c.txt"), S("r.txt")}), 1);
    EXPECT_EQ(FileText(save + "/r.txt"), "shipped");
    // Deleting a file that exists only among the game's files returns undefined and leaves it in
    // place. The kind is checked because the number alone wouldn't show this.
    EXPECT_EQ(CallBuiltin("file_delete", {S("shipped.txt")}).Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(FileText(game + "/shipped.txt"), "shipped");
    EXPECT_EQ(Num("file_delete", {S("r.txt")}), 1);
    EXPECT_EQ(Num("file_exists", {S("r.txt")}), 0);
}

TEST_F(FileBuiltins, FileNamesSplitAndChange) {
    // A null ext means the routine is called with the path alone. An empty ext is a real second
    // argument, which removes the extension: "x.y.z" becomes "x.y".
    struct Case {
        const char* routine;
        const char* path;
        const char* ext;
        const char* expected;
    };
    // Both kinds of slash separate folders, and only the last dot of the final name starts an
    // extension, so "a.b/c.tar.gz" gives ".gz". filename_path ends with a backslash whichever
    // slash the input used. A new extension may come with or without its dot.
    const Case cases[] = {
        {"filename_name", "a/b\\c.txt", nullptr, "c.txt"},   {"filename_ext", "a.b/c.tar.gz", nullptr, ".gz"},
        {"filename_ext", "noext", nullptr, ""},              {"filename_dir", "a/b\\c.txt", nullptr, "a/b"},
        {"filename_path", "a/b/c.txt", nullptr, "a/b\\"},     {"filename_drive", "C:\\x", nullptr, ""},
        {"filename_dir", "missing.txt", nullptr, ""},        {"filename_change_ext", "a/b.txt", ".png", "a/b.png"},
        {"filename_change_ext", "a/b", "png", "a/b.png"},    {"filename_change_ext", "a/b", ".png", "a/b.png"},
        {"filename_change_ext", "a/b", "", "a/b"},           {"filename_change_ext", "x.y.z", "", "x.y"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args{S(c.path)};
        if (c.ext) args.push_back(S(c.ext));
        EXPECT_EQ(Str(c.routine, args), c.expected) << c.routine << " " << c.path;
    }
    WriteFile(save + "/saved.txt", "s");
    // A bare name that exists in the save area is resolved to its folder there, whereas
    // "missing.txt" in the table above has no folder to give.
    EXPECT_EQ(Str("filename_path", {S("saved.txt")}), save + "\\");
    CallBuiltin("filename_dir", {});
    EXPECT_TRUE(trap.Says("null string passed to filename_dir")) << trap.Text();
}

TEST_F(FileBuiltins, ASaveAreaBelowTheCurrentFolderKeepsResolvedPaths) {
    const std::string below = game + "/data/save";
    LoadSave_SetSaveArea(below.c_str());
    char once[PATH_MAX], twice[PATH_MAX];
    ASSERT_TRUE(LoadSave_SavePath(once, sizeof once, "x.txt"));
    // Feeds the resolved path back in. It must come out unchanged: adding the save folder a second
    // time would nest it inside itself and send the file to the wrong place.
    ASSERT_TRUE(LoadSave_SavePath(twice, sizeof twice, once));
    EXPECT_EQ(std::string(once), below + "/x.txt");
    EXPECT_STREQ(twice, once);
    // Goes through the script routines as well, to show that their output lands at the same path
    // as the direct calls.
    const RValue id = RValue::Real(Num("file_text_open_write", {S("x.txt")}));
    CallBuiltin("file_text_write_string", {id, S("here")});
    CallBuiltin("file_text_close", {id});
    EXPECT_EQ(FileText(below + "/x.txt"), "here");
}

// ---- Zip ----

TEST_F(FileBuiltins, AnArchiveMadeByZipExtractsInFull) {
    // The process id in the name keeps test runs at the same time from sharing a folder.
    const std::string tree = save + "/../" + "korvane_ziptree_" + std::to_string(getpid());
    // The archive is made from inside the tree so that its entry names begin with "top/". printf
    // adds no line break, so the extracted text can be compared exactly.
    Shell("mkdir -p '" + tree + "/top/sub/deeper' && printf one > '" + tree + "/top/a.txt' && printf two > '" +
          tree + "/top/sub/b.txt' && printf three > '" + tree + "/top/sub/deeper/c.txt' && cd '" + tree +
          "' && zip -qr '" + game + "/pack.zip' top && rm -rf '" + tree + "'");
    EXPECT_EQ(Num("zip_unzip", {S("pack.zip"), S("unpacked")}), 6);  // three folders, three files
    EXPECT_EQ(FileText(save + "/unpacked/top/a.txt"), "one");
    EXPECT_EQ(FileText(save + "/unpacked/top/sub/b.txt"), "two");
    EXPECT_EQ(FileText(save + "/unpacked/top/sub/deeper/c.txt"), "three");

    ReleaseConsoleCapture console;
    EXPECT_EQ(Num("zip_unzip", {S("absent.zip"), S("x")}), 0);
    EXPECT_NE(console.Text().find("Unable to open"), std::string::npos);
}

TEST_F(FileBuiltins, EntriesThatLeaveTheTargetWriteNothingOutsideIt) {
    const std::string outsideName = "korvane_zip_escape_" + std::to_string(getpid()) + ".txt";
    // Writes five names that point out of the target, by parent steps, a full path and
    // backslashes, and then one ordinary entry. The good entry comes last, so extraction has to
    // carry on past the others to reach it.
    Shell("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
          "[z.writestr(zipfile.ZipInfo(n), 'bad') for n in sys.argv[2:]]; z.writestr('fine/ok.txt','ok')\" '" +
          game + "/evil.zip' '../" + outsideName + "' '../../" + outsideName + "' 'in/../../" + outsideName +
          "' '/tmp/" + outsideName + "' '..\\\\" + outsideName + "'");
    ReleaseConsoleCapture console;
    // The result counts archive entries, not files written: the five escaping names and the
    // ordinary one make 6.
    EXPECT_EQ(Num("zip_unzip", {S("evil.zip"), S("target")}), 6);
    EXPECT_EQ(FileText(save + "/target/fine/ok.txt"), "ok");
    // These are the places the names would lead to from save/target: one step up is the save
    // folder, and two steps up is its parent. The last place checks that the full path isn't
    // recreated under the target instead.
    for (const std::string& place : {save + "/" + outsideName, save + "/../" + outsideName, "/tmp/" + outsideName,
                                     save + "/target/tmp/" + outsideName})
        EXPECT_FALSE(Host_FileExists(place.c_str())) << place;
    EXPECT_NE(console.Text().find("leaves the target folder: ../" + outsideName), std::string::npos);
}

TEST_F(FileBuiltins, AnArchiveThatExpandsPastTheLimitStops) {
    // The middle entry is 4 << 20, or 4194304, zero bytes, which deflate packs very small. Only
    // its expanded size can therefore break the limit.
    Shell("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED); "
          "z.writestr('small.txt','s'); z.writestr('big.bin', bytes(4<<20)); z.writestr('after.txt','a')\" '" +
          game + "/bomb.zip'");
    ReleaseConsoleCapture console;
    // Calls Unzip directly to set a limit of 1 << 20, or 1048576, bytes. The result is still 3,
    // the number of entries, though only the first file remains. The oversized file isn't left
    // half written, and the small one after it is never reached.
    EXPECT_EQ(Unzip((game + "/bomb.zip").c_str(), (save + "/b").c_str(), 1 << 20), 3);
    EXPECT_EQ(FileText(save + "/b/small.txt"), "s");
    EXPECT_FALSE(Host_FileExists((save + "/b/big.bin").c_str()));
    EXPECT_FALSE(Host_FileExists((save + "/b/after.txt").c_str()));
    EXPECT_NE(console.Text().find("UNZIP: The archive expands past 1048576 bytes; extraction stopped\n"),
              std::string::npos);
}

// ---- CSV ----

TEST_F(FileBuiltins, LoadCsvReadsWhatPythonsCsvReads) {
    // Line ends of every kind, and a last line without a break, which is a
    // line as in Python's reading. (A line break inside quotes ends its line
    // here, where Python's reading goes on with the field.)
    const std::string table =
        "name,\"quoted, comma\",empty\r\n"
        "\"multi line\",,\"say \"\"hi\"\"\"\r"
        "\"\",plain,\"crlf inside\"\n"
        "last,\"x\",";
    // Each of the four rows has three cells, counting the empty one after the last comma. A grid
    // is rectangular, so a shorter row would have extra cells that Python's list of rows lacks,
    // and the comparison would fail.
    WriteFile(game + "/table.csv", table);
    // Python prints each cell's bytes in hex, cells apart with ',', rows with ' '.
    Shell("python3 -c \"import csv,sys; rows=csv.reader(open(sys.argv[1],newline='')); "
          "open(sys.argv[2],'w').write(' '.join(','.join(c.encode().hex() for c in r) for r in rows))\" '" + game +
          "/table.csv' '" + game + "/python.txt'");
    // The routine returns a handle to a grid held in g_Ds, so the test looks the grid up to read
    // its cells and destroys it when done.
    const int handle = (int)Num("load_csv", {S("table.csv")});
    CDS_Grid* grid = g_Ds.grids.Get(handle);
    ASSERT_NE(grid, nullptr);
    // Builds the same layout as the Python script, for instance "hi" as 6869. In hex, a comma or
    // space inside a cell can't be mistaken for a separator.
    std::string ours;
    for (int y = 0; y < grid->Height(); ++y) {
        if (y) ours += ' ';
        for (int x = 0; x < grid->Width(); ++x) {
            const char* text = ValueStringText(grid->Cell(x, y));
            char hex[3];
            if (x) ours += ',';
            for (const char* p = text ? text : ""; *p; ++p) {
                // The cast keeps bytes from 128 up from turning negative where char is signed,
                // which would print more than two digits. The buffer holds two digits and the
                // ending zero.
                snprintf(hex, sizeof hex, "%02x", (unsigned char)*p);
                ours += hex;
            }
        }
    }
    DestroyDsGrid(handle);
    EXPECT_EQ(ours, FileText(game + "/python.txt"));
}

// ---- Command lines and addresses ----

TEST(Launch, ArgumentTextSplitsIntoAnArgumentVector) {
    // Double quotes group words and are dropped, while single quotes and shell signs such as ; and
    // $(x) stay plain text. A backslash is special only before a double quote: two of them give
    // one and the quote still groups, and a single one makes the quote literal. Elsewhere, as in
    // c:\path\file, backslashes are kept.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"  a  b ", {"a", "b"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"q\\\"x", {"q\"x"}},
        {"c:\\path\\file", {"c:\\path\\file"}},
        {"'single' ; rm -rf & $(x)", {"'single'", ";", "rm", "-rf", "&", "$(x)"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SplitCommandLine(text), expected) << text;
}

TEST(Launch, AddressesKeepTheSchemesSlashesAndLoseTheRest) {
    // Slashes right after a scheme stay, two for http and three for file, while later runs shrink
    // to one and backslashes become slashes. With no scheme in front, "//lead" loses a slash too.
    // Quotes and & in a query pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"http://a.b//c///d", "http://a.b/c/d"},
        {"file:///home/x\\y.txt", "file:///home/x/y.txt"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"//lead", "/lead"},
        {"https://x/?q=\"a&b\"", "https://x/?q=\"a&b\""},
    };
    for (const auto& [address, tidy] : cases) EXPECT_EQ(OpenURL_TidySlashes(address), tidy) << address;
}

}  // namespace
