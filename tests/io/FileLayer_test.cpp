/*
 * Drives in-memory file handles, INI objects, the INI, directory and search built-ins and the path
 * splitters against two real folders, game and save, that the fixture supplies. Tests plant input
 * with WriteFile, act through the layer, then often read the disk back with FileText, so they
 * compare stored bytes and not just return values. A bare name finds a file planted in game, while
 * what is written turns up under save. Several checks depend on when bytes reach the disk, so the
 * order of closes and file checks matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "host/FileSystem.h"
#include "io/Function_File.h"
#include "io/IniFile.h"
#include "io/LoadSave.h"
#include "io/LoadSaveFOpen.h"
#include "io/Support_File.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"
#include "support/FileGroupFolders.h"

namespace {

// The temporary stream dies at the end of the statement, which flushes and closes the file before
// a test opens it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string FileText(const std::string& path) {
    int64_t length = 0;
    // The length is passed on explicitly, so NUL bytes survive in the text, and the block is
    // copied before MemFree releases it. An empty file gives "" and a failed read "<missing>",
    // which lets tests tell the two apart.
    uint8_t* bytes = Host_ReadWholeFile(path.c_str(), &length, RuntimeBlockAllocator());
    if (!bytes) return "<missing>";
    std::string text((char*)bytes, (size_t)length);
    MemFree(bytes);
    return text;
}

class FileLayer : public FileGroupFolders {
protected:
    // A value without text gets a marker of its own, because "" is a real answer here: it ends a
    // file search and comes from ini_close with nothing open.
    static std::string Text(const RValue& v) { return ValueStringText(v) ? ValueStringText(v) : "<not a string>"; }
};

// ---- In-memory file handles ----

TEST_F(FileLayer, HandlesSkipTheMarkOnlyInTextMode) {
    WriteFile(game + "/bom.txt", "\xEF\xBB\xBFhi");
    WriteFile(game + "/short.txt", "\xEF\xBB");
    LoadSaveFile* text = LoadSave_fopen("bom.txt", "rt");
    LoadSaveFile* raw = LoadSave_fopen("bom.txt", "rb");
    // This file holds two of the mark's three bytes, so text mode skips nothing and the first read
    // gives 0xEF.
    LoadSaveFile* cut = LoadSave_fopen("short.txt", "rt");
    ASSERT_TRUE(text && raw && cut);
    EXPECT_EQ(LoadSave_fgetc(text), 'h');
    EXPECT_EQ(LoadSave_fgetc(raw), 0xEF);
    EXPECT_EQ(LoadSave_fgetc(cut), 0xEF);
    for (LoadSaveFile* f : {text, raw, cut}) LoadSave_fclose(f);
    EXPECT_EQ(LoadSave_fopen("missing.txt", "rb"), nullptr);
}

TEST_F(FileLayer, SeeksClampAndNumbersReadTheirCharacters) {
    WriteFile(game + "/n.txt", "  12.5e1x and 20 bytes");
    LoadSaveFile* f = LoadSave_fopen("n.txt", "rb");
    ASSERT_NE(f, nullptr);
    double value = 0;
    // The return value counts the six characters of 12.5e1 and leaves out the two spaces before
    // it. Reading stops at the x, which the next fgetc returns.
    EXPECT_EQ(LoadSave_fscanReal(f, &value), 6);
    EXPECT_EQ(value, 125.0);
    EXPECT_EQ(LoadSave_fgetc(f), 'x');
    // No number starts at " and", so the count is 0 and value is overwritten with 0.0 instead of
    // keeping 125.
    EXPECT_EQ(LoadSave_fscanReal(f, &value), 0);
    EXPECT_EQ(value, 0.0);
    // From the end, the offset counts backwards: the text has 22 bytes, so 5 gives 22 - 5 = 17,
    // while 50 would give -28 and is clamped to 0.
    EXPECT_EQ(LoadSave_fseek(f, 5, 2), 17);
    EXPECT_EQ(LoadSave_fseek(f, 50, 2), 0);
    EXPECT_EQ(LoadSave_fseek(f, -4, 0), 0);
    EXPECT_EQ(LoadSave_fseek(f, 0, 2), 22);
    // The end is reported as soon as the position reaches it; no failed read is needed first,
    // unlike in the C library.
    EXPECT_TRUE(LoadSave_feof(f));
    EXPECT_EQ(LoadSave_fgetc(f), -1);
    LoadSave_fclose(f);
}

TEST_F(FileLayer, WritesReachTheSaveAreaOnlyAtClose) {
    LoadSaveFile* f = LoadSave_fopen("out/t.txt", "w");
    ASSERT_NE(f, nullptr);
    // The lone line feed is widened to a CR LF pair and the existing pair is kept, so six
    // characters become the seven that are counted.
    EXPECT_EQ(LoadSave_fputsText(f, "a\nb\r\nc"), 7);
    EXPECT_EQ(LoadSave_fputsText(f, ""), 0);
    EXPECT_FALSE(Host_FileExists((save + "/out/t.txt").c_str()));
    LoadSave_fclose(f);
    EXPECT_EQ(FileText(save + "/out/t.txt"), "a\r\nb\r\nc");

    // Appending keeps the old bytes and adds after them; many small writes
    // come out whole.
    f = LoadSave_fopen("out/t.txt", "a+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LoadSave_ftell(f), 7);
    for (int i = 0; i < 1000; ++i) LoadSave_fwrite("z", 1, 1, f);
    LoadSave_fclose(f);
    EXPECT_EQ(FileText(save + "/out/t.txt"), "a\r\nb\r\nc" + std::string(1000, 'z'));

    f = LoadSave_fopen("new.txt", "a+");
    ASSERT_NE(f, nullptr);
    // Append mode on a missing file starts empty, hence already at its end, and the close still
    // creates a file of zero bytes.
    EXPECT_TRUE(LoadSave_feof(f));
    LoadSave_fclose(f);
    EXPECT_EQ(FileText(save + "/new.txt"), "");
}

// ---- INI files ----

TEST_F(FileLayer, IniTextParsesByItsRules) {
    IniFile ini;
    ini.LoadFromString(
        "junk before\n[a]\nx=1\ny= \" spaced \" ;after\nz=#FF0000\nq=\"#FF0000\"\n"
        "u=plain   ; gone\r\nempty=\nnoequals\nw=2\n[b]\nk=1\n[b]\nk=2\nlast=");
    EXPECT_STREQ(ini.ReadString("a", "x", nullptr), "1");
    EXPECT_STREQ(ini.ReadString("a", "y", nullptr), " spaced ");
    // Unquoted, # starts a comment, which leaves z without a value, and a key with no value before
    // its line break is not stored. The quoted q keeps the same text.
    EXPECT_EQ(ini.GetKey("a", "z"), nullptr);
    EXPECT_STREQ(ini.ReadString("a", "q", nullptr), "#FF0000");
    EXPECT_STREQ(ini.ReadString("a", "u", nullptr), "plain");
    EXPECT_EQ(ini.GetKey("a", "empty"), nullptr);
    EXPECT_STREQ(ini.ReadString("a", "noequals\nw", nullptr), "2");  // the line runs into the next name
    EXPECT_STREQ(ini.ReadString("b", "k", nullptr), "2");            // the later section is found
    EXPECT_STREQ(ini.ReadString("b", "last", nullptr), "");          // at the very end: empty value
    EXPECT_EQ(ini.ReadInt("a", "x", -1), 1);
    EXPECT_EQ(ini.ReadInt("A", "x", -1), -1);  // names keep their case

    IniFile crlf, lf;
    crlf.LoadFromString("[s]\r\n; note\r\nk=v\r\n");
    lf.LoadFromString("[s]\n; note\nk=v\n");
    EXPECT_STREQ(crlf.ReadString("s", "k", nullptr), "v");
    EXPECT_STREQ(lf.ReadString("s", "k", nullptr), "v");
}

TEST_F(FileLayer, IniWritesBackNewestFirstAndFlushesOnCommand) {
    WriteFile(game + "/cfg.ini", "[s]\nx=1\ny=2\n");
    IniFile* ini = new IniFile("cfg.ini", true);
    EXPECT_TRUE(ini->WriteString("s", "x", "3"));
    EXPECT_FALSE(ini->WriteString(nullptr, "x", "3"));
    char* text = ini->GetText();
    // Keys are listed newest first: y was read after x, and giving x a new value does not move it.
    // Values come out quoted and lines end in CR LF.
    EXPECT_STREQ(text, "[s]\r\ny=\"2\"\r\nx=\"3\"\r\n");
    MemFree(text);
    // The file already holds the change while the object is still alive, so this object does not
    // wait for its destructor to write.
    EXPECT_EQ(FileText(save + "/cfg.ini"), "[s]\r\ny=\"2\"\r\nx=\"3\"\r\n");
    delete ini;

    ini = new IniFile("flush.ini", true);
    // This section and key pair is a command: it writes the file out, here with no content, and no
    // section of that name is stored.
    EXPECT_TRUE(ini->WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(FileText(save + "/flush.ini"), "");
    EXPECT_EQ(ini->FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_TRUE(ini->WriteString("t", "q", "a\"b"));
    EXPECT_TRUE(ini->DeleteKey("t", "q"));
    EXPECT_FALSE(ini->DeleteKey("t", "q"));
    EXPECT_TRUE(ini->DeleteSection("t"));
    EXPECT_FALSE(ini->DeleteSection("t"));
    delete ini;
}

TEST_F(FileLayer, IniBuiltinsKeepOneOpenFile) {
    ErrorTrap trap;
    EXPECT_EQ(Text(CallBuiltin("ini_close", {})), "");
    CallBuiltin("ini_read_string", {RValue::String("s"), RValue::String("k"), RValue::String("d")});
    EXPECT_TRUE(trap.Says("Trying to read from undefined INI file"));
    trap.Reset();
    CallBuiltin("ini_key_delete", {RValue::String("s"), RValue::String("k")});
    EXPECT_TRUE(trap.Says("Trying to change undefined INI file"));
    EXPECT_EQ(CallBuiltin("ini_read_real", {RValue::String("s"), RValue::String("k"), RValue::Real(4)}).val, 4.0);

    CallBuiltin("ini_open", {RValue::String("game.ini")});
    CallBuiltin("ini_write_real", {RValue::String("s"), RValue::String("r"), RValue::Real(1.5)});
    CallBuiltin("ini_write_string", {RValue::String("s"), RValue::String("t"), RValue::String("v")});
    EXPECT_EQ(CallBuiltin("ini_read_real", {RValue::String("s"), RValue::String("r"), RValue::Real(0)}).val, 1.5);
    // The real was stored as text with six decimals, which comes back as it is. A default is
    // converted differently: 7 becomes "7" below.
    EXPECT_EQ(Text(CallBuiltin("ini_read_string", {RValue::String("s"), RValue::String("r"), RValue::Real(0)})),
              "1.500000");
    EXPECT_EQ(Text(CallBuiltin("ini_read_string", {RValue::String("s"), RValue::String("no"), RValue::Real(7)})),
              "7");
    EXPECT_EQ(CallBuiltin("ini_key_exists", {RValue::String("s"), RValue::String("t")}).val, 1.0);
    EXPECT_EQ(CallBuiltin("ini_section_exists", {RValue::String("x")}).val, 0.0);
    // The built-ins keep changes in memory until ini_close, which writes them and also returns the
    // text.
    EXPECT_FALSE(Host_FileExists((save + "/game.ini").c_str()));
    EXPECT_EQ(Text(CallBuiltin("ini_close", {})), "[s]\r\nt=\"v\"\r\nr=\"1.500000\"\r\n");
    EXPECT_EQ(FileText(save + "/game.ini"), "[s]\r\nt=\"v\"\r\nr=\"1.500000\"\r\n");

    CallBuiltin("ini_open_from_string", {RValue::String("[m]\nk=1\n")});
    CallBuiltin("ini_write_string", {RValue::String("m"), RValue::String("k"), RValue::String("2")});
    EXPECT_EQ(Text(CallBuiltin("ini_close", {})), "[m]\r\nk=\"2\"\r\n");  // never written to disk
}

// ---- Directories and the file search ----

TEST_F(FileLayer, DirectoriesAndSearch) {
    EXPECT_TRUE(CreateDirectoryTree((save + "/a/b/c/").c_str()));
    EXPECT_TRUE(DirectoryExists((save + "/a/b/c").c_str()));
    EXPECT_TRUE(CreateDirectoryTree((save + "/a").c_str()));
    ASSERT_EQ(mkdir((game + "/only_here").c_str(), 0755), 0);
    EXPECT_EQ(CallBuiltin("directory_exists", {RValue::String("only_here")}).val, 1.0);
    EXPECT_EQ(CallBuiltin("directory_create", {RValue::String("made/deep")}).val, 1.0);
    EXPECT_TRUE(DirectoryExists((save + "/made/deep").c_str()));
    CallBuiltin("directory_destroy", {RValue::String("made")});
    EXPECT_FALSE(DirectoryExists((save + "/made").c_str()));
    CallBuiltin("directory_destroy", {RValue::String("")});  // never the save area itself
    EXPECT_TRUE(DirectoryExists(save.c_str()));

    WriteFile(save + "/one.sav", "1");
    WriteFile(save + "/two.sav", "2");
    WriteFile(game + "/two.sav", "2");
    WriteFile(game + "/three.sav", "3");
    WriteFile(game + "/other.txt", "x");
    WriteFile(save + "/locked.sav", "4");
    chmod((save + "/locked.sav").c_str(), 0444);
    std::vector<std::string> found;
    for (RValue name = CallBuiltin("file_find_first", {RValue::String("*.sav"), RValue::Real(0)}); Text(name) != "";
         name = CallBuiltin("file_find_next", {}))
        found.push_back(Text(name));
    // Results from save come first, then those from game, and two.sav, present in both, is listed
    // once.
    EXPECT_EQ(found, (std::vector<std::string>{"locked.sav", "one.sav", "two.sav", "three.sav"}));
    EXPECT_EQ(Text(CallBuiltin("file_find_next", {})), "");

    // A mask of 1 selects the file that chmod left without write permission; a mask of 16 below
    // selects directories, so its first hit is a.
    EXPECT_EQ(Text(CallBuiltin("file_find_first", {RValue::String("*"), RValue::Real(1)})), "locked.sav");
    EXPECT_EQ(Text(CallBuiltin("file_find_next", {})), "");
    EXPECT_EQ(Text(CallBuiltin("file_find_first", {RValue::String("*"), RValue::Real(16)})), "a");
    CallBuiltin("file_find_close", {});
    EXPECT_EQ(Text(CallBuiltin("file_find_next", {})), "");

    EXPECT_EQ(CallBuiltin("file_attributes", {RValue::String("locked.sav"), RValue::Real(0)}).val, 33.0);
    EXPECT_EQ(CallBuiltin("file_attributes", {RValue::String("only_here"), RValue::Real(0)}).val, 16.0);
    EXPECT_EQ(CallBuiltin("file_attributes", {RValue::String("nothing"), RValue::Real(0)}).val, 0.0);
    chmod((save + "/locked.sav").c_str(), 0644);
}

// Both kinds of slash separate folders. The extension runs from the last dot of the whole path, so
// old.dir\file gives .dir\file although the dot belongs to the folder.
TEST_F(FileLayer, PathPieces) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    } cases[] = {
        {"\\a.txt", "", "a.txt", ".txt"},
        {"a\\b\\c.txt", "a\\b", "c.txt", ".txt"},
        {"old.dir\\file", "old.dir", "file", ".dir\\file"},
        {"plain", "", "plain", ""},
        {"x/y.tar.gz", "x", "y.tar.gz", ".gz"},
    };
    for (const Case& c : cases) {
        char* directory = ExtractFileDirectory(c.path);
        char* name = ExtractFileName(c.path);
        char* extension = ExtractFileExtension(c.path);
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
        // Each piece is a separate block that the caller frees, and an absent piece is an empty
        // string, not null.
        MemFree(directory);
        MemFree(name);
        MemFree(extension);
    }
}

}  // namespace
