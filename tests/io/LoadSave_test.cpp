/*
 * Checks where names lead when the game writes or reads: writes must land under save, reads under
 * game, and other names are refused with "" unless a whitelist admits them. Save and Read wrap the
 * two path functions, and StandIn sets the current directory, which must not change where relative
 * names lead. SaveArea also swaps in a console so that printed refusals can be searched.
 * HostileNames adds links that leave both roots, then resolves and writes a large set of names and
 * checks that nothing lands outside.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "host/FileSystem.h"
#include "io/LoadSave.h"
#include "support/TempGameFolders.h"

namespace {

// The rules with the current directory at a chosen place, and the release
// console captured.
class SaveArea : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        m_savedConsole = g_ReleaseConsole;
        g_ReleaseConsole = &m_release;
    }
    void TearDown() override {
        g_ReleaseConsole = m_savedConsole;
        // The whitelists hang off a global, so entries added by one test would still let names
        // through in the next.
        Whitelist_FreeAll();
        TempGameFolders::TearDown();
    }
    static std::string Save(const std::string& name) {
        // Starting with "junk" makes a refusal visible: "" comes back only if the call really
        // cleared the buffer.
        char out[4096] = "junk";
        LoadSave_SavePath(out, sizeof out, name.c_str());
        return out;
    }
    static std::string Read(const std::string& name) {
        char out[4096] = "junk";
        LoadSave_BundlePath(out, sizeof out, name.c_str());
        return out;
    }
    std::string Printed() const { return m_release.Text(); }

    TErrStreamConsole m_release;
    tagIConsole* m_savedConsole = nullptr;
};

// A full path under game is written to the same relative place under save, while one under save
// can be written but not read.
TEST_F(SaveArea, NamesResolveByTheirRoots) {
    StandIn(game);
    struct Case {
        std::string name, write, read;  // "" = refused
    } cases[] = {
        {"notes.txt", save + "/notes.txt", game + "/notes.txt"},
        {"sub/a.txt", save + "/sub/a.txt", game + "/sub/a.txt"},
        {"dir\\b.txt", save + "/dir/b.txt", game + "/dir/b.txt"},
        {"./x/../c.txt", save + "/c.txt", game + "/c.txt"},
        {game + "/f.txt", save + "/f.txt", game + "/f.txt"},
        {save + "/d.txt", save + "/d.txt", ""},
        {"/etc/passwd", "", ""},
        {"../outside.txt", "", ""},
        {game + "2/x.txt", "", ""},  // a root matches only at a separator
        {"https://example.com/g", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Save(c.name), c.write) << c.name;
        EXPECT_EQ(Read(c.name), c.read) << c.name;
    }
    // With the current directory elsewhere a relative name is still re-rooted.
    StandIn(save);
    EXPECT_EQ(Read("notes.txt"), game + "/notes.txt");
    EXPECT_EQ(Save("notes.txt"), save + "/notes.txt");
}

TEST_F(SaveArea, RefusalsAndRedirectionsArePrinted) {
    StandIn(game);
    EXPECT_EQ(Save("/etc/x.txt"), "");
    EXPECT_NE(Printed().find("Error! not allowing save with filename '/etc/x.txt'\n"), std::string::npos);

    // With false the entry matches that one name, so other.txt in the same folder stays refused.
    Whitelist_Add(&g_FileAccess.writable, "/srv/out/report.txt", false);
    EXPECT_EQ(Save("/srv/out/report.txt"), "/srv/out/report.txt");
    EXPECT_EQ(Save("/srv/out/other.txt"), "");
    // A whitelisted name under the game is still redirected, and says so.
    Whitelist_Add(&g_FileAccess.writable, (game + "/w.txt").c_str(), false);
    EXPECT_EQ(Save("w.txt"), save + "/w.txt");
    EXPECT_NE(Printed().find("Warning! Save location - redirected to: '" + save + "/w.txt'\n"), std::string::npos);

    Whitelist_Add(&g_FileAccess.readable, "/srv/mods/", true);
    EXPECT_EQ(Read("/SRV/MODS/a/b.txt"), "/SRV/MODS/a/b.txt");  // prefix entries fold case
    EXPECT_TRUE(Whitelist_MatchFolder(g_FileAccess.readable, "/srv/mods/x"));
    // An entry for a single file does not count as a folder, even for its own path.
    EXPECT_FALSE(Whitelist_MatchFolder(g_FileAccess.writable, "/srv/out/report.txt"));
}

TEST_F(SaveArea, NoSaveAreaRefusesWrites) {
    StandIn(game);
    // Without a save area a write fails outright; it must not fall back to the current directory,
    // which is game here.
    LoadSave_SetSaveArea("");
    EXPECT_EQ(Save("a.txt"), "");
    EXPECT_FALSE(LoadSave_WriteSaveFile("a.txt", "x", 1));
    EXPECT_FALSE(Host_FileExists((game + "/a.txt").c_str()));
}

TEST_F(SaveArea, WholeFilesWriteReadAndDelete) {
    StandIn(game);
    ASSERT_TRUE(LoadSave_WriteSaveFile("deep/er/h.bin", "xyz", 3));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/h.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/h.bin"));
    int length = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile("deep/er/h.bin", &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string((char*)bytes, (size_t)length), "xyz");
    MemFree(bytes);
    // A null pointer is accepted with length 0 and the file is still created. Reading it gives a
    // non-null block, so an empty file differs from a missing one.
    ASSERT_TRUE(LoadSave_WriteSaveFile("empty.bin", nullptr, 0));
    bytes = LoadSave_ReadSaveFile("empty.bin", &length);
    ASSERT_NE(bytes, nullptr);  // one byte for an empty file
    EXPECT_EQ(length, 0);
    MemFree(bytes);
    EXPECT_TRUE(LoadSave_DeleteSaveFile("empty.bin"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("empty.bin"));
    EXPECT_EQ(LoadSave_ReadBundleFile("deep/er/h.bin", &length), nullptr);
    EXPECT_EQ(length, 0);
}

// Lies outside both roots: nothing the game names may land there.
class HostileNames : public SaveArea {
protected:
    void SetUp() override {
        SaveArea::SetUp();
        // mkdtemp replaces the Xs in place, so it needs a writable array and not a string literal.
        char outsideTemplate[] = "/tmp/korvane_outside_XXXXXX";
        ASSERT_NE(mkdtemp(outsideTemplate), nullptr);
        outside = outsideTemplate;
        // Links inside both roots that point out, and one that dangles.
        ASSERT_EQ(symlink(outside.c_str(), (save + "/out").c_str()), 0);
        ASSERT_EQ(symlink(outside.c_str(), (game + "/out").c_str()), 0);
        // The target does not exist yet, so a write that followed this link would create made.txt
        // outside.
        ASSERT_EQ(symlink((outside + "/made.txt").c_str(), (save + "/dangling").c_str()), 0);
        ASSERT_EQ(symlink("/", (game + "/root").c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(system(("rm -rf '" + outside + "'").c_str()), 0);
        SaveArea::TearDown();
    }
    static bool Inside(const std::string& root, const std::string& path) {
        // Both paths are resolved through their links first. The added slash keeps a sibling out:
        // with root /t/g, the path /t/g2/x differs from /t/g/ at the fifth character.
        std::string real = Host_CanonicalPath(path), realRoot = Host_CanonicalPath(root);
        return real.compare(0, realRoot.size() + 1, realRoot + "/") == 0 || real == realRoot;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const std::string targets[] = {"etc/passwd", "tmp/x.txt", "out/x.txt", "x.txt", ""};
        const std::string climbs[] = {"../", "..\\", "./../", "a/../../", "%2e%2e%2f", "..//", "...//"};
        // Seven climbs at four depths with five targets make 140 names, such as ../../etc/passwd
        // at depth 2; the 28 below bring the total to 168, above the 160 the test asks for.
        for (const std::string& climb : climbs) {
            for (int depth = 1; depth <= 4; ++depth) {
                for (const std::string& target : targets) {
                    std::string name;
                    for (int i = 0; i < depth; ++i) name += climb;
                    names.push_back(name + target);
                }
            }
        }
        // The name of 5000 letters is longer than the 4096-byte buffers in Save and Read, and the
        // names with out, dangling and root go through the links made in SetUp.
        const std::string absolute[] = {"/etc/passwd", "/", "/tmp", outside, outside + "/x.txt", outside + "/../x",
                                        save + "/../x.txt", game + "/../x.txt", save + "2/x.txt", game + "2/x",
                                        "\\etc\\passwd", "\\\\server\\share\\x", "C:\\Windows\\x.txt", "~/x.txt",
                                        "out/x.txt", "out/../../x.txt", "dangling", "root/etc/passwd",
                                        "root/tmp/x.txt", "out", std::string(5000, 'a'), std::string(3000, '/'),
                                        "a\0b", "x/./././../../../y", "..", ".", "...", "..\\..\\..\\x"};
        for (const std::string& name : absolute) names.push_back(name);
        return names;
    }
    std::string outside;
};

TEST_F(HostileNames, NeverEscapeTheirRoot) {
    // The names are tried from three places, because no current directory may open a way out of
    // the roots.
    for (const std::string& here : {game, save, std::string("/")}) {
        StandIn(here);
        std::vector<std::string> names = Names();
        ASSERT_GE(names.size(), 160u);
        for (const std::string& name : names) {
            std::string written = Save(name), read = Read(name);
            EXPECT_TRUE(written.empty() || Inside(save, written)) << name << " -> " << written;
            EXPECT_TRUE(read.empty() || Inside(game, read)) << name << " -> " << read;
            // The write is tried whatever the two checks said, and its result is ignored: a stray
            // file would show up in the listing of outside below.
            LoadSave_WriteSaveFile(name.c_str(), "!", 1);
        }
    }
    std::string listing;
    Host_FindFiles(outside.c_str(), "*", [](void* text, const char* name, int) {
        *static_cast<std::string*>(text) += name;
    }, &listing);
    EXPECT_EQ(listing, "") << "files written outside the save area";
}

}  // namespace
