/*
 * Gathers vertices written by drawing code into pending draws and sends them to the device.
 * GR_AllocVertices extends the pending draw while the request matches it; otherwise it calls
 * GraphicsFlush and takes new memory from StartRequest. That memory is a ring buffer counted in
 * bytes, a pooled buffer counted in vertices, or plain heap memory, as g_BatchState.method says.
 * How much is pending is not stored for the buffers: it is the distance from lockStart to
 * position. GR_BatchEndFrame must follow a flush, because it drops whatever is still pending.
 */
#include "graphics/VertexBatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/Profiler.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/RenderState.h"
#include "graphics/VertexFormat.h"
#include "host/gpu/Device.h"

GR_BatchState g_BatchState;
int32_t g_DrawCallCount = 0;
uint32_t g_Current3DVertexCode = FVF_3D_VERTEX;

namespace {

constexpr int kPoolMinimum = 16384;
constexpr int kOneUsePoolMinimum = 4096;
// A pool buffer used in frame 10 fails the test 10 + 4 < frameNumber until frame 15, which gives
// the device time to finish reading it.
constexpr int kPoolRestFrames = 4;
// A texture key no texture has: the key after a flush, so the next request
// always takes the slow path.
const GR_DeviceTexture* const kNoTextureKey = reinterpret_cast<const GR_DeviceTexture*>(&g_BatchState);

struct PrimitiveInfo {
    gpu::PrimitiveType type;
    int count;
};

// Incomplete primitives are rounded away: 7 vertices of a triangle list give 2 triangles, and 10
// of a quad list give 10 / 4 * 2 = 4. Strips and fans with too few vertices give zero or less, so
// callers test for count < 1.
PrimitiveInfo PrimitivesOf(int kind, int vertices) {
    using gpu::PrimitiveType;
    switch (kind) {
    case PRIMITIVE_POINTLIST: return {PrimitiveType::PointList, vertices};
    case PRIMITIVE_LINELIST: return {PrimitiveType::LineList, vertices / 2};
    case PRIMITIVE_LINESTRIP: return {PrimitiveType::LineStrip, vertices - 1};
    case PRIMITIVE_TRIANGLELIST: return {PrimitiveType::TriangleList, vertices / 3};
    case PRIMITIVE_TRIANGLESTRIP: return {PrimitiveType::TriangleStrip, vertices - 2};
    case PRIMITIVE_TRIANGLEFAN: return {PrimitiveType::TriangleFan, vertices - 2};
    case PRIMITIVE_QUADLIST: return {PrimitiveType::TriangleList, vertices / 4 * 2};
    default: return {PrimitiveType::PointList, vertices};
    }
}

// Callers may name the three standard layouts by their size in bytes. Other values pass through
// unchanged, as a format code or a vertex format id.
uint32_t CodeOfFormat(uint32_t format) {
    switch (format) {
    case 16: return FVF_COLOUR_VERTEX;
    case 24: return FVF_TEXTURED_VERTEX;
    case 36: return FVF_3D_VERTEX;
    default: return format;
    }
}

void SetVertexLayout(gpu::Device* device, uint32_t format) {
    if (IsVertexFormatId(format)) {
        VertexFormat* vf = VertexFormat_Find(format);
        device->SetFVF(0);
        device->SetVertexDeclaration(vf ? vf->declaration : nullptr);
    } else {
        device->SetFVF(format);
    }
}

void AppendBuffer(DeviceVertexBuffer* buffer) {
    GR_BatchState& b = g_BatchState;
    buffer->previous = b.last;
    buffer->next = nullptr;
    if (b.last) b.last->next = buffer;
    else b.first = buffer;
    b.last = buffer;
}

// The neighbours, or the list's ends, are joined up before the buffer is deleted; otherwise the
// walks in GR_BatchEndFrame and GR_FreeBatchBuffers would reach freed memory.
void UnlinkBuffer(DeviceVertexBuffer* buffer) {
    GR_BatchState& b = g_BatchState;
    if (buffer->previous) buffer->previous->next = buffer->next;
    else b.first = buffer->next;
    if (buffer->next) buffer->next->previous = buffer->previous;
    else b.last = buffer->previous;
    buffer->previous = buffer->next = nullptr;
}

DeviceVertexBuffer* NewBuffer(uint32_t format, int32_t count, uint32_t flags) {
    auto* buffer = new DeviceVertexBuffer;
    // Init zeroes the whole object, so it has to come before Create, which keeps some of the old
    // flags, and before AppendBuffer, which sets the links.
    buffer->Init();
    buffer->Create(format, count, flags);
    AppendBuffer(buffer);
    // With frameNumber 10 this gives 3, and 3 + 4 < 10 passes the pool's rest test at once.
    buffer->lastUsedFrame = g_BatchState.frameNumber - 7;  // usable at once
    return buffer;
}

DeviceVertexBuffer* GR_CreatePoolVertexBuffer(uint32_t format, int count) {
    int vertices = count > g_BatchState.poolMinimum ? count : g_BatchState.poolMinimum;
    return NewBuffer(format, vertices, DeviceVertexBuffer::DYNAMIC);
}

// Takes the first buffer in the list with the same layout, enough room and its rest behind it.
// lastUsedFrame changes only at the frame's end, so one buffer can serve several draws of a frame
// until it is full. The ring is on the same list, but its format is 0.
DeviceVertexBuffer* GR_FindPoolVertexBuffer(int count, uint32_t format) {
    const GR_BatchState& b = g_BatchState;
    for (DeviceVertexBuffer* buffer = b.first; buffer; buffer = buffer->next) {
        if (buffer->format == format && buffer->end - buffer->position >= count &&
            buffer->lastUsedFrame + kPoolRestFrames < b.frameNumber)
            return buffer;
    }
    return GR_CreatePoolVertexBuffer(format, count);
}

void GR_DrawBatchPrimitives(int kind, int vertexCount, const uint8_t* data, uint32_t format) {
    GR_BatchState& b = g_BatchState;
    gpu::Device* device = g_pD3DDevice;
    PrimitiveInfo info = PrimitivesOf(kind, vertexCount);
    // The buffer is unlocked even when nothing is drawn: a lock left open
    // would make the next request's draw start at these vertices.
    if (b.method != BatchMethod::NoBuffer && b.current) b.current->Unlock();
    if (info.count < 1 || !device) return;
    if (b.method == BatchMethod::NoBuffer) {
        SetVertexLayout(device, format);
        const uint32_t stride = VertexSizeOfFormat(format);
        if (kind == PRIMITIVE_QUADLIST) {
            // Vertices from memory have no index list: the quads go as the
            // triangles they draw, through memory kept from draw to draw.
            static std::vector<uint8_t> triangles;
            // PrimitivesOf counted two triangles for each quad: 8 vertices give a count of 4, so 2
            // quads, which expand to 12 vertices.
            const uint32_t quads = uint32_t(info.count / 2);
            triangles.resize(std::max(triangles.size(), size_t(quads) * 6 * stride));
            gpu::ExpandQuadList(data, quads, stride, triangles.data());
            data = triangles.data();
        }
        device->DrawPrimitiveUP(info.type, uint32_t(info.count), data, stride);
    } else {
        DeviceVertexBuffer* buffer = b.current;
        // The ring holds mixed layouts, so its lockStart is already a byte offset and the stride
        // comes from the batch; the ring's own stride is 0, being made with format 0. A pool
        // buffer has one layout, and its lockStart counts vertices.
        if (buffer == b.ring) {
            SetVertexLayout(device, format);
            device->SetStreamSource(0, buffer->buffer, uint32_t(buffer->lockStart), uint32_t(b.vertexSize));
        } else {
            SetVertexLayout(device, buffer->format);
            device->SetStreamSource(0, buffer->buffer, uint32_t(buffer->lockStart * buffer->stride),
                                    uint32_t(buffer->stride));
        }
        // The first vertex is 0 because the stream offset set above already points at the start of
        // this draw.
        if (kind == PRIMITIVE_QUADLIST) device->DrawQuadList(0, uint32_t(info.count / 2));
        else device->DrawPrimitive(info.type, 0, uint32_t(info.count));
    }
    ++g_DrawCallCount;
}

// Memory for a request that starts a new pending draw.
uint8_t* StartRequest(int count) {
    GR_BatchState& b = g_BatchState;
    int64_t bytes = int64_t(b.vertexSize) * count;
    switch (b.method) {
    case BatchMethod::NoBuffer:
        // The old block can be dropped without copying, since GR_AllocVertices has flushed before
        // it gets here. Doubling from 294912, a request of 300000 bytes leads to a capacity of
        // 589824.
        if (b.heapCapacity < bytes) {
            MemFree(b.heap);
            b.heap = nullptr;
            while (b.heapCapacity < bytes) b.heapCapacity *= 2;
        }
        if (!b.heap) b.heap = static_cast<uint8_t*>(MemAlloc(size_t(b.heapCapacity), __FILE__, __LINE__, false));
        return b.heap;
    case BatchMethod::SingleBuffer:
        // A ring too small for a single request is replaced by a larger one. It must leave the
        // list before it is deleted.
        if (b.ringCapacity < bytes) {
            if (b.ring) {
                UnlinkBuffer(b.ring);
                b.ring->Release();
                delete b.ring;
                b.ring = nullptr;
            }
            while (b.ringCapacity < bytes) b.ringCapacity *= 2;
        }
        if (!b.ring)
            b.ring = NewBuffer(0, b.ringCapacity, DeviceVertexBuffer::BYTE_POSITIONS | DeviceVertexBuffer::DYNAMIC);
        b.current = b.ring;
        // With 294000 of 294912 bytes used, 100 vertices of 24 bytes would end at 296400, so the
        // request goes to offset 0. Lock answers offset 0 on a dynamic buffer with a discard, so
        // draws still reading the old contents are not disturbed.
        if (b.ring->position + bytes > b.ring->end) b.ring->position = 0;  // the ring starts over
        b.ring->Lock();
        return b.ring->locked;
    case BatchMethod::Pooled:
        // The search needs the format code, not a size such as 24, because buffers are compared by
        // the code they were created with.
        b.current = GR_FindPoolVertexBuffer(count, CodeOfFormat(b.format));
        b.current->Lock();
        return b.current->locked;
    }
    return nullptr;
}

bool HasRoom(const GR_BatchState& b, int count) {
    if (b.method == BatchMethod::NoBuffer)
        return int64_t(b.heapUsed + count) * b.vertexSize <= b.heapCapacity;
    const DeviceVertexBuffer* buffer = b.current;
    // For a byte-counted buffer this is only a first sieve, as count is in vertices. At position
    // 294000 of 294912, 100 vertices pass here, but their 2400 bytes fail the test below.
    if (!buffer || buffer->position + count > buffer->end) return false;
    if (buffer->flags & DeviceVertexBuffer::BYTE_POSITIONS)
        return buffer->position + int64_t(count) * b.vertexSize <= buffer->end;
    return true;
}

// A buffer that could not be locked: the request gets memory that is never
// drawn, since callers write their vertices without testing the pointer.
void* RefusedRequest(int count) {
    GR_BatchState& b = g_BatchState;
    static uint8_t* scratch = nullptr;
    static size_t scratchBytes = 0;
    size_t bytes = size_t(b.vertexSize) * size_t(count > 0 ? count : 0);
    // The block grows to the largest refused request and is then reused. Its contents need not
    // survive, as nothing reads them back.
    if (bytes > scratchBytes) {
        MemFree(scratch);
        scratch = static_cast<uint8_t*>(MemAlloc(bytes, __FILE__, __LINE__, false));
        scratchBytes = bytes;
    }
    if (b.current) b.current->Unlock();
    // Kind -1 makes the next GraphicsFlush skip the draw, and mustBreak sends the next request
    // back through StartRequest to try a new lock.
    b.kind = -1;
    b.mustBreak = true;
    b.texture = kNoTextureKey;
    return scratch;
}

}  // namespace

