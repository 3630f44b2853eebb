/*
 * Writes shaders as a count, offsets and entries of a name, type, sources and attributes, with a
 * version and empty block pairs in the extended form.
 */
#include "ImageWriter.h"

namespace {

void WriteShader(ImageWriter& w, const ShaderRecord& s) {
    w.StringRef(s.name);
    // The top bit marks the extended form: type 1 becomes 0x80000001.
    w.U32(s.type | (s.extended ? 0x80000000u : 0));
    for (const char* source : s.sources) w.StringRef(source);
    w.U32(uint32_t(s.attributes.size()));
    for (const char* attribute : s.attributes) w.StringRef(attribute);
    if (!s.extended) return;
    w.U32(s.version);
    // Precompiled blocks: none written.
    int pairs = s.version >= 2 ? 6 : s.version >= 1 ? 4 : 0;
    // Each pair takes two words, so version 1 writes 8 zeros and version 2 writes 12.
    for (int i = 0; i < 2 * pairs; ++i) w.U32(0);
}

}  // namespace

void WriteChunk_SHDR(ImageWriter& w, const std::vector<ShaderRecord>& shaders) {
    w.BeginChunk("SHDR");
    w.U32(uint32_t(shaders.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < shaders.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < shaders.size(); ++i) {
        if (!shaders[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        WriteShader(w, shaders[i]);
    }
    w.EndChunk();
}
