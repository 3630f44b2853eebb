// Cloud files: the per-user store of named files, sharing a stored file, and
// the older workshop publish of one. Shares and publishes only log.
#include "platform/Steam_RemoteStorage.h"

#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RValue_Getters.h"
#include "host/SteamApi_Services.h"
#include "io/LoadSave.h"
#include "platform/Steam_Publish.h"
#include "platform/Steam_Requests.h"

namespace {

using namespace SteamServiceCallbackId;

// Result cannot be deduced and is named at the call, while the argument types are deduced and go
// on as they stand. That is why a caller casts where the exact type matters, as F_SteamFileRead
// does with its buffer.
template <class Result, class... Args>
Result Storage(int operation, Args... args) {
    return SteamCall<Result>(kSteamRemoteStorage, operation, args...);
}

bool LoggedOn() { return SteamCall<bool>(kSteamUser, SteamUserOp::LoggedOn); }
bool InStore(const char* name) { return Storage<bool>(SteamRemoteStorageOp::FileExists, name); }

// Shared by the built-in that begins a publish, the share handlers that report to it and the
// holder that ends it. Publish takes its texts from the copies kept here, since the built-in that
// was given them has returned by the time a share's result arrives.
WorkshopPublish s_publish;

// The publish's own result: one holder, bound again for each publish.
class RemoteStorageCallbacks final : public SteamCallResult<SteamPublishFileResult> {
public:
    RemoteStorageCallbacks() : SteamCallResult(PublishFileResult) {}

private:
    // Kept for the next publish.
    bool OnResult(const SteamPublishFileResult& record, bool ioFailure) override {
        s_publish.PublishReported(ioFailure, record.result);
        return true;
    }
};
RemoteStorageCallbacks* s_publishResult = nullptr;

// A publish the library refuses at once ends the publish, which would
// otherwise wait for a result that never comes (and the holder, kept for the
// next publish, is not handed to a call of 0).
void Publish() {
    const SteamParamStringArray noTags{nullptr, 0};
    const SteamCallHandle call = Storage<SteamCallHandle>(
        SteamRemoteStorageOp::PublishWorkshopFile, s_publish.File(), s_publish.Preview(), Steam_AppId(),
        s_publish.Title(), s_publish.Description(), 0, &noTags, 0);
    if (call == 0) {
        s_publish.PublishReported(false, 0);
        return;
    }
    // Needs the holder made by Steam_RemoteStorage_Init; after Steam_RemoteStorage_Shutdown the
    // pointer is null.
    s_publishResult->Bind(call);
}

// One share's outcome goes one of two ways: into the publish machine when the share belongs to a
// publish, otherwise to the release console.
class CFileShareResultHandler final : public SteamCallResult<SteamFileShareResult> {
public:
    explicit CFileShareResultHandler(bool forPublish) : SteamCallResult(FileShareResult), m_forPublish(forPublish) {}

private:
    bool OnResult(const SteamFileShareResult& record, bool ioFailure) override {
        if (m_forPublish) {
            // With a file and a preview, the first report gives Wait and the second gives Publish
            // if both shares succeeded. Wait and Abandon need nothing done here.
            if (s_publish.ShareReported(ioFailure, record.result) == WorkshopPublish::Next::Publish) Publish();
        } else if (ioFailure) {
            g_ReleaseConsole->Output("File share failed : IO Failure\n");
        } else if (record.result != 1) {
            g_ReleaseConsole->Output("File share failed with error: %d\n", record.result);
        } else {
            g_ReleaseConsole->Output("File share success\n");
        }
        // False ends this one-shot handler, which Share makes anew for each call; the publish
        // holder answers true instead.
        return false;
    }
    bool m_forPublish;
};

// A publish's share the library refuses at once counts as a failed share, so
// the publish cannot wait for it forever.
void Share(const char* name, bool forPublish) {
    const SteamCallHandle call = Storage<SteamCallHandle>(SteamRemoteStorageOp::FileShare, name);
    if (call == 0 && forPublish) {
        // The returned step can be dropped: this share failed, so it cannot be Publish.
        s_publish.ShareReported(false, 0);
        return;
    }
    (new CFileShareResultHandler(forPublish))->Bind(call);
}

// Writes count bytes of data under the name; true when stored.
bool Write(const char* name, const void* data, int32_t count) {
    Storage<bool>(SteamRemoteStorageOp::BeforeWrite, name);
    if (!Storage<bool>(SteamRemoteStorageOp::FileWrite, name, data, count)) return false;
    Storage<bool>(SteamRemoteStorageOp::SetSyncPlatforms, name, 0xFFFFFFFFu);
    return true;
}

// A missing string becomes "", so callers may hand the name to strlen, to %s or test its first
// character without a null check.
const char* Name(RValue* args, int index) {
    const char* name = ZZGetString(args, index);
    return name ? name : "";
}

void AnswerFlag(RValue& result, bool answer) { SetReal(result, answer ? 1 : 0); }

}  // namespace

void Steam_RemoteStorage_Init() {
    // Drops whatever an earlier run of Steam left in the static machine, so a publish cut off by
    // shut-down cannot block the first one after a restart.
    s_publish.Release();
    s_publishResult = new RemoteStorageCallbacks;
}

void Steam_RemoteStorage_Shutdown() {
    // The holder goes before the texts, so no publish result can reach a machine that has already
    // been released.
    delete s_publishResult;
    s_publishResult = nullptr;
    s_publish.Release();
}

void F_SteamIsCloudEnabledForApp(RValue& result, CInstance*, CInstance*, int, RValue*) {
    AnswerFlag(result, Storage<bool>(SteamRemoteStorageOp::IsCloudEnabledForApp));
}

