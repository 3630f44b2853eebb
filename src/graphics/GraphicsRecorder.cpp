/*
 * Turns finished 3D primitives into three flat vertex lists (triangles, lines, points) and draws
 * them from device buffers. Between start and stop, the 3D builder hands each ended primitive to
 * RecordInto, which passes it to ModelBatch_Record to be flattened and appended. Drawing makes a
 * device buffer for a non-empty list when it has none and keeps it for later draws. The vertices
 * in memory stay the master copy, so recolouring patches them and drops the device buffers.
 */
#include "graphics/GraphicsRecorder.h"

#include <cstring>
#include <initializer_list>

#include "base/MemoryManager.h"
#include "graphics/Graphics_Prim3D.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"

namespace {

// Room for m more vertices; gives where they go. Capacity doubles from the
// first request's size.
Vertex3D* Reserve(ModelVertexArray& array, int32_t m) {
    // The count has already moved on when this returns, so the caller must fill all m places.
    if (m <= 0) return nullptr;
    // Summed in 64 bits so that a large count cannot wrap before the comparison.
    const int64_t needed = int64_t(array.count) + m;
    if (needed > array.capacity) {
        // A first request of 6 gives room for 6; a further 3 needs 9, so the capacity doubles to
        // 12.
        int64_t capacity = array.capacity == 0 ? m : array.capacity;
        while (capacity < needed) capacity *= 2;
        auto* grown = static_cast<Vertex3D*>(MEM_ALLOC(size_t(capacity) * sizeof(Vertex3D)));
        // An array that never held vertices has a null block, which memcpy must not be given.
        if (array.count > 0) std::memcpy(grown, array.vertices, size_t(array.count) * sizeof(Vertex3D));
        MEM_FREE(array.vertices);
        array.vertices = grown;
        array.capacity = int32_t(capacity);
    }
    Vertex3D* at = array.vertices + array.count;
    array.count += m;
    return at;
}

// The vertices move to a block of exactly their size before the device copy.
void Trim(ModelVertexArray& array) {
    if (array.capacity == array.count || array.count == 0) return;
    auto* exact = static_cast<Vertex3D*>(MEM_ALLOC(size_t(array.count) * sizeof(Vertex3D)));
    std::memcpy(exact, array.vertices, size_t(array.count) * sizeof(Vertex3D));
    MEM_FREE(array.vertices);
    array.vertices = exact;
    array.capacity = array.count;
}

void Release(ModelVertexArray& array) {
    // Only the device copy goes; the vertices stay, so DeviceBufferOf can make it again.
    if (!array.device) return;
    array.device->Release();
    delete array.device;
    array.device = nullptr;
}

// The array's device buffer, made from its vertices when missing; null when
// the device refuses it (the array is then not drawn).
DeviceVertexBuffer* DeviceBufferOf(ModelVertexArray& array) {
    if (array.device) return array.device;
    Trim(array);
    auto* device = new DeviceVertexBuffer;
    device->Init();
    device->Create(FVF_3D_VERTEX, array.count, 0);
    // array.device is still null here, so a refused buffer is tried again on the next draw.
    if (!device->buffer) {
        delete device;
        return nullptr;
    }
    device->Update(array.vertices, int32_t(size_t(array.count) * sizeof(Vertex3D)));
    array.device = device;
    return device;
}

void DrawArray(ModelVertexArray& array, int kind, const GR_DeviceTexture* texture) {
    if (array.count == 0) return;
    if (DeviceVertexBuffer* buffer = DeviceBufferOf(array)) GR_DrawDeviceVertexBuffer(kind, array.count, texture, buffer);
}

void Recolour(ModelVertexArray& array, uint32_t from, uint32_t to) {
    // The whole 32-bit value must match, so a vertex whose colour differs only in bit 0 is left
    // alone.
    for (int32_t i = 0; i < array.count; ++i)
        if (array.vertices[i].colour == from) array.vertices[i].colour = to;
}

// Adapter with the signature the builder calls; context is the batch given to
// ModelBatch_StartRecording.
void RecordInto(void* context, int kind, int count, const Vertex3D* vertices) {
    ModelBatch_Record(*static_cast<ModelBatch*>(context), kind, count, vertices);
}

}  // namespace

