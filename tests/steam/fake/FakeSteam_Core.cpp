// The fake library's exports, client object, settings, calls file and the
// queue of notifications and call results.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "FakeSteam.h"

// Plays the Steam library towards a game: the exports lead to a client object, its operations hand
// out interface objects, and each of those points to a table of routine addresses. The other fake
// sources put their routines into these tables while the library is being loaded. A routine that
// has news for the game queues it with Notify or CompleteCall, and SteamAPI_RunCallbacks later
// passes it to the registered handlers. The queue and the handler lists are shared without locks,
// so the game has to call from one thread. The macro keeps the exported names unmangled, so they
// can be looked up by name.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fake {
namespace {

// A backslash gives way to the character after it, which covers quotes, backslashes and unknown
// escapes alike. A backslash at the very end is kept, and an x with fewer than two characters
// after it stays a plain x.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            // At this point i stands on the x, so the two digits follow it: \x41 becomes A. Moving
            // on by 2 leaves i on the last digit, and the loop steps past it.
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

// The file is read once, at the first question for a setting, so the environment variable and the
// file must be in place before that. Later changes to either have no effect.
const std::map<std::string, std::string>& Settings() {
    static const std::map<std::string, std::string> settings = [] {
        std::map<std::string, std::string> read;
        const char* file = std::getenv("FAKE_STEAM_SETTINGS");
        std::ifstream in(file ? file : "");
        for (std::string line; std::getline(in, line);) {
            // Only the first equals sign separates, so a value may contain more of them. Lines
            // without one are skipped, spaces count as part of the key or value, and the last of
            // several equal keys wins.
            const size_t equals = line.find('=');
            if (equals != std::string::npos) read[line.substr(0, equals)] = Unescape(line.substr(equals + 1));
        }
        return read;
    }();
    return settings;
}

// Holds its own copy of the record's bytes, because the routines queue records that live on their
// stack and are gone by the time of delivery.
struct Pending {
    int32_t callbackId;
    SteamCallHandle call;  // 0: a notification
    std::vector<uint8_t> record;
    bool ioFailure;
};
std::vector<Pending> s_pending;
// The handlers belong to the game. Only their addresses are kept, so each must be unregistered
// before it is destroyed.
std::vector<SteamCallbackBase*> s_notificationHandlers;
std::map<SteamCallHandle, SteamCallbackBase*> s_callHandlers;
// Raised before use, so the first handle is 0x1001. Zero stays free to mark notifications and
// refused calls.
SteamCallHandle s_lastCall = 0x1000;

// Unset operations record their place and answer 0.
template <int Slot, int Position>
uint64_t Unset(void*) {
    // The place comes from the template arguments, because a call through the table passes nothing
    // that tells which entry was used. Each entry therefore needs a function of its own.
    Record("unset %d %d", Slot, Position);
    return 0;
}
struct Table {
    void* operations[kOperationCount];
};
// Expands to one function address per position, from Unset<Slot, 0> to Unset<Slot, 63>, so no
// entry is ever null.
template <int Slot, int... Positions>
Table UnsetTable(std::integer_sequence<int, Positions...>) {
    return Table{{reinterpret_cast<void*>(&Unset<Slot, Positions>)...}};
}
template <int... Slots>
std::vector<Table> UnsetTables(std::integer_sequence<int, Slots...>) {
    return {UnsetTable<Slots>(std::make_integer_sequence<int, kOperationCount>())...};
}
// Built on first use, because static initialisers in other source files fill the tables and may
// run before the globals of this one. The vector must not grow afterwards, since Objects keeps
// pointers into it.
std::vector<Table>& Tables() {
    static std::vector<Table> tables = UnsetTables(std::make_integer_sequence<int, kSteamInterfaceCount>());
    return tables;
}
// Each object refers to its table and does not copy it, so operations set later are seen through
// objects that were already handed out.
std::vector<SteamInterfaceObject>& Objects() {
    static std::vector<SteamInterfaceObject> objects = [] {
        std::vector<SteamInterfaceObject> made;
        for (Table& table : Tables()) made.push_back({table.operations});
        return made;
    }();
    return objects;
}

// ---- The client object ----

void* InterfaceByVersion(SteamInterfaceSlot slot, const char* version) {
    // Recorded before the checks, so a refused request still shows up among the calls, and in its
    // right order.
    Record("interface %s", version ? version : "(null)");
    if (!version || std::strcmp(version, kSteamInterfaceVersions[slot].version) != 0) return nullptr;
    if (Setting("missing_interface") == version) return nullptr;
    return Interface(slot);
}
// The client operation receives no slot, only a version text, so the slot is fixed at compile time
// and every entry gets its own instance.
template <SteamInterfaceSlot Slot>
void* ForUser(void*, HSteamUser, HSteamPipe, const char* version) {
    return InterfaceByVersion(Slot, version);
}
// The utilities are requested without a user. Through ForUser, the version would be taken from the
// wrong argument.
void* Utilities(void*, HSteamPipe, const char* version) { return InterfaceByVersion(kSteamUtils, version); }
void SetWarningHook(void*, SteamWarningHook hook) {
    Record("SetWarningMessageHook");
    const std::string warning = Setting("warning");
    if (hook && !warning.empty()) hook(1, warning.c_str());
}
// Places one request routine per interface slot at the position named in the versions table, then
// the two entries that have a different signature.
template <int... Slots>
void FillClient(Table& table, std::integer_sequence<int, Slots...>) {
    ((table.operations[kSteamInterfaceVersions[Slots].clientOperation] =
          reinterpret_cast<void*>(&ForUser<SteamInterfaceSlot(Slots)>)),
     ...);
    // Has to follow the loop over all slots, which also wrote the common routine to this position.
    table.operations[kSteamInterfaceVersions[kSteamUtils].clientOperation] = reinterpret_cast<void*>(&Utilities);
    table.operations[kSteamClientSetWarningHook] = reinterpret_cast<void*>(&SetWarningHook);
}
SteamInterfaceObject* Client() {
    // The 99 only labels this table in the calls file: an unset client operation is recorded as
    // "unset 99" and its position.
    static Table table = UnsetTable<99>(std::make_integer_sequence<int, kOperationCount>());
    static SteamInterfaceObject client = [] {
        FillClient(table, std::make_integer_sequence<int, kSteamInterfaceCount>());
        return SteamInterfaceObject{table.operations};
    }();
    return &client;
}

bool Registered(SteamCallbackBase* handler) {
    for (SteamCallbackBase* h : s_notificationHandlers)
        if (h == handler) return true;
    return false;
}

}  // namespace

