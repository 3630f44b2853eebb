// Byte-buffer built-ins that reach surfaces and vertex buffers.

#include <algorithm>
#include <cstring>

#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Buffer_Vertex.h"
#include "graphics/BuiltinTables.h"
#include "graphics/GR_Surface.h"
#include "graphics/VertexFormat.h"
#include "io/Function_Buffer.h"

namespace {

// Returns void, so a check can write "return Report(...), false" with the comma operator, and a
// void built-in can return the call itself.
void Report(const char* message) { ShowRuntimeError(message, false); }

// ---- Surfaces ----

struct SurfaceTexts {
    // Each built-in passes its own pair of texts, so the shared check can report under the name
    // the script called.
    const char* noBuffer;
    const char* noSurface;
};

// The buffer and surface of a transfer, or null after the report.
IBuffer* SurfaceTransfer(const SurfaceTexts& texts, int argc, RValue* args) {
    // The buffer is looked up before the surface, so when both ids are bad the script sees the
    // buffer message alone.
    IBuffer* buffer = BufferManager_Get(ArgInt32(argc, args, 0));
    if (!buffer) {
        Report(texts.noBuffer);
        return nullptr;
    }
    if (!GR_Surface_Exists(ArgInt32(argc, args, 1))) {
        Report(texts.noSurface);
        return nullptr;
    }
    return buffer;
}

void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    static constexpr SurfaceTexts kTexts{"Error in buffer_get_surface(): Illegal Buffer Index",
                                         "Error in buffer_get_surface(): surface does not exist"};
    // A null buffer means the report has already been made, so the built-in just ends. The surface
    // was checked under the same argument 1 that is passed on here.
    if (IBuffer* buffer = SurfaceTransfer(kTexts, argc, args))
        buffer->GetSurface(ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), ArgInt32(argc, args, 3),
                           ArgInt32(argc, args, 4));
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    static constexpr SurfaceTexts kTexts{"Error in buffer_set_surface(): Illegal Buffer Index",
                                         "Error in buffer_set_surface(): surface does not exist"};
    // Argument 2 is not read: the surface id comes from 1 and the last two values from 3 and 4,
    // unlike the get form, which passes 1 to 4 in a row.
    if (IBuffer* buffer = SurfaceTransfer(kTexts, argc, args))
        buffer->SetSurface(ArgInt32(argc, args, 1), ArgInt32(argc, args, 3), ArgInt32(argc, args, 4));
}

// ---- Vertex buffers ----

struct VertexTexts {
    const char* noVertexBuffer;
    const char* frozen;
    const char* empty;
    const char* badAlignment;
    const char* badCount;
    const char* badStart;
    const char* badFormat;
    const char* notCreated;
};

// Entries are matched to the fields of VertexTexts by position, so a field added there must be
// added in all three tables. The two range texts are null because this form never calls
// CheckedRange. The null badFormat makes ResolvedFormat fall back to the empty text.
constexpr VertexTexts kCreateTexts{
    "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.",
    "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.",
    "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.",
    "buffer_create_from_vertex_buffer: Illegal alignment size",
    nullptr,
    nullptr,
    nullptr,
    "buffer_create_from_vertex_buffer: Error occurred created buffer",
};
constexpr VertexTexts kCreateExtTexts{
    "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.",
    "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer.",
    "buffer_create_from_vertex_buffer_ext: Can't create buffer from empty vertex buffer.",
    "buffer_create_from_vertex_buffer_ext: Illegal alignment size",
    "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.",
    "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.",
    "buffer_create_from_vertex_buffer_ext: vertex format is invalid.",
    "buffer_create_from_vertex_buffer_ext: Error occurred created buffer",
};
// The alignment and creation texts are null because the copy writes into an existing buffer and
// calls neither AlignmentOk nor BufferOfVertices.
constexpr VertexTexts kCopyTexts{
    "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index",
    "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.",
    "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer.",
    nullptr,
    "buffer_copy_from_vertex_buffer: Specified number of verts invalid.",
    "buffer_copy_from_vertex_buffer: Specified start vertex out of range.",
    "buffer_copy_from_vertex_buffer: vertex format is invalid.",
    nullptr,
};

// The vertex buffer a transfer reads, and the vertices it takes.
struct VertexSource {
    const VertexBuffer* buffer = nullptr;
    // Bytes per vertex, 0 until ResolvedFormat has run. The 64-bit type makes stride times start
    // or count a 64-bit product.
    int64_t stride = 0;
    // Stays 0 for the form that takes the whole vertex buffer; CheckedRange sets it for the other
    // two.
    int32_t start = 0;
    // Narrowed in steps: first the whole buffer, then the range asked for, then what the written
    // bytes really hold.
    int32_t count = 0;
};

// Checks that the vertex buffer exists, is not frozen and holds finished
// vertices; false after the report.
bool CheckedVertexSource(const VertexTexts& texts, int32_t id, VertexSource& source) {
    source.buffer = VertexBuffer_Get(id);
    if (!source.buffer) return Report(texts.noVertexBuffer), false;
    // A vertex buffer without data gets the frozen text too, since there are no bytes to read in
    // either case.
    if (source.buffer->frozen || !source.buffer->data) return Report(texts.frozen), false;
    if (source.buffer->vertexCount < 1 || source.buffer->contentsFormatId == VERTEX_NO_FORMAT)
        return Report(texts.empty), false;
    // The later checks start from this full count and only lower it, so this function has to run
    // before them.
    source.count = source.buffer->vertexCount;
    return true;
}

bool AlignmentOk(const VertexTexts& texts, int32_t alignment) {
    // Both ends are allowed: 1 and BUFFER_MAX_ALIGNMENT themselves pass.
    if (alignment >= 1 && alignment <= BUFFER_MAX_ALIGNMENT) return true;
    Report(texts.badAlignment);
    return false;
}

