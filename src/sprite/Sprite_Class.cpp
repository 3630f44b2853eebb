// Sprite records: reading an entry of the sprite chunk, textures and
// texture-page entries of frames made at run time, bounding boxes, copies.
#include "sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/LoadedImage.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "sprite/PagePixels.h"
#include "sprite/VectorSprite.h"
#include "sprite/SkeletonInstance.h"

namespace {

// A fixed-size sprite entry header is fetched in one piece, so its fields can be read by offset
// with no further range checks. Page entries are checked against their own size before a pointer
// to one is kept.
constexpr uint32_t kHeaderSize = 60;
constexpr uint32_t kPageEntrySize = 22;

// Reads u32 words of the image at an advancing absolute offset, each checked
// against the image's end.
struct EntryCursor {
    // Sixty-four bits wide, so that an entry offset near the top of the 32-bit range can advance
    // without wrapping to the start of the image.
    uint64_t at;
    // Stays false after the first failed read. Callers may therefore make several reads in a row
    // and test it once, before they use the values.
    bool ok = true;
    uint32_t U32() {
        uint32_t v = 0;
        // After a failure no more reads are made and the result is 0, yet the offset still
        // advances.
        if (ok && !GameImage_ReadU32(at, &v)) ok = false;
        at += 4;
        return v;
    }
    int32_t I32() { return (int32_t)U32(); }
    float F32() {
        uint32_t bits = U32();
        float v;
        // Copies the bits, where a cast of the value would convert the integer to a float.
        std::memcpy(&v, &bits, 4);
        return v;
    }
};

}  // namespace

// Takes the farthest of the four corners from the origin, rounded up so that the circle never
// falls short of the frame. A 32 x 32 frame with its origin at (16, 16) has corners 22.63 pixels
// away, giving 23. The result depends on the size and the origin, so it must be computed again
// when either changes.
void CSprite::ComputeCullRadius() {
    const float corners[4][2] = {{0, 0}, {(float)width, 0}, {0, (float)height}, {(float)width, (float)height}};
    float largest = 0;
    for (const auto& c : corners) {
        float dx = c[0] - (float)xorigin, dy = c[1] - (float)yorigin;
        largest = std::max(largest, std::ceil(std::sqrt(dx * dx + dy * dy)));
    }
    cullRadius = ImageFloatToInt32(largest);
}

bool CSprite::LoadVectorPart(uint32_t entryOffset, uint64_t at) {
    EntryCursor cursor{at};
    const uint32_t format = cursor.U32();
    std::vector<TexturePageEntry*> entries;
    // Page entries are listed from format 8 on; in earlier formats the payload follows the format
    // word directly.
    if (cursor.ok && format >= 8) {
        const uint32_t count = cursor.U32();
        // Each reference takes four bytes, so a count that could not fit in the whole image is
        // refused before the loop starts.
        if (!cursor.ok || uint64_t(count) * 4 > GameImage_Size())
            return Chunk_Fail("SPRT", "vector sprite at %u has a bad page entry count %u", entryOffset, count);
        for (uint32_t i = 0; i < count && cursor.ok; ++i) {
            const uint32_t ref = cursor.U32();
            TexturePageEntry* entry =
                ref ? reinterpret_cast<TexturePageEntry*>(GameImage_Record(ref, kPageEntrySize)) : nullptr;
            if (ref && !entry)
                return Chunk_Fail("SPRT", "vector sprite at %u: page entry %u lies outside the image", entryOffset, i);
            // A zero reference is kept as null, so that later entries hold their positions in the
            // list.
            entries.push_back(entry);
        }
    }
    // No payload length is read here: the payload is given everything from the cursor to the end
    // of the image, and LoadVectorData finds its own end within that.
    const uint64_t length = cursor.at < GameImage_Size() ? GameImage_Size() - cursor.at : 0;
    const uint8_t* payload = cursor.ok ? GameImage_Record(cursor.at, length) : nullptr;
    // Must be set before LoadVectorData, which expects its caller to have done so.
    fromImage = true;
    if (!payload || length > UINT32_MAX ||
        !LoadVectorData(payload, uint32_t(length), xorigin, yorigin, entries))
        return Chunk_Fail("SPRT", "vector sprite at %u: its shapes do not fit the image", entryOffset);
    return true;
}

