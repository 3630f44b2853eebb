/*
 * Writes paths as a count, offsets and entries, each with a short head and its points as three
 * floats. Absent paths keep their slot.
 */
#include "ImageWriter.h"

namespace {

void WritePathEntry(ImageWriter& w, const PathRecord& p) {
    w.StringRef(p.name);
    w.I32(p.kind);
    w.U32(p.closed ? 1 : 0);
    w.I32(p.precision);
    // A negative pointCount means the real number of points; any other value is written as given,
    // even if it differs from the points that follow.
    w.U32(p.pointCount >= 0 ? (uint32_t)p.pointCount : (uint32_t)p.points.size());
    for (const PathPointRecord& point : p.points) {
        w.F32(point.x);
        w.F32(point.y);
        w.F32(point.speed);
    }
}

}  // namespace

void WriteChunk_PATH(ImageWriter& w, const std::vector<PathRecord>& paths) {
    w.BeginChunk("PATH");
    w.U32((uint32_t)paths.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < paths.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        WritePathEntry(w, paths[i]);
    }
    w.EndChunk();
}