// Takes a format code or a vertex format id, not a size, and adds up the parts the code names:
// 0x142 is position 12, colour 4 and texture coordinates 8, so 24 bytes. An id that is not found
// gives 0.
uint32_t VertexSizeOfFormat(uint32_t format) {
    if (IsVertexFormatId(format)) {
        const VertexFormat* vf = VertexFormat_Find(format);
        return vf ? vf->stride : 0;
    }
    uint32_t size = 0;
    if (format & gpu::kFvfXyz) size += 12;
    if (format & gpu::kFvfXyzRhw) size += 16;
    if ((format & gpu::kFvfXyzw) == gpu::kFvfXyzw) size += 16;
    if (format & gpu::kFvfNormal) size += 12;
    if (format & gpu::kFvfDiffuse) size += 4;
    if (format & gpu::kFvfTex1) size += 8;
    return size;
}

uint32_t FormatOfVertexSize(uint32_t value) {
    uint32_t code = CodeOfFormat(value);
    if (value == 36) g_Current3DVertexCode = code;
    return code;
}

// Returns the place to write count vertices and moves the write position past them at once, so the
// caller must fill them or give them back with GR_ReleaseVertices.
void* GR_AllocVertices(int kind, const GR_DeviceTexture* texture, uint32_t format, int count) {
    GR_BatchState& b = g_BatchState;
    // A recorded state change also ends the pending draw; otherwise the vertices already waiting
    // would be drawn with state set after them.
    if (!(texture == b.texture && kind == b.kind && format == b.format && RenderStateManager::AnyDirty() == 0 &&
          !b.mustBreak && HasRoom(b, count))) {
        GraphicsFlush();
        b.kind = kind;
        b.texture = texture;
        b.format = format;
        b.vertexSize = int32_t(VertexSizeOfFormat(CodeOfFormat(format)));
        b.base = StartRequest(count);
        if (!b.base) return RefusedRequest(count);
        // Strips and fans cannot be joined: two strips of 4 vertices run together would draw 8 - 2
        // = 6 triangles instead of 2 + 2, linking the two shapes.
        b.mustBreak = kind == PRIMITIVE_LINESTRIP || kind == PRIMITIVE_TRIANGLESTRIP || kind == PRIMITIVE_TRIANGLEFAN;
    }
    if (b.method == BatchMethod::NoBuffer) {
        uint8_t* out = b.base + size_t(b.vertexSize) * b.heapUsed;
        b.heapUsed += count;
        return out;
    }
    DeviceVertexBuffer* buffer = b.current;
    uint8_t* out;
    if (buffer->flags & DeviceVertexBuffer::BYTE_POSITIONS) {
        // Base is the address of lockStart, not of the buffer's beginning, so lockStart is taken
        // off. Here both numbers are bytes; in the branch below they are vertices and need
        // scaling.
        out = b.base + (buffer->position - buffer->lockStart);
        buffer->position += count * b.vertexSize;
    } else {
        out = b.base + size_t(buffer->position - buffer->lockStart) * b.vertexSize;
        buffer->position += count;
    }
    return out;
}

