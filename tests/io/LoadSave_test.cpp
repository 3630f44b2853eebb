#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/MemoryManager.h"
#include "host/FileSystem.h"
#include "io/LoadSave.h"
#include "support/TempGameFolders.h"

namespace {

class SaveArea : public TempGameFolders {};

TEST_F(SaveArea, NamesResolveInsideTheirRoots) {
    struct Case {
        std::string name, savePath, bundlePath;  // "" = refused
    } cases[] = {
        {"a.txt", save + "/a.txt", game + "/a.txt"},
        {"dir\\b.txt", save + "/dir/b.txt", game + "/dir/b.txt"},
        {"./x/../c.txt", save + "/c.txt", game + "/c.txt"},
        {"../c.txt", "", ""},
        {"x/../../c.txt", "", ""},
        {"/etc/passwd", "", ""},
        {save + "/d.txt", save + "/d.txt", ""},
        {save + "/../e.txt", "", ""},
        {game + "/f.txt", save + "/f.txt", game + "/f.txt"},
        {"https://example.com/g", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char out[1024] = "junk";
        EXPECT_EQ(LoadSave_SavePath(out, sizeof out, c.name.c_str()), !c.savePath.empty()) << c.name;
        EXPECT_EQ(std::string(out), c.savePath) << c.name;
        EXPECT_EQ(LoadSave_BundlePath(out, sizeof out, c.name.c_str()), !c.bundlePath.empty()) << c.name;
        EXPECT_EQ(std::string(out), c.bundlePath) << c.name;
    }
    char small[4];
    EXPECT_FALSE(LoadSave_SavePath(small, sizeof small, "long-name.txt"));
    EXPECT_STREQ(small, "");
}

TEST_F(SaveArea, WritesCreateFoldersAndReadsComeBack) {
    ASSERT_TRUE(LoadSave_WriteSaveFile("deep/er/h.bin", "xyz", 3));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/h.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/h.bin"));
    int length = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile("deep/er/h.bin", &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string((char*)bytes, (size_t)length), "xyz");
    MemFree(bytes);
    EXPECT_EQ(LoadSave_ReadBundleFile("deep/er/h.bin", &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(LoadSave_WriteSaveFile("../out.bin", "x", 1));
    EXPECT_FALSE(Host_FileExists((save + "/../out.bin").c_str()));
}

}  // namespace