void ModelBatch_Record(ModelBatch& batch, int kind, int n, const Vertex3D* p) {
    if (n <= 0) return;
    switch (kind) {
    case PRIMITIVE_LINELIST: std::memcpy(Reserve(batch.lines, n), p, size_t(n) * sizeof(Vertex3D)); break;
    case PRIMITIVE_LINESTRIP:
        if (n < 2) break;
        // Each neighbouring pair becomes its own segment: 4 points give 3 segments, 6 vertices.
        if (Vertex3D* out = Reserve(batch.lines, 2 * (n - 1)))
            for (int i = 0; i + 1 < n; ++i) *out++ = p[i], *out++ = p[i + 1];
        break;
    case PRIMITIVE_TRIANGLELIST: std::memcpy(Reserve(batch.triangles, n), p, size_t(n) * sizeof(Vertex3D)); break;
    case PRIMITIVE_TRIANGLESTRIP:
        if (n < 3) break;
        // n vertices make n - 2 triangles: 4 give (0,1,2) and (3,2,1), 6 vertices in all.
        if (Vertex3D* out = Reserve(batch.triangles, 3 * (n - 2)))
            for (int i = 0; i + 2 < n; ++i) {
                // Every other triangle is turned round so all keep one winding.
                if (i % 2 == 0) *out++ = p[i], *out++ = p[i + 1], *out++ = p[i + 2];
                else *out++ = p[i + 2], *out++ = p[i + 1], *out++ = p[i];
            }
        break;
    case PRIMITIVE_TRIANGLEFAN:
        if (n < 3) break;
        // Every triangle shares the first vertex: 5 vertices give (0,1,2), (0,2,3) and (0,3,4).
        if (Vertex3D* out = Reserve(batch.triangles, 3 * (n - 2)))
            for (int i = 1; i + 1 < n; ++i) *out++ = p[0], *out++ = p[i], *out++ = p[i + 1];
        break;
    // Any other kind is kept as separate points.
    default: std::memcpy(Reserve(batch.points, n), p, size_t(n) * sizeof(Vertex3D)); break;
    }
}

void ModelBatch_Recolour(ModelBatch& batch, uint32_t colour) {
    const uint32_t to = colour & ~1u;
    // Vertices are found by the old key, so the key may change only after all three arrays are
    // patched.
    for (ModelVertexArray* array : {&batch.triangles, &batch.lines, &batch.points}) Recolour(*array, batch.colourKey, to);
    ModelBatch_ReleaseDeviceBuffers(batch);
    batch.colourKey = to;
}

void ModelBatch_Draw(ModelBatch& batch, float x, float y, float z) {
    // Geometry still pending belongs to the old world transform and must go out before it changes.
    GraphicsFlush();
    float saved[16], placed[16];
    GR_D3D_GetTransform(TRANSFORM_WORLD, saved);
    float translation[16];
    Matrix_BuildTranslation(translation, x, y, z);
    Matrix_Multiply(placed, translation, saved);
    GR_D3D_SetTransform(TRANSFORM_WORLD, placed);
    // The visible area depends on the world transform, so it is invalidated here and again after
    // the restore.
    GR_InvalidateVisibleArea();
    const bool repeat = GR_GetTextureRepeat();
    GR_SetTextureRepeat(true);

    DrawArray(batch.triangles, PRIMITIVE_TRIANGLELIST, batch.deviceTexture);
    DrawArray(batch.lines, PRIMITIVE_LINELIST, batch.deviceTexture);
    DrawArray(batch.points, PRIMITIVE_POINTLIST, batch.deviceTexture);
    // What the batch draws next sets its own stream, layout and texture: its
    // flush starts from nothing pending.

    GR_SetTextureRepeat(repeat);
    GR_D3D_SetTransform(TRANSFORM_WORLD, saved);
    GR_InvalidateVisibleArea();
}

void ModelBatch_ReleaseDeviceBuffers(ModelBatch& batch) {
    for (ModelVertexArray* array : {&batch.triangles, &batch.lines, &batch.points}) Release(*array);
}

void ModelBatch_Free(ModelBatch& batch) {
    ModelBatch_ReleaseDeviceBuffers(batch);
    for (ModelVertexArray* array : {&batch.triangles, &batch.lines, &batch.points}) {
        // Resetting the array after the free leaves no dangling pointer or old count; the batch
        // itself still belongs to the caller.
        MEM_FREE(array->vertices);
        *array = ModelVertexArray{};
    }
}

// The builder keeps the batch's address, so the batch must stay alive until recording stops.
void ModelBatch_StartRecording(ModelBatch& batch) { Prim3D_SetRecorder(RecordInto, &batch); }
void ModelBatch_StopRecording() { Prim3D_SetRecorder(nullptr, nullptr); }
