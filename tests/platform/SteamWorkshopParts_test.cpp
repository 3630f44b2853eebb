// The workshop pieces that need no library: update status names, the install
// folders admitted for writing, tags read from a script array, the item map's
// keys, and the publish machine's states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/DsMapBuilders.h"
#include "base/DsTestSupport.h"
#include "io/LoadSave.h"
#include "platform/Steam_Publish.h"
#include "platform/Steam_UGCItems.h"
#include "support/ConsoleCapture.h"

namespace {

TEST(SteamWorkshopParts, UpdateStatusNames) {
    const struct {
        int32_t code;
        const char* name;
    } kCases[] = {{0, "Invalid"},          {1, "PreparingConfig"},      {2, "PreparingContent"},
                  {3, "UploadingContent"}, {4, "UploadingPreviewFile"}, {5, "CommittingChanges"},
                  {6, "unknown"},          {7, "unknown"},              {-1, "unknown"}};
    // Codes outside 0 to 5, negative ones included, must fall to "unknown" and not index past the
    // names.
    for (const auto& c : kCases) EXPECT_STREQ(UGC_UpdateStatusName(c.code), c.name) << c.code;
}

// Counts the global list of writable places by walking its links, so a duplicate entry would show
// in the number.
int WriteEntries() {
    int n = 0;
    for (const WhitelistEntry* e = g_FileAccess.writable; e; e = e->next) ++n;
    return n;
}

TEST(SteamWorkshopParts, AnInstallFolderIsWhitelistedOnceAndALegacyFileGivesItsFolder) {
    // The list is shared by the process, and the counts below hold only from an empty one. It is
    // emptied again at the end so that later tests do not inherit these folders.
    Whitelist_FreeAll();
    ReleaseConsoleCapture log;
    UGC_WhitelistInstallFolder(kItemInstalled, "/steam/workshop/250/7");
    UGC_WhitelistInstallFolder(kItemInstalled, "/steam/workshop/250/7");
    EXPECT_EQ(WriteEntries(), 1);
    EXPECT_TRUE(Whitelist_Match(g_FileAccess.writable, "/steam/workshop/250/7/level.dat"));
    // With the legacy flag the path names a file, so its parent is admitted:
    // /steam/legacy/9/item.bin opens /steam/legacy/9 and the other files in it, but not the
    // sibling folder 8.
    UGC_WhitelistInstallFolder(kItemInstalled | kItemLegacy, "/steam/legacy/9/item.bin");
    EXPECT_EQ(WriteEntries(), 2);
    EXPECT_TRUE(Whitelist_Match(g_FileAccess.writable, "/steam/legacy/9/other.bin"));
    EXPECT_FALSE(Whitelist_Match(g_FileAccess.writable, "/steam/legacy/8/other.bin"));
    EXPECT_EQ(log.Text(),
              "Adding Workshop Item to whitelist: /steam/workshop/250/7\n"
              "Adding Workshop Item to whitelist: /steam/legacy/9\n");
    Whitelist_FreeAll();
}

TEST(SteamWorkshopParts, TagsAreTheStringsOfTheFirstRow) {
    RValue array;
    SetCell(array, Str("a"), 0);
    // The number between the two strings must be skipped, not turned into text, so three cells
    // give two tags.
    SetCell(array, Num(3), 1);
    SetCell(array, Str("b"), 2);
    const auto tags = UGC_TagsOf(array);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_STREQ(tags[0], "a");
    EXPECT_STREQ(tags[1], "b");
    // A value that is not an array gives an empty list.
    EXPECT_TRUE(UGC_TagsOf(Num(3)).empty());
    FreeRValue(array);
}

using SteamItemMap = ListMapTest;

TEST_F(SteamItemMap, HoldsTheItemKeysWithUnsignedFieldsNonNegative) {
    SteamUGCDetails item{};
    item.publishedFileId = 0x1234567890ull;
    item.result = 1;
    std::strcpy(item.title, "Level");
    // This id needs more than the 53 bits a real holds exactly, so it is read back below as a
    // 64-bit integer.
    item.ownerSteamId = 0x01100001F0000001ull;
    // Read as a signed number these bits would be -16; the map must hold 4294967280.
    item.votesUp = 0xFFFFFFF0u;
    item.banned = true;
    item.score = 0.5f;
    const int map = DsMap_Create();
    UGC_FillItemMap(map, item);
    auto member = [&](const char* key) { return Call("ds_map_find_value", {Num(map), Str(key)}); };
    EXPECT_EQ(Call("ds_map_size", {Num(map)}).val, 27);
    EXPECT_EQ(member("published_file_id").kind, VALUE_INT64);
    EXPECT_EQ(member("published_file_id").v64, 0x1234567890ll);
    EXPECT_EQ(Text(member("title")), "Level");
    EXPECT_EQ(member("votes_up").val, 4294967280.0);
    EXPECT_EQ(member("banned").val, 1);
    EXPECT_EQ(member("score").val, 0.5);
    // The low half of the owner's id is 0xF0000001, or 4026531841; less 2^32 that is -268435455.
    EXPECT_EQ(member("account_id_owner").val, -268435455.0) << "the low 32 bits as a signed number";
    EXPECT_EQ(member("steam_id_owner").v64, (int64_t)0x01100001F0000001ull);
}

TEST(SteamPublishMachine, RunsItsStates) {
    ReleaseConsoleCapture log;
    WorkshopPublish publish;
    EXPECT_FALSE(publish.InProgress());
    // File and preview shared: the publish waits for both.
    publish.Begin(2, "save.dat", "shot.png", "Title", "About");
    EXPECT_TRUE(publish.InProgress());
    // The first argument of Begin is the number of shares to wait for. With 2, the first good
    // report answers Wait and the second Publish.
    EXPECT_EQ(publish.ShareReported(false, 1), WorkshopPublish::Next::Wait);
    EXPECT_EQ(publish.ShareReported(false, 1), WorkshopPublish::Next::Publish);
    EXPECT_STREQ(publish.Preview(), "shot.png");
    EXPECT_TRUE(publish.InProgress());
    // The publish report ends the run whether it succeeds, as here, or fails, as with code 2
    // further down.
    publish.PublishReported(false, 1);
    EXPECT_FALSE(publish.InProgress());
    // A failed preview share: no publish, and the next one is accepted.
    publish.Begin(2, "save.dat", "shot.png", "Title", "About");
    EXPECT_EQ(publish.ShareReported(false, 1), WorkshopPublish::Next::Wait);
    // A true first argument means the call itself failed, so the publish is abandoned although the
    // code is 0. The case with code 9 abandons through the result code instead.
    EXPECT_EQ(publish.ShareReported(true, 0), WorkshopPublish::Next::Abandon);
    EXPECT_FALSE(publish.InProgress());
    publish.Begin(1, "save.dat", "", "T", "D");
    EXPECT_EQ(publish.ShareReported(false, 9), WorkshopPublish::Next::Abandon);
    publish.Begin(1, "save.dat", "", "T", "D");
    EXPECT_EQ(publish.ShareReported(false, 1), WorkshopPublish::Next::Publish);
    publish.PublishReported(false, 2);
    EXPECT_FALSE(publish.InProgress());
    publish.Release();
    EXPECT_EQ(publish.File(), nullptr);
    // The whole log is compared, so each report must print exactly one line, in the order of the
    // calls above.
    EXPECT_EQ(log.Text(),
              "File share success\nFile share success\nworkshop publish success\n"
              "File share success\nFile share failed: IO Failure\n"
              "File share failed with error: 9\n"
              "File share success\nError publishing to workshop - error code 2\n");
}

}  // namespace
