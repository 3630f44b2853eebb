// The fake's cloud files, kept in memory for the run, and its shares,
// publishes and downloads. Settings: "share.<name>" (refuse | ioerror | a
// result code), "publish_result", "quota_total", "quota_free"; "cloud.<name>" puts a
// file in the store at start. A download writes "downloaded" to the path it
// is given.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "FakeSteam.h"
#include "host/SteamApi_Services.h"

namespace {

using fake::Record;
using fake::Setting;
using fake::SettingInt;
using namespace SteamServiceCallbackId;

// Answers for cloud storage from a map of file names to contents that lasts as long as the
// process. Files preset in the settings enter the map when they are first looked up, so the
// routines that read go through Stored before they touch it. Sharing, publishing and downloading
// answer with a call handle at once, and their results wait in the queue until the game runs the
// callbacks.
std::map<std::string, std::string> s_files;

// The map is searched first, so what the game has written takes precedence over a preset of the
// same name. A preset with an empty value counts as no file. Callers need this check before
// indexing the map, as indexing an unknown name would create an empty file.
bool Stored(const char* name) {
    if (s_files.count(name)) return true;
    const std::string preset = Setting(std::string("cloud.") + name);
    if (preset.empty()) return false;
    s_files[name] = preset;
    return true;
}

bool FileWrite(void*, const char* name, const void* data, int32_t count) {
    Record("FileWrite %s %d", name, count);
    // Replaces the whole file with exactly count bytes, so zero bytes in the data are kept.
    s_files[name].assign(static_cast<const char*>(data), size_t(count));
    return true;
}
int32_t FileRead(void*, const char* name, void* buffer, int32_t count) {
    if (!Stored(name)) return 0;
    const std::string& bytes = s_files[name];
    // The smaller of the two sizes: a 10-byte file read with a count of 4 gives 4 bytes, and with
    // a count of 20 it gives 10. The return value is the only sign of the length, since no
    // terminator is added.
    const int32_t n = count < int32_t(bytes.size()) ? count : int32_t(bytes.size());
    std::memcpy(buffer, bytes.data(), size_t(n));
    return n;
}
bool BeforeWrite(void*, const char* name) {
    Record("BeforeWrite %s", name);
    return true;
}
bool FileDelete(void*, const char* name) {
    Record("FileDelete %s", name);
    // Stored comes first so that a preset file nobody has touched yet is in the map to be erased.
    // Deleting an unknown name answers false.
    return Stored(name) && s_files.erase(name) == 1;
}
bool SyncPlatforms(void*, const char* name, uint32_t platforms) {
    Record("SetSyncPlatforms %s %x", name, platforms);
    return true;
}
bool FileExists(void*, const char* name) { return Stored(name); }
// There is no separate upload state, so a file counts as persisted as soon as it exists.
bool FilePersisted(void*, const char* name) { return Stored(name); }
int32_t FileSize(void*, const char* name) { return Stored(name) ? int32_t(s_files[name].size()) : 0; }
bool Quota(void*, int32_t* total, int32_t* available) {
    *total = int32_t(SettingInt("quota_total", 1000));
    *available = int32_t(SettingInt("quota_free", 600));
    return true;
}
bool Enabled(void*) { return true; }

// The setting for the file's name picks one of three outcomes: a refusal, a failed transfer, or a
// result code, with 1 as the default. For example, "share.a.txt=9" makes sharing a.txt end with
// result 9.
SteamCallHandle Share(void*, const char* name) {
    Record("FileShare %s", name);
    const std::string how = Setting(std::string("share.") + name, "1");
    // A zero handle means that no call was started, so nothing is queued and no result will
    // follow.
    if (how == "refuse") return 0;
    SteamFileShareResult result{};
    // A failed transfer carries no result code of its own; the failure flag passed to CompleteCall
    // tells the handler about it.
    result.result = how == "ioerror" ? 0 : std::atoi(how.c_str());
    // Cuts a name that is too long for the field and still terminates it.
    std::snprintf(result.fileName, sizeof result.fileName, "%s", name);
    return fake::CompleteCall(FileShareResult, result, how == "ioerror");
}
SteamCallHandle Publish(void*, const char* file, const char* preview, uint32_t app, const char* title,
                        const char* description, int32_t visibility, const SteamParamStringArray* tags,
                        int32_t fileType) {
    // Missing tags are recorded as -1, which keeps them apart from an empty list, recorded as 0.
    Record("PublishWorkshopFile %s [%s] %u %s %s %d %d %d", file, preview, app, title, description, visibility,
           tags ? tags->count : -1, fileType);
    return fake::CompleteCall(PublishFileResult,
                              SteamPublishFileResult{int32_t(SettingInt("publish_result", 1)), 77, false});
}
SteamCallHandle Download(void*, uint64_t content, const char* path, uint32_t priority) {
    Record("DownloadToLocation %" PRIx64 " %s %u", content, path, priority);
    // The file is written during the call itself, so it is already in place when the handler
    // receives the result.
    if (FILE* out = std::fopen(path, "wb")) {
        std::fputs("downloaded", out);
        std::fclose(out);
    }
    SteamDownloadUGCResult result{};
    result.result = 1;
    result.file = content;
    // Taken from AppId, so the result follows the "app_id" setting along with the rest of the
    // fake.
    result.appId = fake::AppId();
    // A fixed name unrelated to the path, so a test can tell the reported file name from the place
    // the download was written to.
    std::snprintf(result.fileName, sizeof result.fileName, "original.dat");
    return fake::CompleteCall(DownloadUGCResult, result);
}

// Enabled fills both cloud checks, for the account and for the app, because the two take no
// arguments beyond the object and answer alike.
const bool kStorage = fake::SetOperations(
    kSteamRemoteStorage,
    {FAKE_OP(SteamRemoteStorageOp::FileWrite, FileWrite), FAKE_OP(SteamRemoteStorageOp::FileRead, FileRead),
     FAKE_OP(SteamRemoteStorageOp::BeforeWrite, BeforeWrite), FAKE_OP(SteamRemoteStorageOp::FileDelete, FileDelete),
     FAKE_OP(SteamRemoteStorageOp::FileShare, Share), FAKE_OP(SteamRemoteStorageOp::SetSyncPlatforms, SyncPlatforms),
     FAKE_OP(SteamRemoteStorageOp::FileExists, FileExists),
     FAKE_OP(SteamRemoteStorageOp::FilePersisted, FilePersisted),
     FAKE_OP(SteamRemoteStorageOp::GetFileSize, FileSize), FAKE_OP(SteamRemoteStorageOp::GetQuota, Quota),
     FAKE_OP(SteamRemoteStorageOp::IsCloudEnabledForAccount, Enabled),
     FAKE_OP(SteamRemoteStorageOp::IsCloudEnabledForApp, Enabled),
     FAKE_OP(SteamRemoteStorageOp::PublishWorkshopFile, Publish),
     FAKE_OP(SteamRemoteStorageOp::DownloadToLocation, Download)});

}  // namespace
