#include "sprite/ImageRequest.h"

#include "base/Console.h"
#include "base/DsMapBuilders.h"

int32_t ImageRequest_ResultMap(const HTTP_REQ_CONTEXT* request, int32_t index, int32_t* received) {
    *received = request->buffer ? request->received : 0;
    const int32_t map = AsyncMap_Create();
    DsMap_AddString(map, "filename", request->name ? request->name : "");
    DsMap_AddReal(map, "id", index);
    DsMap_AddReal(map, "http_status", request->http_status);
    DsMap_AddReal(map, "status", *received > 0 ? 0 : -1);
    return map;
}

void ImageRequest_LogUndecodable(const HTTP_REQ_CONTEXT* request) {
    g_ReleaseConsole->Output("Failed to decode data in Sprite_Add %s\n", request->name ? request->name : "");
}
