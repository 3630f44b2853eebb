// What the workshop built-ins make of the library's answers: the item state
// bits, the update status names, the install folders admitted for writing,
// the tags of a script array, and the item maps of queries and details.
#pragma once
#include <cstdint>
#include <vector>

#include "host/SteamApi_Services.h"

struct RValue;

// Bits of the library's item state word.
enum SteamItemState : uint32_t {
    kItemLegacy = 2,  // the install "folder" names a file
    kItemInstalled = 4,
    kItemNeedsUpdate = 8,
    kItemDownloading = 16,
    kItemDownloadPending = 32,
};

// "Invalid", "PreparingConfig", ... for 0 to 5; "unknown" for any other code.
const char* UGC_UpdateStatusName(int32_t code);

// Admits an installed item's folder to the write whitelist as a prefix entry,
// once: a legacy item's install text names a file, whose folder is taken.
void UGC_WhitelistInstallFolder(uint32_t state, const char* folder);

// The string items of the array's first row, in order (other items skipped);
// empty for a value that is no array.
std::vector<const char*> UGC_TagsOf(const RValue& array);

// Adds the item's 27 keys to the map, in their fixed order.
void UGC_FillItemMap(int32_t map, const SteamUGCDetails& item);
