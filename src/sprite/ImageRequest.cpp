/*
 * Reports the outcome of an image download: builds the map for its asynchronous event and logs
 * bytes that did not decode, passing a missing URL on as an empty string.
 */
#include "sprite/ImageRequest.h"

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "io/AsyncMap.h"

int32_t ImageRequest_ResultMap(const HTTP_REQ_CONTEXT* request, int32_t index, int32_t* received) {
    *received = request->buffer ? request->received : 0;
    // A null buffer has already forced *received to 0, so such a request gets status -1.
    return AsyncMap_Create({{"filename", request->name ? request->name : ""},
                            {"id", index},
                            {"http_status", request->http_status},
                            {"status", *received > 0 ? 0 : -1}});
}

void ImageRequest_LogUndecodable(const HTTP_REQ_CONTEXT* request) {
    g_ReleaseConsole->Output("Failed to decode data in Sprite_Add %s\n", request->name ? request->name : "");
}
