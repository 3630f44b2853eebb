// Variables ("VARI"): each record names a variable and heads the chain of
// its references in the bytecode, which receives the variable's id.
#include <string>
#include <vector>

#include "base/Console.h"
#include "run/Chunks.h"
#include "run/GameImage.h"
#include "run/LoadGame.h"

namespace {

constexpr uint32_t kCurrentRecordSize = 20;
constexpr uint32_t kLegacyRecordSize = 12;
constexpr int32_t kKindBuiltin = -6;
constexpr int32_t kVariableIdBase = 100000;

// ---- Variable ids ----
// The script engine's variable name tables are not part of the program yet.
// Until they are, the ids come from here, by the engine's rules for script
// variables: 100000 + the slot the chunk gives, or 100000 + the name's place
// in the list of names in order of first appearance. Built-in variables are
// not known here and have no id. Replace both functions by Code_Variable_Add
// and Code_Variable_Find when the tables land.
std::vector<std::string>& ListedNames() {
    static std::vector<std::string> names;
    return names;
}

int32_t VariableIdOf(const char* name, int32_t kind, int32_t index) {
    if (kind == kKindBuiltin || index < 0) return -1;
    return kVariableIdBase + index;
}

// A name record: the name, and the chain of its references.
struct NameRecord {
    const char* name;
    uint32_t referenceCount;
    uint32_t firstReference;
};

bool ReadName(const char* tag, PayloadReader& reader, const char** name) {
    uint32_t at = 0;
    reader.U32(&at);
    if (!GameImage_ReadString(at, name) || !*name) return Chunk_Fail(tag, "a name lies outside the image");
    return true;
}

}  // namespace

int32_t Chunk_VariableIdByName(const char* name) {
    auto& names = ListedNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return kVariableIdBase + (int32_t)i;
    }
    names.emplace_back(name);
    return kVariableIdBase + (int32_t)names.size() - 1;
}

bool VARI_Load(uint8_t* payload, uint32_t length, uint8_t* image) {
    if (!g_BytecodeCurrentForms) return VARI_LoadLegacy(payload, length, image);
    PayloadReader reader(payload, length);
    uint32_t globals = 0, instances = 0, locals = 0;
    if (!reader.U32(&globals) || !reader.U32(&instances) || !reader.U32(&locals))
        return Chunk_Fail("VARI", "the variable counts run past the chunk");
    if (instances == 0) instances = 2;
    g_InstanceVariableCount = (int32_t)instances;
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
        if (index == kKindBuiltin) kind = kKindBuiltin;
        int32_t id = VariableIdOf(name, kind, index);
        if (id < 0) Chunk_UnresolvedName("variable", name);
        if (!Chunk_PatchChain("VARI", first, count, id, ChainForm::Variable)) return false;
    }
    return true;
}

bool VARI_LoadLegacy(uint8_t* payload, uint32_t length, uint8_t* image) {
    PayloadReader reader(payload, length);
    while (reader.Remaining() > 0) {
        if (reader.Remaining() < kLegacyRecordSize) return Chunk_Fail("VARI", "a variable record is cut short");
        const char* name;
        uint32_t count = 0, first = 0;
        if (!ReadName("VARI", reader, &name)) return false;
        reader.U32(&count);
        reader.U32(&first);
        int32_t id = Chunk_VariableIdByName(name);
        if (id < 0) Chunk_UnresolvedName("variable", name);
        if (!Chunk_PatchChain("VARI", first, count, id, ChainForm::VariableLegacy)) return false;
    }
    return true;
}
