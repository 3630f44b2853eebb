// CBackground: one image, either a rectangle of a game-image texture page
// used in place or pixels of its own with a texture and an owned page entry.
#include <algorithm>
#include <cstring>

#include "base/Console.h"
#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/LoadedImage.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/Graphics_Image.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/TBitmap.h"
#include "graphics/GR_DeviceTextures.h"
#include "io/LoadSave.h"
#include "sprite/Background_Main.h"
#include "sprite/LocalFile.h"
#include "sprite/PagePixels.h"

namespace {

constexpr uint32_t kEntryWords = 5 * 4;       // name, three flags, page entry
constexpr uint32_t kTileSetHeader = 64;       // the version-2 fields up to the tile ids
constexpr uint32_t kPageEntrySize = 22;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr uint32_t kRedScriptColour = 0x0000FF;  // ARGB 0xFFFF0000

}  // namespace

// Reads the entry in stages, asking GameImage_Record for each range before touching it: the 20
// fixed bytes, the page entry they refer to and, in a version-2 image, the tile set behind them. A
// page entry reference of 0 is accepted and leaves the background without an image.
bool CBackground::LoadFromChunk(uint32_t entryOffset) {
    Clear();
    const uint8_t* head = GameImage_Record(entryOffset, kEntryWords);
    if (!head) return Chunk_Fail("BGND", "background entry at %u lies outside the image", entryOffset);
    transparent = LoadU32(head + 4) != 0;
    smooth = LoadU32(head + 8) != 0;
    preload = LoadU32(head + 12) != 0;
    uint32_t entryRef = LoadU32(head + 16);
    if (entryRef != 0) {
        // The entry is used where it lies in the image, so ownsPageEntry stays false and Clear
        // drops the pointer without deleting it.
        pageEntry = reinterpret_cast<TexturePageEntry*>(GameImage_Record(entryRef, kPageEntrySize));
        if (!pageEntry)
            return Chunk_Fail("BGND", "background entry at %u: its page entry lies outside the image", entryOffset);
        width = pageEntry->boundingWidth;
        height = pageEntry->boundingHeight;
    }
    if (!g_IsVersion2) return true;

    // The version word is checked alone first, because an entry below version 2 need not have the
    // 64 bytes of a tile set header.
    const uint8_t* version = GameImage_Record(uint64_t(entryOffset) + kEntryWords, 4);
    if (!version) return Chunk_Fail("BGND", "background entry at %u is cut short", entryOffset);
    if (LoadU32(version) < 2) return true;
    const uint8_t* tiles = GameImage_Record(entryOffset, kTileSetHeader);
    if (!tiles) return Chunk_Fail("BGND", "background entry at %u: its tile set is cut short", entryOffset);
    tileWidth = int32_t(LoadU32(tiles + 24));
    tileHeight = int32_t(LoadU32(tiles + 28));
    borderX = int32_t(LoadU32(tiles + 32));
    borderY = int32_t(LoadU32(tiles + 36));
    tileColumns = int32_t(LoadU32(tiles + 40));
    framesPerTile = int32_t(LoadU32(tiles + 44));
    tileCount = int32_t(LoadU32(tiles + 48));
    // Two 32-bit halves, the low one first: words 1 and 2 give 0x200000001.
    frameTime = uint64_t(LoadU32(tiles + 56)) | uint64_t(LoadU32(tiles + 60)) << 32;
    // The tile maps read tileCount x framesPerTile ids: they must all lie in the image.
    if (tileCount < 0 || framesPerTile < 0)
        return Chunk_Fail("BGND", "background entry at %u has a bad tile count %d x %d", entryOffset, tileCount,
                          framesPerTile);
    // Negative counts are refused above, since they would turn into huge unsigned ones here. The
    // 64-bit product cannot overflow for two 31-bit counts, where 32 bits would: 70000 x 20000 x 4
    // is 5600000000 bytes.
    uint64_t idBytes = uint64_t(tileCount) * uint64_t(framesPerTile) * 4;
    tileIds = GameImage_Record(uint64_t(entryOffset) + kTileSetHeader, idBytes);
    if (!tileIds && idBytes > 0)
        return Chunk_Fail("BGND", "background entry at %u: its %d tile ids lie outside the image", entryOffset,
                          tileCount);
    if (!tileIds) tileIds = GameImage_Record(uint64_t(entryOffset) + kTileSetHeader, 0);
    return true;
}

