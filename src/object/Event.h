// Finding and running an instance's event: the handler of its object or of
// the nearest ancestor, run with the current-event state set around it.
#pragma once
#include <cstdint>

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

// One event for instance after instance, as PerformEventOn(instance,
// instance, ...) runs it: the handler is looked up again only for another
// object or after an object's handlers or parent changed.
class EventPass {
public:
    EventPass(int32_t type, int32_t subtype) : m_type(type), m_subtype(subtype) {}
    void PerformOn(CInstance* instance);

private:
    int32_t m_type, m_subtype;
    int32_t m_object = -1;
    uint64_t m_changes = 0;
    bool m_looked = false;
    CEvent* m_event = nullptr;
    int32_t m_found = -1;
};
// The event on every live instance of the current room (self = other).
void PerformEventAll(int32_t type, int32_t subtype);
// Runs moment number `moment` of a timeline: an odd entry v runs script v >> 1.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
