/*
 * Gives the Steam sources their request ids, result maps and event posting, and resolves a local
 * file name to a full path.
 */
#include "platform/Steam_Requests.h"

#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"

int32_t Steam_TakeRequestId() { return g_AsyncRequests.nextId++; }

void Steam_PostEvent(int32_t map) { Async_PostDsMapEvent(map, kSteamEventSubtype); }

int32_t Steam_ResultMap(int32_t id, const char* eventType, int32_t result, bool ioFailure) {
    return AsyncMap_Create({{"id", id}, {"event_type", eventType}, {"result", ioFailure ? 0 : result}});
}

bool Steam_FindLocalFile(const char* name, char* out, int room) {
    if (!name) return false;
    // The first area holding the name decides: if LoadSave_SavePath then fails, the game's files
    // are not tried.
    if (LoadSave_SaveFileExists(name)) return LoadSave_SavePath(out, room, name);
    if (LoadSave_BundleFileExists(name)) return LoadSave_BundlePath(out, room, name);
    return false;
}