// Frees what the background owns. The bitmap is its own whenever there is one, but a page entry is
// deleted only when ownsPageEntry is set, as otherwise it is part of the game image.
void CBackground::Clear() {
    delete bitmap;
    bitmap = nullptr;
    if (ownsPageEntry) {
        // Unregistered while the pointer is still valid, so the graphics layer is not left with an
        // entry that has been deleted.
        GR_Texture_UnregisterPageEntry(pageEntry);
        delete pageEntry;
    }
    pageEntry = nullptr;
    ownsPageEntry = false;
    FreeTexture();
    width = height = 0;
    transparent = smooth = preload = false;
    tileWidth = tileHeight = borderX = borderY = tileColumns = 0;
}

// Replaces the texture with one made from the bitmap, or with -1 when there is no bitmap. An owned
// page entry holds a copy of the texture number, so it must be rebuilt after this.
void CBackground::CreateTexture() {
    FreeTexture();
    texture = bitmap ? GR_Texture_CreateFromBitmap(bitmap) : -1;
    if (texture >= 0 && preload) GR_Texture_Preload(texture);
}

void CBackground::FreeTexture() {
    // -1 means no texture, so calling this twice frees nothing twice.
    if (texture >= 0) GR_Texture_Free(texture);
    texture = -1;
}

// Gives a background with its own pixels an entry covering the whole bitmap, replacing the one it
// owned before. While the background uses an entry of the game image this does nothing, so
// LoadBitmapFromPage has to drop that pointer first.
void CBackground::BuildPageEntry() {
    if (UsesImagePageEntry()) return;
    if (ownsPageEntry) {
        GR_Texture_UnregisterPageEntry(pageEntry);
        delete pageEntry;
    }
    int16_t w = int16_t(bitmap ? bitmap->GetWidth() : 0), h = int16_t(bitmap ? bitmap->GetHeight() : 0);
    // A 64 x 32 bitmap gets 64 x 32 for all three sizes and zero for both offsets; without a
    // bitmap the sizes are 0.
    pageEntry = new TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture)};
    ownsPageEntry = true;
    GR_Texture_RegisterPageEntry(pageEntry);
}

// The page entry takes precedence here as in the draw methods; the bare texture number is the
// answer only when there is no entry.
int64_t CBackground::GetTexture() const { return pageEntry ? GR_Texture_HandleOf(pageEntry) : texture; }

// ---- Drawing ----

bool CBackground::Draw(float x, float y) const {
    return pageEntry ? GR_TPE_Draw(pageEntry, x, y) : GR_Texture_Draw(texture, x, y);
}