std::string Setting(const std::string& key, const std::string& fallback) {
    const auto found = Settings().find(key);
    return found == Settings().end() ? fallback : found->second;
}

// Base 0 accepts hexadecimal and octal as well: "0x10" is 16 and "010" is 8. A key with an empty
// value counts as not set, and text that is no number gives 0.
int64_t SettingInt(const std::string& key, int64_t fallback) {
    const std::string text = Setting(key);
    return text.empty() ? fallback : std::strtoll(text.c_str(), nullptr, 0);
}

// The file is opened and closed for each line, so what was recorded stays on disk even if the game
// crashes later. The newline is added here, so formats come without one. Without the environment
// variable nothing is recorded.
void Record(const char* format, ...) {
    const char* file = std::getenv("FAKE_STEAM_CALLS");
    if (!file) return;
    FILE* out = std::fopen(file, "a");
    if (!out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fputc('\n', out);
    std::fclose(out);
}

void Notify(int32_t callbackId, const void* record, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    s_pending.push_back({callbackId, 0, std::vector<uint8_t>(bytes, bytes + size), false});
}

// The caller gets the handle first and binds its handler to it afterwards, which is why the result
// can only be delivered by a later run of the callbacks.
SteamCallHandle CompleteCall(int32_t callbackId, const void* record, size_t size, bool ioFailure) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    s_pending.push_back({callbackId, ++s_lastCall, std::vector<uint8_t>(bytes, bytes + size), ioFailure});
    return s_lastCall;
}

uint32_t AppId() { return uint32_t(SettingInt("app_id", 480)); }

