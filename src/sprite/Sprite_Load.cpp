// Sprites whose frames are made at run time: from image files cut into a
// strip of frames, from grabbed rectangles, by merging and by taking alpha
// from another sprite; and their frames saved as PNG files.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/Graphics_Image.h"
#include "io/LoadSave.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/LocalFile.h"
#include "sprite/Sprite_Class.h"

namespace {

// The frame bitmap of an image: its own pixels with their alpha, or made
// opaque first; background removal and smoothing follow the flags.
CBitmap32 FrameOf(IBitmap* image, bool transparent, bool smooth, bool keepAlpha) {
    // Unlike LoadStrip, keepAlpha does not switch off background removal and smoothing here: both
    // flags reach either branch.
    return keepAlpha ? CBitmap32::FromBitmapAlpha(image, transparent, smooth)
                     : CBitmap32::FromBitmap(image, transparent, smooth);
}

}  // namespace

// Last step after the frames change, so bitmaps, frameCount, width and height must already be
// final. Textures come before page entries, the order Sprite_InitTextures and Sprite_Duplicate
// keep too.
void CSprite::FinishFrames() {
    CreateTextures();
    BuildPageEntries();
    ComputeBoundingBox();
    CreateMasksFromAlpha();
}

// A ".json" name (any letter case) is a skeleton with its atlas beside it;
// when it is none, the caller goes on to read the file as an image.
bool CSprite::LoadSkeletonFile(const char* path) {
    const size_t length = std::strlen(path);
    // The length test comes first because path + length - 5 would point before the start of a
    // shorter string. For "a.json" the length is 6 and the comparison starts at offset 1.
    if (length < 5 || strcasecmp(path + length - 5, ".json") != 0) return false;
    auto* data = new SkeletonSpriteData();
    // The file is read into a fresh object, so a failed load leaves the sprite's present skeleton,
    // type and frame count as they were.
    if (!Skeleton_LoadFromJsonFile(*data, path)) {
        data->Free();
        delete data;
        return false;
    }
    // The old skeleton goes only once the new one is complete. Free() runs before delete, as on
    // the failure path above.
    if (skeleton) skeleton->Free();
    delete skeleton;
    skeleton = data;
    type = SPRITE_TYPE_SKELETON;
    frameCount = SPRITE_SKELETON_FRAME_COUNT;
    return true;
}

// Tries the path as a skeleton first, then as an image. A skeleton takes nothing but the path: the
// frame count, flags and origin matter only when the bytes go on to LoadFromData.
bool CSprite::LoadFromFile(const char* path, int32_t frames, bool preciseFlag, bool transparentFlag, bool smoothFlag,
                           bool /*preload*/, int32_t x, int32_t y, bool keepAlpha) {
    if (!path) return false;
    if (LoadSkeletonFile(path)) return true;
    int32_t length = 0;
    // The save area is asked before the bundle, so a saved file takes the place of a bundled one
    // with the same name.
    uint8_t* bytes = LoadSave_ReadSaveFile(path, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(path, &length);
    if (!bytes) return false;
    // An empty file counts as a failed load, but its block still has to reach the MEM_FREE below.
    bool loaded = length > 0 && LoadFromData(bytes, uint32_t(length), frames, preciseFlag, transparentFlag,
                                             smoothFlag, x, y, keepAlpha);
    MEM_FREE(bytes);
    return loaded;
}

// The signature only chooses which decoder is tried first. Data that looks like JPEG or GIF but
// fails to load falls through to LoadPNG, so false means that the PNG attempt failed as well.
bool CSprite::LoadFromData(const uint8_t* bytes, uint32_t size, int32_t frames, bool preciseFlag,
                           bool transparentFlag, bool smoothFlag, int32_t x, int32_t y, bool keepAlpha) {
    if (Image_HasSignature(bytes, size, {0xFF, 0xD8, 0xFF}) &&
        LoadJPEG(bytes, size, frames, preciseFlag, transparentFlag, smoothFlag, x, y, keepAlpha))
        return true;
    if (Image_HasSignature(bytes, size, {0x47, 0x49, 0x46, 0x38}) &&
        LoadGIF(bytes, size, frames, preciseFlag, transparentFlag, smoothFlag, x, y, keepAlpha))
        return true;
    return LoadPNG(bytes, size, frames, preciseFlag, transparentFlag, smoothFlag, x, y, keepAlpha);
}

bool CSprite::LoadPNG(const uint8_t* bytes, uint32_t size, int32_t frames, bool preciseFlag, bool transparentFlag,
                      bool smoothFlag, int32_t x, int32_t y, bool keepAlpha) {
    int32_t w = 0, h = 0;
    const uint32_t* pixels = LoadPNGFromMemory(bytes, size, &w, &h);
    // These pixels are not given to MEM_FREE as in LoadDecoded. FreePNGReader ends the read
    // instead, after LoadFromPixels has finished with them, and it runs when decoding failed too.
    bool loaded =
        pixels && LoadFromPixels(pixels, w, h, frames, preciseFlag, transparentFlag, smoothFlag, x, y, keepAlpha);
    FreePNGReader();
    return loaded;
}

namespace {

using PixelDecoder = uint32_t* (*)(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);

// Decoders that hand back an allocator block of pixels.
template <typename Load>
bool LoadDecoded(PixelDecoder decode, const uint8_t* bytes, uint32_t size, Load load) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = decode(bytes, size, &w, &h);
    // The loader runs only on decoded pixels and must take what it needs during the call, since
    // the block is freed right after it.
    bool loaded = pixels && load(pixels, w, h);
    MEM_FREE(pixels);
    return loaded;
}

}  // namespace