bool CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                          float alpha) const {
    // Callers give degrees and the graphics layer takes radians: 90 becomes about 1.5708.
    float radians = angle * kDegreesToRadians;
    return pageEntry ? GR_TPE_DrawExt(pageEntry, 0, 0, x, y, xscale, yscale, radians, colour, alpha)
                     : GR_Texture_DrawExt(texture, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
}

bool CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const {
    // Stated as a negated condition so that a NaN size is refused as well. The checks on width and
    // height keep the divisions below from dividing by zero.
    if (!(w > 0 && h > 0 && width > 0 && height > 0)) return false;
    // The scale is the wanted size over the image's own: a 64-pixel-wide background stretched to
    // 160 gets an xscale of 2.5.
    return DrawExt(x, y, w / float(width), h / float(height), 0, colour, alpha);
}

bool CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                           uint32_t colour, float alpha) const {
    // The 0 after yscale sits where DrawExt passes its angle: parts are drawn unrotated, and
    // DrawGeneral is the call for a turned one.
    return pageEntry ? GR_TPE_DrawPart(pageEntry, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)
                     : GR_Texture_DrawPart(texture, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const {
    float radians = angle * kDegreesToRadians;
    return pageEntry
               ? GR_TPE_DrawGeneral(pageEntry, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha)
               : GR_Texture_DrawGeneral(texture, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                                        alpha);
}

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool tileX, bool tileY, float areaLeft,
                            float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) const {
    return pageEntry ? GR_TPE_DrawTiled(pageEntry, 0, 0, x, y, xscale, yscale, tileX, tileY, areaLeft, areaTop,
                                        areaWidth, areaHeight, colour, alpha)
                     : GR_Texture_DrawTiled(texture, 0, 0, x, y, xscale, yscale, tileX, tileY, areaLeft, areaTop,
                                            areaWidth, areaHeight, colour, alpha);
}

// ---- Copies and run-time images ----

void CBackground::Assign(const CBackground& source) {
    // Without this check Clear would free the very image that is about to be copied.
    if (&source == this) return;
    Clear();
    width = source.width;
    height = source.height;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    // An entry of the game image can be shared by pointer because neither background owns it. The
    // bitmap is duplicated instead, since each background deletes its own.
    if (source.UsesImagePageEntry()) pageEntry = source.pageEntry;
    if (source.bitmap) bitmap = new CBitmap32(*source.bitmap);
    CreateTexture();
    if (!UsesImagePageEntry()) BuildPageEntry();
}

// Turns a background drawn from a texture page into one with pixels of its own, which SetAlphaFrom
// needs. It returns true at once when a bitmap exists, and the page is read before any field
// changes, so a failed read leaves the background as it was.
bool CBackground::LoadBitmapFromPage() {
    if (bitmap) return true;
    if (!pageEntry) return false;
    int32_t ratio = 1;
    CBitmap32 made = PageEntry_ReadFrame(*pageEntry, &ratio);
    if (!made.IsValid()) return false;
    bitmap = new CBitmap32(made);
    pageEntry = nullptr;  // the game image's entry is no longer used
    ownsPageEntry = false;
    CreateTexture();
    BuildPageEntry();
    // BuildPageEntry took its sizes from the bitmap just read, which may be smaller than the frame
    // by the ratio. With a ratio of 2, a 128 x 64 bitmap gets target and bounding sizes of 256 x
    // 128, while its texture stays 128 x 64.
    pageEntry->targetWidth = int16_t(pageEntry->targetWidth * ratio);
    pageEntry->targetHeight = int16_t(pageEntry->targetHeight * ratio);
    pageEntry->boundingWidth = pageEntry->targetWidth;
    pageEntry->boundingHeight = pageEntry->targetHeight;
    return true;
}

// The order is fixed: BuildPageEntry copies the texture number that CreateTexture has just set.
void CBackground::FinishImage() {
    CreateTexture();
    BuildPageEntry();
}

// Builds the background from a copy of the image, which stays the caller's to delete. A null image
// leaves the background cleared except for the three flags.
void CBackground::CreateFromBitmap(IBitmap* image, bool transparentFlag, bool smoothFlag, bool preloadFlag,
                                   bool keepAlpha) {
    Clear();
    transparent = transparentFlag;
    smooth = smoothFlag;
    preload = preloadFlag;
    if (!image) return;
    width = image->GetWidth();
    height = image->GetHeight();
    int32_t largest = GR_D3D_MaxTextureSize();
    IBitmap* red = nullptr;  // the image that stands in for one too large
    // An image too large on either side does not fail the call; a plain red one cut to the limit
    // takes its place. With a limit of 4096, a 5000 x 300 image becomes 4096 x 300 of red.
    if (width > largest || height > largest) {
        g_ReleaseConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                                 largest);
        width = std::min(width, largest);
        height = std::min(height, largest);
        CBitmap32 solid = CBitmap32::Solid(width, height, kRedScriptColour);
        BitmapLoader* loader = BitmapLoader_Create(solid.GetPixelData(nullptr), width, height);
        // The frame is used after its loader is gone and is deleted separately below. If no loader
        // could be made, image becomes null and no bitmap is built.
        red = loader ? loader->GetFrame(0) : nullptr;
        delete loader;
        image = red;
    }
    if (image) {
        CBitmap32 made = keepAlpha ? CBitmap32::FromBitmapAlpha(image, transparent, smooth)
                                   : CBitmap32::FromBitmap(image, transparent, smooth);
        bitmap = new CBitmap32(made);
    }
    // By now the bitmap has been made from it. On the usual path red is null and the delete does
    // nothing; the caller's image is never deleted here.
    delete red;
    FinishImage();
}

// A refused size leaves the background empty (the bitmap said why).
void CBackground::AdoptMadeBitmap(CBitmap32 made) {
    // CreateColour and CreateGradient store the size before the bitmap is made, so a refusal has
    // to take it back. Their Clear has already removed the old bitmap, texture and entry.
    if (!made.IsValid()) {
        width = height = 0;
        return;
    }
    bitmap = new CBitmap32(std::move(made));
    FinishImage();
}

// The transparent and smooth flags stay false, as Clear leaves them; only preload is the caller's
// choice, and it must be set before CreateTexture reads it.
void CBackground::CreateColour(int32_t w, int32_t h, uint32_t colour, bool preloadFlag) {
    Clear();
    width = w;
    height = h;
    preload = preloadFlag;
    AdoptMadeBitmap(CBitmap32::Solid(w, h, colour));
}

void CBackground::CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preloadFlag) {
    Clear();
    width = w;
    height = h;
    preload = preloadFlag;
    AdoptMadeBitmap(CBitmap32::Gradient(w, h, colour1, colour2, kind));
}

