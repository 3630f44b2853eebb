// Background resources: single images behind rooms, tile sets and the
// background drawing built-ins; from the BGND chunk of the game image or made
// at run time from files, a colour or a gradient. Indices are never reused:
// deleting empties the slot.
#pragma once
#include <cstdint>

#include "graphics/Graphics_Texture.h"
#include "graphics/Graphics_Bitmap32.h"

class IBitmap;
struct GR_DeviceTexture;

class CBackground {
public:
    CBackground() = default;
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;
    ~CBackground() { Clear(); }

    // Reads one BGND entry at its offset in the game image; the page entry is
    // used in place. False (reported) when the entry does not fit the image.
    bool LoadFromChunk(uint32_t entryOffset);
    void Clear();
    void CreateTexture();
    void FreeTexture();
    void BuildPageEntry();

    // The page entry as a texture handle when there is one, else the texture id.
    int64_t GetTexture() const;
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool GetTransparent() const { return transparent; }
    bool GetSmooth() const { return smooth; }
    bool GetPreload() const { return preload; }
    bool UsesImagePageEntry() const { return pageEntry && !ownsPageEntry; }
    const CBitmap32* Bitmap() const { return bitmap; }

    // Drawing: the image's top-left is its origin; angles in degrees; each
    // gives the quad routine's answer.
    bool Draw(float x, float y) const;
    bool DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) const;
    bool DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const;
    bool DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha) const;
    bool DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
    bool DrawTiled(float x, float y, float xscale, float yscale, bool tileX, bool tileY, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) const;

    void Assign(const CBackground& source);
    // Makes the pixels of a game-image background its own, read from its
    // texture page; false when they cannot be read.
    bool LoadBitmapFromPage();
    void CreateFromBitmap(IBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void CreateColour(int32_t w, int32_t h, uint32_t colour, bool preload);
    void CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
    void SetAlphaFrom(const CBackground& other);

    bool LoadFromFile(const char* path, bool removeBackground, bool smooth, bool preload, bool keepAlpha);
    bool LoadFromData(const char* name, const uint8_t* bytes, uint32_t size, bool removeBackground, bool smooth,
                      bool preload, bool keepAlpha);
    bool LoadPNG(const uint8_t* bytes, uint32_t size, bool removeBackground, bool smooth, bool preload,
                 bool keepAlpha);
    bool LoadJPEG(const uint8_t* bytes, uint32_t size, bool removeBackground, bool smooth, bool preload,
                  bool keepAlpha);
    bool LoadGIF(const uint8_t* bytes, uint32_t size, bool removeBackground, bool smooth, bool preload,
                 bool keepAlpha);
    bool LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, bool removeBackground, bool smooth,
                        bool preload, bool keepAlpha);

    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;
    int32_t texture = -1;
    CBitmap32* bitmap = nullptr;
    TexturePageEntry* pageEntry = nullptr;
    bool ownsPageEntry = false;
    // Tile sets of version-2 game images, read by the tile maps.
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t tileColumns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    uint64_t frameTime = 0;
    const uint8_t* tileIds = nullptr;

private:
    void FinishImage();
    void AdoptMadeBitmap(CBitmap32 made);
};

// Reads the BGND chunk; false (reported) for a damaged one.
bool Background_Load(const uint8_t* payload, uint32_t length);
// Makes the textures and page entries once the device exists.
void Background_InitTextures();
// Frees every background, name and the table.
void Background_Free();
int32_t Background_Count();
// True when the index is in range and its slot holds a background.
bool Background_Exists(int32_t index);
// The background, or null when the index is invalid or its slot empty.
CBackground* Background_Data(int32_t index);
// The name, "<undefined>" when the background does not exist.
const char* Background_Name(int32_t index);
// Index of the first background of that exact name, -1 when none.
int32_t Background_Find(const char* name);
// Appends a slot named "__newbackground<index>" holding an empty background.
int32_t Background_NewSlot();
int32_t Background_CreateEmpty();
// From a local file; the index or -1.
int32_t Background_Add(const char* name, bool removeBackground, bool smooth, bool preload);
bool Background_Replace(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload);
int32_t Background_AddAlpha(const char* name, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
bool Background_Delete(int32_t index);
int32_t Background_Duplicate(int32_t index);
bool Background_Assign(int32_t destination, int32_t source);