// Checks start and count against the vertices and cuts a count that runs
// past the last one; false after the report.
bool CheckedRange(const VertexTexts& texts, VertexSource& source, int32_t start, int32_t count) {
    if (count < 1) return Report(texts.badCount), false;
    // At this point source.count is still the full vertex count, so start must name an existing
    // vertex. This also keeps the subtraction below at 1 or more.
    if (start < 0 || start >= source.count) return Report(texts.badStart), false;
    // With 10 vertices, start 7 and count 5, this takes min(5, 3) = 3 vertices instead of failing.
    source.count = std::min(count, source.count - start);
    source.start = start;
    return true;
}

// Finds the contents' format (a missing one is reported, never used) and
// keeps the range inside the bytes the buffer holds; false after the report.
bool ResolvedFormat(const VertexTexts& texts, VertexSource& source) {
    const VertexFormat* format = VertexFormat_Find(source.buffer->contentsFormatId);
    // A stride of 0 has to be turned away here because the next step divides by it.
    if (!format || format->stride == 0) return Report(texts.badFormat ? texts.badFormat : texts.empty), false;
    source.stride = format->stride;
    // Whole vertices only: with stride 20, 110 bytes written and a capacity of 200, 110 / 20 gives
    // 5 and the last 10 bytes are left out.
    const int64_t held = std::min(source.buffer->writePosition, source.buffer->capacity) / source.stride;
    // With 5 vertices held, start 3 and count 4, this leaves 2. A start beyond the held vertices
    // gives a negative number, which is clamped to 0 and reported as empty.
    source.count = (int32_t)std::clamp<int64_t>(held - source.start, 0, source.count);
    if (source.count < 1) return Report(texts.empty), false;
    return true;
}

// Needs a source that has passed ResolvedFormat; before that the stride is 0 and the start would
// have no effect.
const uint8_t* FirstByte(const VertexSource& source) { return source.buffer->data + source.stride * source.start; }

// A new buffer holding the source's vertices; its id, or -1 after the report.
int32_t BufferOfVertices(const VertexTexts& texts, const VertexSource& source, int32_t type, int32_t alignment) {
    const int64_t bytes = source.stride * source.count;
    // The size is tested in 64 bits before the cast to int, with room for one full alignment left
    // over. A size above the limit takes the id -1, which goes through the same lookup and report
    // as a failed creation.
    const int32_t id =
        bytes <= INT32_MAX - BUFFER_MAX_ALIGNMENT ? BufferManager_Create((int)bytes, type, alignment) : -1;
    IBuffer* buffer = BufferManager_Get(id);
    if (!buffer) {
        Report(texts.notCreated);
        return -1;
    }
    memcpy(buffer->data, FirstByte(source), (size_t)bytes);
    return id;
}

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set first, so every early return below leaves -1 as the script's answer.
    SetReal(result, -1);
    VertexSource source;
    const int32_t alignment = ArgInt32(argc, args, 2);
    // The || chain stops at the first failed check, so one call gives one report. ResolvedFormat
    // comes last because it reads the buffer and count that CheckedVertexSource fills in.
    if (!CheckedVertexSource(kCreateTexts, ArgInt32(argc, args, 0), source) ||
        !AlignmentOk(kCreateTexts, alignment) || !ResolvedFormat(kCreateTexts, source))
        return;
    SetReal(result, BufferOfVertices(kCreateTexts, source, ArgInt32(argc, args, 1), alignment));
}

void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    VertexSource source;
    const int32_t alignment = ArgInt32(argc, args, 2);
    // CheckedRange must come before ResolvedFormat, which measures the held bytes from
    // source.start.
    if (!CheckedVertexSource(kCreateExtTexts, ArgInt32(argc, args, 0), source) ||
        !AlignmentOk(kCreateExtTexts, alignment) ||
        !CheckedRange(kCreateExtTexts, source, ArgInt32(argc, args, 3), ArgInt32(argc, args, 4)) ||
        !ResolvedFormat(kCreateExtTexts, source))
        return;
    SetReal(result, BufferOfVertices(kCreateExtTexts, source, ArgInt32(argc, args, 1), alignment));
}

void F_BufferCopyFromVertexBuffer(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    VertexSource source;
    if (!CheckedVertexSource(kCopyTexts, ArgInt32(argc, args, 0), source) ||
        !CheckedRange(kCopyTexts, source, ArgInt32(argc, args, 1), ArgInt32(argc, args, 2)) ||
        !ResolvedFormat(kCopyTexts, source))
        return;
    // The destination is looked up after the source has passed, so a bad source is reported first.
    IBuffer* dest = BufferManager_Get(ArgInt32(argc, args, 3));
    if (!dest) return Report("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
    const int destOffset = ArgInt32(argc, args, 4);
    if (!Buffer_DestinationOffsetOk(dest, destOffset, "buffer_copy_from_vertex_buffer", dest->GrowsOnCopy())) return;
    // The source block is exactly the vertices taken: the copy cannot read past them.
    const int bytes = (int)(source.stride * source.count);
    dest->CopyFromMemory(FirstByte(source), bytes, 0, bytes, destOffset);
}

}  // namespace

std::span<const BuiltinRow> BufferTransferBuiltinRows() {
    // Static, because the returned span points into this array and must outlive the call. The
    // number after each handler is its argument count, one more than the highest index it is meant
    // to be given.
    static const BuiltinRow rows[] = {
        {"buffer_get_surface", F_BufferGetSurface, 5, 0},
        {"buffer_set_surface", F_BufferSetSurface, 5, 0},
        {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, 0},
        {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, 0},
        {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, 0},
    };
    return rows;
}
