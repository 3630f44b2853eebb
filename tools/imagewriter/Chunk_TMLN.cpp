/*
 * Writes timelines behind an offset table; each lists its moments as pairs of step and event slot,
 * followed by the action lists those slots point to.
 */
#include "ImageWriter.h"

namespace {

void WriteTimelineEntry(ImageWriter& w, const TimelineRecord& t) {
    w.StringRef(t.name);
    w.U32((uint32_t)t.moments.size());
    std::vector<uint32_t> eventSlots;
    for (const TimelineMomentRecord& m : t.moments) {
        w.I32(m.step);
        eventSlots.push_back(w.ReserveU32());
    }
    // A second pass, since the pairs must lie back to back and WriteEventActions appends at the
    // current end. The list's start it returns goes into the slot.
    for (size_t k = 0; k < t.moments.size(); ++k) {
        if (t.moments[k].codeIndex < 0) continue;
        w.PatchU32(eventSlots[k], WriteEventActions(w, (uint32_t)t.moments[k].codeIndex));
    }
}

}  // namespace

void WriteChunk_TMLN(ImageWriter& w, const std::vector<TimelineRecord>& timelines) {
    w.BeginChunk("TMLN");
    w.U32((uint32_t)timelines.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < timelines.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        WriteTimelineEntry(w, timelines[i]);
    }
    w.EndChunk();
}
