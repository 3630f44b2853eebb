#include "platform/AchievementCache.h"

#include <cstring>
#include <mutex>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "io/LoadSave.h"

namespace {

// The service's steps: idle, waiting for its answer, accepted, refused,
// backing off after a refusal or a record it cannot send.
enum ServiceState : int32_t { kIdle, kWaiting, kAccepted, kRefused, kBackOff };
constexpr int32_t kBackOffSteps = 600;

struct Cache {
    std::vector<AchievementRecord> records;
    // The bytes of the file after the records taken: a record cut short, or
    // records past the limit. They are written back after the list, so a
    // save never makes the user's file lose what it could not read.
    std::vector<uint8_t> unread;
    bool dirty = false;
    bool serviceEnabled = false;
    bool loaded = false;  // the file was read (or found missing or damaged)
    int32_t state = kIdle;
    int32_t backOff = 0;
    std::mutex lock;  // held by the service step
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t GetU32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

// Reads whole records from the start, up to the limit; stops at a record
// cut short or a name without its NUL. Returns the bytes taken.
size_t ParseRecords(const uint8_t* bytes, size_t size, std::vector<AchievementRecord>& records) {
    size_t taken = 0;
    while (taken < size && (int32_t)records.size() < ACHIEVEMENT_CACHE_LIMIT) {
        size_t at = taken;
        if (size - at < 4) break;
        const uint32_t kind = GetU32(bytes + at);
        at += 4;
        const void* end = std::memchr(bytes + at, 0, size - at);
        if (!end) break;
        const size_t nameLength = (const uint8_t*)end - (bytes + at);
        const char* name = (const char*)bytes + at;
        at += nameLength + 1;
        if (size - at < 4) break;
        records.push_back({kind, std::string(name, nameLength), GetU32(bytes + at)});
        taken = at + 4;
    }
    return taken;
}

// The platform's post hooks: no service takes a post here.
bool PostAchievement(const AchievementRecord&) { return false; }

}  // namespace

void AchievementCache_Clear() {
    TheCache().loaded = false;
    TheCache().records.clear();
    TheCache().unread.clear();
    TheCache().dirty = true;
    TheCache().state = kIdle;
}

const std::vector<AchievementRecord>& AchievementCache_Records() { return TheCache().records; }

void AchievementService_SetEnabled(bool enabled) { TheCache().serviceEnabled = enabled; }
bool AchievementService_Enabled() { return TheCache().serviceEnabled; }

void AchievementCache_Save() {
    Cache& cache = TheCache();
    // Never write over a file that was not read yet.
    if (!cache.loaded) AchievementCache_Load();
    if (!cache.loaded) return;
    std::vector<uint8_t> bytes;
    for (const AchievementRecord& record : cache.records) {
        PutU32(bytes, record.kind);
        bytes.insert(bytes.end(), record.name.begin(), record.name.end());
        bytes.push_back(0);
        PutU32(bytes, record.value);
    }
    bytes.insert(bytes.end(), cache.unread.begin(), cache.unread.end());
    LoadSave_WriteSaveFile(ACHIEVEMENT_CACHE_FILE, bytes.data(), (int)bytes.size());
    cache.dirty = false;  // a file that cannot be written is left as it was
}

void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value) {
    Cache& cache = TheCache();
    AchievementCache_Load();  // the file's records come first
    if ((int32_t)cache.records.size() >= ACHIEVEMENT_CACHE_LIMIT) return;
    cache.records.push_back({kind, name ? name : "", value});
    cache.dirty = true;
    AchievementCache_Save();
}

void AchievementCache_Load() {
    Cache& cache = TheCache();
    // The save area is named from the game's header, which the registrar
    // may run before: the load waits for it.
    if (cache.loaded || LoadSave_GetSaveArea()[0] == '\0') return;
    cache.loaded = true;
    if (!cache.records.empty()) return;
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(ACHIEVEMENT_CACHE_FILE, &length);
    if (!bytes) return;
    const size_t size = length > 0 ? (size_t)length : 0;
    const size_t taken = ParseRecords(bytes, size, cache.records);
    cache.unread.assign(bytes + taken, bytes + size);
    MemFree(bytes);
    // The list and the unread bytes are the file as it is: nothing to write.
    if (!cache.unread.empty() && (int32_t)cache.records.size() < ACHIEVEMENT_CACHE_LIMIT)
        g_ReleaseConsole->Output("The achievement cache %s holds %d whole records and %d bytes of a damaged one, "
                                 "which are kept as they are.\n",
                                 ACHIEVEMENT_CACHE_FILE, (int)cache.records.size(), (int)cache.unread.size());
}

void AchievementCache_Service() {
    Cache& cache = TheCache();
    AchievementCache_Load();
    if (!cache.serviceEnabled || cache.records.empty()) return;
    std::lock_guard guard(cache.lock);
    switch (cache.state) {
    case kIdle: {
        const AchievementRecord& head = cache.records.front();
        if (head.kind >= 1 && head.kind <= 3) {
            cache.state = kWaiting;
            // The service answers by accepting or refusing; one that cannot
            // take the post at all counts as a refusal.
            cache.state = PostAchievement(head) ? kAccepted : kRefused;
        } else {
            cache.records.erase(cache.records.begin());
            AchievementCache_Save();
            cache.backOff = kBackOffSteps;
            cache.state = kBackOff;
        }
        break;
    }
    case kWaiting: break;
    case kAccepted:
        cache.records.erase(cache.records.begin());
        AchievementCache_Save();
        cache.state = kIdle;
        break;
    case kRefused: {
        AchievementRecord head = cache.records.front();
        cache.records.erase(cache.records.begin());
        cache.records.push_back(head);
        AchievementCache_Save();
        cache.backOff = kBackOffSteps;
        cache.state = kBackOff;
        break;
    }
    case kBackOff:
        if (cache.backOff > 0)
            --cache.backOff;
        else
            cache.state = kIdle;
        break;
    }
}