// The result exists only so that a constant at namespace scope can be initialised with this call,
// which makes it run while the library loads. Positions must lie below kOperationCount, as they
// are not checked.
bool SetOperations(SteamInterfaceSlot slot, std::initializer_list<Operation> operations) {
    for (const Operation& operation : operations) Tables()[slot].operations[operation.position] = operation.routine;
    return true;
}

void* Interface(SteamInterfaceSlot slot) { return &Objects()[slot]; }

}  // namespace fake

using namespace fake;

FAKE_EXPORT bool SteamAPI_Init() {
    Record("Init");
    return true;
}

FAKE_EXPORT bool SteamAPI_InitSafe() {
    Record("InitSafe");
    return SettingInt("init_safe", 1) != 0;
}

FAKE_EXPORT void* SteamClient() { return SettingInt("no_client", 0) ? nullptr : Client(); }

// Delivers what was queued before this run; what the handlers queue waits
// for the next one.
FAKE_EXPORT void SteamAPI_RunCallbacks() {
    std::vector<Pending> due;
    due.swap(s_pending);
    for (Pending& pending : due) {
        if (pending.call == 0) {
            // A copy, because a handler may register or unregister others while it runs, which
            // would invalidate a walk over the list itself.
            const std::vector<SteamCallbackBase*> handlers = s_notificationHandlers;
            // Handlers that an earlier one has unregistered during this delivery are skipped.
            // Registered only compares addresses and has to come first, since such a handler may
            // no longer exist when CallbackId is called on it.
            for (SteamCallbackBase* handler : handlers)
                if (Registered(handler) && handler->CallbackId() == pending.callbackId)
                    handler->Run(pending.record.data());
            continue;
        }
        const auto bound = s_callHandlers.find(pending.call);
        // A result nobody has bound is recorded and dropped; it does not wait for a later binding.
        if (bound == s_callHandlers.end()) {
            Record("undelivered call %d", pending.callbackId);
            continue;
        }
        // Fetched before the call, because the handler may unregister itself while running and so
        // erase the map entry. The binding is not removed here and counts as left over until it is
        // unregistered.
        SteamCallbackBase* handler = bound->second;
        if (handler->CallbackId() != pending.callbackId)
            Record("wrong handler %d for %d", handler->CallbackId(), pending.callbackId);
        handler->Run(pending.record.data(), pending.ioFailure, pending.call);
    }
}

// Clears nothing. It writes down how many notification handlers and call handlers are still
// registered, so that a test can demand "handlers left 0 0".
FAKE_EXPORT void SteamAPI_Shutdown() {
    Record("Shutdown");
    Record("handlers left %zu %zu", s_notificationHandlers.size(), s_callHandlers.size());
}

FAKE_EXPORT HSteamUser SteamAPI_GetHSteamUser() { return 1; }
FAKE_EXPORT HSteamPipe SteamAPI_GetHSteamPipe() { return 2; }

FAKE_EXPORT void SteamAPI_RegisterCallback(SteamCallbackBase* handler, int32_t callbackId) {
    if (handler->CallbackId() != callbackId) Record("register mismatch %d %d", handler->CallbackId(), callbackId);
    handler->m_nCallbackFlags |= 1;
    s_notificationHandlers.push_back(handler);
}

FAKE_EXPORT void SteamAPI_UnregisterCallback(SteamCallbackBase* handler) {
    handler->m_nCallbackFlags &= ~1;
    // Removes every entry of the handler, even if it was registered more than once.
    std::erase(s_notificationHandlers, handler);
}

FAKE_EXPORT void SteamAPI_RegisterCallResult(SteamCallbackBase* handler, SteamCallHandle call) {
    handler->m_nCallbackFlags |= 1;
    s_callHandlers[call] = handler;
}

FAKE_EXPORT void SteamAPI_UnregisterCallResult(SteamCallbackBase* handler, SteamCallHandle call) {
    const auto bound = s_callHandlers.find(call);
    // The binding goes only if it still belongs to this handler, so a late unregistration cannot
    // remove one that has since taken over the same call.
    if (bound != s_callHandlers.end() && bound->second == handler) s_callHandlers.erase(bound);
    handler->m_nCallbackFlags &= ~1;
}