// Moves the write position back in the unit its memory uses: vertices for the heap and the pool,
// bytes for the ring. The flush works out its count from that position, so the returned vertices
// are not drawn. n must not exceed the latest request.
void GR_ReleaseVertices(int n) {
    GR_BatchState& b = g_BatchState;
    if (b.method == BatchMethod::NoBuffer) {
        b.heapUsed -= n;
    } else if (b.current) {
        if (b.current->flags & DeviceVertexBuffer::BYTE_POSITIONS) b.current->position -= n * b.vertexSize;
        else b.current->position -= n;
    }
}

void GraphicsFlush() {
    ProfileScope section(PROFILE_GRAPHICS_FLUSH);
    GR_BatchState& b = g_BatchState;
    if (b.kind >= 0) {
        GR_D3D_SetTexture(b.baseTextureStage, b.texture);
        int count = 0;
        if (b.method == BatchMethod::NoBuffer) {
            count = b.heapUsed;
        } else if (b.current) {
            // For the ring the difference is in bytes: 2400 bytes of 24-byte vertices become 100.
            count = b.current->position - b.current->lockStart;
            if (b.current->flags & DeviceVertexBuffer::BYTE_POSITIONS) count /= b.vertexSize;
        }
        GR_DrawBatchPrimitives(b.kind, count, b.base, CodeOfFormat(b.format));
        // With oneUsePool the buffer is marked full after its draw, so the pool search passes it
        // by until GR_BatchEndFrame rewinds it and its rest is over.
        if (b.method == BatchMethod::NoBuffer) b.heapUsed = 0;
        else if (b.method == BatchMethod::Pooled && b.oneUsePool && b.current &&
                 !(b.current->flags & DeviceVertexBuffer::BYTE_POSITIONS))
            b.current->position = b.current->end;
        b.kind = -1;
        b.mustBreak = true;
        b.texture = kNoTextureKey;
        b.format = 0;
    }
    // Recorded state is written after the draw, since the pending vertices belong to the state
    // before it. This runs even with nothing pending, so a flush also serves to bring the device's
    // state up to date.
    RenderStateManager::Flush();
}