void F_SteamIsCloudEnabledForAccount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    AnswerFlag(result, Storage<bool>(SteamRemoteStorageOp::IsCloudEnabledForAccount));
}

void F_SteamFilePersisted(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AnswerFlag(result, Storage<bool>(SteamRemoteStorageOp::FilePersisted, Name(args, 0)));
}

void F_SteamGetQuotaTotal(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Both outputs start at 0 and the call's own answer is ignored, so a query that fills in
    // nothing gives 0.
    int32_t total = 0, available = 0;
    Storage<bool>(SteamRemoteStorageOp::GetQuota, &total, &available);
    SetReal(result, total);
}

void F_SteamGetQuotaFree(RValue& result, CInstance*, CInstance*, int, RValue*) {
    int32_t total = 0, available = 0;
    Storage<bool>(SteamRemoteStorageOp::GetQuota, &total, &available);
    SetReal(result, available);
}

// The byte count is bounded by the text: no byte past its end is read.
void F_SteamFileWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    const char* text = Name(args, 1);
    int32_t count = ZZGetInt32(args, 2);
    const size_t length = std::strlen(text);
    // The negative case must come before the cast to size_t: -3 would turn into a huge number, be
    // cut to the length and write the whole text. For "hello", a count of 3 writes "hel", 9 writes
    // all 5 bytes and -3 writes none.
    if (count < 0) count = 0;
    if ((size_t)count > length) count = (int32_t)length;
    AnswerFlag(result, Write(name, text, count));
}

void F_SteamFileWriteFile(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* cloudName = Name(args, 0);
    const char* localName = Name(args, 1);
    char path[1024];
    if (!Steam_FindLocalFile(localName, path, sizeof path)) {
        g_ReleaseConsole->Output("Failed to find local file %s\n", localName);
        SetReal(result, 0);
        return;
    }
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadFileWhole(path, &length);
    if (!bytes) {
        g_ReleaseConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        SetReal(result, 0);
        return;
    }
    // The bytes belong to this function and Write only gets a pointer to them, so they are freed
    // after it returns, whether or not it stored them.
    const bool written = Write(cloudName, bytes, length);
    MemFree(bytes);
    AnswerFlag(result, written);
}

void F_SteamFileRead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    // A file that is not in the store is logged; an empty one gives "" without a message.
    if (!InStore(name)) {
        g_ReleaseConsole->Output("File read failed: file does not exist\n");
        ZZCreateString(result, "");
        return;
    }
    const int32_t size = Storage<int32_t>(SteamRemoteStorageOp::GetFileSize, name);
    if (size <= 0) {
        ZZCreateString(result, "");
        return;
    }
    // One cleared byte more than the file keeps the text terminated: a file of 5 bytes gets 6, and
    // the last stays 0. The size is widened before 1 is added, so the largest int32_t cannot
    // overflow.
    auto* buffer = static_cast<char*>(MEM_ALLOC_CLEAR((size_t)size + 1));
    const int32_t read = Storage<int32_t>(SteamRemoteStorageOp::FileRead, name, (void*)buffer, size);
    // A short read gives "" rather than part of the file. No length is passed along, so the text
    // ends at the first zero byte the file contains.
    ZZCreateString(result, read < size ? "" : buffer);
    MemFree(buffer);
}

void F_SteamFileDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AnswerFlag(result, Storage<bool>(SteamRemoteStorageOp::FileDelete, Name(args, 0)));
}

void F_SteamFileExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AnswerFlag(result, InStore(Name(args, 0)));
}

void F_SteamFileSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Storage<int32_t>(SteamRemoteStorageOp::GetFileSize, Name(args, 0)));
}

// The answer of 1 only says that the share was asked for; how it ended is told on the console, not
// to the game.
void F_SteamFileShare(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    if (!LoggedOn()) {
        g_ReleaseConsole->Output("File share failed: must be logged on\n");
        SetReal(result, 0);
        return;
    }
    if (!InStore(name)) {
        g_ReleaseConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        SetReal(result, 0);
        return;
    }
    g_ReleaseConsole->Output("Uploading %s to cloud...\n", name);
    Share(name, false);
    SetReal(result, 1);
}

void F_SteamPublishWorkshopFile(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* file = Name(args, 0);
    const char* preview = Name(args, 1);
    const char* title = Name(args, 2);
    const char* description = Name(args, 3);
    // Set first, so that each early return below answers 0.
    SetReal(result, 0);
    // Must be tested before Begin, which replaces the kept texts a running publish may still need.
    if (s_publish.InProgress()) {
        g_ReleaseConsole->Output("Workshop publish already in progress...\n");
        return;
    }
    // Names the first file that stops the publish, or null when there is none. The main file is
    // looked at first, so if both are absent only it is logged; an empty preview name means no
    // preview and is not looked up.
    const char* missing = !InStore(file) ? file : (preview[0] && !InStore(preview)) ? preview : nullptr;
    if (missing) {
        g_ReleaseConsole->Output("Write file \"%s\" to remote storage first\n", missing);
        return;
    }
    if (!LoggedOn()) {
        g_ReleaseConsole->Output("Workshop publish error - user must be logged on\n");
        return;
    }
    g_ReleaseConsole->Output("workshop publish - uploading to cloud...\n");
    const int32_t shares = preview[0] ? 2 : 1;
    // The machine counts the shares before any can report.
    s_publish.Begin(shares, file, preview, title, description);
    Share(file, true);
    // Requested even if the file's share was refused, because the machine was told to expect two
    // reports and would otherwise wait for the second. If the file is refused and the preview
    // accepted, the publish stays in progress until the preview reports, and then it is abandoned.
    if (shares == 2) Share(preview, true);
    // Shares refused at once may have ended it already.
    SetReal(result, s_publish.InProgress() ? 1 : 0);
}