void CBackground::SetAlphaFrom(const CBackground& other) {
    // A background still drawn from a game-image page has no bitmap, so LoadBitmapFromPage must
    // have succeeded on both sides first.
    if (!bitmap || !other.bitmap) {
        g_ReleaseConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    bitmap->SetAlphaFrom(other.bitmap);
    // The texture still shows the old alpha, so it is made again, and the page entry with it, to
    // carry the new texture number.
    FinishImage();
}

// ---- Loading ----

bool CBackground::LoadFromFile(const char* path, bool removeBackground, bool smoothFlag, bool preloadFlag,
                               bool keepAlpha) {
    int32_t length = 0;
    // A file in the save area takes precedence over one of the same name among the game's files.
    uint8_t* bytes = LoadSave_ReadSaveFile(path, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(path, &length);
    FreeTexture();
    if (!bytes) return false;
    // An empty file counts as a failed load, but its block is still freed below.
    bool loaded = length > 0 &&
                  LoadFromData(path, bytes, uint32_t(length), removeBackground, smoothFlag, preloadFlag, keepAlpha);
    MEM_FREE(bytes);
    return loaded;
}

// Picks the decoder by the leading bytes, so a wrong file extension does no harm. The three
// signatures differ in their first byte, so at most one decoder runs. The name serves only the
// failure message and may be null.
bool CBackground::LoadFromData(const char* name, const uint8_t* bytes, uint32_t size, bool removeBackground,
                               bool smoothFlag, bool preloadFlag, bool keepAlpha) {
    bool loaded = false;
    if (Image_HasSignature(bytes, size, {0xFF, 0xD8, 0xFF}))
        loaded = LoadJPEG(bytes, size, removeBackground, smoothFlag, preloadFlag, keepAlpha);
    if (!loaded && Image_HasSignature(bytes, size, {0x47, 0x49, 0x46, 0x38}))
        loaded = LoadGIF(bytes, size, removeBackground, smoothFlag, preloadFlag, keepAlpha);
    if (!loaded && Image_HasSignature(bytes, size, {0x89, 0x50, 0x4E, 0x47}))
        loaded = LoadPNG(bytes, size, removeBackground, smoothFlag, preloadFlag, keepAlpha);
    if (!loaded) g_ReleaseConsole->Output("Failed to decode background data in %s\n", name ? name : "");
    return loaded;
}

bool CBackground::LoadPNG(const uint8_t* bytes, uint32_t size, bool removeBackground, bool smoothFlag,
                          bool preloadFlag, bool keepAlpha) {
    int32_t w = 0, h = 0;
    const uint32_t* pixels = LoadPNGFromMemory(bytes, size, &w, &h);
    bool loaded = pixels && LoadFromPixels(pixels, w, h, removeBackground, smoothFlag, preloadFlag, keepAlpha);
    // The pixels belong to the PNG reader, so they are released through it rather than with
    // MEM_FREE, and only after LoadFromPixels has finished with them. This also runs when decoding
    // failed.
    FreePNGReader();
    return loaded;
}

namespace {

using PixelDecoder = uint32_t* (*)(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);

// Decoders that hand back an allocator block of pixels.
bool LoadDecoded(CBackground& background, PixelDecoder decode, const uint8_t* bytes, uint32_t size,
                 bool removeBackground, bool smooth, bool preload, bool keepAlpha) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = decode(bytes, size, &w, &h);
    bool loaded = pixels && background.LoadFromPixels(pixels, w, h, removeBackground, smooth, preload, keepAlpha);
    // The block was allocated by the decoder and is this function's to free, whether or not the
    // background accepted the pixels.
    MEM_FREE(pixels);
    return loaded;
}

}  // namespace

bool CBackground::LoadJPEG(const uint8_t* bytes, uint32_t size, bool removeBackground, bool smoothFlag,
                           bool preloadFlag, bool keepAlpha) {
    return LoadDecoded(*this, LoadJPEGFromMemory, bytes, size, removeBackground, smoothFlag, preloadFlag, keepAlpha);
}

bool CBackground::LoadGIF(const uint8_t* bytes, uint32_t size, bool removeBackground, bool smoothFlag,
                          bool preloadFlag, bool keepAlpha) {
    return LoadDecoded(*this, LoadGIFFromMemory, bytes, size, removeBackground, smoothFlag, preloadFlag, keepAlpha);
}

// The common end of all three decoders: wraps the pixels in a loader and passes its frame to
// CreateFromBitmap. The checks that return false come before that call, so up to then this method
// has changed nothing in the background.
bool CBackground::LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, bool removeBackground,
                                 bool smoothFlag, bool preloadFlag, bool keepAlpha) {
    if (!pixels || w <= 0 || h <= 0) return false;
    BitmapLoader* loader = BitmapLoader_Create(pixels, w, h);
    if (!loader) return false;
    IBitmap* image = loader->GetFrame(0);
    CreateFromBitmap(image, removeBackground, smoothFlag, preloadFlag, keepAlpha);
    // CreateFromBitmap made its own copy and took no ownership, so both the frame and the loader
    // are freed here.
    delete image;
    delete loader;
    return true;
}
