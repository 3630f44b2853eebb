// The vertex buffer built-ins. Every error they report ends the game. The
// element writers and vertex_submit / vertex_freeze come in two routines:
// validating ones, bound at start-up, and fast ones that release mode binds
// in their place, which test only what keeps memory safe.
#include <algorithm>
#include <cstring>

#include "base/Error.h"

#include "graphics/BuiltinTables.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Buffer_Vertex.h"
#include "graphics/VertexBatch.h"
#include "graphics/VertexFormat.h"

namespace {

// Returns void, so a routine can report and leave in one statement with "return Fatal(...)".
void Fatal(const char* message) { ShowRuntimeError(message, true); }
// The same report for helpers that answer with a bool, such as CopySources.
bool Refuse(const char* message) {
    Fatal(message);
    return false;
}

// A valid buffer: an id in range whose slot holds one.
VertexBuffer* ValidBuffer(RValue* args) { return VertexBuffer_Get(ZZGetInt32(args, 0)); }

// An open buffer: a valid one that is not frozen.
VertexBuffer* OpenBuffer(RValue* args) {
    // Argument 0 is read without a look at argc, here and in ValidBuffer, so callers test the
    // argument count first.
    VertexBuffer* buffer = ValidBuffer(args);
    return buffer && !buffer->frozen ? buffer : nullptr;
}

// ---- element writers ----

// One writer: the element it writes, its argument count and how it turns
// arguments 1.. into the element's bytes. Usage 0 matches any usage.
struct ElementWriter {
    uint32_t type;
    uint32_t usage;
    // Counts the buffer argument too: a writer of two floats has 3.
    int argc;
    // Writes straight into the vertex data and checks nothing, so room for the element must be
    // secured before the call.
    void (*fill)(RValue* args, uint8_t* out);
};

template <int N>
void FillFloats(RValue* args, uint8_t* out) {
    float values[N];
    // Argument 0 is the buffer, so the values start at argument 1.
    for (int i = 0; i < N; ++i) values[i] = ZZGetFloat(args, i + 1);
    std::memcpy(out, values, sizeof values);
}

void FillWord(uint8_t* out, uint32_t word) { std::memcpy(out, &word, 4); }

// The colour's alpha byte is alpha x 255 truncated toward zero, then held
// to 0..255; red comes from the low byte of the script colour.
void FillColour(RValue* args, uint8_t* out) {
    // Alpha 0.5 gives 127.5, cut to 127 (0x7F); with script colour 0x0000FF, pure red, the stored
    // word is 0x7FFF0000.
    const uint32_t colour = ZZGetUint32(args, 1);
    const float scaled = ZZGetFloat(args, 2) * 255.0f;
    // The limits are tested before the cast because converting a float outside the integer's range
    // is undefined. A NaN fails both comparisons and ends as 0.
    const uint32_t alpha = scaled >= 255.0f ? 255u : scaled > 0.0f ? uint32_t(scaled) : 0u;
    FillWord(out, alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
}

// The script's word is stored as it comes, without the red and blue swap that FillColour makes.
void FillArgb(RValue* args, uint8_t* out) { FillWord(out, ZZGetUint32(args, 1)); }

void FillUbyte4(RValue* args, uint8_t* out) {
    // Keeps the low 8 bits of each argument, so 260 is stored as 4 rather than held to 255.
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(ZZGetUint32(args, i + 1));
}

// These constants are template arguments of F_WriteChecked and F_WriteFast, so each one yields its
// own pair of routines. Type, argument count and fill have to agree: FLOAT2 goes with 3 arguments
// and FillFloats<2>.
constexpr ElementWriter kPosition{VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION, 3, FillFloats<2>};
constexpr ElementWriter kPosition3d{VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION, 4, FillFloats<3>};
constexpr ElementWriter kColour{VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR, 3, FillColour};
constexpr ElementWriter kArgb{VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR, 2, FillArgb};
constexpr ElementWriter kTexcoord{VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD, 3, FillFloats<2>};
constexpr ElementWriter kNormal{VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL, 4, FillFloats<3>};
// With usage 0 the type alone decides, so vertex_float2 may fill a position or a texcoord,
// whichever FLOAT2 element comes first and is still unwritten.
constexpr ElementWriter kFloat1{VERTEX_TYPE_FLOAT1, 0, 2, FillFloats<1>};
constexpr ElementWriter kFloat2{VERTEX_TYPE_FLOAT2, 0, 3, FillFloats<2>};
constexpr ElementWriter kFloat3{VERTEX_TYPE_FLOAT3, 0, 4, FillFloats<3>};
constexpr ElementWriter kFloat4{VERTEX_TYPE_FLOAT4, 0, 5, FillFloats<4>};
constexpr ElementWriter kUbyte4{VERTEX_TYPE_UBYTE4, 0, 5, FillUbyte4};

// The first element of the format that the writer matches and the vertex
// has not had yet; null with the report to make when there is none.
const VertexElement* LocateElement(const VertexFormat& format, const ElementWriter& writer, uint32_t written,
                                   const char** error) {
    // Tells the two failures apart: the format has no such element, or it has one and this vertex
    // already holds it. In a format with two FLOAT2 texcoords, the first vertex_texcoord call
    // takes the first, the second call the second, and a third call before the vertex is complete
    // is an error.
    bool matched = false;
    for (const VertexElement& e : format.elements) {
        if (e.type != writer.type || (writer.usage && e.usage != writer.usage)) continue;
        if (!(written & e.bit)) return &e;
        matched = true;
    }
    *error = matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                     : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n";
    return nullptr;
}

// The validating writer. It finds the element's place through the format, so the elements of one
// vertex may come in any order. writtenMask records which are done, and writePosition stays at the
// start of the vertex until the last one arrives.
template <const ElementWriter& W>
void F_WriteChecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc != W.argc) return Fatal("VERTEX BUILDER: Illegal argument count");
    VertexBuffer* buffer = OpenBuffer(args);
    if (!buffer) return Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
    // vertex_begin sets this id and vertex_end clears it, so it doubles as the mark of an open
    // builder.
    if (buffer->buildingFormatId == VERTEX_NO_FORMAT)
        return Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    const VertexFormat* format = VertexFormat_Find(buffer->buildingFormatId);
    if (!format) return Fatal("VERTEX BUILDER: vertex format invalid\n\n");
    // Room for the whole vertex is secured once, at its first element, while the mask is still 0.
    // The later elements land inside that same stride and need no further test.
    if (buffer->writtenMask == 0 &&
        !VertexBuffer_EnsureRoom(*buffer, uint64_t(buffer->writePosition) + format->stride, format->stride))
        return;
    const char* error = nullptr;
    const VertexElement* element = LocateElement(*format, W, buffer->writtenMask, &error);
    if (!element) return Fatal(error);
    buffer->writtenMask |= element->bit;
    // The data pointer is read here, after EnsureRoom, so the write uses the buffer as that call
    // left it.
    W.fill(args, buffer->data + buffer->writePosition + element->offset);
    // The vertex is complete once each element's bit is set. With a FLOAT2 position at offset 0
    // and a colour at offset 8, writing the colour first fills bytes 8 to 11 and the position then
    // fills 0 to 7; only after that does writePosition move on by 12.
    if (buffer->writtenMask == format->elementMask) {
        buffer->writtenMask = 0;
        ++buffer->vertexCount;
        buffer->writePosition += format->stride;
    }
}

