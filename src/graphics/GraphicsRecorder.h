// Recorded model geometry: the first draw of a model with a texture replays
// its commands once through the 3D builder into a batch of its own, strips
// and fans flattened into lists; later draws send the batch's three device
// buffers (triangles, lines, points) with no vertex work. A new draw colour
// only patches the vertices that took the draw colour.
#pragma once
#include <cstdint>

#include "graphics/VertexBatch.h"

struct GR_DeviceTexture;

struct ModelVertexArray {
    Vertex3D* vertices = nullptr;
    DeviceVertexBuffer* device = nullptr;  // made on the first draw after recording or recolouring
    int32_t count = 0;
    int32_t capacity = 0;
};

struct ModelBatch {
    ModelBatch* next = nullptr;
    ModelBatch* previous = nullptr;
    uint32_t colourKey = 0;  // the draw colour (bit 0 clear) the default-coloured vertices hold; 0 for none
    int64_t textureHandle = -1;
    const GR_DeviceTexture* deviceTexture = nullptr;  // what the recording was made for
    uint64_t deviceTextureGeneration = 0;  // its generation (0: none)
    ModelVertexArray triangles, lines, points;
};

// Appends a finished primitive to the batch (the builder calls this while a
// recording runs).
void ModelBatch_Record(ModelBatch& batch, int kind, int count, const Vertex3D* vertices);
// Patches the default-coloured vertices to the colour; the device buffers
// are rebuilt on the next draw.
void ModelBatch_Recolour(ModelBatch& batch, uint32_t colour);
// Draws the batch placed at (x, y, z) inside the current world transform.
void ModelBatch_Draw(ModelBatch& batch, float x, float y, float z);
void ModelBatch_ReleaseDeviceBuffers(ModelBatch& batch);
// Releases the device buffers and the vertices.
void ModelBatch_Free(ModelBatch& batch);

// Makes the builder's ended primitives land in the batch until stopped.
void ModelBatch_StartRecording(ModelBatch& batch);
void ModelBatch_StopRecording();
