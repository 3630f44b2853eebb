// Finding and running an instance's event: the handler of its object or of
// the nearest ancestor, run with the current-event state set around it.
#pragma once
#include <cstdint>

#include "base/RunFlags.h"
#include "code/Code_Main.h"
#include "code/EventState.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"

class CEvent;
class CInstance;

// Event types.
enum EventType : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRE_CREATE = 14,
};

// The handler for (type, subtype) of the object or its nearest ancestor;
// foundObject receives the object where it was found. Null when none.
CEvent* FindEvent(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* foundObject);
// Runs the handler found for objectIndex; nested calls stop at the limit.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// PerformEvent unless a pending room change drops the event.
void PerformEventFiltered(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// PerformEventFiltered with the instance's object; nothing for null.
void PerformEventOn(CInstance* instance, CInstance* other, int32_t type, int32_t subtype);

// Makes (object, type, number) the current event.
inline void SetCurrentEvent(int32_t object, int32_t type, int32_t number) {
    g_CurrentEvent.object = object;
    g_CurrentEvent.type = type;
    g_CurrentEvent.number = number;
}

// Puts back the event state saved before a run; a handler's run puts back the
// action-relative flag too.
inline void RestoreEventState(const CurrentEventState& saved, bool relativeToo) {
    SetCurrentEvent(saved.object, saved.type, saved.number);
    if (relativeToo) g_CurrentEvent.relative = saved.relative;
}

// Runs an event handler for self with other as the current event (object,
// type, number), the action-relative flag cleared: the one road of every
// handler, dispatched, in a pass or at a timeline moment. The caller keeps
// the event state around it (RestoreEventState) and calls it only while code
// execution is on.
inline void RunEventHandler(const RunnableCode& handler, CInstance* self, CInstance* other, int32_t object, int32_t type,
                            int32_t number) {
    SetCurrentEvent(object, type, number);
    g_CurrentEvent.relative = false;
    handler.Run(self, other, nullptr);
}

// One event for instance after instance, as PerformEventOn(instance,
// instance, ...) runs it: the handler is looked up again only for another
// object or after an object's handlers or parent changed. A handler is run
// directly while no room change is pending, and the event state around a run
// of such calls is saved and restored once, when the run ends: at another
// handler or when the pass goes out of scope.
class EventPass {
public:
    EventPass(int32_t type, int32_t subtype) : m_type(type), m_subtype(subtype) {}
    ~EventPass() { EndDirectRun(); }
    EventPass(const EventPass&) = delete;
    EventPass& operator=(const EventPass&) = delete;

    void PerformOn(CInstance* instance) {
        if (instance && m_event && instance->object_index == m_object && m_changes == Object_HandlerChanges() &&
            g_PendingRoomRequest == ROOM_REQUEST_NONE && (m_inRun || BeginDirectRun())) {
            RunDirect(instance);
        } else {
            PerformLookingUp(instance);
        }
    }

private:
    void PerformLookingUp(CInstance* instance);
    bool BeginDirectRun();
    void EndDirectRun();
    void RunDirect(CInstance* instance) { RunEventHandler(m_handler, instance, instance, m_found, m_type, m_subtype); }

    int32_t m_type, m_subtype;
    int32_t m_object = -1;
    uint64_t m_changes = 0;
    bool m_looked = false;
    bool m_inRun = false;  // a direct run holds one nesting level and the saved state
    CEvent* m_event = nullptr;  // found, and not a clean-up (those never run directly)
    RunnableCode m_handler{};  // what m_event runs
    int32_t m_found = -1;
    CurrentEventState m_saved{};
};

// The event on every live instance of the current room (self = other).
void PerformEventAll(int32_t type, int32_t subtype);
// Runs moment number `moment` of a timeline: an odd entry v runs script v >> 1.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
