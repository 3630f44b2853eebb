// The local achievement cache: posts waiting for an achievement service,
// kept in a list that is mirrored whole to "playerachievementcache.dat" in
// the save area and handed to the service one record a step. This platform
// has no achievement service, so the list only survives from run to run.
//
// The file holds the records back to back, no header: u32 kind (little
// endian), the name and its NUL, u32 value (an integer for kind 1, the bits
// of an f32 for kinds 2 and 3).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AchievementRecord {
    uint32_t kind = 0;
    std::string name;
    uint32_t value = 0;
};

// At most this many records: an addition to a fuller list is dropped.
constexpr int32_t ACHIEVEMENT_CACHE_LIMIT = 2049;
constexpr const char* ACHIEVEMENT_CACHE_FILE = "playerachievementcache.dat";

// Reads the file into an empty list, once the save area is known (the step's
// service and the save load it when start-up could not); a missing file
// leaves it empty. Reading stops at the limit or at a damaged record (cut
// short, or a name without its NUL, reported): the whole records before it
// are the list, and the bytes from there on are kept for the saves.
void AchievementCache_Load();
// Writes the whole list, then the bytes the load could not take (an empty
// list of an empty file writes an empty file); nothing before the file could
// be read.
void AchievementCache_Save();
// Appends a record and saves; nothing when the list is full.
void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value);
// Once a step: hands the head record to the service when one is enabled.
void AchievementCache_Service();
// Empties the list and forgets the file was read (start-up and tests).
void AchievementCache_Clear();
const std::vector<AchievementRecord>& AchievementCache_Records();

void AchievementService_SetEnabled(bool enabled);
bool AchievementService_Enabled();
