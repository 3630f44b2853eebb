/*
 * Threads each variable's references into a chain through code already in the image, then writes
 * the variable records with the reference count and the chain's first offset. The code must be
 * written before this runs, as the chain edits its operand words in place.
 */
#include "ImageWriter.h"

namespace {

// Links the references: each operand word's low bits take the distance to
// the next reference (28 bits from bytecode 15, 29 before); the top bits stay.
void WriteChain(ImageWriter& w, const std::vector<uint32_t>& references, bool currentForms) {
    const uint32_t mask = currentForms ? 0x0FFFFFFFu : 0x1FFFFFFFu;
    for (size_t i = 0; i < references.size(); ++i) {
        // The last reference points to itself, giving distance 0. References 100 and 140 put 40 in
        // the word at 104 and 0 in the word at 144.
        uint32_t next = i + 1 < references.size() ? references[i + 1] : references[i];
        uint32_t distance = next - references[i];
        uint32_t at = references[i] + 4;
        w.PatchU32(at, (w.ReadU32(at) & ~mask) | (distance & mask));
    }
}

}  // namespace

void WriteChunk_VARI(ImageWriter& w, const VariableCounts& counts, const std::vector<VariableRecord>& variables,
                     bool currentForms) {
    for (const VariableRecord& variable : variables) WriteChain(w, variable.references, currentForms);
    w.BeginChunk("VARI");
    if (currentForms) {
        w.U32(counts.globals);
        w.U32(counts.instances);
        w.U32(counts.locals);
    }
    for (const VariableRecord& variable : variables) {
        w.StringRef(variable.name);
        if (currentForms) {
            w.I32(variable.kind);
            w.I32(variable.index);
        }
        w.U32((uint32_t)variable.references.size());
        w.U32(variable.references.empty() ? 0 : variable.references[0]);
    }
    w.EndChunk();
}
