// Textured quads: whole textures by texture id (surfaces, run-time textures)
// and texture-page entries (sprites, backgrounds, fonts, particles) turned
// into batch vertices. Each returns false when its texture is not live.
#pragma once

#include <cstdint>

struct GR_DeviceTexture;
struct TexturePageEntry;

// Corner numbers in the low bits of red and blue of each vertex colour.
extern bool g_CornerIdFlag;

// Script colour and alpha 0..1 as a vertex colour, alpha truncated.
uint32_t GR_ColorToARGB(uint32_t colour, float alpha);

bool GR_Texture_Draw(int32_t id, float x, float y);
bool GR_Texture_DrawExt(int32_t id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                        uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xs,
                         float ys, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_Texture_DrawTiled(int32_t id, float xo, float yo, float x, float y, float xs, float ys, bool tileX,
                          bool tileY, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha);

bool GR_TPE_Draw(TexturePageEntry* entry, float x, float y);
bool GR_TPE_DrawExt(TexturePageEntry* entry, float xo, float yo, float x, float y, float xs, float ys, float angle,
                    uint32_t colour, float alpha);
bool GR_TPE_DrawPart(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                     float y, float xs, float ys, float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawGeneral(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                        float y, float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
// A camera of version-2 data that is not plain 2D (a 3D one) sees more than
// the visible world box, so culling against that box does not apply.
bool GR_CameraSeesBeyondTheView();
// Tiles the frame over the whole visible area in steps of its bounding size;
// the area arguments are accepted for the callers' sake and not used.
bool GR_TPE_DrawTiled(TexturePageEntry* entry, float xo, float yo, float x, float y, float xs, float ys, bool tileX,
                      bool tileY, float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                      float alpha);
bool GR_TPE_DrawQuad(const TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                     float x4, float y4, uint32_t colour, float alpha);

// One quad of four vertices: corners top left, top right, bottom right,
// bottom left; ARGB colours in the same order.
void GR_EmitQuad(const GR_DeviceTexture* texture, const float (&corners)[4][2], float u0, float v0, float u1,
                 float v1, const uint32_t (&colours)[4]);

// Large pictures are drawn by the parts that show (clear parts left out,
// opaque parts unblended) unless switched off; the picture is the same
// either way (the tests compare the two).
void GR_SetDrawOnlyWhatShows(bool on);