// The buffer a fast write goes to: an open one inside vertex_begin, called
// with all the writer's arguments. Anything else is ignored, never a fault.
VertexBuffer* FastTarget(int argc, RValue* args, int needed) {
    // Tested before args is touched, since OpenBuffer reads argument 0. Extra arguments are let
    // through here, while the validating writer wants the exact count.
    if (argc < needed) return nullptr;
    VertexBuffer* buffer = OpenBuffer(args);
    return buffer && buffer->buildingFormatId != VERTEX_NO_FORMAT ? buffer : nullptr;
}

// The fast writer. It does not look up the format: bytes go down at writePosition in the order of
// the calls, so the script has to write the elements in the format's own order. writtenMask plays
// no part; elementCounter tells when a vertex is full.
template <const ElementWriter& W>
void F_WriteFast(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    VertexBuffer* buffer = FastTarget(argc, args, W.argc);
    if (!buffer) return;
    // Relies on the float types being numbered by their count of floats, below VERTEX_TYPE_COLOUR,
    // so that FLOAT3 gives the 12 bytes that FillFloats<3> writes. The colour and the four-byte
    // type take 4.
    constexpr uint32_t bytes = W.type >= VERTEX_TYPE_COLOUR ? 4 : 4 * W.type;
    // Asks for a full stride beyond the current position, even in mid-vertex: at position 8 with
    // stride 20 it needs 28. The larger of the two counts, so an element wider than the stride
    // still fits. The sum is 64-bit and cannot wrap.
    const uint64_t need = uint64_t(buffer->writePosition) + std::max(buffer->buildingStride, bytes);
    if (!VertexBuffer_EnsureRoom(*buffer, need, buffer->buildingStride)) return;
    W.fill(args, buffer->data + buffer->writePosition);
    buffer->writePosition += bytes;
    // writePosition has already moved by the element's own bytes, so only the counters are left to
    // update. With three elements per vertex, each third call adds one to vertexCount.
    if (int32_t(++buffer->elementCounter) >= buffer->elementsPerVertex) {
        buffer->elementCounter = 0;
        ++buffer->vertexCount;
    }
}