bool CSprite::LoadJPEG(const uint8_t* bytes, uint32_t size, int32_t frames, bool preciseFlag, bool transparentFlag,
                       bool smoothFlag, int32_t x, int32_t y, bool keepAlpha) {
    return LoadDecoded(LoadJPEGFromMemory, bytes, size, [&](const uint32_t* pixels, int32_t w, int32_t h) {
        return LoadFromPixels(pixels, w, h, frames, preciseFlag, transparentFlag, smoothFlag, x, y, keepAlpha);
    });
}

bool CSprite::LoadGIF(const uint8_t* bytes, uint32_t size, int32_t frames, bool preciseFlag, bool transparentFlag,
                      bool smoothFlag, int32_t x, int32_t y, bool keepAlpha) {
    return LoadDecoded(LoadGIFFromMemory, bytes, size, [&](const uint32_t* pixels, int32_t w, int32_t h) {
        return LoadFromPixels(pixels, w, h, frames, preciseFlag, transparentFlag, smoothFlag, x, y, keepAlpha);
    });
}

bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t imageWidth, int32_t imageHeight, int32_t frames,
                             bool preciseFlag, bool transparentFlag, bool smoothFlag, int32_t x, int32_t y,
                             bool keepAlpha) {
    // Both early returns come before the sprite is touched, so bad pixels or a missing loader
    // leave its old frames in place.
    if (!pixels || imageWidth <= 0 || imageHeight <= 0) return false;
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, imageWidth, imageHeight));
    if (!loader) return false;
    // An image with several frames of its own, such as an animated GIF, keeps them, and the frames
    // argument and keepAlpha are dropped. Otherwise the single picture is cut into the requested
    // number of frames.
    if (loader->GetFrameCount() > 1) LoadFrames(loader.get(), transparentFlag, smoothFlag);
    else LoadStrip(loader.get(), transparentFlag, smoothFlag, frames, keepAlpha);
    // Set after the frames are loaded, because LoadStrip and LoadFrames both begin with Clear(),
    // and before FinishFrames, which works on the finished sprite.
    xorigin = x;
    yorigin = y;
    precise = preciseFlag;
    bboxMode = BBOX_MODE_AUTOMATIC;
    preload = true;
    FinishFrames();
    return true;
}

