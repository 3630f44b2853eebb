/*
 * Writes objects as a count, offsets and entries. An entry has fixed fields, a physics block from
 * bytecode 6 on, and then its events in two levels of offset lists: one list for each event type,
 * holding that type's events.
 */
#include "ImageWriter.h"

namespace {

void WritePhysics(ImageWriter& w, const ObjectRecord& o, int32_t bytecodeVersion) {
    w.U32(o.usesPhysics);
    w.U32(o.sensor);
    w.I32(o.shape);
    w.F32(o.density);
    w.F32(o.restitution);
    w.I32(o.group);
    w.F32(o.linearDamping);
    w.F32(o.angularDamping);
    // The count stands before the version 9 fields, but the points themselves come after them.
    w.U32((uint32_t)o.points.size());
    if (bytecodeVersion >= 9) {
        w.F32(o.friction);
        w.U32(o.awake);
        w.U32(o.kinematic);
    }
    for (const auto& [x, y] : o.points) {
        w.F32(x);
        w.F32(y);
    }
}

void WriteEvents(ImageWriter& w, const ObjectRecord& o) {
    // The record sets the number of lists, so an event whose type is outside 0 to typeCount - 1 is
    // not written.
    w.U32(o.typeCount);
    std::vector<uint32_t> listSlots;
    for (uint32_t t = 0; t < o.typeCount; ++t) listSlots.push_back(w.ReserveU32());
    for (uint32_t t = 0; t < o.typeCount; ++t) {
        std::vector<const ObjectEventRecord*> ofType;
        // Each pass keeps the input order within its type: types 0, 2, 0 with a typeCount of 3
        // give lists of 2, 0 and 1 events.
        for (const ObjectEventRecord& e : o.events)
            if (e.type == (int32_t)t) ofType.push_back(&e);
        // A type without events still gets a list, with count 0.
        w.PatchU32(listSlots[t], w.Position());
        w.U32((uint32_t)ofType.size());
        std::vector<uint32_t> entrySlots;
        for (size_t k = 0; k < ofType.size(); ++k) entrySlots.push_back(w.ReserveU32());
        for (size_t k = 0; k < ofType.size(); ++k) {
            w.PatchU32(entrySlots[k], w.Position());
            w.I32(ofType[k]->subtype);
            WriteEventActions(w, ofType[k]->codeIndex);  // follows the subtype directly
        }
    }
}

void WriteObjectEntry(ImageWriter& w, const ObjectRecord& o, int32_t bytecodeVersion) {
    w.StringRef(o.name);
    w.U32(o.spriteWord);
    w.U32(o.visible);
    w.U32(o.solid);
    w.I32(o.depth);
    w.U32(o.persistent);
    w.I32(o.parent);
    w.I32(o.mask);
    if (bytecodeVersion >= 6) WritePhysics(w, o, bytecodeVersion);
    WriteEvents(w, o);
}

}  // namespace

void WriteChunk_OBJT(ImageWriter& w, const std::vector<ObjectRecord>& objects, int32_t bytecodeVersion) {
    w.BeginChunk("OBJT");
    w.U32((uint32_t)objects.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < objects.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < objects.size(); ++i) {
        // An absent object keeps its slot, so indices used elsewhere stay valid.
        if (!objects[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        WriteObjectEntry(w, objects[i], bytecodeVersion);
    }
    w.EndChunk();
}