// ---- submit and freeze ----

bool IsPrimitiveKind(int32_t kind, bool frozen) {
    // A frozen buffer stops at PRIMITIVE_TRIANGLESTRIP, so a triangle fan can be submitted only
    // from an unfrozen one.
    return kind >= PRIMITIVE_POINTLIST && kind <= (frozen ? PRIMITIVE_TRIANGLESTRIP : PRIMITIVE_TRIANGLEFAN);
}

void F_VertexSubmit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Stays the result on success as well; the routine sets no other value.
    SetReal(result, -1);
    if (argc != 3) return Fatal("vertex_submit: Illegal argument count");
    VertexBuffer* buffer = ValidBuffer(args);
    if (!buffer) return Fatal("vertex_submit: Illegal vertex buffer specified.");
    // This id is filled in by vertex_end or by the copies from byte buffers, so a newly created
    // buffer that has had neither is turned away here.
    if (buffer->contentsFormatId == VERTEX_NO_FORMAT)
        return Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
    const int32_t kind = ZZGetInt32(args, 1);
    if (!IsPrimitiveKind(kind, buffer->frozen)) return Fatal("vertex_submit: Primitive type error.");
    // Only an unfrozen buffer needs its format to be found at this point.
    if (!buffer->frozen && !VertexFormat_Find(buffer->contentsFormatId))
        return Fatal("vertex_submit: vertex format invalid");
    // The texture argument is passed on at 64 bits, so a pointer keeps its full value.
    VertexBuffer_Submit(*buffer, kind, int64_t(ZZGetPtrOrInt(args, 2)));
}

void F_VertexSubmitFast(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    VertexBuffer* buffer = argc >= 3 ? ValidBuffer(args) : nullptr;
    // Without a buffer the kind is 0, and the next test must reject it before *buffer is used.
    // That holds only while PRIMITIVE_POINTLIST is greater than 0.
    const int32_t kind = buffer ? ZZGetInt32(args, 1) : 0;
    if (IsPrimitiveKind(kind, false)) VertexBuffer_Submit(*buffer, kind, int64_t(ZZGetPtrOrInt(args, 2)));
}

void F_VertexFreeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) return Fatal("vertex_freeze: Illegal argument count");
    // OpenBuffer also refuses a frozen buffer, so freezing twice is reported as an illegal buffer.
    VertexBuffer* buffer = OpenBuffer(args);
    if (!buffer) return Fatal("vertex_freeze: Illegal vertex buffer specified.");
    if (buffer->buildingFormatId != VERTEX_NO_FORMAT) return Fatal("vertex_freeze: must end the vertex builder first");
    VertexBuffer_Freeze(*buffer);
}

