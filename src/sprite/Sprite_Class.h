// A sprite resource: frames of one size with an origin, a bounding box,
// collision masks and what drawing needs (texture-page entries or texture
// ids), and the pixel tests that refine a bounding-box hit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Graphics_Bitmap32.h"
#include "graphics/TBitmap.h"

#include "graphics/Graphics_Texture.h"

// Speed type 1: frames per game frame; any other: frames per second.
constexpr int32_t SPRITE_SPEED_PER_GAME_FRAME = 1;

struct SkeletonSpriteData;

// Sprite types.
constexpr int32_t SPRITE_TYPE_BITMAP = 0;
constexpr int32_t SPRITE_TYPE_VECTOR = 1;
constexpr int32_t SPRITE_TYPE_SKELETON = 2;
// A skeleton sprite's frames never run out: its animation decides the pose.
constexpr int32_t SPRITE_SKELETON_FRAME_COUNT = 2147483647;

// Bounding-box modes.
constexpr int32_t BBOX_MODE_AUTOMATIC = 0;
constexpr int32_t BBOX_MODE_FULL = 1;
constexpr int32_t BBOX_MODE_MANUAL = 2;

// Collision mask kinds (sprite_collision_mask).
constexpr int32_t MASK_KIND_PRECISE = 0;
constexpr int32_t MASK_KIND_RECTANGLE = 1;
constexpr int32_t MASK_KIND_ELLIPSE = 2;
constexpr int32_t MASK_KIND_DIAMOND = 3;

// A box of whole pixels, inclusive on all four sides.
struct PixelBox {
    int32_t left, top, right, bottom;
};

// Where a sprite frame stands in the room: the instance's box, its position
// in whole pixels, its scales and its angle in degrees.
struct SpritePlacement {
    int32_t frame;
    PixelBox box;
    int32_t x, y;
    float xscale, yscale;
    float angle;
};

struct VectorData;
struct VectorItem;

class CSprite {
public:
    CSprite() = default;
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;
    virtual ~CSprite() { Clear(); }

    int32_t bboxMode = BBOX_MODE_AUTOMATIC;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t xorigin = 0, yorigin = 0;
    // Ceiling of the distance from the origin to the farthest frame corner.
    int32_t cullRadius = 0;
    bool precise = true;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    // Masks are a cache: stored masks of the game image are unpacked by the
    // first test that needs them, which may be made through a const sprite.
    mutable bool masksPresent = false;
    mutable bool separateMasks = true;
    // One byte per pixel (1 solid), width x height, row-major. A frame uses
    // mask (frame modulo mask count).
    mutable std::vector<std::vector<uint8_t>> masks;
    // Frame pixels of sprites made at run time; none for game-image sprites.
    std::vector<CBitmap32> bitmaps;
    // Texture id of each frame bitmap, -1 = none.
    std::vector<int32_t> textures;
    // One entry per frame: game-image entries used in place (not owned), or
    // pointers into ownedEntries.
    std::vector<TexturePageEntry*> pageEntries;
    std::vector<TexturePageEntry> ownedEntries;
    bool ownsPageEntries = false;
    // The table's copy of the name (the table owns it) and the index.
    const char* name = nullptr;
    int32_t index = 0;
    // The 1-bit masks in the game image: rows of ceil(width / 8) bytes,
    // most significant bit first.
    int32_t storedMaskCount = 0;
    const uint8_t* storedMaskData = nullptr;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    int32_t type = SPRITE_TYPE_BITMAP;
    bool fromImage = false;
    // The items and timeline of a vector sprite (shared by nothing else; a
    // shared pointer only so that this header needs no definition).
    std::shared_ptr<VectorData> vector;
    // The skeleton of a skeleton sprite (owned), else null.
    SkeletonSpriteData* skeleton = nullptr;

