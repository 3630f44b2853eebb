// Functions ("FUNC"): each record names a function and heads the chain of
// its calls in the bytecode, which receives the function's id. From bytecode
// 15 a count leads the records and the code units' local-variable table
// follows them.
#include "code/Code_Function.h"
#include "code/Code_Variable.h"
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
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
        if (!Chunk_UnresolvedName("FUNC", "function", name)) return false;
    }
    return Chunk_PatchChain("FUNC", first, count, id, ChainForm::Function);
}

}  // namespace

bool FUNC_Load(uint8_t* payload, uint32_t length, uint8_t* image) {
    if (!g_LoadedImage.currentForms) return FUNC_LoadLegacy(payload, length, image);
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    if (!reader.U32(&count) || (uint64_t)count * kRecordSize > reader.Remaining())
        return Chunk_Fail("FUNC", "the function records run past the chunk");
    for (uint32_t i = 0; i < count; ++i) {
        if (!BindFunction(reader)) return false;
    }
    // The rest is the code units' local-variable table, which the script
    // engine keeps; a chunk that ends after the records has none.
    if (reader.Remaining() == 0) return true;
    if (!Code_Variable_LoadLocals(reader.Here(), reader.Remaining()))
        return Chunk_Fail("FUNC", "the local-variable table runs past the chunk");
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
