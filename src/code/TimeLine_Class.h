// CTimeLine: a timeline's moments, kept as two parallel lists in increasing
// step order. A moment's event entry is either a CEvent owned by the
// timeline (read from the game image) or a script reference written as
// script index * 2 + 1 (added at run time); the low bit tells them apart.
#pragma once
#include <cstdint>

#include "base/cARRAY.h"
#include "code/ArrayClass.h"

class CEvent;

class CTimeLine {
public:
    CTimeLine() = default;
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;
    virtual ~CTimeLine();

    int32_t GetCount() const { return m_events.count; }
    // The event entry of moment i, 0 out of range.
    uintptr_t GetEvent(int32_t i) const;
    // The step of moment i, 0 out of range.
    int32_t GetTime(int32_t i) const;

    // Index of the moment at exactly step, -1 when none.
    int32_t FindExact(int32_t step) const;
    // First moment at or after position; the count past the last; 0 when empty.
    int32_t FindMoment(double position) const;
    // Last moment at or before position; -1 when empty or before the first.
    int32_t FindAtOrBefore(double position) const;

    // Adds a moment running the script, unless one exists at that step.
    void AddScriptMoment(int32_t step, int32_t scriptIndex);
    // The moment at exactly step runs the script instead.
    void SetMomentScript(int32_t step, int32_t scriptIndex);
    void RemoveMoment(int32_t step);
    void Clear();

    // Reads a timeline entry at an absolute image offset; false when the
    // entry or one of its events lies outside the image.
    bool Load(uint32_t entryOffset);
    bool Prepare();

    static bool IsScriptEntry(uintptr_t entry) { return (entry & 1) != 0; }
    static int32_t ScriptOfEntry(uintptr_t entry) { return (int32_t)(entry >> 1); }
    static uintptr_t ScriptEntry(int32_t script) { return (uintptr_t)script * 2 + 1; }

private:
    void DropScriptEntry(int32_t i);
    void InsertStep(int32_t i, int32_t step);
    void RemoveStep(int32_t i);

    cARRAY_CLASS<CEvent> m_events;
    cARRAY_STRUCTURE<int32_t> m_steps{};  // parallel to m_events
};
