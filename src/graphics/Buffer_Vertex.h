// Script vertex buffers: growable blocks of vertex bytes that scripts fill
// one element at a time in a vertex format (vertex_begin, the element
// writers, vertex_end) and draw through the batch, or, once frozen, from a
// device vertex buffer. Two sets of element writers exist: validating ones
// that place each element at its offset in the format, whatever the order of
// the calls, and fast ones (release mode) that append in call order.
#pragma once
#include <cstdint>
#include <span>

#include "base/Builtin.h"

struct DeviceVertexBuffer;
struct GR_DeviceTexture;

constexpr uint32_t VERTEX_NO_FORMAT = 0xFFFFFFFFu;
constexpr uint32_t VERTEX_BUFFER_DEFAULT_BYTES = 32768;
constexpr uint32_t VERTEX_BUFFER_MIN_BYTES = 256;

struct VertexBuffer {
    uint8_t* data;              // zero-filled when made; null once frozen
    uint32_t capacity;          // bytes allocated for data
    uint32_t writePosition;     // bytes written; the current vertex's start for validating writes
    uint32_t elementCounter;    // elements of the current vertex the fast writers wrote
    int32_t elementsPerVertex;  // of the format named at vertex_begin
    uint32_t writtenMask;       // bits of the current vertex's elements written (validating)
    int32_t vertexCount;        // complete vertices
    uint8_t frozen;
    uint32_t buildingFormatId;  // VERTEX_NO_FORMAT outside vertex_begin .. vertex_end
    uint32_t contentsFormatId;  // VERTEX_NO_FORMAT until contents are finished
    // The stride of the format named at vertex_begin: the fast writers keep
    // it rather than the record, which a delete could free under them.
    uint32_t buildingStride;
    DeviceVertexBuffer* deviceBuffer;  // frozen contents; null otherwise
};

// The buffer of an id in the table's range, or null.
VertexBuffer* VertexBuffer_Get(int32_t id);
// Slots in the table (32 after the first buffer, doubling when full).
int32_t VertexBuffer_TableSize();
// A new empty buffer of that many bytes in the lowest free slot: its id.
int32_t VertexBuffer_Create(uint32_t capacity);
void VertexBuffer_Delete(int32_t id);
// Graphics shut-down: every buffer, its device buffer and the table.
void VertexBuffer_FreeAll();

// Makes room for bytes up to `need`, growing by half the capacity plus one
// vertex; false when the bytes cannot be had.
bool VertexBuffer_EnsureRoom(VertexBuffer& buffer, uint64_t need, uint32_t stride);
// Draws the finished contents with a primitive kind and texture handle.
void VertexBuffer_Submit(VertexBuffer& buffer, int kind, int64_t textureHandle);
// Moves the contents into a device vertex buffer and frees the bytes.
void VertexBuffer_Freeze(VertexBuffer& buffer);
// The texture a script handle names: a live texture id or a page entry
// handed out to scripts; anything else (and -1) is no texture.
const GR_DeviceTexture* VertexBuffer_TextureOf(int64_t handle);

// Binds the validating element writers (true) or the fast ones.
void SetVertexWriterMode(bool validate);