void F_VertexFreezeFast(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // A missing argument, an unknown id or an already frozen buffer is ignored here instead of
    // being reported.
    VertexBuffer* buffer = argc >= 1 ? OpenBuffer(args) : nullptr;
    if (buffer) VertexBuffer_Freeze(*buffer);
}

// ---- buffers ----

void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    if (argc != 0) return Fatal("vertex_create_buffer: Illegal argument count");
    SetReal(result, VertexBuffer_Create(VERTEX_BUFFER_DEFAULT_BYTES));
}

void F_VertexCreateBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A smaller request is raised to VERTEX_BUFFER_MIN_BYTES.
    SetReal(result, VertexBuffer_Create(std::max(ArgUint32(argc, args, 0), VERTEX_BUFFER_MIN_BYTES)));
}

void F_VertexDeleteBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) return Fatal("vertex_delete_buffer: Illegal argument count");
    const int32_t id = ZZGetInt32(args, 0);
    // The id is checked first, so deleting the same buffer twice is reported and does not reach
    // VertexBuffer_Delete.
    if (!VertexBuffer_Get(id)) return Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
    VertexBuffer_Delete(id);
}

// Starts the contents afresh: writing begins again at byte 0 and vertices already in the buffer
// are overwritten. The format is checked before any field changes, so a bad format id leaves the
// buffer as it was.
void F_VertexBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc != 2) return Fatal("vertex_begin: Illegal argument count");
    VertexBuffer* buffer = OpenBuffer(args);
    if (!buffer) return Fatal("vertex_begin: Illegal vertex buffer specified.");
    const VertexFormat* format = VertexFormat_Find(ZZGetUint32(args, 1));
    if (!format) return Fatal("vertex_create_buffer: Illegal vertex format specified");
    // Both kinds of writer start clean: writtenMask serves the validating ones and elementCounter
    // the fast ones.
    buffer->writtenMask = 0;
    buffer->writePosition = 0;
    buffer->vertexCount = 0;
    buffer->elementCounter = 0;
    buffer->buildingFormatId = format->id;
    // Stride and element count are kept in the buffer so that the fast writers can do without the
    // format.
    buffer->buildingStride = format->stride;
    buffer->elementsPerVertex = int32_t(format->elements.size());
}

void F_VertexEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc != 1) return Fatal("vertex_end: Illegal argument count");
    VertexBuffer* buffer = OpenBuffer(args);
    if (!buffer) return Fatal("vertex_end: Illegal vertex buffer specified.");
    // A set bit means a validating writer has begun a vertex that is not complete. Fast writers
    // leave the mask at the 0 that vertex_begin gave it.
    if (buffer->writtenMask != 0) return Fatal("vertex_end: Must finish writing vertex before end.");
    // The format passes from the builder to the contents, which is what lets vertex_submit accept
    // the buffer. The copy must come before the building id is cleared.
    buffer->contentsFormatId = buffer->buildingFormatId;
    buffer->buildingFormatId = VERTEX_NO_FORMAT;
    buffer->buildingStride = 0;
}

void F_VertexGetNumber(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc != 1) return Fatal("vertex_get_number: Illegal argument count");
    const VertexBuffer* buffer = ValidBuffer(args);
    if (!buffer) return Fatal("vertex_get_number: specified vertex buffer doesn't exists");
    // Counts complete vertices; one still being written is not included.
    SetReal(result, buffer->vertexCount);
}

void F_VertexGetBufferSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const VertexBuffer* buffer = VertexBuffer_Get(ArgInt32(argc, args, 0));
    if (!buffer) {
        SetReal(result, -1);
        ZZError("Vertex Buffer index is out of range");
        return;
    }
    // The size is the room allocated, not the bytes written so far.
    SetReal(result, buffer->capacity);
}

// ---- copies from byte buffers ----

