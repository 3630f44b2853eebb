/*
 * Writes three nested tables: packages hold files and files hold functions, each level being a
 * count followed by an offset list. One template serves all levels and nests through its callback,
 * so a file's functions are laid out in full before the next file starts.
 */
#include "ImageWriter.h"

namespace {

// Reserves one offset per entry, then writes each present entry and points
// its offset at it.
template <typename Record, typename Write>
void OffsetList(ImageWriter& w, const std::vector<Record>& records, Write write) {
    // The count is not written here; the caller must write it just before, from the same vector.
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < records.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < records.size(); ++i) {
        // An absent entry is still counted and keeps its slot, so the entries after it hold their
        // index.
        if (!records[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        write(records[i]);
    }
}

void WriteFunction(ImageWriter& w, const ExtensionFunctionRecord& function) {
    w.StringRef(function.name);
    w.I32(function.id);
    w.I32(function.kind);
    w.I32(function.resultType);
    w.StringRef(function.exportedName);
    w.U32((uint32_t)function.argumentTypes.size());
    for (int32_t type : function.argumentTypes) w.I32(type);
}

void WriteFile(ImageWriter& w, const ExtensionFileRecord& file) {
    w.StringRef(file.fileName);
    w.StringRef(file.finalFunction);
    w.StringRef(file.initFunction);
    w.I32(file.kind);
    w.U32((uint32_t)file.functions.size());
    OffsetList(w, file.functions, [&](const ExtensionFunctionRecord& f) { WriteFunction(w, f); });
}

void WritePackage(ImageWriter& w, const ExtensionPackageRecord& package) {
    w.StringRef(package.name);
    w.StringRef(package.secondText);
    w.StringRef(package.thirdText);
    w.U32((uint32_t)package.files.size());
    OffsetList(w, package.files, [&](const ExtensionFileRecord& f) { WriteFile(w, f); });
}

}  // namespace

void WriteChunk_EXTN(ImageWriter& w, const std::vector<ExtensionPackageRecord>& packages) {
    w.BeginChunk("EXTN");
    w.U32((uint32_t)packages.size());
    OffsetList(w, packages, [&](const ExtensionPackageRecord& p) { WritePackage(w, p); });
    w.EndChunk();
}
