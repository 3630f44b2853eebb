// Sprites and backgrounds fetched from URLs: the image-loaded event's map
// and the decoding of the bytes by their signature.
#pragma once
#include <cstdint>

#include "io/HTTP_Request.h"
#include "sprite/LocalFile.h"

// Subtype of the image-loaded asynchronous event (other event).
constexpr int32_t IMAGE_LOADED_SUBTYPE = 60;

// The map {"filename": URL, "id": index, "http_status", "status": -1 when no
// bytes arrived, else 0}; *received: the bytes that did.
int32_t ImageRequest_ResultMap(const HTTP_REQ_CONTEXT* request, int32_t index, int32_t* received);

void ImageRequest_LogUndecodable(const HTTP_REQ_CONTEXT* request);

// Tries JPEG, GIF, then PNG, each only when the bytes carry its signature,
// up to the first that loads; logs "Failed to decode data in Sprite_Add
// <url>" when none does.
template <class Load>
bool ImageRequest_Decode(const HTTP_REQ_CONTEXT* request, int32_t received, Load jpeg, Load gif, Load png) {
    const uint8_t* bytes = request->buffer;
    const uint64_t size = uint64_t(received);
    const bool loaded = (Image_HasSignature(bytes, size, {0xFF, 0xD8, 0xFF}) && jpeg(bytes, uint32_t(size))) ||
                        (Image_HasSignature(bytes, size, {0x47, 0x49, 0x46, 0x38}) && gif(bytes, uint32_t(size))) ||
                        (Image_HasSignature(bytes, size, {0x89, 0x50, 0x4E, 0x47}) && png(bytes, uint32_t(size)));
    if (!loaded) ImageRequest_LogUndecodable(request);
    return loaded;
}
