/*
 * Links each function's calls into a chain through code that is already in the image, then writes
 * each function's name, call count and first call. The current form adds a function count and the
 * named locals of each code entry.
 */
#include "ImageWriter.h"

void WriteChunk_FUNC(ImageWriter& w, const std::vector<FunctionRecord>& functions,
                     const std::vector<LocalsRecord>& locals, bool currentForms) {
    // Each call's operand word holds the whole distance to the next call.
    for (const FunctionRecord& function : functions) {
        const auto& refs = function.references;
        for (size_t i = 0; i < refs.size(); ++i) {
            // Calls at 100, 140 and 200 store 40, 60 and 0; the last one measures to itself.
            uint32_t next = i + 1 < refs.size() ? refs[i + 1] : refs[i];
            w.PatchU32(refs[i] + 4, next - refs[i]);
        }
    }
    w.BeginChunk("FUNC");
    if (currentForms) w.U32((uint32_t)functions.size());
    for (const FunctionRecord& function : functions) {
        w.StringRef(function.name);
        w.U32((uint32_t)function.references.size());
        // A function without calls gets position 0.
        w.U32(function.references.empty() ? 0 : function.references[0]);
    }
    if (currentForms) {
        w.U32((uint32_t)locals.size());
        for (const LocalsRecord& code : locals) {
            w.U32((uint32_t)code.locals.size());
            w.StringRef(code.codeName);
            for (auto [index, name] : code.locals) {
                w.U32(index);
                w.StringRef(name);
            }
        }
    }
    w.EndChunk();
}