// The names that head the two copies' messages.
struct CopyNames {
    const char* argumentCount;
    const char* noBuffer;
    const char* noFormat;
    const char* notCreated;
};
// One set of messages for each copy routine, so that CopySources can serve both and still name the
// right built-in.
constexpr CopyNames kFromBuffer{
    "vertex_create_buffer_from_buffer: Illegal argument count",
    "vertex_create_buffer_from_buffer: specified buffer doesn't exists",
    "vertex_create_buffer_from_buffer: specified vertex format doesn't exist",
    "vertex_create_buffer_from_buffer: could not create vertex buffer",
};
constexpr CopyNames kFromBufferExt{
    "vertex_create_buffer_from_buffer_ext: Illegal argument count",
    "vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists",
    "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist",
    "vertex_create_buffer_from_buffer_ext: could not create vertex buffer",
};

// The byte buffer and format a copy names, its errors reported.
bool CopySources(const CopyNames& names, int argc, int expected, RValue* args, IBuffer** source,
                 const VertexFormat** format) {
    // The count comes first because the lines below read arguments 0 and 1. On failure the error
    // is already reported, and the caller just returns.
    if (argc != expected) return Refuse(names.argumentCount);
    *source = BufferManager_Get(ZZGetInt32(args, 0));
    if (!*source) return Refuse(names.noBuffer);
    *format = VertexFormat_Find(ZZGetUint32(args, 1));
    // Refuse runs only when the format is null; it reports and makes the result false.
    return *format || Refuse(names.noFormat);
}

// Contents made from bytes: finished in the format, no builder open.
void FinishCopied(VertexBuffer& buffer, const VertexFormat& format, uint32_t bytes, int32_t vertices) {
    // Does for copied bytes what vertex_end does for written ones: with contentsFormatId set, the
    // buffer can be submitted without vertex_begin.
    buffer.writePosition = bytes;
    buffer.vertexCount = vertices;
    buffer.contentsFormatId = format.id;
    buffer.elementsPerVertex = int32_t(format.elements.size());
}

void F_VertexCreateBufferFromBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    IBuffer* source = nullptr;
    const VertexFormat* format = nullptr;
    if (!CopySources(kFromBuffer, argc, 2, args, &source, &format)) return;
    // A negative used count is taken as 0, which keeps the cast from turning it into a huge size.
    const uint32_t used = uint32_t(std::max(source->used, 0));
    const int32_t id = VertexBuffer_Create(std::max(used, VERTEX_BUFFER_MIN_BYTES));
    VertexBuffer* buffer = VertexBuffer_Get(id);
    // The capacity is tested as well as the pointer, because the copy below writes used bytes
    // without any check of its own.
    if (!buffer || buffer->capacity < used) {
        VertexBuffer_Delete(id);
        return Fatal(kFromBuffer.notCreated);
    }
    // Every used byte is copied, but only whole vertices are counted: 50 bytes at stride 12 make 4
    // vertices, and the last 2 bytes belong to none.
    if (used) std::memcpy(buffer->data, source->data, used);
    // A format without elements holds no vertices, whatever the bytes.
    FinishCopied(*buffer, *format, used, format->stride ? int32_t(used / format->stride) : 0);
    SetReal(result, id);
}

void F_VertexCreateBufferFromBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    IBuffer* source = nullptr;
    const VertexFormat* format = nullptr;
    if (!CopySources(kFromBufferExt, argc, 4, args, &source, &format)) return;
    const int32_t offset = ZZGetInt32(args, 2), count = ZZGetInt32(args, 3);
    // A negative count, or one whose bytes do not fit a buffer, is refused.
    const int64_t bytes = int64_t(count) * format->stride;
    // The product is taken in 64 bits so it can be compared before it is narrowed: 200,000,000
    // vertices at stride 12 need 2,400,000,000 bytes, above INT32_MAX, and are refused. The casts
    // to int below depend on this limit.
    if (count < 0 || bytes > INT32_MAX) return Fatal(kFromBufferExt.notCreated);
    const int32_t id = VertexBuffer_Create(uint32_t(bytes));
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (!buffer || buffer->capacity < bytes) {
        VertexBuffer_Delete(id);
        return Fatal(kFromBufferExt.notCreated);
    }
    CopyMemoryToMemory(buffer->data, int(bytes), source->data, source->size, offset, int(bytes), 0, false,
                       source->type == buffer_wrap);
    // The vertex count is the one the script asked for, not one worked out from the source's used
    // bytes.
    FinishCopied(*buffer, *format, uint32_t(bytes), count);
    SetReal(result, id);
}

