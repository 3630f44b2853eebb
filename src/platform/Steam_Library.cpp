/*
 * Loads the Steam client library into a table of function pointers, asks its client object for the
 * interfaces, and keeps track of the call-result handlers. LoadSteamLib has to succeed before
 * SteamInterfaces_Fill, which calls through that table. Handlers link themselves into one list
 * when made and leave it when destroyed, so FreeAll can reach those whose calls never finished.
 */
#include "platform/Steam_Library.h"

#include <cerrno>

#include "base/Console.h"
#include "host/DynamicLibrary.h"

SteamExports g_SteamApi = {};
SteamInterfaces* g_SteamInterfaces = nullptr;

namespace {

HostLibrary* s_library = nullptr;

// The export slots of g_SteamApi, in the order of kSteamExportNames.
void** ExportSlots() { return reinterpret_cast<void**>(&g_SteamApi); }
// Checks the size only: a member moved without its name in kSteamExportNames still compiles and
// would receive another function's address.
static_assert(sizeof(SteamExports) == kSteamExportCount * sizeof(void*));

// The order the start asks for the interfaces in.
constexpr SteamInterfaceSlot kRequestOrder[kSteamInterfaceCount] = {
    kSteamUser,        kSteamFriends,    kSteamUtils,         kSteamMatchmaking,       kSteamMatchmakingServers,
    kSteamUserStats,   kSteamApps,       kSteamNetworking,    kSteamRemoteStorage,     kSteamScreenshots,
    kSteamHTTP,        kSteamUnifiedMessages, kSteamController, kSteamUGC,             kSteamAppList,
    kSteamMusic,       kSteamMusicRemote, kSteamHTMLSurface,  kSteamInventory,         kSteamVideo,
};

SteamCallResultBase* s_aliveCallResults = nullptr;

}  // namespace

bool LoadSteamLib(const char** errorText) {
    int errorCode = 0;
    s_library = Host_LoadLibrary(kSteamLibraryName, &errorCode);
    if (!s_library) {
        g_ReleaseConsole->Output("ERROR: Failed to load steam_api.dll error %d\n", errorCode);
        *errorText = "Error loading steam_api.dll";
        return false;
    }
    bool missing = false;
    // Goes on after a miss so that the log names every absent export, though one miss already
    // fails the load.
    for (int n = 0; n < kSteamExportCount; ++n) {
        ExportSlots()[n] = Host_FindSymbol(s_library, kSteamExportNames[n]);
        if (ExportSlots()[n]) continue;
        g_ReleaseConsole->Output("ERROR: Failed to find function %s error %d\n", kSteamExportNames[n], ENOENT);
        missing = true;
    }
    if (missing) *errorText = "Failed to find steam api functions";
    return !missing;
}

void FreeSteamLib() {
    Host_FreeLibrary(s_library);
    s_library = nullptr;
    g_SteamApi = {};
}

void SteamInterfaces_Fill(SteamInterfaces* interfaces) {
    void* client = g_SteamApi.Client();
    if (!client) return;
    const HSteamUser user = g_SteamApi.GetHSteamUser();
    const HSteamPipe pipe = g_SteamApi.GetHSteamPipe();
    for (SteamInterfaceSlot slot : kRequestOrder) {
        const SteamInterfaceVersion& version = kSteamInterfaceVersions[slot];
        // The utilities operation takes the pipe alone; the others take user and pipe.
        void* object = slot == kSteamUtils
                           ? SteamOperation<void*>(client, version.clientOperation, pipe, version.version)
                           : SteamOperation<void*>(client, version.clientOperation, user, pipe, version.version);
        // Later slots in kRequestOrder stay unfilled too: if kSteamApps is refused, the six before
        // it are kept and the thirteen after it are not asked for.
        if (!object) return;
        interfaces->slots[slot] = object;
    }
}

uint32_t Steam_AppId() { return SteamCall<uint32_t>(kSteamUtils, SteamUtilsOp::GetAppID); }

bool Steam_IsThisGame(uint64_t gameId) { return gameId == uint64_t(Steam_AppId()); }

SteamCallResultBase::SteamCallResultBase(int32_t callbackId) : SteamCallbackBase(callbackId) {
    nextAlive_ = s_aliveCallResults;
    if (nextAlive_) nextAlive_->previousAlive_ = this;
    s_aliveCallResults = this;
}

SteamCallResultBase::~SteamCallResultBase() {
    Unbind();
    if (previousAlive_) previousAlive_->nextAlive_ = nextAlive_;
    else s_aliveCallResults = nextAlive_;
    if (nextAlive_) nextAlive_->previousAlive_ = previousAlive_;
}

// Needs a handler made with new; the caller must not touch it after passing a call of 0.
void SteamCallResultBase::Bind(SteamCallHandle call) {
    Unbind();
    if (call == 0) {
        delete this;
        return;
    }
    call_ = call;
    g_SteamApi.RegisterCallResult(this, call);
}

void SteamCallResultBase::Unbind() {
    if (call_ == 0) return;
    // The export is null once FreeSteamLib has cleared the table; then only call_ is reset.
    if (g_SteamApi.UnregisterCallResult) g_SteamApi.UnregisterCallResult(this, call_);
    call_ = 0;
}

void SteamCallResultBase::Run(void* record, bool ioFailure, SteamCallHandle call) {
    // A result of a call this handler is no longer bound to is ignored.
    if (call != call_) return;
    if (!Deliver(record, ioFailure)) delete this;
}

void SteamCallResultBase::FreeAll() {
    while (s_aliveCallResults) delete s_aliveCallResults;
}