bool CSprite::LoadFromChunk(uint32_t entryOffset) {
    // Releases what the sprite held before, including a skeleton that LoadSkeletonPayload would
    // otherwise overwrite without freeing.
    Clear();
    const uint8_t* head = GameImage_Record(entryOffset, kHeaderSize);
    if (!head) return Chunk_Fail("SPRT", "sprite entry at %u lies outside the image", entryOffset);
    auto word = [&](uint32_t at) { return LoadU32(head + at); };
    width = (int32_t)word(4);
    height = (int32_t)word(8);
    bboxLeft = (int32_t)word(12);
    bboxRight = (int32_t)word(16);
    bboxBottom = (int32_t)word(20);
    bboxTop = (int32_t)word(24);
    transparent = word(28) != 0;
    smooth = word(32) != 0;
    preload = word(36) != 0;
    bboxMode = (int32_t)word(40);
    precise = word(44) != 0;
    xorigin = (int32_t)word(48);
    yorigin = (int32_t)word(52);
    int32_t count = (int32_t)word(56);
    if (width < 0 || height < 0)
        return Chunk_Fail("SPRT", "sprite entry at %u has a negative size %d x %d", entryOffset, width, height);

    EntryCursor cursor{(uint64_t)entryOffset + kHeaderSize};
    type = SPRITE_TYPE_BITMAP;
    // A count of -1 marks the longer layout, in which the type and, for version 2, the playback
    // speed follow the header. Any other value leaves the sprite a bitmap.
    if (count == -1) {
        count = 0;
        cursor.U32();  // layout version
        type = cursor.I32();
        if (g_IsVersion2) {
            playbackSpeed = cursor.F32();
            playbackSpeedType = cursor.I32();
        }
    }
    if (!cursor.ok) return Chunk_Fail("SPRT", "sprite entry at %u is cut short", entryOffset);

    if (type == SPRITE_TYPE_VECTOR) return LoadVectorPart(entryOffset, cursor.at);
    if (type == SPRITE_TYPE_SKELETON) {
        frameCount = SPRITE_SKELETON_FRAME_COUNT;
        return LoadSkeletonPayload(cursor.at, entryOffset);
    }
    if (type != SPRITE_TYPE_BITMAP)
        return Chunk_Fail("SPRT", "sprite entry at %u has the unknown type %d", entryOffset, type);

    // In version 2 a count of 0, whether stored or left by the -1 marker, means that the real
    // count is the next word.
    if (g_IsVersion2 && count == 0) count = cursor.I32();
    // The count is held against the image size before the list is allocated, so a damaged count
    // cannot ask for billions of pointers.
    if (!cursor.ok || count < 0 || (uint64_t)count * 4 > GameImage_Size())
        return Chunk_Fail("SPRT", "sprite entry at %u has a bad frame count %d", entryOffset, count);
    frameCount = count;
    pageEntries.assign((size_t)count, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t ref = cursor.U32();
        if (!cursor.ok) return Chunk_Fail("SPRT", "sprite entry at %u: its frame list is cut short", entryOffset);
        // A zero reference leaves the frame's entry null. The frame still counts, and the drawing
        // routines report a failure when asked for it.
        if (ref == 0) continue;
        pageEntries[(size_t)i] = reinterpret_cast<TexturePageEntry*>(GameImage_Record(ref, kPageEntrySize));
        if (!pageEntries[(size_t)i])
            return Chunk_Fail("SPRT", "sprite entry at %u: frame %d's page entry lies outside the image", entryOffset,
                              i);
    }
    if (count == 0) pageEntries.clear();

    int32_t stored = cursor.I32();
    if (!cursor.ok || stored < 0)
        return Chunk_Fail("SPRT", "sprite entry at %u: bad mask count %d", entryOffset, stored);
    if (stored > 0) {
        // Rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes, so three
        // masks of 10 x 16 take 3 x 2 x 16 = 96 bytes.
        uint64_t rowBytes = ((uint64_t)width + 7) / 8;
        uint64_t bytes = (uint64_t)stored * rowBytes * (uint64_t)height;
        if (width == 0 || height == 0 || !GameImage_Record(cursor.at, bytes))
            return Chunk_Fail("SPRT", "sprite entry at %u: its %d masks run past the image", entryOffset, stored);
        storedMaskCount = stored;
        // Points into the game image and is not owned, so nothing here frees it.
        storedMaskData = GameImage_Record(cursor.at, bytes);
        // One mask per frame means separate masks; with any other count, frames share masks
        // through the modulo rule.
        separateMasks = stored == frameCount;
    }
    ClampBoxToFrame();
    ComputeCullRadius();
    return true;
}

// Version, the lengths of the JSON text, the atlas text and the page image,
// the image's stored size, then the three in that order.
bool CSprite::LoadSkeletonPayload(uint64_t at, uint32_t entryOffset) {
    EntryCursor cursor{at};
    cursor.U32();
    const uint32_t jsonLength = cursor.U32(), atlasLength = cursor.U32(), imageLength = cursor.U32();
    const int32_t imageWidth = cursor.I32(), imageHeight = cursor.I32();
    // The three lengths are added in 64 bits, as their sum may exceed 32 bits and would then pass
    // the range check with a small wrapped value.
    const uint64_t total = (uint64_t)jsonLength + atlasLength + imageLength;
    const uint8_t* payload = cursor.ok ? GameImage_Record(cursor.at, total) : nullptr;
    if (!payload) return Chunk_Fail("SPRT", "sprite entry at %u: its skeleton runs past the image", entryOffset);
    skeleton = new SkeletonSpriteData();
    Skeleton_LoadFromChunk(*skeleton, payload, jsonLength, atlasLength, imageLength, imageWidth, imageHeight);
    return true;
}

