// Variables ("VARI"): each record names a variable and heads the chain of
// its references in the bytecode, which receives the variable's id.
#include "base/Console.h"
#include "code/Code_Variable.h"
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "run/LoadGame.h"

namespace {

// Five words: name, kind, index, reference count and first reference. The legacy record lacks kind
// and index, which leaves three.
constexpr uint32_t kCurrentRecordSize = 20;
constexpr uint32_t kLegacyRecordSize = 12;

// Takes one word from the reader. Its result is not tested because callers first make sure that a
// whole record remains; a null name is refused like a bad offset.
bool ReadName(const char* tag, PayloadReader& reader, const char** name) {
    uint32_t at = 0;
    reader.U32(&at);
    if (!GameImage_ReadString(at, name) || !*name) return Chunk_Fail(tag, "a name lies outside the image");
    return true;
}

}  // namespace

// Sizes the variable tables from the three leading counts, then registers each record's name and
// writes the id it gets into the bytecode.
bool VARI_Load(uint8_t* payload, uint32_t length, uint8_t* image) {
    if (!g_LoadedImage.currentForms) return VARI_LoadLegacy(payload, length, image);
    PayloadReader reader(payload, length);
    uint32_t globals = 0, instances = 0, locals = 0;
    // Cleared before anything can fail, so that a refused chunk does not leave the counts of an
    // earlier one.
    g_LoadedImage.globalVariableCount = g_LoadedImage.instanceVariableCount = g_LoadedImage.localVariableCount = 0;
    if (!reader.U32(&globals) || !reader.U32(&instances) || !reader.U32(&locals))
        return Chunk_Fail("VARI", "the variable counts run past the chunk");
    // A count of zero is raised to 2 before the tables are sized.
    if (instances == 0) instances = 2;
    // The name tables are sized by these counts: a game cannot name more
    // variables than its image has bytes.
    if (globals > g_LoadedImage.size || instances > g_LoadedImage.size || locals > g_LoadedImage.size)
        return Chunk_Fail("VARI", "a variable count is out of range");
    g_LoadedImage.globalVariableCount = (int32_t)globals;
    g_LoadedImage.instanceVariableCount = (int32_t)instances;
    g_LoadedImage.localVariableCount = (int32_t)locals;
    // Must come before the first Code_Variable_Add, which fills the tables prepared here.
    Code_Variable_Init(g_LoadedImage.globalVariableCount, g_LoadedImage.instanceVariableCount);
    g_DebugConsole->Output("got %d global variables\n", (int)globals);
    g_DebugConsole->Output("got %d instance variables\n", (int)instances);
    g_DebugConsole->Output("got %d local variables\n", (int)locals);
    while (reader.Remaining() > 0) {
        if (reader.Remaining() < kCurrentRecordSize) return Chunk_Fail("VARI", "a variable record is cut short");
        const char* name;
        int32_t kind = 0, index = 0;
        uint32_t count = 0, first = 0;
        if (!ReadName("VARI", reader, &name)) return false;
        reader.I32(&kind);
        reader.I32(&index);
        reader.U32(&count);
        reader.U32(&first);
        // A built-in index overrides whatever kind the record states.
        if (index == VARIABLE_SCOPE_BUILTIN) kind = VARIABLE_SCOPE_BUILTIN;
        int32_t id = Code_Variable_Add(name, kind, index);
        // When the load is allowed to go on without an id, the chain is still patched, with the
        // negative id.
        if (id < 0 && !Chunk_UnresolvedName("VARI", "variable", name)) return false;
        if (!Chunk_PatchChain("VARI", first, count, id, ChainForm::Variable)) return false;
    }
    return true;
}

// Older chunks have no counts and declare nothing: each name must already be known to
// Code_Variable_Find, and the records simply fill the chunk.
bool VARI_LoadLegacy(uint8_t* payload, uint32_t length, uint8_t* image) {
    PayloadReader reader(payload, length);
    while (reader.Remaining() > 0) {
        if (reader.Remaining() < kLegacyRecordSize) return Chunk_Fail("VARI", "a variable record is cut short");
        const char* name;
        uint32_t count = 0, first = 0;
        if (!ReadName("VARI", reader, &name)) return false;
        reader.U32(&count);
        reader.U32(&first);
        int32_t id = Code_Variable_Find(name);
        if (id < 0 && !Chunk_UnresolvedName("VARI", "variable", name)) return false;
        // The distance field is one bit wider in this form, so using the current form here would
        // misread the links.
        if (!Chunk_PatchChain("VARI", first, count, id, ChainForm::VariableLegacy)) return false;
    }
    return true;
}