    // --- Resources ---
    // Reads one SPRT entry at its absolute offset; false (reported) when it
    // does not fit the image.
    bool LoadFromChunk(uint32_t entryOffset);
    // Releases everything and resets the fields of an empty sprite (the
    // playback speed and its type stay).
    void Clear();
    void CreateTextures();
    void FreeTextures();
    void BuildPageEntries();
    void FreePageEntries();
    bool UsesImagePageEntries() const { return !pageEntries.empty() && !ownsPageEntries; }
    // The frame's texture handle (entry address or texture id), -1 for none.
    int64_t GetTexture(int32_t frame) const;
    void ComputeBoundingBox();
    void ComputeCullRadius();
    void SetBBoxMode(int32_t mode);
    void SetBBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Holds each side of the box inside the frame (0 to width - 1, 0 to
    // height - 1): a box read from an image or set by a script is never
    // larger than the mask that precise collisions walk.
    void ClampBoxToFrame();
    void SetPrecise(bool flag);
    // Copies a bitmap sprite (frames, box, flags; not name, index or type).
    void Assign(const CSprite& source);
    // Run-time frames from the pixels of the game image's pages.
    bool LoadBitmapsFromPages();

    // --- Frames made at run time (each ends with the finishing sequence:
    // textures, page entries, bounding box, masks) ---
    // A PNG, JPEG or GIF file of the save area or the game's own files, cut
    // into frames side by side. Preload is accepted, not used.
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                      int32_t xorigin, int32_t yorigin, bool keepAlpha);
    // Image bytes tried by signature: JPEG, GIF, then PNG decides.
    bool LoadFromData(const uint8_t* bytes, uint32_t size, int32_t frames, bool precise, bool transparent,
                      bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadPNG(const uint8_t* bytes, uint32_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                 int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadJPEG(const uint8_t* bytes, uint32_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                  int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadGIF(const uint8_t* bytes, uint32_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                 int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadFromPixels(const uint32_t* pixels, int32_t imageWidth, int32_t imageHeight, int32_t frames,
                        bool precise, bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                        bool keepAlpha);
    void LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha);
    void LoadFrames(IBitmapLoader* loader, bool transparent, bool smooth);
    // One frame of a grabbed rectangle.
    void CreateFromBitmap(IBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xorigin, int32_t yorigin, bool keepAlpha);
    // Appends a frame scaled to the sprite's size; false when a game-image
    // sprite's frames cannot be read back first.
    bool AddFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
    void Merge(const CSprite& source);
    void SetAlphaFromSprite(const CSprite& source);
    // A ".zzs" vector file of the save area or the game's own files; the
    // sprite becomes a vector sprite when it loads.
    bool LoadVectorFile(const char* path, int32_t xorigin, int32_t yorigin);
    // A vector payload (the caller sets fromImage first); false, the sprite
    // unchanged, for a null or damaged payload. entries: the game image's
    // page entries the payload's bitmaps and gradients name.
    bool LoadVectorData(const uint8_t* payload, uint32_t length, int32_t xorigin, int32_t yorigin,
                        const std::vector<TexturePageEntry*>& entries);
    // The first item of that id, null when none.
    const VectorItem* FindVectorItem(int32_t id) const;

    // --- Vector drawing (angles in degrees) ---
    void DrawVectorFrame(int32_t frame, float originX, float originY, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha) const;
    // draw_shape: ids -1 and -2 open and close a bracket of masked shapes.
    void DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, uint32_t addColour, float alpha) const;
    // collision_shape: whether a fill triangle of the shape holds the point.
    bool VectorShapeContainsPoint(int32_t id, float x, float y, float angle, float xscale, float yscale, float px,
                                  float py) const;
    // The finishing sequence of frames made at run time.
    void FinishFrames();
    // The frame's pixels as red, green, blue, alpha bytes written to a PNG of
    // the save area; false when the frame has no bitmap.
    bool SaveFrame(int32_t frame, const char* fileName) const;
    // Every frame side by side on an opaque black strip.
    bool SaveStrip(const char* fileName) const;

    // --- Masks ---
    void LoadMasksFromChunk() const;
    void FreeMasks() const;
    void CreateMasksFromAlpha();
    void BuildCollisionMask(bool separate, int32_t mode, PixelBox box, int32_t kind, int32_t tolerance);
    // Fills mask from the frame: by tolerance (precise kind, whole frame) or
    // by shape inside the bounding box; merges the previous mask when given.
    void CreateFrameMask(const std::vector<uint8_t>* previous, std::vector<uint8_t>& mask, const CBitmap32& frame,
                         int32_t mode, int32_t kind, int32_t tolerance) const;

    // --- Drawing (each reduces the frame modulo the frame count) ---
    void SpriteDraw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                    float alpha) const;
    void SpriteDrawSimple(int32_t frame, float x, float y) const;
    void DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha) const;
    void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                   float alpha) const;
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha) const;
    void DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    void DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     float alpha) const;

    // --- Mask tests: whether a shape in room pixels meets a solid pixel of
    // the frame placed as given. A sprite without masks is solid wherever
    // the box already matched. ---
    bool CollisionPoint(const SpritePlacement& at, int32_t px, int32_t py) const;
    bool CollisionRectangle(const SpritePlacement& at, PixelBox rect) const;
    bool CollisionEllipse(const SpritePlacement& at, PixelBox rect) const;
    // The caller orders the end points so that x1 <= x2.
    bool CollisionLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

    // The mask a frame uses, null when the sprite has none.
    const std::vector<uint8_t>* MaskOf(int32_t frame) const;
    // Whether the frame pixel (u, v) is inside the frame and set in the mask;
    // a mask shorter than the frame reads as empty beyond its end.
    bool MaskSolid(const std::vector<uint8_t>& mask, int32_t u, int32_t v) const {
        if (u < 0 || v < 0 || u >= width || v >= height) return false;
        size_t at = (size_t)v * (size_t)width + (size_t)u;
        return at < mask.size() && mask[at] != 0;
    }

private:
    // The kind-1 part of a sprite entry: page entries, then the payload.
    bool LoadVectorPart(uint32_t entryOffset, uint64_t at);
    // The frame index reduced into 0 .. frameCount - 1; false without frames.
    bool SelectFrame(int32_t* frame) const;
    bool LoadSkeletonPayload(uint64_t at, uint32_t entryOffset);
    bool LoadSkeletonFile(const char* path);
    // Trims each owned entry to its frame's pixels of non-zero alpha.
    void TrimPageEntries();
    bool FrameInView(float x, float y, float radius, bool cullIn3D) const;
    void ReportDrawFailure() const;
};

// The pixel test of two placed sprites over the overlap of their boxes.
bool PreciseCollision(const CSprite* sprite1, const SpritePlacement& at1, const CSprite* sprite2,
                      const SpritePlacement& at2);

// (a / b - floor(a / b)) x b in single precision when b > 0; a otherwise.
float WrapValue(float a, float b);
// Draws nothing: looks each character up in the shape font's set and drops it.
void DrawShapeString(const char* text);
