// The vertex batch: drawing code asks GR_AllocVertices for room for N
// vertices of one primitive kind, texture and layout and writes them in
// place. Requests with the same key and no state change in between join one
// pending draw, which GraphicsFlush sends to the device.
#pragma once
#include <cstdint>

namespace gpu {
class VertexBuffer;
}
struct GR_DeviceTexture;

// Primitive kinds (the pr_ constants).
constexpr int PRIMITIVE_POINTLIST = 1;
constexpr int PRIMITIVE_LINELIST = 2;
constexpr int PRIMITIVE_LINESTRIP = 3;
constexpr int PRIMITIVE_TRIANGLELIST = 4;
constexpr int PRIMITIVE_TRIANGLESTRIP = 5;
constexpr int PRIMITIVE_TRIANGLEFAN = 6;
// The batch's own kind, never a script's: quads of four vertices, corners in
// order round the quad (top left, top right, bottom right, bottom left), drawn
// as the triangles 0,1,2 and 2,3,0 of each through the device's index list.
constexpr int PRIMITIVE_QUADLIST = 0x100;

// Flexible vertex format codes of the batch's layouts.
constexpr uint32_t FVF_COLOUR_VERTEX = 0x42;     // x, y, z, colour: 16 bytes
constexpr uint32_t FVF_TEXTURED_VERTEX = 0x142;  // x, y, z, colour, u, v: 24 bytes
constexpr uint32_t FVF_3D_VERTEX = 0x152;        // x, y, z, normal, colour, u, v: 36 bytes

struct BatchVertexColour {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
};
struct BatchVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct Vertex3D {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// One device vertex buffer, as the batch and frozen vertex buffers use it.
struct DeviceVertexBuffer {
    enum : uint32_t {
        LOCKED = 1,
        DYNAMIC = 2,
        USED_THIS_FRAME = 4,  // locked at least once since the last frame end
        BYTE_POSITIONS = 8,   // positions and end count bytes, not vertices
    };
    DeviceVertexBuffer* previous;
    DeviceVertexBuffer* next;
    uint32_t flags;
    gpu::VertexBuffer* buffer;
    uint32_t format;
    int32_t stride;
    int32_t lockStart;
    int32_t position;
    int32_t end;
    uint8_t* locked;
    uint64_t lastUsedFrame;

    void Init();
    int Create(uint32_t format, int32_t count, uint32_t createFlags);
    void Lock();
    void Unlock();
    void Update(const void* data, int32_t size);
    void Release();
    bool IsReady() const { return true; }
};

enum class BatchMethod { SingleBuffer, Pooled, NoBuffer };

// The batch's state; one instance.
struct GR_BatchState {
    BatchMethod method = BatchMethod::SingleBuffer;
    bool oneUsePool = false;
    int kind = -1;
    const GR_DeviceTexture* texture = nullptr;
    uint32_t format = 0;
    int32_t vertexSize = 0;
    bool mustBreak = true;
    DeviceVertexBuffer* current = nullptr;
    uint8_t* base = nullptr;
    DeviceVertexBuffer* ring = nullptr;
    int32_t ringCapacity = 294912;
    uint8_t* heap = nullptr;
    int32_t heapCapacity = 294912;
    int32_t heapUsed = 0;
    int32_t poolMinimum = 16384;
    DeviceVertexBuffer* first = nullptr;  // every buffer, in creation order
    DeviceVertexBuffer* last = nullptr;
    uint64_t frameNumber = 10;
    int baseTextureStage = 0;
    int buffersMade = 0;
    int64_t bytesMade = 0;
};
extern GR_BatchState g_BatchState;
// Draw calls since the debug overlay's frame start.
extern int32_t g_DrawCallCount;

// Room for count vertices; the caller writes them at once.
void* GR_AllocVertices(int kind, const GR_DeviceTexture* texture, uint32_t format, int count);
// Gives back the last n vertices of the latest request.
void GR_ReleaseVertices(int n);
// Draws what is pending and writes the recorded render state.
void GraphicsFlush();
inline int GR_MaxBatchVertices() { return 65536; }
inline int GR_MaxBatchBytes() { return 0x240000; }
inline bool GR_BatchAcceptsFormat(uint32_t) { return true; }
void GR_DrawDeviceVertexBuffer(int kind, int count, const GR_DeviceTexture* texture,
                               DeviceVertexBuffer* buffer);
void GR_BatchEndFrame();
void GR_FreeBatchBuffers();
// Chooses how vertices reach the device (0 single buffer, 1 pooled, 2 none);
// other values change nothing.
void GR_SetVertexBufferMethod(int method);
void GR_SetBatchOneUsePool(bool on);

uint32_t VertexSizeOfFormat(uint32_t format);
uint32_t FormatOfVertexSize(uint32_t value);
// The code of 36-byte vertices as last asked for (the model drawer reads it).
extern uint32_t g_Current3DVertexCode;