void GR_DrawDeviceVertexBuffer(int kind, int count, const GR_DeviceTexture* texture, DeviceVertexBuffer* buffer) {
    if (!buffer || count <= 0) return;
    // Flushing first keeps the drawing order and puts the recorded state on the device before this
    // buffer is drawn.
    GraphicsFlush();
    GR_D3D_SetTexture(g_BatchState.baseTextureStage, texture);
    PrimitiveInfo info = PrimitivesOf(kind, count);
    gpu::Device* device = g_pD3DDevice;
    if (info.count < 1 || !device) return;
    buffer->Unlock();
    SetVertexLayout(device, buffer->format);
    // The draw starts where the buffer was last locked; one that was never locked starts at 0, as
    // Init left it.
    device->SetStreamSource(0, buffer->buffer, uint32_t(buffer->lockStart * buffer->stride), uint32_t(buffer->stride));
    device->DrawPrimitive(info.type, 0, uint32_t(info.count));
    ++g_DrawCallCount;
}

void GR_BatchEndFrame() {
    GR_BatchState& b = g_BatchState;
    for (DeviceVertexBuffer* buffer = b.first; buffer; buffer = buffer->next) {
        if (buffer->flags & DeviceVertexBuffer::LOCKED) buffer->Unlock();
        // Lock sets this flag only on buffers counted in vertices, so pool buffers rewind here
        // while the ring carries on from its position into the next frame.
        if (buffer->flags & DeviceVertexBuffer::USED_THIS_FRAME) {
            if (!(buffer->flags & DeviceVertexBuffer::BYTE_POSITIONS)) buffer->position = 0;
            buffer->lastUsedFrame = b.frameNumber;
            buffer->flags &= ~DeviceVertexBuffer::USED_THIS_FRAME;
        }
    }
    ++b.frameNumber;
    b.current = nullptr;
    b.kind = -1;
    b.mustBreak = true;
    if (b.oneUsePool) b.poolMinimum = kOneUsePoolMinimum;
}