// ---- binding ----

struct WriterPair {
    const char* name;
    TRoutine validating;
    TRoutine fast;
};

// The names must match those in VertexBufferBuiltinRows, since SetVertexWriterMode picks the
// routines to replace by name. Both spellings of colour need a row here, or one would keep its old
// routine after a switch.
const WriterPair WRITERS[] = {
    {"vertex_position", F_WriteChecked<kPosition>, F_WriteFast<kPosition>},
    {"vertex_position_3d", F_WriteChecked<kPosition3d>, F_WriteFast<kPosition3d>},
    {"vertex_colour", F_WriteChecked<kColour>, F_WriteFast<kColour>},
    {"vertex_color", F_WriteChecked<kColour>, F_WriteFast<kColour>},
    {"vertex_argb", F_WriteChecked<kArgb>, F_WriteFast<kArgb>},
    {"vertex_texcoord", F_WriteChecked<kTexcoord>, F_WriteFast<kTexcoord>},
    {"vertex_normal", F_WriteChecked<kNormal>, F_WriteFast<kNormal>},
    {"vertex_float1", F_WriteChecked<kFloat1>, F_WriteFast<kFloat1>},
    {"vertex_float2", F_WriteChecked<kFloat2>, F_WriteFast<kFloat2>},
    {"vertex_float3", F_WriteChecked<kFloat3>, F_WriteFast<kFloat3>},
    {"vertex_float4", F_WriteChecked<kFloat4>, F_WriteFast<kFloat4>},
    {"vertex_ubyte4", F_WriteChecked<kUbyte4>, F_WriteFast<kUbyte4>},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast},
};

}  // namespace

// Works in both directions. Built-ins outside WRITERS, such as vertex_begin and vertex_end, have
// one routine and serve both modes.
void SetVertexWriterMode(bool validate) {
    for (const WriterPair& writer : WRITERS) Function_Replace(writer.name, validate ? writer.validating : writer.fast);
}

// The table is static, so the span stays valid after the return. It lists the validating routines,
// and each writer's argument count repeats the argc of its ElementWriter, so the two have to
// change together.
std::span<const BuiltinRow> VertexBufferBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"vertex_create_buffer", F_VertexCreateBuffer, 0, 0},
        {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, 0},
        {"vertex_delete_buffer", F_VertexDeleteBuffer, 1, 0},
        {"vertex_begin", F_VertexBegin, 2, 0},
        {"vertex_end", F_VertexEnd, 1, 0},
        {"vertex_position", F_WriteChecked<kPosition>, 3, 0},
        {"vertex_position_3d", F_WriteChecked<kPosition3d>, 4, 0},
        {"vertex_colour", F_WriteChecked<kColour>, 3, 0},
        {"vertex_color", F_WriteChecked<kColour>, 3, 0},
        {"vertex_argb", F_WriteChecked<kArgb>, 2, 0},
        {"vertex_texcoord", F_WriteChecked<kTexcoord>, 3, 0},
        {"vertex_normal", F_WriteChecked<kNormal>, 4, 0},
        {"vertex_float1", F_WriteChecked<kFloat1>, 2, 0},
        {"vertex_float2", F_WriteChecked<kFloat2>, 3, 0},
        {"vertex_float3", F_WriteChecked<kFloat3>, 4, 0},
        {"vertex_float4", F_WriteChecked<kFloat4>, 5, 0},
        {"vertex_ubyte4", F_WriteChecked<kUbyte4>, 5, 0},
        {"vertex_submit", F_VertexSubmit, 3, 0},
        {"vertex_freeze", F_VertexFreeze, 1, 0},
        {"vertex_get_number", F_VertexGetNumber, 1, 0},
        {"vertex_get_buffer_size", F_VertexGetBufferSize, 1, 0},
        {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, 0},
        {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, 0},
    };
    return rows;
}