// Cuts one picture into equal frames from left to right. A strip 100 pixels wide with 3 frames
// gives frames 33 wide, taken at x = 0, 33 and 66; the last column is left out.
void CSprite::LoadStrip(IBitmapLoader* loader, bool transparentFlag, bool smoothFlag, int32_t frames,
                        bool keepAlpha) {
    Clear();
    transparent = transparentFlag;
    smooth = smoothFlag;
    // Zero or a negative count means one frame, which also keeps the division for the width below
    // valid.
    frameCount = std::max(frames, 1);
    std::unique_ptr<IBitmap> image(loader ? loader->GetFrame(0) : nullptr);
    if (!image) {
        g_ReleaseConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        // Clear() has already run, so the count goes back to 0 to match the empty bitmaps.
        frameCount = 0;
        return;
    }
    // Every frame is at least a pixel wide: a count beyond the strip's width
    // would only make empty frames by the billion.
    if (frameCount > image->GetWidth()) {
        g_ReleaseConsole->Output("CSprite::LoadStrip :: %d frames do not fit a strip %d pixels wide\n", frameCount,
                                 image->GetWidth());
        // A strip 3 pixels wide asked for 5 frames gives 3 frames of one pixel. The lower bound of
        // 1 keeps the divisor from becoming zero.
        frameCount = std::max(image->GetWidth(), 1);
    }
    width = image->GetWidth() / frameCount;
    height = image->GetHeight();
    // With its own alpha the strip keeps every pixel as it is.
    CBitmap32 strip = keepAlpha ? CBitmap32::FromBitmapAlpha(image.get(), false, false)
                                : CBitmap32::FromBitmap(image.get(), transparentFlag, smoothFlag);
    bitmaps.clear();
    for (int32_t i = 0; i < frameCount; ++i) bitmaps.push_back(CBitmap32::CopyRect(strip, width * i, 0, width, height));
}

// Takes each frame from the image itself. The bitmaps are made without asking for the image's own
// alpha, whatever keepAlpha the caller was given.
void CSprite::LoadFrames(IBitmapLoader* loader, bool transparentFlag, bool smoothFlag) {
    Clear();
    transparent = transparentFlag;
    smooth = smoothFlag;
    frameCount = loader->GetFrameCount();
    for (int32_t i = 0; i < frameCount; ++i) {
        std::unique_ptr<IBitmap> image(loader->GetFrame(i));
        bitmaps.push_back(CBitmap32::FromBitmap(image.get(), transparentFlag, smoothFlag));
    }
    // The first frame sets the size of the sprite. Later frames keep their own size, which is why
    // SaveFrame and SaveStrip allow for frames that differ from width and height.
    if (!bitmaps.empty()) {
        width = bitmaps[0].GetWidth();
        height = bitmaps[0].GetHeight();
    }
}

void CSprite::CreateFromBitmap(IBitmap* bitmap, bool preciseFlag, bool transparentFlag, bool smoothFlag,
                               bool preloadFlag, int32_t x, int32_t y, bool keepAlpha) {
    // Clearing comes before the null test, so a null bitmap leaves an empty sprite rather than the
    // old one.
    Clear();
    if (!bitmap) return;
    frameCount = 1;
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    transparent = transparentFlag;
    smooth = smoothFlag;
    preload = preloadFlag;
    precise = preciseFlag;
    xorigin = x;
    yorigin = y;
    bboxMode = BBOX_MODE_AUTOMATIC;
    bitmaps.push_back(FrameOf(bitmap, transparentFlag, smoothFlag, keepAlpha));
    FinishFrames();
}

bool CSprite::AddFromBitmap(IBitmap* bitmap, bool transparentFlag, bool smoothFlag, bool keepAlpha) {
    if (!bitmap) return false;
    // A sprite of the game image gets its frames read back first, as a
    // duplicate does: every frame needs a bitmap of its own.
    if (frameCount > 0 && bitmaps.size() < size_t(frameCount) && !LoadBitmapsFromPages()) return false;
    // The first frame sets the size, and later ones are resized to it: a 64x16 bitmap added to a
    // 32x32 sprite becomes 32x32.
    if (frameCount <= 0) {
        width = bitmap->GetWidth();
        height = bitmap->GetHeight();
    }
    CBitmap32 frame = FrameOf(bitmap, transparentFlag, smoothFlag, keepAlpha);
    frame.Resize(width, height);
    bitmaps.push_back(std::move(frame));
    ++frameCount;
    // The page entries belong to the old set of frames, so they are dropped before FinishFrames
    // builds them for the new count.
    FreePageEntries();
    pageEntries.clear();
    bitmaps.resize(size_t(frameCount));
    FinishFrames();
    return true;
}