// The ring is on the list and current points at a listed buffer, so both are only cleared, not
// freed again. Grown capacities are kept, and the next request allocates at that size.
void GR_FreeBatchBuffers() {
    GR_BatchState& b = g_BatchState;
    DeviceVertexBuffer* buffer = b.first;
    while (buffer) {
        DeviceVertexBuffer* next = buffer->next;
        buffer->Release();
        delete buffer;
        buffer = next;
    }
    b.first = b.last = b.ring = b.current = nullptr;
    MemFree(b.heap);
    b.heap = nullptr;
    b.heapUsed = 0;
    b.kind = -1;
    b.mustBreak = true;
}

void GR_SetVertexBufferMethod(int method) {
    BatchMethod chosen;
    switch (method) {
    case 0: chosen = BatchMethod::SingleBuffer; break;
    case 1: chosen = BatchMethod::Pooled; break;
    case 2: chosen = BatchMethod::NoBuffer; break;
    default: return;
    }
    // Pending vertices lie in the old method's memory and must be drawn before the method changes.
    // Existing buffers stay on the list, so the ring is used again after switching back.
    GraphicsFlush();
    g_BatchState.method = chosen;
    g_BatchState.current = nullptr;
}

// A buffer that serves a single draw wastes whatever that draw leaves over, hence the smaller
// minimum. It applies to buffers made from now on.
void GR_SetBatchOneUsePool(bool on) {
    g_BatchState.oneUsePool = on;
    g_BatchState.poolMinimum = on ? kOneUsePoolMinimum : kPoolMinimum;
}

// ---------------------------------------------------------------------------

void DeviceVertexBuffer::Init() { std::memset(this, 0, sizeof(*this)); }

