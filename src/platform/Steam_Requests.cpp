#include "platform/Steam_Requests.h"

#include "base/DsMapBuilders.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"

int32_t Steam_TakeRequestId() { return AsyncRequestId++; }

void Steam_PostEvent(int32_t map) { Async_PostDsMapEvent(map, kSteamEventSubtype); }

int32_t Steam_ResultMap(int32_t id, const char* eventType, int32_t result, bool ioFailure) {
    const int32_t map = DsMap_Create();
    DsMap_AddReal(map, "id", id);
    DsMap_AddString(map, "event_type", eventType);
    DsMap_AddReal(map, "result", ioFailure ? 0 : result);
    return map;
}

bool Steam_FindLocalFile(const char* name, char* out, int room) {
    if (!name) return false;
    if (LoadSave_SaveFileExists(name)) return LoadSave_SavePath(out, room, name);
    if (LoadSave_BundleFileExists(name)) return LoadSave_BundlePath(out, room, name);
    return false;
}