void CSprite::Clear() {
    vector.reset();
    if (skeleton) skeleton->Free();
    delete skeleton;
    skeleton = nullptr;
    // Page entries go before the textures they name. This call does nothing for entries borrowed
    // from the image, so the list is cleared separately after it.
    FreePageEntries();
    pageEntries.clear();
    bitmaps.clear();
    // The ids must be released before the vector that holds them is emptied.
    FreeTextures();
    textures.clear();
    FreeMasks();
    bboxMode = BBOX_MODE_AUTOMATIC;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    frameCount = 0;
    width = height = 1;
    xorigin = yorigin = 0;
    cullRadius = 0;
    transparent = true;
    smooth = false;
    preload = true;
    precise = true;
    separateMasks = true;
    type = SPRITE_TYPE_BITMAP;
    fromImage = false;
    storedMaskCount = 0;
    storedMaskData = nullptr;
    name = nullptr;
    index = 0;
}

void CSprite::FreeTextures() {
    for (int32_t& id : textures) {
        if (id >= 0) GR_Texture_Free(id);
        // Marks the slot empty, so that a second call does not free the same id again.
        id = -1;
    }
}

void CSprite::CreateTextures() {
    FreeTextures();
    textures.clear();
    // Frames that use the image's page entries are drawn through those and need no textures of
    // their own.
    if (UsesImagePageEntries()) return;
    for (const CBitmap32& bitmap : bitmaps) {
        int32_t id = GR_Texture_CreateFromBitmap(&bitmap);
        if (id >= 0 && preload) GR_Texture_Preload(id);
        // A failed creation is stored too, which keeps textures[i] matched to bitmaps[i].
        textures.push_back(id);
    }
}

void CSprite::FreePageEntries() {
    if (!ownsPageEntries) return;
    // Each entry is unregistered while its address is still valid; clearing ownedEntries first
    // would leave the registry with dangling pointers.
    for (const TexturePageEntry& entry : ownedEntries) GR_Texture_UnregisterPageEntry(&entry);
    ownedEntries.clear();
    pageEntries.clear();
    ownsPageEntries = false;
}

// Needs CreateTextures to have run first, as each entry stores its frame's texture id. Every entry
// covers its whole bitmap, with no trimming.
void CSprite::BuildPageEntries() {
    if (UsesImagePageEntries()) return;
    FreePageEntries();
    // Sized once before any address is taken: growing the vector later would move the entries and
    // break both pageEntries and the registrations.
    ownedEntries.resize(bitmaps.size());
    pageEntries.resize(bitmaps.size());
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        int16_t w = (int16_t)bitmaps[i].GetWidth(), h = (int16_t)bitmaps[i].GetHeight();
        int32_t id = i < textures.size() ? textures[i] : -1;
        // A missing texture survives the narrowing: -1 masked to 16 bits is 0xFFFF, which is -1
        // again as int16_t.
        ownedEntries[i] = TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, (int16_t)(id & 0xFFFF)};
        pageEntries[i] = &ownedEntries[i];
        GR_Texture_RegisterPageEntry(&ownedEntries[i]);
    }
    ownsPageEntries = true;
}

int64_t CSprite::GetTexture(int32_t frame) const {
    if (type != SPRITE_TYPE_BITMAP || !SelectFrame(&frame)) return -1;
    if (UsesImagePageEntries())
        return (size_t)frame < pageEntries.size() ? GR_Texture_HandleOf(pageEntries[(size_t)frame]) : -1;
    return (size_t)frame < textures.size() ? textures[(size_t)frame] : -1;
}

