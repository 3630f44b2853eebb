// Skeletons from files: folder/name.json reads folder/name.atlas and
// folder/name.json from the game's files (the save area first), printing
// what it read; a broken or missing file fails with the reader's reason.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "sprite/SkeletonInstance.h"
#include "support/ConsoleCapture.h"
#include "support/SkeletonFixture.h"
#include "support/TempGameFolders.h"

namespace {

// Writes small atlas and JSON files into temporary game and save folders, loads them by their JSON
// path, and checks the result and the printed text. Put fills a hero folder under either root, and
// the tests load by a path relative to that root. Each test starts its console capture before it
// loads, so the loader's output lands in the capture.
class SkeletonFiles : public TempGameFolders {
protected:
    void Put(const std::string& root, const std::string& name, const std::string& text) {
        // The result is ignored because a second Put under the same root finds the folder already
        // made.
        mkdir((root + "/hero").c_str(), 0755);
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before a test loads it.
        std::ofstream(root + "/hero/" + name) << text;
    }
};

TEST_F(SkeletonFiles, TheJsonPathNamesTheAtlasBesideIt) {
    // No page image: the page keeps the size its atlas gives.
    Put(game, "knight.atlas", std::string(fixture::kSkeletonAtlas).replace(1, 8, "none.png"));
    Put(game, "knight.json", fixture::kSkeletonJson);
    SkeletonSpriteData data;
    ReleaseConsoleCapture console;
    EXPECT_TRUE(Skeleton_LoadFromJsonFile(data, "hero/knight.json"));
    EXPECT_TRUE(data.IsValid());
    EXPECT_EQ(console.Text(),
              "First region name: square, x: 0, y: 0\nFirst page name: none.png, size: 64, 64\n"
              "Default skin name: default\n");
}

TEST_F(SkeletonFiles, TheSaveAreaComesFirst) {
    Put(game, "knight.atlas", fixture::kSkeletonAtlas);
    // A lone brace cannot parse, so success proves that the save copy was read. The atlas exists
    // only under game, so the fallback works file by file.
    Put(game, "knight.json", "{");
    Put(save, "knight.json", fixture::kSkeletonJson);
    SkeletonSpriteData data;
    ReleaseConsoleCapture console;
    EXPECT_TRUE(Skeleton_LoadFromJsonFile(data, "hero/knight.json"));
}

TEST_F(SkeletonFiles, FailuresSayWhy) {
    SkeletonSpriteData data;
    {
        ReleaseConsoleCapture console;
        EXPECT_FALSE(Skeleton_LoadFromJsonFile(data, "hero/knight.json"));
        EXPECT_EQ(console.Text(), "Error: Unable to read the atlas hero/knight.atlas\n");
    }
    Put(game, "knight.atlas", fixture::kSkeletonAtlas);
    Put(game, "knight.json", R"({"bones": [{"name": "a", "parent": "b"}]})");
    ReleaseConsoleCapture console;
    EXPECT_FALSE(Skeleton_LoadFromJsonFile(data, "hero/knight.json"));
    EXPECT_FALSE(data.IsValid());
    // The reason is expected twice, once behind each prefix. A search, not an equality test,
    // allows other output around it.
    EXPECT_NE(console.Text().find("Spine Error:Parent bone not found: b\nError: Parent bone not found: b\n"),
              std::string::npos)
        << console.Text();
}

}  // namespace
