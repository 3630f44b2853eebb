// The loaded Steam client library: its exports, the interface record, and
// the handler objects the Steam sides bind to its notifications and calls.
#pragma once
#include <cstdint>

#include "host/SteamApi.h"

struct SteamExports {
    SteamAPI_InitFn Init;
    SteamAPI_InitSafeFn InitSafe;
    SteamClientFn Client;
    SteamAPI_RunCallbacksFn RunCallbacks;
    SteamAPI_ShutdownFn Shutdown;
    SteamAPI_GetHSteamUserFn GetHSteamUser;
    SteamAPI_GetHSteamPipeFn GetHSteamPipe;
    SteamAPI_RegisterCallbackFn RegisterCallback;
    SteamAPI_UnregisterCallbackFn UnregisterCallback;
    SteamAPI_RegisterCallResultFn RegisterCallResult;
    SteamAPI_UnregisterCallResultFn UnregisterCallResult;
};
// Valid while the library is loaded.
extern SteamExports g_SteamApi;

// Loads the library and looks up every export, logging what failed; true
// when all were found. The reason of a failure is in *errorText.
bool LoadSteamLib(const char** errorText);
// Releases the library; the exports are cleared.
void FreeSteamLib();

// The twenty interface objects, in SteamInterfaceSlot order; empty until
// the client hands them out.
struct SteamInterfaces {
    void* slots[kSteamInterfaceCount] = {};
    void* operator[](SteamInterfaceSlot slot) const { return slots[slot]; }
};
// Made by the start and kept for the whole run (null before the first).
extern SteamInterfaces* g_SteamInterfaces;
// Asks the client object for each interface, in the order the start uses,
// until the first one it does not provide.
void SteamInterfaces_Fill(SteamInterfaces* interfaces);

// The interface object of a slot (null when absent).
inline void* SteamInterface(SteamInterfaceSlot slot) {
    return g_SteamInterfaces ? (*g_SteamInterfaces)[slot] : nullptr;
}
// Calls an operation of an interface; one the client did not provide
// answers nothing (a zero result).
template <class Result, class... Args>
Result SteamCall(SteamInterfaceSlot slot, int position, Args... args) {
    void* object = SteamInterface(slot);
    if (!object) return Result();
    return SteamOperation<Result>(object, position, args...);
}

// The app id the utilities interface reports.
uint32_t Steam_AppId();
// Whether a record's game id names the running game: its low 32 bits are
// the app id and its high 32 bits are 0.
bool Steam_IsThisGame(uint64_t gameId);

// A handler of one notification id, bound while it lives.
template <class Record>
class SteamNotification final : public SteamCallbackBase {
public:
    using Routine = void (*)(const Record& record);
    SteamNotification(int32_t callbackId, Routine routine) : SteamCallbackBase(callbackId), routine_(routine) {
        g_SteamApi.RegisterCallback(this, callbackId);
    }
    ~SteamNotification() override { g_SteamApi.UnregisterCallback(this); }
    void Run(void* record) override { routine_(*static_cast<const Record*>(record)); }
    void Run(void* record, bool, SteamCallHandle) override { Run(record); }
    int32_t GetCallbackSizeBytes() override { return sizeof(Record); }

private:
    Routine routine_;
};

// Every call-result handler alive, so that the shut-down frees those whose
// calls never completed.
class SteamCallResultBase : public SteamCallbackBase {
public:
    explicit SteamCallResultBase(int32_t callbackId);
    ~SteamCallResultBase() override;
    // Binds the handler to the call, unbinding it from any earlier one. A
    // call of 0 (the library refused at once) deletes the handler.
    void Bind(SteamCallHandle call);
    void Unbind();
    // Deletes every handler still waiting (at shut-down).
    static void FreeAll();

protected:
    // False: the handler is done and deleted; true: it has bound itself again.
    virtual bool Deliver(void* record, bool ioFailure) = 0;

private:
    void Run(void*) override {}
    void Run(void* record, bool ioFailure, SteamCallHandle call) override;
    SteamCallHandle call_ = 0;
    SteamCallResultBase* nextAlive_ = nullptr;
    SteamCallResultBase* previousAlive_ = nullptr;
};

// A one-shot handler of a call whose result record is Record.
template <class Record>
class SteamCallResult : public SteamCallResultBase {
public:
    explicit SteamCallResult(int32_t callbackId) : SteamCallResultBase(callbackId) {}
    int32_t GetCallbackSizeBytes() override { return sizeof(Record); }

protected:
    virtual bool OnResult(const Record& record, bool ioFailure) = 0;

private:
    bool Deliver(void* record, bool ioFailure) override {
        return OnResult(*static_cast<const Record*>(record), ioFailure);
    }
};
