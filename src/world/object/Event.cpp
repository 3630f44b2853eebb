#include "world/object/Event.h"

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Class.h"
#include "code/TimeLine_Main.h"
#include "code/EventState.h"
#include "code/Event_Class.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// The handler of the object or its nearest ancestor at (type, subtype).
// The walk is bounded by the table size so a cycle made at run time ends.
CEvent* FindInAncestry(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* foundObject) {
    int32_t steps = Object_Count() + 1;
    int32_t index = objectIndex;
    for (ObjectDef* def = Object_Data(index); def && steps-- > 0;) {
        if (CEvent* event = def->GetEvent(type, subtype)) {
            *foundObject = index;
            return event;
        }
        index = def->parent;
        def = index >= 0 ? Object_Data(index) : nullptr;
    }
    return nullptr;
}

// Saves the event state and restores it on leaving the scope (see
// RestoreEventState).
class EventStateScope {
public:
    explicit EventStateScope(bool relativeToo) : m_saved(g_CurrentEvent), m_relativeToo(relativeToo) {}
    ~EventStateScope() { RestoreEventState(m_saved, m_relativeToo); }
    EventStateScope(const EventStateScope&) = delete;
    EventStateScope& operator=(const EventStateScope&) = delete;

private:
    CurrentEventState m_saved;
    bool m_relativeToo;
};

bool RoomChangePending() { return g_PendingRoomRequest != ROOM_REQUEST_NONE; }

// Events that still reach ordinary instances while the room is changing.
bool SurvivesRoomChange(int32_t type) {
    return type == EVENT_CREATE || type == EVENT_PRE_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM ||
           type == EVENT_OTHER;
}

}  // namespace

CEvent* FindEvent(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* foundObject) {
    int32_t found = objectIndex;
    CEvent* event = FindInAncestry(objectIndex, type, subtype, &found);
    if (!event && type == EVENT_COLLISION) {
        // A collision handler with an ancestor of the other object serves
        // the other object too, nearest ancestor first.
        int32_t steps = Object_Count() + 1;
        ObjectDef* otherDef = subtype >= 0 ? Object_Data(subtype) : nullptr;
        for (int32_t p = otherDef ? otherDef->parent : -1; p >= 0 && steps-- > 0;) {
            ObjectDef* ancestor = Object_Data(p);
            if (!ancestor) break;
            if ((event = FindInAncestry(objectIndex, type, p, &found))) break;
            p = ancestor->parent;
        }
    }
    if (foundObject) *foundObject = found;
    return event;
}

namespace {

// Runs a handler found for (type, subtype) in object found.
void RunFoundEvent(CInstance* self, CInstance* other, CEvent* event, int32_t found, int32_t type, int32_t subtype) {
    if (++g_EventNestingDepth > EVENT_NESTING_LIMIT) {
        ShowRuntimeError(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
        --g_EventNestingDepth;
        return;
    }
    if (g_CodeExecutionEnabled) {
        EventStateScope scope(true);
        RunEventHandler(event->Runnable(), self, other, found, type, subtype);
    }
    --g_EventNestingDepth;
}

// Whether a pending room change drops the event for self.
bool DroppedByRoomChange(const CInstance* self, int32_t type) {
    if (!RoomChangePending()) return false;
    bool persistent = (self && self->persistent) || (g_pCurrentRoom && g_pCurrentRoom->persistent);
    return !persistent && !SurvivesRoomChange(type);
}

}  // namespace

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    int32_t found = objectIndex;
    CEvent* event = FindEvent(objectIndex, type, subtype, &found);
    if (event) RunFoundEvent(self, other, event, found, type, subtype);
}

void PerformEventFiltered(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    if (type == EVENT_CLEANUP) {
        if (!g_ErrorAbort) PerformEvent(self, other, objectIndex, type, subtype);
        return;
    }
    if (DroppedByRoomChange(self, type)) return;
    PerformEvent(self, other, objectIndex, type, subtype);
}

bool EventPass::BeginDirectRun() {
    // The limit and the switch are the ones RunFoundEvent checks; the slow
    // way reports or skips as it does.
    if (g_EventNestingDepth >= EVENT_NESTING_LIMIT || !g_CodeExecutionEnabled) return false;
    ++g_EventNestingDepth;
    m_saved = g_CurrentEvent;
    m_inRun = true;
    return true;
}

void EventPass::EndDirectRun() {
    if (!m_inRun) return;
    m_inRun = false;
    RestoreEventState(m_saved, true);
    --g_EventNestingDepth;
}

void EventPass::PerformLookingUp(CInstance* instance) {
    EndDirectRun();
    if (!instance) return;
    if (m_type == EVENT_CLEANUP) {
        PerformEventOn(instance, instance, m_type, m_subtype);
        return;
    }
    if (DroppedByRoomChange(instance, m_type)) return;
    const int32_t object = instance->object_index;
    if (!m_looked || object != m_object || m_changes != Object_HandlerChanges()) {
        m_found = object;
        m_event = FindEvent(object, m_type, m_subtype, &m_found);
        m_handler = m_event ? m_event->Runnable() : RunnableCode{};
        m_object = object;
        m_changes = Object_HandlerChanges();
        m_looked = true;
    }
    if (m_event) RunFoundEvent(instance, instance, m_event, m_found, m_type, m_subtype);
}

void PerformEventOn(CInstance* instance, CInstance* other, int32_t type, int32_t subtype) {
    if (instance) PerformEventFiltered(instance, other, instance->object_index, type, subtype);
}

void PerformEventAll(int32_t type, int32_t subtype) {
    if (RoomChangePending() || !g_pCurrentRoom) return;
    // Instances made during the walk carry a later stamp and wait for the
    // next walk: one whose handler makes another would otherwise feed the
    // walk for ever, and where a new instance lands in the list would decide
    // whether it joins.
    const uint64_t stamp = DispatchCounter++;
    g_pCurrentRoom->activeInstances.ForEach([=](CInstance* instance) {
        if (!instance->destroyed && !instance->deactivated && instance->create_stamp <= stamp)
            PerformEventFiltered(instance, instance, instance->object_index, type, subtype);
    });
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    if (RoomChangePending()) return;
    CTimeLine* line = TimeLine_Data(timeline);
    if (!line) return;
    uintptr_t entry = line->GetEvent(moment);
    if (entry == 0) return;
    const int32_t time = line->GetTime(moment);
    if (CTimeLine::IsScriptEntry(entry)) {
        // A script keeps the action-relative flag as it leaves it.
        EventStateScope scope(false);
        SetCurrentEvent(timeline, EVENT_TYPE_TIMELINE_MOMENT, time);
        RValue result;
        Script_Run(CTimeLine::ScriptOfEntry(entry), self, other, 0, &result, nullptr);
    } else if (g_CodeExecutionEnabled) {
        EventStateScope scope(true);
        RunEventHandler(reinterpret_cast<CEvent*>(entry)->Runnable(), self, other, timeline, EVENT_TYPE_TIMELINE_MOMENT,
                        time);
    }
}
