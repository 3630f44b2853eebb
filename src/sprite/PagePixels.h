// The pixels of a game-image frame read back from its texture page, so a
// sprite or background of the image can be given pixels of its own.
#pragma once
#include <cstdint>

#include "graphics/Graphics_Bitmap32.h"
#include "graphics/Graphics_Texture.h"

// The untrimmed frame of the entry at page resolution (the page may hold the
// image shrunk by a whole ratio, given back in *ratio); an invalid bitmap
// when the page cannot be read.
CBitmap32 PageEntry_ReadFrame(const TexturePageEntry& entry, int32_t* ratio);
