// Functions ("FUNC"): each record names a function and heads the chain of
// its calls in the bytecode, which receives the function's id. From bytecode
// 15 a count leads the records and the code units' local-variable table
// follows them.
#include "code/Code_Function.h"
#include "run/Chunks.h"
#include "run/GameImage.h"
#include "run/LoadGame.h"

namespace {

constexpr uint32_t kRecordSize = 12;

// Binds one record and patches its chain.
bool BindFunction(PayloadReader& reader) {
    uint32_t nameAt = 0, count = 0, first = 0;
    reader.U32(&nameAt);
    reader.U32(&count);
    reader.U32(&first);
    const char* name = nullptr;
    if (!GameImage_ReadString(nameAt, &name) || !name) return Chunk_Fail("FUNC", "a name lies outside the image");
    int id = -1;
    if (!Function_Find(name, &id) || id < 0) {
        id = -1;
        Chunk_UnresolvedName("function", name);
    }
    return Chunk_PatchChain("FUNC", first, count, id, ChainForm::Function);
}

// The local-variable table {code count; per code {local count; code name;
// {index; local name}[local count]}}: checked here; the script engine keeps
// it once its locals table exists.
bool CheckLocalsTable(PayloadReader& reader) {
    uint32_t codes = 0;
    if (reader.Remaining() == 0) return true;
    if (!reader.U32(&codes)) return false;
    for (uint32_t c = 0; c < codes; ++c) {
        uint32_t locals = 0, nameAt = 0;
        const char* name;
        if (!reader.U32(&locals) || !reader.U32(&nameAt) || !GameImage_ReadString(nameAt, &name)) return false;
        if (!reader.Skip((uint64_t)locals * 8)) return false;
    }
    return true;
}

}  // namespace

bool FUNC_Load(uint8_t* payload, uint32_t length, uint8_t* image) {
    if (!g_BytecodeCurrentForms) return FUNC_LoadLegacy(payload, length, image);
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    if (!reader.U32(&count) || (uint64_t)count * kRecordSize > reader.Remaining())
        return Chunk_Fail("FUNC", "the function records run past the chunk");
    for (uint32_t i = 0; i < count; ++i) {
        if (!BindFunction(reader)) return false;
    }
    if (!CheckLocalsTable(reader)) return Chunk_Fail("FUNC", "the local-variable table runs past the chunk");
    return true;
}

bool FUNC_LoadLegacy(uint8_t* payload, uint32_t length, uint8_t* image) {
    PayloadReader reader(payload, length);
    while (reader.Remaining() > 0) {
        if (reader.Remaining() < kRecordSize) return Chunk_Fail("FUNC", "a function record is cut short");
        if (!BindFunction(reader)) return false;
    }
    return true;
}
