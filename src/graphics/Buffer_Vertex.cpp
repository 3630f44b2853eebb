#include "graphics/Buffer_Vertex.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/MemoryManager.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/VertexBatch.h"
#include "graphics/VertexFormat.h"

namespace {

constexpr int32_t kFirstTableSize = 32;

std::vector<VertexBuffer*> s_table;

int32_t FreeSlot() {
    for (size_t i = 0; i < s_table.size(); ++i)
        if (!s_table[i]) return int32_t(i);
    const size_t first = s_table.size();
    s_table.resize(first ? first * 2 : kFirstTableSize, nullptr);
    return int32_t(first);
}

void ReleaseDeviceBuffer(VertexBuffer& buffer) {
    if (!buffer.deviceBuffer) return;
    buffer.deviceBuffer->Release();
    delete buffer.deviceBuffer;
    buffer.deviceBuffer = nullptr;
}

// Vertices a split draw keeps whole: points, lines and triangles of a list.
// Strips and fans cannot be cut, so they get 0.
int PieceUnit(int kind) {
    switch (kind) {
    case PRIMITIVE_POINTLIST: return 1;
    case PRIMITIVE_LINELIST: return 2;
    case PRIMITIVE_TRIANGLELIST: return 3;
    default: return 0;
    }
}

// Copies vertices [first, first + count) into the batch. Bytes the writers
// never reached (the fast writers trust the calls to follow the format)
// are drawn as zeros rather than read past the data.
void SubmitVertices(const VertexBuffer& buffer, int kind, const GR_DeviceTexture* texture, uint32_t stride,
                    int32_t first, int32_t count) {
    auto* out = static_cast<uint8_t*>(GR_AllocVertices(kind, texture, buffer.contentsFormatId, count));
    const uint64_t start = uint64_t(first) * stride, bytes = uint64_t(count) * stride;
    const uint64_t present = buffer.writePosition > start ? std::min<uint64_t>(bytes, buffer.writePosition - start) : 0;
    if (present) std::memcpy(out, buffer.data + start, size_t(present));
    if (present < bytes) std::memset(out + present, 0, size_t(bytes - present));
}

}  // namespace

VertexBuffer* VertexBuffer_Get(int32_t id) {
    return id >= 0 && size_t(id) < s_table.size() ? s_table[size_t(id)] : nullptr;
}

int32_t VertexBuffer_TableSize() { return int32_t(s_table.size()); }

int32_t VertexBuffer_Create(uint32_t capacity) {
    auto* buffer = new VertexBuffer{};
    buffer->data = static_cast<uint8_t*>(MemAlloc(capacity, __FILE__, __LINE__, true));
    // A size the allocator refuses leaves an empty buffer that grows as
    // it is written, never one whose capacity promises missing bytes.
    buffer->capacity = buffer->data ? capacity : 0;
    buffer->buildingFormatId = VERTEX_NO_FORMAT;
    buffer->contentsFormatId = VERTEX_NO_FORMAT;
    const int32_t id = FreeSlot();
    s_table[size_t(id)] = buffer;
    return id;
}

void VertexBuffer_Delete(int32_t id) {
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (!buffer) return;
    MemFree(buffer->data);
    ReleaseDeviceBuffer(*buffer);
    delete buffer;
    s_table[size_t(id)] = nullptr;
}

void VertexBuffer_FreeAll() {
    for (size_t id = 0; id < s_table.size(); ++id) VertexBuffer_Delete(int32_t(id));
    s_table.clear();
    s_table.shrink_to_fit();
}

bool VertexBuffer_EnsureRoom(VertexBuffer& buffer, uint64_t need, uint32_t stride) {
    if (need <= buffer.capacity) return true;
    uint64_t grown = uint64_t(buffer.capacity) + buffer.capacity / 2 + stride;
    grown = std::max(grown, need);
    if (grown > UINT32_MAX) return false;
    auto* data = static_cast<uint8_t*>(MemRealloc(buffer.data, size_t(grown), __FILE__, __LINE__));
    if (!data) return false;
    // A block with slack comes back unmoved and uncleared.
    std::memset(data + buffer.capacity, 0, size_t(grown - buffer.capacity));
    buffer.data = data;
    buffer.capacity = uint32_t(grown);
    return true;
}

const GR_DeviceTexture* VertexBuffer_TextureOf(int64_t handle) {
    if (handle >= 0 && handle <= INT32_MAX && GR_Texture_Exists(int32_t(handle))) return GR_Texture_Get(int32_t(handle));
    if (handle == -1) return nullptr;
    const TexturePageEntry* entry = GR_Texture_PageEntryFromHandle(handle);
    return entry ? GR_Texture_Get(entry->textureId) : nullptr;
}

void VertexBuffer_Submit(VertexBuffer& buffer, int kind, int64_t textureHandle) {
    const GR_DeviceTexture* texture = VertexBuffer_TextureOf(textureHandle);
    if (buffer.frozen) {
        GR_DrawDeviceVertexBuffer(kind, buffer.vertexCount, texture, buffer.deviceBuffer);
        return;
    }
    const VertexFormat* format = VertexFormat_Find(buffer.contentsFormatId);
    if (!format || format->stride == 0 || buffer.vertexCount <= 0) return;
    const uint32_t stride = format->stride;
    const int32_t count = buffer.vertexCount;
    if (uint64_t(stride) * uint64_t(count) < uint64_t(GR_MaxBatchBytes()) && count < GR_MaxBatchVertices()) {
        SubmitVertices(buffer, kind, texture, stride, 0, count);
        return;
    }
    const int unit = PieceUnit(kind);
    if (unit == 0) return;
    int32_t piece = std::min<int32_t>(int32_t(uint32_t(GR_MaxBatchBytes()) / stride), GR_MaxBatchVertices());
    piece -= piece % unit;
    for (int32_t first = 0; first < count; first += piece)
        SubmitVertices(buffer, kind, texture, stride, first, std::min(piece, count - first));
}

void VertexBuffer_Freeze(VertexBuffer& buffer) {
    // An empty buffer, or one without a format, gets no device buffer (the
    // device refuses a buffer of no bytes): drawing it draws nothing.
    const uint32_t stride = VertexSizeOfFormat(buffer.contentsFormatId);
    if (buffer.vertexCount > 0 && stride > 0 && !buffer.deviceBuffer) {
        auto* device = new DeviceVertexBuffer;
        device->Init();
        device->Create(buffer.contentsFormatId, buffer.vertexCount, 0);
        device->Update(buffer.data, int32_t(std::min<uint64_t>(buffer.writePosition, INT32_MAX)));
        buffer.deviceBuffer = device;
    }
    buffer.frozen = 1;
    MemFree(buffer.data);
    buffer.data = nullptr;
}
