// Immediate 3D geometry: primitives built vertex by vertex into one fixed
// store, and the solid shapes generated from two corners. The store is
// handed to the vertex batch when a primitive ends, or to the model
// recorder while one records.
#pragma once
#include <cstdint>

#include "graphics/VertexBatch.h"

// Vertex3D colours have bit 0 set when the colour was given explicitly, so
// the model recorder can recolour the others.
static_assert(sizeof(Vertex3D) == 36);

constexpr int PRIM3D_STORE = 1001;

// Takes the vertices of an ended primitive instead of the batch.
using Prim3DRecorder = void (*)(void* context, int kind, int count, const Vertex3D* vertices);
void Prim3D_SetRecorder(Prim3DRecorder recorder, void* context);

void Prim3D_Begin(int32_t kind, int64_t textureHandle);
void Prim3D_End();
void Prim3D_Vertex(float x, float y, float z);
void Prim3D_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void Prim3D_VertexTexture(float x, float y, float z, float u, float v);
void Prim3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void Prim3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void Prim3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha);
void Prim3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void Prim3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                      int32_t colour, float alpha);

void Prim3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                      float vrepeat);
void Prim3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                         float vrepeat, bool closed, int32_t steps);
void Prim3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                     float vrepeat, bool closed, int32_t steps);
void Prim3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                          float vrepeat, int32_t steps);
void Prim3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                     float vrepeat);
void Prim3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                      float vrepeat);