// Count is in bytes with BYTE_POSITIONS and in vertices otherwise: 16384 vertices of 24 bytes ask
// for 393216 bytes. The result is 1 on failure too, so a null buffer is what tells. The buffer is
// not put on the batch's list; NewBuffer does that.
int DeviceVertexBuffer::Create(uint32_t vertexFormat, int32_t count, uint32_t createFlags) {
    GR_BatchState& b = g_BatchState;
    format = vertexFormat;
    stride = int32_t(VertexSizeOfFormat(vertexFormat));
    end = count;
    lastUsedFrame = 0;
    flags = (flags & ~BYTE_POSITIONS) | (createFlags & BYTE_POSITIONS);
    uint32_t code = IsVertexFormatId(vertexFormat) ? 0 : vertexFormat;
    uint32_t bytes = uint32_t(flags & BYTE_POSITIONS ? count : stride * count);
    gpu::Device* device = g_pD3DDevice;
    gpu::DeviceResult result = gpu::kErrFail;
    if (device) {
        if (createFlags & DYNAMIC) {
            result = device->CreateVertexBuffer(bytes, gpu::kUsageDynamic, code, gpu::Pool::SystemMem, &buffer);
            // DYNAMIC is recorded only if the dynamic buffer was really made. After the fallback
            // below, Lock then uses no discard or no-overwrite flags, which need dynamic usage.
            if (!gpu::Failed(result)) flags |= DYNAMIC;
        } else {
            gpu::Pool pool = g_D3DPlainInterface ? gpu::Pool::Managed : gpu::Pool::Default;
            result = device->CreateVertexBuffer(bytes, gpu::kUsageWriteOnly, code, pool, &buffer);
        }
        if (gpu::Failed(result))
            result = device->CreateVertexBuffer(bytes, gpu::kUsageWriteOnly, code, gpu::Pool::Default, &buffer);
    }
    if (gpu::Failed(result)) {
        buffer = nullptr;
        char message[256];
        snprintf(message, sizeof message,
                 "Fatal Error: Can not create vertex buffer of size %d bytes\n%d vertex buffers allocated with total size of %d KB\n",
                 stride * end, b.buffersMade, int(b.bytesMade / 1024));
        ShowError(message, true);
        return 1;
    }
    ++b.buffersMade;
    b.bytesMade += bytes;
    return 1;
}

// Locks from position to the end, so later requests can keep appending under the same lock. A
// second call while locked changes nothing.
void DeviceVertexBuffer::Lock() {
    if (flags & LOCKED) return;
    lockStart = position;
    uint32_t offset, size;
    if (flags & BYTE_POSITIONS) {
        offset = uint32_t(position);
        size = uint32_t(end - position);
    } else {
        offset = uint32_t(position * stride);
        size = uint32_t((end - position) * stride);
    }
    uint32_t lockFlags;
    // The first lock of a frame on a pool buffer finds position 0 after the frame-end rewind, so
    // discarding loses nothing still wanted.
    if (!(flags & BYTE_POSITIONS) && !(flags & USED_THIS_FRAME)) {
        flags |= USED_THIS_FRAME;
        lockFlags = flags & DYNAMIC ? gpu::kLockDiscard : 0;
    } else if (flags & DYNAMIC) {
        // Past offset 0, earlier draws may still be reading the buffer; no-overwrite promises to
        // leave their bytes alone, so the device need not wait.
        lockFlags = offset != 0 ? gpu::kLockNoOverwrite : gpu::kLockDiscard;
    } else {
        lockFlags = 0;
    }
    void* data = nullptr;
    if (!buffer || gpu::Failed(buffer->Lock(offset, size, &data, lockFlags))) data = nullptr;
    // The flag is set even if the device refused the lock, with locked null. RefusedRequest calls
    // Unlock to clear it, so a later request can try again.
    flags |= LOCKED;
    locked = static_cast<uint8_t*>(data);
}

void DeviceVertexBuffer::Unlock() {
    if (!(flags & LOCKED)) return;
    if (buffer) buffer->Unlock();
    flags &= ~LOCKED;
    locked = nullptr;
}

// Overwrites the buffer from its start and cuts off what does not fit: with 100 vertices of 24
// bytes, 3000 bytes of data are cut to 2400. Nothing happens while the buffer is locked.
void DeviceVertexBuffer::Update(const void* data, int32_t size) {
    if ((flags & LOCKED) || !data || !buffer) return;
    int32_t limit = flags & BYTE_POSITIONS ? end : end * stride;
    int32_t n = size < limit ? size : limit;
    void* to = nullptr;
    if (gpu::Failed(buffer->Lock(0, uint32_t(n), &to, flags & DYNAMIC ? gpu::kLockDiscard : 0))) {
        ShowRuntimeError("Error: Could not update vertex buffer", false);
        return;
    }
    std::memcpy(to, data, size_t(n));
    if (gpu::Failed(buffer->Unlock())) ShowRuntimeError("Error: Could not unlock vertex buffer", false);
}

// Gives up the device buffer but not the object or its place in the list. A second call finds a
// null buffer and does nothing.
void DeviceVertexBuffer::Release() {
    Unlock();
    if (buffer) buffer->Release();
    buffer = nullptr;
}