void CSprite::ComputeBoundingBox() {
    // Done before the mode is looked at, since the radius does not depend on the box and a manual
    // box must not leave it stale.
    ComputeCullRadius();
    if (bboxMode == BBOX_MODE_MANUAL) return;
    if (!transparent || bboxMode == BBOX_MODE_FULL) {
        bboxLeft = bboxTop = 0;
        // Sides are inclusive, so a frame 32 wide runs from 0 to 31.
        bboxRight = width - 1;
        bboxBottom = height - 1;
        return;
    }
    if (type == SPRITE_TYPE_VECTOR) {
        if (vector) {
            bboxLeft = ImageFloatToInt32(vector->timeline.xmin);
            bboxRight = ImageFloatToInt32(vector->timeline.xmax);
            bboxTop = ImageFloatToInt32(vector->timeline.ymin);
            bboxBottom = ImageFloatToInt32(vector->timeline.ymax);
        } else if (frameCount <= 0) {
            bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        }
        return;
    }
    // Starts inverted, for a 16 x 16 frame left 15 and right 0, so that the first bitmap with
    // opaque pixels sets each side and later ones only widen it. When no bitmap gives bounds, the
    // box stays inverted.
    bboxLeft = width - 1;
    bboxTop = height - 1;
    bboxRight = bboxBottom = 0;
    for (const CBitmap32& bitmap : bitmaps) {
        int32_t* bounds = bitmap.GetOpaqueBounds();
        if (!bounds) continue;
        bboxLeft = std::min(bboxLeft, bounds[0]);
        bboxTop = std::min(bboxTop, bounds[1]);
        bboxRight = std::max(bboxRight, bounds[2]);
        bboxBottom = std::max(bboxBottom, bounds[3]);
        // The bounds array belongs to the caller and is released for each bitmap.
        MEM_FREE(bounds);
    }
}

void CSprite::SetBBoxMode(int32_t mode) {
    // Modes of 3 and above, and the mode already set, change nothing.
    if (mode >= 3 || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // In the other modes the box is derived from the frame, so values given by hand are ignored.
    if (bboxMode != BBOX_MODE_MANUAL) return;
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
    ClampBoxToFrame();
}

void CSprite::ClampBoxToFrame() {
    // The upper limit is held at 0 because std::clamp requires low <= high, and a width of 0 would
    // give -1. With a width of 32, a right side of 40 becomes 31.
    const int32_t maxX = std::max(width - 1, 0), maxY = std::max(height - 1, 0);
    bboxLeft = std::clamp(bboxLeft, 0, maxX);
    bboxRight = std::clamp(bboxRight, 0, maxX);
    bboxTop = std::clamp(bboxTop, 0, maxY);
    bboxBottom = std::clamp(bboxBottom, 0, maxY);
}

void CSprite::SetPrecise(bool flag) {
    if (flag == precise) return;
    precise = flag;
    // The flag affects how masks are made, so a bitmap sprite's masks are rebuilt at once.
    if (type == SPRITE_TYPE_BITMAP) CreateMasksFromAlpha();
}

void CSprite::Assign(const CSprite& source) {
    if (&source == this || source.type != SPRITE_TYPE_BITMAP) return;
    // Clear resets the name, index and type, so the sprite's own are saved across it.
    const char* keptName = name;
    int32_t keptIndex = index, keptType = type;
    Clear();
    name = keptName;
    index = keptIndex;
    type = keptType;
    width = source.width;
    height = source.height;
    bboxLeft = source.bboxLeft;
    bboxTop = source.bboxTop;
    bboxRight = source.bboxRight;
    bboxBottom = source.bboxBottom;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    bboxMode = source.bboxMode;
    precise = source.precise;
    xorigin = source.xorigin;
    yorigin = source.yorigin;
    frameCount = source.frameCount;
    cullRadius = source.cullRadius;
    // Borrowed entries are shared, not copied. They must be in place before CreateTextures, which
    // sees them through UsesImagePageEntries and then makes no textures.
    if (source.UsesImagePageEntries()) pageEntries = source.pageEntries;
    bitmaps = source.bitmaps;
    CreateTextures();
    if (!UsesImagePageEntries()) BuildPageEntries();
    CreateMasksFromAlpha();
}

// Frames at page resolution; all or none (a page that cannot be read leaves
// the sprite on the image's entries).
bool CSprite::LoadBitmapsFromPages() {
    if (!UsesImagePageEntries() || frameCount <= 0 || pageEntries.size() < size_t(frameCount)) return false;
    // Frames are gathered aside and handed over only when all have been read, so a failure leaves
    // bitmaps untouched.
    std::vector<CBitmap32> read;
    for (int32_t i = 0; i < frameCount; ++i) {
        const TexturePageEntry* entry = pageEntries[size_t(i)];
        int32_t ratio = 1;
        read.push_back(entry ? PageEntry_ReadFrame(*entry, &ratio) : CBitmap32());
        if (!read.back().IsValid()) return false;
    }
    bitmaps = read;
    return true;
}

// The floor makes negative values wrap upward: a = -1, b = 4 gives q = -0.25, then 0.75 x 4 = 3.
// The negated test also returns a unchanged when b is NaN.
float WrapValue(float a, float b) {
    if (!(b > 0)) return a;
    float q = a / b;
    return (q - std::floor(q)) * b;
}

void DrawShapeString(const char* text) {
    static const char kShapeCharacters[] = " %,./0123456789=?ACDEGILMNOPQRSTUVY";
    for (const char* c = text; c && *c; ++c) (void)std::strchr(kShapeCharacters, *c);
}
