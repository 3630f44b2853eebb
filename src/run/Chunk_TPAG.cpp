// Texture pages ("TPAG"): 22-byte entries of eleven u16 that sprites,
// backgrounds and fonts use in place. The walk only keeps the chunk; the
// texture chunk turns each entry's page from a texture index into an id.
// Embedded images ("EMBI") name some of those entries.
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "graphics/Graphics_Texture.h"
#include "run/LoadGame.h"
#include "sprite/Particle_Main.h"

constexpr uint32_t kTexturePageEntrySize = 22;

// Embedded images named after a particle shape replace that shape.
bool EMBI_Load(uint8_t* payload, uint32_t length, uint8_t*) {
    if (!EmbeddedImage_Load(payload, length)) return false;
    Particle_FindShapeImages();
    return true;
}

bool TPAG_Keep(uint8_t* payload, uint32_t length, uint8_t* image) {
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("TPAG", "the offset list runs past the chunk");
    for (uint32_t i = 0; i < count; ++i) {
        if (!GameImage_Record(LoadU32(list + 4 * i), kTexturePageEntrySize))
            return Chunk_Fail("TPAG", "an entry lies outside the image");
    }
    g_LoadedImage.texturePageChunk = payload;
    g_LoadedImage.texturePageChunkLength = length;
    return true;
}
