// Bytecode ("CODE"): {count; offset[count]} of code records. From bytecode 15
// a record points into a shared body; before it the body follows the record
// and its opcodes are renumbered to the current set when the walk meets it.
#include "base/Console.h"
#include "code/VM_Exec.h"
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "run/LoadGame.h"

namespace {

constexpr uint32_t kCurrentRecordSize = 20;
constexpr uint32_t kLegacyRecordSize = 8;
constexpr uint32_t kOpcodeCompare = 21;

struct CodeBody {
    uint8_t* data;
    uint32_t length;
};

// The body of the record at `offset`, checked to lie in the image; false for
// a malformed record.
bool RecordBody(uint32_t offset, bool current, CodeBody* body) {
    const uint8_t* record = GameImage_Record(offset, current ? kCurrentRecordSize : kLegacyRecordSize);
    if (!record) return false;
    const char* name;
    if (!GameImage_ReadString(LoadU32(record), &name)) return false;
    uint32_t length = LoadU32(record + 4);
    int64_t bodyAt = offset + 8;
    if (current) {
        bodyAt = (int64_t)offset + 12 + (int32_t)LoadU32(record + 12);
        if (LoadU32(record + 16) > length) return false;  // entry point past the body
    }
    body->data = bodyAt >= 0 ? GameImage_Record((uint64_t)bodyAt, length) : nullptr;
    body->length = length;
    return body->data != nullptr || (length == 0 && bodyAt >= 0 && (uint64_t)bodyAt <= g_LoadedImage.size);
}

// Checks every record; the offset list and count on success.
bool OpenCodeChunk(uint8_t* payload, uint32_t length, uint32_t* count, const uint8_t** list) {
    PayloadReader reader(payload, length);
    if (!reader.OffsetList(count, list)) return Chunk_Fail("CODE", "the offset list runs past the chunk");
    for (uint32_t i = 0; i < *count; ++i) {
        uint32_t offset = LoadU32(*list + 4 * i);
        CodeBody body;
        if (offset != 0 && !RecordBody(offset, g_LoadedImage.currentForms, &body))
            return Chunk_Fail("CODE", "a code record or its bytecode lies outside the image");
    }
    return true;
}

void KeepCodeChunk(uint8_t* payload, uint32_t length, uint8_t* image) {
    g_LoadedImage.codeChunkStart = (uint64_t)(payload - image);
    g_LoadedImage.codeChunkLength = length;
}

uint32_t NewOpcode(uint32_t old) {
    if (old == 0 || old == 31) return old;
    if (old <= 16) return old + 4;
    if (old <= 22) return kOpcodeCompare;
    return old - 1;
}

}  // namespace

bool CODE_Keep(uint8_t* payload, uint32_t length, uint8_t* image) {
    g_DebugConsole->Output("Code_Load()\n");
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!OpenCodeChunk(payload, length, &count, &list)) return false;
    KeepCodeChunk(payload, length, image);
    g_LoadedImage.codeChunkPresent = true;
    g_LoadedImage.codeCount = (int32_t)count;
    g_LoadedImage.codeOffsets = list;
    return true;
}

void CODE_ConvertOpcodes(uint8_t* body, uint32_t length) {
    for (uint64_t at = 0; at + 4 <= length;) {
        uint32_t word = LoadU32(body + at);
        uint32_t top = word >> 24;
        uint32_t opcode = NewOpcode(top & 0x1F);
        uint32_t converted = (word & ~(0x1Fu << 24)) | opcode << 24;
        if (opcode == kOpcodeCompare) converted = (converted & ~0xFF00u) | ((top - 16) & 0xFF) << 8;
        StoreU32(body + at, converted);
        // The operand's size is that of the first type (bits 16-19), as the
        // interpreter walks the code; the second type names no operand.
        at += 4 + (((word >> 30) & 1) ? VM_TypeSize((word >> 16) & 0xF) : 0);
    }
}

bool CODE_Fixup(uint8_t* payload, uint32_t length, uint8_t* image) {
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!OpenCodeChunk(payload, length, &count, &list)) return false;
    KeepCodeChunk(payload, length, image);
    if (g_LoadedImage.currentForms) return true;
    for (uint32_t i = 0; i < count; ++i) {
        CodeBody body;
        uint32_t offset = LoadU32(list + 4 * i);
        if (offset != 0 && RecordBody(offset, false, &body) && body.data) CODE_ConvertOpcodes(body.data, body.length);
    }
    return true;
}
