/*
 * Carries workshop data across to the script side. Update status codes become names, a script
 * array becomes a list of tag strings, and an item record becomes keys in a ds_map, used for both
 * query results and single item details. The remaining function touches shared state: it extends
 * the writable list in g_FileAccess with an installed item's folder.
 */
#include "platform/Steam_UGCItems.h"

#include <iterator>

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "io/LoadSave.h"
#include "io/Support_File.h"

const char* UGC_UpdateStatusName(int32_t code) {
    static const char* const kNames[] = {"Invalid",           "PreparingConfig",      "PreparingContent",
                                         "UploadingContent",  "UploadingPreviewFile", "CommittingChanges"};
    // Both ends are checked before the table is indexed: -1 and 6 give "unknown", while 5 gives
    // "CommittingChanges".
    if (code < 0 || code >= (int32_t)std::size(kNames)) return "unknown";
    return kNames[code];
}

void UGC_WhitelistInstallFolder(uint32_t state, const char* folder) {
    if (!folder) return;
    // Either branch yields a string that this function must free, so the single MemFree below
    // serves both.
    char* directory = (state & kItemLegacy) ? ExtractFileDirectory(folder) : DuplicateString(folder);
    // An empty folder is skipped, since as a prefix it would cover far more than one item. The
    // match test prevents a second entry for a folder that is already covered.
    if (directory[0] && !Whitelist_Match(g_FileAccess.writable, directory)) {
        g_ReleaseConsole->Output("Adding Workshop Item to whitelist: %s\n", directory);
        Whitelist_Add(&g_FileAccess.writable, directory, true);
    }
    MemFree(directory);
}

std::vector<const char*> UGC_TagsOf(const RValue& array) {
    std::vector<const char*> tags;
    if (array.Kind() != VALUE_ARRAY || !array.arr || array.arr->rowCount < 1) return tags;
    const RefArrayRow& row = array.arr->rows[0];
    // No text is copied here: the vector holds bare pointers, so use them while the array is still
    // alive and unchanged.
    for (int32_t i = 0; i < row.length; ++i)
        if (const char* text = ValueStringText(row.items[i])) tags.push_back(text);
    return tags;
}

void UGC_FillItemMap(int32_t map, const SteamUGCDetails& item) {
    auto flag = [](bool b) { return b ? 1.0 : 0.0; };
    // Ids and file handles go in as 64-bit integers, because a double holds whole numbers exactly
    // only up to 2^53.
    DsMap_AddInt64(map, "published_file_id", (int64_t)item.publishedFileId);
    DsMap_AddReal(map, "result", item.result);
    DsMap_AddReal(map, "file_type", item.fileType);
    DsMap_AddReal(map, "creator_app_id", item.creatorAppId);
    DsMap_AddReal(map, "consumer_app_id", item.consumerAppId);
    DsMap_AddString(map, "title", item.title);
    DsMap_AddString(map, "description", item.description);
    DsMap_AddInt64(map, "steam_id_owner", (int64_t)item.ownerSteamId);
    DsMap_AddReal(map, "time_created", item.timeCreated);
    DsMap_AddReal(map, "time_updated", item.timeUpdated);
    DsMap_AddReal(map, "time_added_to_user_list", item.timeAddedToUserList);
    DsMap_AddReal(map, "visibility", item.visibility);
    DsMap_AddReal(map, "banned", flag(item.banned));
    DsMap_AddReal(map, "accepted_for_use", flag(item.acceptedForUse));
    DsMap_AddReal(map, "tags_truncated", flag(item.tagsTruncated));
    DsMap_AddString(map, "tags", item.tags);
    DsMap_AddInt64(map, "handle_file", (int64_t)item.fileHandle);
    DsMap_AddInt64(map, "handle_preview_file", (int64_t)item.previewFileHandle);
    DsMap_AddString(map, "filename", item.fileName);
    DsMap_AddReal(map, "file_size", item.fileSize);
    DsMap_AddReal(map, "preview_file_size", item.previewFileSize);
    DsMap_AddString(map, "url", item.url);
    DsMap_AddReal(map, "votes_up", item.votesUp);
    DsMap_AddReal(map, "votes_down", item.votesDown);
    DsMap_AddReal(map, "score", item.score);
    DsMap_AddReal(map, "num_children", item.numChildren);
    // The account number is the low 32 bits of the owner's Steam id: an id of 2^32 + 5 gives 5.
    DsMap_AddReal(map, "account_id_owner", (int32_t)(uint32_t)item.ownerSteamId);
}