// Appends the source's frames after this sprite's own, resized to this sprite's size. Both sprites
// need their frames as bitmaps; frames held only on texture pages are refused with an error.
void CSprite::Merge(const CSprite& source) {
    if (frameCount <= 0) {
        width = source.width;
        height = source.height;
    }
    if (bitmaps.empty()) {
        ShowRuntimeError("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (source.bitmaps.empty()) {
        ShowRuntimeError("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    // Copied first: the source may be this sprite.
    const size_t count = std::min<size_t>(source.bitmaps.size(), size_t(std::max(source.frameCount, 0)));
    std::vector<CBitmap32> added(source.bitmaps.begin(), source.bitmaps.begin() + ptrdiff_t(count));
    // Brings the bitmaps to exactly frameCount, so that the first added frame lands at that index.
    // With 4 frames here and 2 added, the new ones take indices 4 and 5 and the count becomes 6.
    bitmaps.resize(size_t(frameCount));
    for (CBitmap32& frame : added) {
        frame.Resize(width, height);
        bitmaps.push_back(std::move(frame));
    }
    frameCount += int32_t(count);
    FinishFrames();
}

// Replaces the alpha of each frame here, repeating the source's frames when there are fewer of
// them. A source without frames changes nothing and reports no error; sprites still on image pages
// are refused.
void CSprite::SetAlphaFromSprite(const CSprite& source) {
    if (source.frameCount <= 0) return;
    if (UsesImagePageEntries()) {
        ShowRuntimeError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated",
                         false);
        return;
    }
    if (source.UsesImagePageEntries() || source.bitmaps.empty()) {
        ShowRuntimeError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return;
    }
    // A copy of the source's frames, so a sprite may take alpha from itself.
    const std::vector<CBitmap32> from = source.bitmaps;
    const size_t count = std::min<size_t>(from.size(), size_t(source.frameCount));
    // With 5 frames here and 2 in the source, the source frames used are 0, 1, 0, 1, 0. The checks
    // above make count at least 1, so the remainder is defined.
    for (size_t i = 0; i < bitmaps.size() && i < size_t(std::max(frameCount, 0)); ++i)
        bitmaps[i].SetAlphaFrom(&from[i % count]);
    // Only the first half of FinishFrames: the bounding box and the collision masks stay as they
    // were before the alpha changed.
    CreateTextures();
    BuildPageEntries();
}

bool CSprite::SaveFrame(int32_t frame, const char* fileName) const {
    if (frame < 0 || frame >= frameCount || size_t(frame) >= bitmaps.size() || !bitmaps[size_t(frame)].IsValid())
        return false;
    // The resize works on a copy because a frame may differ in size from the sprite and the stored
    // one must stay unchanged.
    CBitmap32 copy = bitmaps[size_t(frame)];
    copy.Resize(width, height);
    Image_SavePixelsPng(fileName, copy.GetPixelData(nullptr), copy.GetWidth(), copy.GetHeight());
    return true;
}

bool CSprite::SaveStrip(const char* fileName) const {
    if (frameCount <= 0 || width <= 0 || height <= 0) return false;
    // Each frame is checked before the strip is allocated, so one missing bitmap means that no
    // file is written.
    for (int32_t i = 0; i < frameCount; ++i)
        if (size_t(i) >= bitmaps.size() || !bitmaps[size_t(i)].IsValid()) return false;
    const int32_t stripWidth = frameCount * width;
    // The fill value remains wherever a frame is smaller than the sprite's width or height.
    std::vector<uint32_t> strip(size_t(stripWidth) * size_t(height), 0xFF000000u);
    for (int32_t i = 0; i < frameCount; ++i) {
        const CBitmap32& frame = bitmaps[size_t(i)];
        const uint32_t* pixels = frame.GetPixelData(nullptr);
        // Copies only the area that the frame and its cell share, so a larger frame cannot spill
        // into its neighbour.
        const int32_t columns = std::min(width, frame.GetWidth()), rows = std::min(height, frame.GetHeight());
        // The two sides step by different row lengths: the strip by stripWidth, the frame by its
        // own width. With 3 frames 32 wide, row 1 of frame 2 starts at 96 + 64 = 160.
        for (int32_t row = 0; row < rows; ++row)
            std::memcpy(&strip[size_t(row) * stripWidth + size_t(i) * width], pixels + size_t(row) * frame.GetWidth(),
                        size_t(columns) * 4);
    }
    Image_SavePixelsPng(fileName, strip.data(), stripWidth, height);
    return true;
}
