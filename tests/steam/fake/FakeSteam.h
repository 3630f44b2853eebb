// A stand-in for the Steam client library, built by the tests as
// libsteam_api.so: the same exports and interface objects, with tables of
// operations at the same positions. What it answers comes from a settings
// file; every operation it performs is written as one line to a calls file;
// notifications and call results wait until SteamAPI_RunCallbacks.
//
// Environment: FAKE_STEAM_SETTINGS names a file of "key=value" lines (values
// take \n, \t, \", \\ and \xHH escapes); FAKE_STEAM_CALLS names the file the
// call lines are appended to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "host/SteamApi.h"

namespace fake {

// Positions each interface's table holds; unset ones record
// "unset <interface slot> <position>" and return 0.
constexpr int kOperationCount = 64;

// A setting's text, or the fallback when the file does not name it.
std::string Setting(const std::string& key, const std::string& fallback = "");
int64_t SettingInt(const std::string& key, int64_t fallback);

// Appends one line to the calls file.
void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Delivered to every handler registered for the id at the next run.
void Notify(int32_t callbackId, const void* record, size_t size);
// A new call handle whose result reaches the handler bound to it at the next run.
SteamCallHandle CompleteCall(int32_t callbackId, const void* record, size_t size, bool ioFailure = false);
template <class Record>
SteamCallHandle CompleteCall(int32_t callbackId, const Record& record, bool ioFailure = false) {
    return CompleteCall(callbackId, &record, sizeof record, ioFailure);
}

// The app id the utilities interface reports ("app_id", 480 by default).
uint32_t AppId();

// Puts operations into an interface's table; used from static initialisers.
struct Operation {
    int position;
    void* routine;
};
bool SetOperations(SteamInterfaceSlot slot, std::initializer_list<Operation> operations);

// The interface object of a slot.
void* Interface(SteamInterfaceSlot slot);

}  // namespace fake

// Shorthand for an operation's address in a table.
#define FAKE_OP(position, routine) fake::Operation{position, reinterpret_cast<void*>(&routine)}
