/*
 * Raises a step's events on the instances whose objects listen for them: step, alarm, timeline,
 * keyboard, mouse, gesture, joystick, asynchronous, room and view events. Most handlers take a
 * Pass from BeginPass and walk the per-event object lists through WalkListed, which leaves out
 * destroyed, deactivated and newly made instances. Events run game code that may create or destroy
 * instances or rebuild the lists, so the walks reread the counts and test each instance just
 * before its visit. HandleMouse must store the pointer's room position before the pointer tests
 * that use it, and the joystick code keeps a survey and presence bits until Joystick_Reset.
 */
#include "run/Run_Event.h"

#include "base/Profiler.h"
#include "host/Joystick.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/RunFlags.h"
#include "code/CodeHooks.h"
#include "code/ObjectBase.h"
#include "code/TimeLine_Class.h"
#include "code/TimeLine_Main.h"
#include "world/object/Event.h"
#include "code/EventState.h"
#include "world/object/Instance.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "graphics/Camera.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "window/Input.h"
#include "run/Korvane_CommandLine.h"
#include "window/GameWindow.h"
#include "window/Gesture.h"
#include "window/Window_View.h"
#include "base/FrameClock.h"
#include "sprite/Sprite_Main.h"

// Pointer position in room coordinates, stored by HandleMouse. It stays as it was while the window
// is hidden.
int32_t MousePositionX = 0, MousePositionY = 0;
int32_t PreviousMousePositionX = 0, PreviousMousePositionY = 0;

namespace {

// --- The common walk ---

// A pass's counter value, and how many instances had been made when it was
// taken.
struct Pass {
    uint64_t stamp;
    uint64_t made;
};

// Takes this pass's counter value; instances made from now on carry a
// greater stamp and miss the pass.
Pass BeginPass() { return {DispatchCounter++, g_InstancesConstructed}; }

// Asked at the moment of the visit, so an instance destroyed or deactivated by an earlier event of
// the same pass is skipped.
bool TakesPart(const CInstance* instance, const Pass& pass) {
    if (instance->destroyed || instance->deactivated) return false;
    // Until an instance is made, every one is older than the pass: its stamp,
    // on another cache line, need not be read.
    return g_InstancesConstructed == pass.made || instance->create_stamp <= pass.stamp;
}

// Starts the memory of the instances some nodes ahead of a walk's visits.
// A visit that runs an event goes from the instance through its property
// map and the map's table to a value cell, each read waiting for the one
// before; so the look-ahead starts them in stages, each once the stage before
// has had time to arrive: an instance's lines (the variable storage pointers,
// and the step's fields with the marks and the object index) kDistance visits
// ahead, its slot array and property map 8 ahead, the map's table 4 ahead and
// the table's value cells 2 ahead.
class LookAhead {
public:
    // Fills the ring with the instances of visits 0 to 15 and leaves m_node on the one for visit
    // 16, which the first Advance enters.
    explicit LookAhead(ObjectInstanceNode* first) : m_node(first) {
        for (uint32_t n = 0; m_node && n < kDistance; ++n, m_node = m_node->next) Enter(n, m_node->instance);
    }
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    // Before each visit.
    void Advance() {
        // At visit 0 the instance of visit 16 takes slot 0, and the later stages look at slots 8,
        // 4 and 2. Past the end of the list null is entered, so the stages find nothing there.
        const uint32_t visit = m_visits++;
        Enter(visit, m_node ? m_node->instance : nullptr);
        if (m_node) m_node = m_node->next;
        if (const ZZObjectBase* at = Ahead(visit, 8)) FetchVariableStorage(at);
        if (const ZZObjectBase* at = Ahead(visit, 4)) FetchPropertyTable(at);
        if (const ZZObjectBase* at = Ahead(visit, 2)) FetchPropertyCells(at);
    }

    // After a visit that freed a node: the nodes ahead may be gone.
    void Drop() {
        // The walk itself goes on. With no node and an empty ring, the remaining visits to this
        // object's instances simply run without look-ahead.
        m_node = nullptr;
        for (CInstance*& instance : m_ring) instance = nullptr;
    }

private:
    // Must stay larger than the furthest later stage, 8, or Ahead would read a slot already taken
    // over by another visit.
    static constexpr uint32_t kDistance = 16;
    // The table slots whose cells are started: an instance with few
    // variables has them all there.
    static constexpr int32_t kFetchedTableSlots = PROPERTY_MAP_INITIAL_SIZE;

    // The instance of visit + kDistance takes visit's place in the ring.
    void Enter(uint32_t visit, CInstance* instance) {
        m_ring[visit % kDistance] = instance;
        if (!instance) return;
        // Only addresses are formed here, nothing is read from the instance. The later stages do
        // read its fields, which is why Drop must empty the ring once nodes have been freed.
        __builtin_prefetch(&ObjectBaseOf(instance)->slots);
        __builtin_prefetch(&ObjectBaseOf(instance)->property_map);
        __builtin_prefetch(&instance->x);
    }
    const ZZObjectBase* Ahead(uint32_t visit, uint32_t distance) const {
        CInstance* instance = m_ring[(visit + distance) % kDistance];
        return instance ? ObjectBaseOf(instance) : nullptr;
    }
    static int32_t TableSlotsFetched(const PropertyMap* map) {
        return map->m_size < kFetchedTableSlots ? map->m_size : kFetchedTableSlots;
    }
    static void FetchVariableStorage(const ZZObjectBase* object) {
        if (object->slots) __builtin_prefetch(object->slots);
        if (object->property_map) __builtin_prefetch(object->property_map);
    }
    static void FetchPropertyTable(const ZZObjectBase* object) {
        const PropertyMap* map = object->property_map;
        if (!map || !map->m_slots) return;
        const char* table = reinterpret_cast<const char*>(map->m_slots);
        // Bounded by the map's own size, so a table smaller than kFetchedTableSlots is not
        // overrun. The loop below steps by 64 bytes, one cache line at a time.
        const size_t bytes = sizeof(PropertyMap::Slot) * (size_t)TableSlotsFetched(map);
        for (size_t line = 0; line < bytes; line += 64) __builtin_prefetch(table + line);
    }
    static void FetchPropertyCells(const ZZObjectBase* object) {
        const PropertyMap* map = object->property_map;
        if (!map || !map->m_slots) return;
        const int32_t count = TableSlotsFetched(map);
        for (int32_t i = 0; i < count; ++i) {
            const PropertyMap::Slot& slot = map->m_slots[i];
            if (PropertyMap::InUse(slot)) __builtin_prefetch(slot.value);
        }
    }

    ObjectInstanceNode* m_node;  // the node kDistance visits ahead
    CInstance* m_ring[kDistance] = {};  // the instances of the next kDistance visits
    uint32_t m_visits = 0;
};

// Every instance of every object listed for (type, subtype), unfiltered.
// The next node is read before the visit, which may change the instance.
template <typename Visit>
void VisitListedInstances(int32_t type, int32_t subtype, Visit&& visit) {
    // The lists are one flat array with EVENT_LIST_SUBTYPES entries for each event type.
    const int32_t key = type * EVENT_LIST_SUBTYPES + subtype;
    // Count and array are read each round: an event may rebuild the lists.
    for (uint32_t i = 0; i < g_EventObjectCount[key]; ++i) {
        ObjectDef* def = Object_Data(g_EventObjectList[key].objects[i]);
        if (!def) continue;
        // A new look-ahead for each object, as each has its own instance list.
        LookAhead ahead(def->instances.first);
        for (ObjectInstanceNode* node = def->instances.first; node;) {
            ObjectInstanceNode* next = node->next;
            ahead.Advance();
            // The counter covers nodes of any object, so a free elsewhere also drops the
            // look-ahead. That costs only speed, while keeping a stale node would mean reading
            // freed memory.
            const uint64_t freed = g_ObjectInstanceNodesFreed;
            visit(node->instance);
            if (freed != g_ObjectInstanceNodesFreed) ahead.Drop();
            node = next;
        }
    }
}

// The instances of the listed objects that take part in the pass.
template <typename Visit>
void WalkListed(int32_t type, int32_t subtype, const Pass& pass, Visit&& visit) {
    VisitListedInstances(type, subtype, [&visit, pass](CInstance* instance) {
        if (TakesPart(instance, pass)) visit(instance);
    });
}

// One EventPass serves the whole walk and outlives it; the Pass is taken just before the walk
// starts.
void PerformOnListed(int32_t type, int32_t subtype) {
    EventPass pass(type, subtype);
    WalkListed(type, subtype, BeginPass(), [&pass](CInstance* instance) { pass.PerformOn(instance); });
}

// --- Shapes ---

// An instance has a shape when its sprite or mask exists.
bool HasShape(const CInstance* instance) {
    return Sprite_Data(instance->sprite_index) != nullptr || Sprite_Data(instance->mask_index) != nullptr;
}

// Must run before the bbox_ fields are read, since a changed instance only marks its box dirty
// until someone needs it.
void RefreshBox(CInstance* instance) {
    if (instance->bbox_dirty) instance->Compute_BoundingBox(true);
}

// Tests the position last stored by HandleMouse, at the time of the call: an instance moved by an
// earlier event of the same pass is tested where it now stands.
bool PointerInside(CInstance* instance) {
    return instance->CollisionPoint((float)MousePositionX, (float)MousePositionY, true);
}

// --- Timelines ---

void AdvanceTimeline(CInstance* instance) {
    // The index and speed are read once, so a moment that changes the instance's timeline or speed
    // does not alter the range being run.
    const int32_t index = instance->timeline_index;
    CTimeLine* line = index >= 0 ? TimeLine_Data(index) : nullptr;
    if (!line || line->GetCount() <= 0) return;
    const float p0 = instance->timeline_position;
    const float s = instance->timeline_speed;
    const float target = p0 + s;
    if (s >= 0) {
        // Runs from the index for p0 up to, but not including, the index for the target. The next
        // step starts from that target, so it takes up at the index where this one stopped. At
        // speed 0 the start comes from timeline_previous instead, so moments are still run when
        // code has moved the position forward; once both are equal the range is empty.
        const int32_t first = line->FindMoment(s == 0 ? instance->timeline_previous : p0);
        const int32_t end = line->FindMoment(target);
        for (int32_t m = first; m < end; ++m) PerformTimelineMoment(instance, instance, index, m);
    } else {
        // Backwards: the moments in (p0 + s, p0], latest first.
        const int32_t end = line->FindAtOrBefore(target);
        for (int32_t m = line->FindAtOrBefore(p0); m > end; --m) PerformTimelineMoment(instance, instance, index, m);
    }
    // A moment that set the position itself wins over the normal advance.
    if (instance->timeline_position == p0) instance->timeline_position = target;
    instance->timeline_previous = p0;
    if (instance->timeline_loop != 1) return;
    line = TimeLine_Data(index);  // a moment may have deleted it
    if (!line || line->GetCount() <= 0) return;
    // Wrapping goes to the end point and drops any excess: with the last moment at 10, a position
    // of 12 becomes 0, not 2. A position of exactly 10 is not wrapped yet.
    const auto lastTime = (float)line->GetTime(line->GetCount() - 1);
    if (s >= 0 && instance->timeline_position > lastTime) instance->timeline_position = 0;
    if (s < 0 && instance->timeline_position < 0) instance->timeline_position = lastTime;
}

// --- Mouse ---

constexpr int32_t MOUSE_NO_BUTTON = 3;
constexpr int32_t MOUSE_GLOBAL_PRESS = 12;
constexpr int32_t MOUSE_GLOBAL_RELEASE = 13;
constexpr int32_t MOUSE_ENTER = 10;
constexpr int32_t MOUSE_LEAVE = 11;
constexpr int32_t MOUSE_WHEEL_UP = 60;
constexpr int32_t MOUSE_WHEEL_DOWN = 61;
// mouse_state holds the present side in its two low bits and, four times higher, which of those
// bits changed at the last update.
constexpr int32_t MOUSE_STATE_CHANGED_IN = 4;
constexpr int32_t MOUSE_STATE_CHANGED_OUT = 8;

void HeldButtonEvents() {
    bool anyHeld = false;
    for (int32_t b = 1; b <= IO_BUTTONS_PER_DEVICE; ++b) {
        // A press counts as held, so a button pressed and let go between two steps still gets its
        // held event once.
        if (!IO_ButtonDown(b, 0) && !IO_ButtonPressed(b, 0)) continue;
        anyHeld = true;
        // Button 1 gives subtype 0 for instances under the pointer and 50 for the global event.
        PerformMouseEventAtPointer(b - 1);
        PerformGlobalMouseEvent(49 + b);
    }
    if (!anyHeld) PerformMouseEventAtPointer(MOUSE_NO_BUTTON);
}

// --- Joysticks ---

constexpr uint32_t JOYSTICK_LOW = 20000;
constexpr uint32_t JOYSTICK_HIGH = 44000;
constexpr int32_t JOYSTICK_BUTTONS = 8;

// The default reader. It leaves *reading untouched when the host has no state to give.
bool HostJoystick(int32_t joystick, JoystickReading* reading) {
    HostJoystickState state{};
    if (!HostJoystick_Read(joystick, &state)) return false;
    *reading = {state.x, state.y, state.buttons};
    return true;
}

// These three go together: the reader in use, and the survey's answer, which is kept until
// Joystick_Reset.
JoystickReader s_joystickReader = HostJoystick;
bool s_joystickSurveyDone = false;
bool JoystickEventsWanted = false;

// Whether any object handles a joystick direction or button 1-8.
bool JoystickEventsAreWanted() {
    if (s_joystickSurveyDone) return JoystickEventsWanted;
    s_joystickSurveyDone = true;
    uint32_t total = 0;
    // The two bases are the first subtypes of the two joysticks and must match FIRST_SUBTYPE in
    // HandleJoystick. For 16 the directions are 16 to 19 and the buttons 21 to 28; subtype 20 is
    // not raised by JoystickEvents and so is not counted.
    for (int32_t first : {16, 31}) {
        for (int32_t s = first; s < first + 4; ++s) total += g_EventObjectCount[EVENT_MOUSE * EVENT_LIST_SUBTYPES + s];
        for (int32_t s = first + 5; s < first + 13; ++s) total += g_EventObjectCount[EVENT_MOUSE * EVENT_LIST_SUBTYPES + s];
    }
    JoystickEventsWanted = total > 0;
    return JoystickEventsWanted;
}

// The axes are tested apart, so a diagonal raises two directions. Button n is bit n - 1: button 3
// on the first joystick is mask 4 and raises 16 + 4 + 3 = 23.
void JoystickEvents(const JoystickReading& reading, int32_t left) {
    if (reading.x < JOYSTICK_LOW) PerformJoystickEvent(left);
    if (reading.x > JOYSTICK_HIGH) PerformJoystickEvent(left + 1);
    if (reading.y < JOYSTICK_LOW) PerformJoystickEvent(left + 2);
    if (reading.y > JOYSTICK_HIGH) PerformJoystickEvent(left + 3);
    for (int32_t n = 1; n <= JOYSTICK_BUTTONS; ++n)
        if (reading.buttons & (1u << (n - 1))) PerformJoystickEvent(left + 4 + n);
}

// --- Other events ---

constexpr int32_t OTHER_OUTSIDE_ROOM = 0;
constexpr int32_t OTHER_BOUNDARY = 1;
// View v uses subtype 40 + v for outside and 50 + v for boundary.
constexpr int32_t OTHER_OUTSIDE_VIEW = 40;
constexpr int32_t OTHER_BOUNDARY_VIEW = 50;
constexpr float VIEW_TURNED_ANGLE = 0.0001f;
constexpr double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;

struct Point {
    float x, y;
};

// A view's region: its bounding rectangle and, when turned, its corners.
struct ViewRegion {
    // Set only for visible views; ViewPasses skips the rest.
    bool present = false;
    bool turned = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Point corners[4] = {};
    float orientation = 0;  // sign of the corners' winding; 0 for a flat region

    // The side of each edge a point lies on, positive inside.
    float Side(int32_t edge, Point p) const {
        // The cross product of the edge and the line to the point, times the winding sign. For the
        // square (0,0), (10,0), (10,10), (0,10) the sign is 1, and point (5,3) gives 10 * 3 = 30
        // on the first edge: inside.
        const Point& a = corners[edge];
        const Point& b = corners[(edge + 1) % 4];
        return ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) * orientation;
    }
    bool ContainsPoint(Point p) const {
        // A point exactly on an edge has side 0 and counts as contained.
        for (int32_t e = 0; e < 4; ++e)
            if (Side(e, p) < 0) return false;
        return true;
    }
    // Some edge has the whole box on its outer side.
    bool SeparatedFrom(const Point (&box)[4]) const {
        // Tries only the region's own edges as separating lines. The box's edges are covered by
        // BoxMissesRect, which callers must test first; a box beyond a corner could otherwise pass
        // as overlapping.
        for (int32_t e = 0; e < 4; ++e) {
            bool allOutside = true;
            for (const Point& p : box) allOutside &= Side(e, p) < 0;
            if (allOutside) return true;
        }
        return false;
    }
    bool StrictlyHolds(const Point (&box)[4]) const {
        for (int32_t e = 0; e < 4; ++e)
            for (const Point& p : box)
                if (Side(e, p) <= 0) return false;
        return true;
    }
    // Corners without area have no inner side, so such a region is tested by its rectangle alone.
    bool UsesCorners() const { return turned && orientation != 0; }
};

void SetTurnedCorners(ViewRegion& region, const Point (&corners)[4]) {
    region.turned = true;
    // Sums to twice the signed area; only the sign is used.
    float area = 0;
    for (int32_t i = 0; i < 4; ++i) {
        region.corners[i] = corners[i];
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % 4];
        area += a.x * b.y - b.x * a.y;
    }
    // The cameras and the turned views list their corners in opposite windings. Multiplying by
    // this sign in Side makes the inside positive for both.
    region.orientation = area > 0 ? 1.0f : area < 0 ? -1.0f : 0.0f;
    // The rectangle around the corners allows a cheap first rejection before the edge tests.
    region.left = region.right = (int32_t)corners[0].x;
    region.top = region.bottom = (int32_t)corners[0].y;
    for (const Point& c : corners) {
        region.left = std::min(region.left, (int32_t)c.x);
        region.right = std::max(region.right, (int32_t)c.x);
        region.top = std::min(region.top, (int32_t)c.y);
        region.bottom = std::max(region.bottom, (int32_t)c.y);
    }
}

// The corners of a camera's view area in room space, in the order of the
// turned-view corners: the clip square taken back through the inverse
// view-projection.
void CameraCorners(const CCamera& camera, Point (&corners)[4]) {
    float m[16];
    camera.GetInvViewProjMatrix(m);
    const float clip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        const float cx = clip[i][0], cy = clip[i][1];
        // The clip point has depth 0, so the matrix elements 8 to 11 drop out.
        float x = cx * m[0] + cy * m[4] + m[12];
        float y = cx * m[1] + cy * m[5] + m[13];
        const float w = cx * m[3] + cy * m[7] + m[15];
        // A projection with perspective gives a w other than 1 and needs the division; a w of 0 is
        // left undivided.
        if (w != 0.0f && w != 1.0f) {
            x /= w;
            y /= w;
        }
        // A degenerate camera has no area to speak of.
        if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0f;
        // Truncation goes towards zero: 3.7 becomes 3 and -3.7 becomes -3.
        corners[i] = Point{std::trunc(x), std::trunc(y)};
    }
}

ViewRegion RegionOfView(const RoomView& view) {
    ViewRegion region;
    region.present = true;
    if (g_IsVersion2) {
        // A visible view without its camera still gets a region, a single point at the origin with
        // no winding, so almost any instance is outside it.
        const Point none[4] = {};
        CCamera* camera = g_CameraManager.GetCamera(view.cameraId);
        if (!camera) {
            SetTurnedCorners(region, none);
            return region;
        }
        // The inverse matrix read by CameraCorners is only current after a pending update.
        if (camera->IsDirty()) camera->Update();
        Point corners[4];
        CameraCorners(*camera, corners);
        SetTurnedCorners(region, corners);
        return region;
    }
    const float w = view.wview, h = view.hview;
    if (view.angle <= VIEW_TURNED_ANGLE) {
        // Both edges are rounded from their own sums, not the width added to a rounded left edge.
        // Turned corners are truncated instead.
        region.left = (int32_t)std::lround(view.xview);
        region.top = (int32_t)std::lround(view.yview);
        region.right = (int32_t)std::lround(view.xview + w);
        region.bottom = (int32_t)std::lround(view.yview + h);
        return region;
    }
    // The view turns about its centre. A 200 by 100 view at (0,0) turned 90 degrees has its centre
    // at (100,50) and corners (150,150), (150,-50), (50,-50) and (50,150), so its rectangle runs
    // from 50 to 150 across and -50 to 150 down.
    const float cx = view.xview + w / 2, cy = view.yview + h / 2;
    const auto a = (float)std::sin(view.angle * DEGREES_TO_RADIANS);
    const auto b = (float)std::cos(view.angle * DEGREES_TO_RADIANS);
    auto corner = [](float px, float py) { return Point{std::trunc(px), std::trunc(py)}; };
    const Point corners[4] = {
        corner(cx - b * w / 2 + a * h / 2, cy + a * w / 2 + b * h / 2),
        corner(cx + b * w / 2 + a * h / 2, cy - a * w / 2 + b * h / 2),
        corner(cx + b * w / 2 - a * h / 2, cy - a * w / 2 - b * h / 2),
        corner(cx - b * w / 2 - a * h / 2, cy + a * w / 2 - b * h / 2),
    };
    SetTurnedCorners(region, corners);
    return region;
}

void BoxCorners(const CInstance* instance, Point (&box)[4]) {
    const auto l = (float)instance->bbox_left, t = (float)instance->bbox_top;
    const auto r = (float)instance->bbox_right, b = (float)instance->bbox_bottom;
    box[0] = {l, t};
    box[1] = {r, t};
    box[2] = {r, b};
    box[3] = {l, b};
}

// Boxes that only touch the rectangle do not miss it.
bool BoxMissesRect(const CInstance* i, const ViewRegion& region) {
    return i->bbox_right < region.left || i->bbox_left > region.right || i->bbox_bottom < region.top ||
           i->bbox_top > region.bottom;
}

// Raised once for each departure: outside_room remembers that the event was sent and is cleared
// when the instance is found inside again.
void OutsideRoomPass(const CRoom& room) {
    const float w = (float)room.width, h = (float)room.height;
    WalkListed(EVENT_OTHER, OTHER_OUTSIDE_ROOM, BeginPass(), [&](CInstance* inst) {
        bool inside;
        if (HasShape(inst)) {
            RefreshBox(inst);
            // Any overlap or touch is inside. In a room 640 wide, a box whose left side is at 640
            // is still inside and one at 641 is outside.
            inside = inst->bbox_right >= 0 && inst->bbox_left <= room.width && inst->bbox_bottom >= 0 &&
                     inst->bbox_top <= room.height;
        } else {
            inside = inst->x >= 0 && inst->x <= w && inst->y >= 0 && inst->y <= h;
        }
        if (inside) {
            inst->outside_room = 0;
            return;
        }
        if (inst->outside_room == 0) PerformEventOn(inst, inst, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
        // Set after the event, even if the event moved the instance back; the next step's pass
        // then finds it inside and clears the mark.
        inst->outside_room = 1;
    });
}

// Unlike the outside event this keeps no memory, so it is raised on each step in which the box
// sticks out, including when it lies wholly outside the room.
void BoundaryPass(const CRoom& room) {
    const float w = (float)room.width, h = (float)room.height;
    WalkListed(EVENT_OTHER, OTHER_BOUNDARY, BeginPass(), [&](CInstance* inst) {
        bool touches;
        if (HasShape(inst)) {
            RefreshBox(inst);
            touches = !(inst->bbox_left >= 0 && inst->bbox_right <= room.width && inst->bbox_top >= 0 &&
                        inst->bbox_bottom <= room.height);
        } else {
            touches = inst->x < 0 || inst->x > w || inst->y < 0 || inst->y > h;
        }
        if (touches) PerformEventOn(inst, inst, EVENT_OTHER, OTHER_BOUNDARY);
    });
}

// Without a shape the instance's position stands in for its box. The rectangle is tried first, and
// the corners only for what it does not reject.
bool OutsideRegion(CInstance* inst, const ViewRegion& region) {
    if (!HasShape(inst)) {
        const Point p{inst->x, inst->y};
        if (p.x < (float)region.left || p.x > (float)region.right || p.y < (float)region.top ||
            p.y > (float)region.bottom)
            return true;
        return region.UsesCorners() && !region.ContainsPoint(p);
    }
    RefreshBox(inst);
    if (BoxMissesRect(inst, region)) return true;
    if (!region.UsesCorners()) return false;
    Point box[4];
    BoxCorners(inst, box);
    return region.SeparatedFrom(box);
}

// Whether the box overlaps the region without lying strictly inside it.
bool OnRegionBoundary(CInstance* inst, const ViewRegion& region) {
    RefreshBox(inst);
    if (BoxMissesRect(inst, region)) return false;
    if (region.UsesCorners()) {
        Point box[4];
        BoxCorners(inst, box);
        return !region.SeparatedFrom(box) && !region.StrictlyHolds(box);
    }
    // A box that just touches a side is on the boundary: with the region's right side at 640, a
    // box ending at 640 counts and one ending at 639 does not on that side.
    return !(inst->bbox_right < region.right && inst->bbox_left > region.left && inst->bbox_bottom < region.bottom &&
             inst->bbox_top > region.top);
}

void ViewPasses(const CRoom& room) {
    if (!room.viewsEnabled) return;
    // The regions are worked out before any event of these passes runs, so a view moved by such an
    // event is judged at its old place until the next step.
    ViewRegion regions[ROOM_SLOT_COUNT];
    for (int32_t v = 0; v < ROOM_SLOT_COUNT; ++v)
        if (room.views[v].visible) regions[v] = RegionOfView(room.views[v]);

    Pass pass = BeginPass();
    for (int32_t v = 0; v < ROOM_SLOT_COUNT; ++v) {
        if (!regions[v].present) continue;
        WalkListed(EVENT_OTHER, OTHER_OUTSIDE_VIEW + v, pass, [&](CInstance* inst) {
            if (OutsideRegion(inst, regions[v])) PerformEventOn(inst, inst, EVENT_OTHER, OTHER_OUTSIDE_VIEW + v);
        });
    }
    // A new pass, so instances made by the outside-view events can take part in the boundary
    // events. Within each half the views share one pass.
    pass = BeginPass();
    for (int32_t v = 0; v < ROOM_SLOT_COUNT; ++v) {
        if (!regions[v].present) continue;
        WalkListed(EVENT_OTHER, OTHER_BOUNDARY_VIEW + v, pass, [&](CInstance* inst) {
            if (HasShape(inst) && OnRegionBoundary(inst, regions[v]))
                PerformEventOn(inst, inst, EVENT_OTHER, OTHER_BOUNDARY_VIEW + v);
        });
    }
}

}  // namespace

void HandleStep(int32_t subtype) {
    ProfileScope section(PROFILE_HANDLE_STEP);
    PerformOnListed(EVENT_STEP, subtype);
}

// Subtypes outside these ranges are ignored. Networking, 68, is among them because it goes through
// PerformNetworkingEvent.
void PerformAsyncEvent(int32_t subtype) {
    const bool raised = (subtype >= 60 && subtype <= 64) || subtype == 67 || (subtype >= 69 && subtype <= 75);
    if (!raised) return;
    WalkListed(EVENT_OTHER, subtype, BeginPass(), [=](CInstance* instance) {
        PerformEvent(instance, instance, instance->object_index, EVENT_OTHER, subtype);
    });
}

void PerformNetworkingEvent(bool direct) {
    constexpr int32_t NETWORKING = 68;
    WalkListed(EVENT_OTHER, NETWORKING, BeginPass(), [=](CInstance* instance) {
        if (direct)
            PerformEvent(instance, instance, instance->object_index, EVENT_OTHER, NETWORKING);
        else
            PerformEventOn(instance, instance, EVENT_OTHER, NETWORKING);
    });
}

void HandleAlarm() {
    ProfileScope section(PROFILE_HANDLE_ALARM);
    // One pass for all alarms, so an instance made by an alarm event does not count down until the
    // next call.
    const Pass pass = BeginPass();
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) {
        WalkListed(EVENT_ALARM, a, pass, [a](CInstance* inst) {
            // An alarm at 1 drops to 0 and fires; at 0 it drops to -1, where it rests. Only
            // objects listed for alarm a are counted down. As the alarms go in order, alarm 0's
            // event setting alarm 3 to 1 makes it fire in this same call if the object is listed
            // for it.
            if (inst->alarm[a] >= 0) --inst->alarm[a];
            if (inst->alarm[a] == 0) PerformEventOn(inst, inst, EVENT_ALARM, a);
        });
    }
}

void HandleTimelines() {
    const Pass pass = BeginPass();
    if (!g_pCurrentRoom) return;
    // Timelines have no event list, so this walks the room's active instances instead.
    g_pCurrentRoom->activeInstances.ForEach([pass](CInstance* inst) {
        if (TakesPart(inst, pass) && inst->timeline_running) AdvanceTimeline(inst);
    });
}

void PerformKeyboardEvent(int32_t key) { PerformOnListed(EVENT_KEYBOARD, key); }
void PerformKeyPressEvent(int32_t key) { PerformOnListed(EVENT_KEYPRESS, key); }
void PerformKeyReleaseEvent(int32_t key) { PerformOnListed(EVENT_KEYRELEASE, key); }

// For a single key the order is held, press, release. A press also counts as held, so a quick tap
// between steps still raises the keyboard event.
void HandleKeyboard() {
    // Scanning starts above subtypes 0 and 1, which are kept for "no key" and "any key" below.
    constexpr int32_t FIRST_KEY = 8;
    bool anyHeld = false, anyPressed = false, anyReleased = false;
    for (int32_t k = FIRST_KEY; k < IO_KEY_COUNT; ++k) {
        if (IO_KeyHeld(k) || IO_KeyPressed(k)) {
            PerformKeyboardEvent(k);
            anyHeld = true;
        }
        if (IO_KeyPressed(k)) {
            PerformKeyPressEvent(k);
            anyPressed = true;
        }
        if (IO_KeyReleased(k)) {
            PerformKeyReleaseEvent(k);
            anyReleased = true;
        }
    }
    // Subtype 1 is "any key", 0 "no key".
    PerformKeyboardEvent(anyHeld ? 1 : 0);
    // Exactly one of the two subtypes is raised for each kind of event, whether or not a key was
    // used.
    PerformKeyPressEvent(anyPressed ? 1 : 0);
    PerformKeyReleaseEvent(anyReleased ? 1 : 0);
}

void PerformGlobalMouseEvent(int32_t subtype) { PerformOnListed(EVENT_MOUSE, subtype); }

void PerformMouseEventAtPointer(int32_t subtype) {
    WalkListed(EVENT_MOUSE, subtype, BeginPass(), [=](CInstance* inst) {
        if (PointerInside(inst)) PerformEventOn(inst, inst, EVENT_MOUSE, subtype);
    });
}

void HandleMouseEnterLeave() {
    // Works in two phases: the states of all listed instances are updated first, then the events
    // are raised, so an event that moves instances cannot change who enters or leaves in this
    // step.
    const Pass pass = BeginPass();
    auto update = [pass](CInstance* inst) {
        // The stamp marks the instance as updated, so one listed for both
        // events is updated once.
        if (inst->destroyed || inst->deactivated || inst->create_stamp >= pass.stamp) return;
        // The raised stamp is still below those of the two passes that follow, so the marked
        // instances take part in them.
        inst->create_stamp = pass.stamp;
        const int32_t inside = PointerInside(inst) ? 1 : MOUSE_STATE_OUTSIDE;
        // With outside as 2, the bit the leave test reads: going from outside to inside gives 2 ^
        // 1 = 3, then 3 * 4 + 1 = 13, which passes the enter test. Staying inside gives 0 * 4 + 1
        // = 1 and passes neither.
        inst->mouse_state = ((inside ^ (inst->mouse_state & 3)) * 4) | inside;
    };
    VisitListedInstances(EVENT_MOUSE, MOUSE_ENTER, update);
    VisitListedInstances(EVENT_MOUSE, MOUSE_LEAVE, update);

    WalkListed(EVENT_MOUSE, MOUSE_ENTER, BeginPass(), [](CInstance* inst) {
        if ((inst->mouse_state & (MOUSE_STATE_CHANGED_IN | 1)) == (MOUSE_STATE_CHANGED_IN | 1))
            PerformEventOn(inst, inst, EVENT_MOUSE, MOUSE_ENTER);
    });
    WalkListed(EVENT_MOUSE, MOUSE_LEAVE, BeginPass(), [](CInstance* inst) {
        if ((inst->mouse_state & (MOUSE_STATE_CHANGED_OUT | 2)) == (MOUSE_STATE_CHANGED_OUT | 2))
            PerformEventOn(inst, inst, EVENT_MOUSE, MOUSE_LEAVE);
    });
}

// --- Gestures ---

namespace {

constexpr int32_t GESTURE_GLOBAL_OFFSET = 64;

// The instances under a window point whose objects have code for one of the
// kinds; an instance is listed once.
std::vector<int32_t> GestureInstancesAt(std::initializer_list<int32_t> kinds, int32_t windowX, int32_t windowY) {
    const Pass pass = BeginPass();
    int32_t roomX = 0, roomY = 0;
    Window_ToRoom(windowX, windowY, roomX, roomY);
    std::vector<int32_t> ids;
    for (int32_t kind : kinds) {
        WalkListed(EVENT_GESTURE, kind, pass, [&](CInstance* inst) {
            if (std::find(ids.begin(), ids.end(), inst->id) != ids.end()) return;
            RefreshBox(inst);
            if (inst->CollisionPoint((float)roomX, (float)roomY, true)) ids.push_back(inst->id);
        });
    }
    return ids;
}

}  // namespace

// Each queued event goes to its listed instances, then to every instance
// with the global gesture event, with async_load set to its map.
void Gesture_DeliverEvents() {
    for (const GestureEvent& event : Gesture_Events()) {
        const Pass pass = BeginPass();
        g_AsyncLoad = event.map;
        {
            EventPass local(EVENT_GESTURE, event.kind);
            for (int32_t id : event.instances) {
                CInstance* inst = Instance_FindById(id);
                // Checked again at delivery: since it was listed, the instance may have been
                // destroyed or deactivated, or have an object without this event.
                if (inst && TakesPart(inst, pass) && inst->object && inst->object->HasEvent(EVENT_GESTURE, event.kind))
                    local.PerformOn(inst);
            }
        }  // the local pass ends before the global one begins
        EventPass global(EVENT_GESTURE, GESTURE_GLOBAL_OFFSET + event.kind);
        WalkListed(EVENT_GESTURE, GESTURE_GLOBAL_OFFSET + event.kind, pass,
                   [&](CInstance* inst) { global.PerformOn(inst); });
        g_AsyncLoad = -1;
    }
}

void HandleMouse() {
    ProfileScope section(PROFILE_HANDLE_MOUSE);
    // Nothing is updated while the window is hidden, so no mouse events are raised and the stored
    // positions stay.
    if (!g_WindowVisible) return;
    if (g_IsVersion2) {
        // Gestures come before the pointer position is refreshed; they find their instances
        // through the window points handed to GestureInstancesAt.
        Gesture_Update((uint64_t)FrameClock_Current().Now(), GestureInstancesAt);
        Gesture_DeliverEvents();
    }
    // The old position must be saved before the new one replaces it, and the new one must be in
    // place before the button and enter/leave events test it.
    PreviousMousePositionX = MousePositionX;
    PreviousMousePositionY = MousePositionY;
    MousePositionX = Window_DeviceRoomX(0);
    MousePositionY = Window_DeviceRoomY(0);
    // The held events come before the presses here and after them in version 2, so the order in
    // which one click's events reach an instance depends on the game's version.
    if (!g_IsVersion2) HeldButtonEvents();
    for (int32_t b = 1; b <= IO_BUTTONS_PER_DEVICE; ++b) {
        if (!IO_ButtonPressed(b, 0)) continue;
        // Button 1 gives 4 at the pointer, then the global press 12, then its own global 53.
        // Releases follow the same pattern with 7, 13 and 56.
        PerformMouseEventAtPointer(b + 3);
        PerformGlobalMouseEvent(MOUSE_GLOBAL_PRESS);
        PerformGlobalMouseEvent(52 + b);
    }
    if (g_IsVersion2) HeldButtonEvents();
    for (int32_t b = 1; b <= IO_BUTTONS_PER_DEVICE; ++b) {
        if (!IO_ButtonReleased(b, 0)) continue;
        PerformMouseEventAtPointer(b + 6);
        PerformGlobalMouseEvent(MOUSE_GLOBAL_RELEASE);
        PerformGlobalMouseEvent(55 + b);
    }
    HandleMouseEnterLeave();
    // The wheel has only global events; where the pointer stands does not matter.
    if (IO_WheelUp(0)) PerformGlobalMouseEvent(MOUSE_WHEEL_UP);
    if (IO_WheelDown(0)) PerformGlobalMouseEvent(MOUSE_WHEEL_DOWN);
}

void PerformJoystickEvent(int32_t subtype) { PerformOnListed(EVENT_MOUSE, subtype); }

// Null puts the host's reader back.
void Joystick_SetReader(JoystickReader reader) { s_joystickReader = reader ? reader : HostJoystick; }

void Joystick_ScanPresent() {
    // Relies on the survey having run; before that the flag is false and no joystick is probed.
    if (!JoystickEventsWanted) return;
    JoystickReading reading{};
    for (int32_t j = 0; j < 2; ++j) {
        if (s_joystickReader(j, &reading)) JoystickPresence |= 1u << j;
        else JoystickPresence &= ~(1u << j);
    }
}

void Joystick_Reset() {
    HostJoystick_CloseAll();
    s_joystickSurveyDone = false;
    JoystickEventsWanted = false;
    // Drops both presence bits and asks for a scan, so the next HandleJoystick surveys the objects
    // and probes the devices anew. A reader given to Joystick_SetReader stays.
    JoystickPresence = JOYSTICK_SCAN_DUE;
}

void HandleJoystick() {
    if (g_RunSwitches.noDirectInput || !JoystickEventsAreWanted()) return;
    if (JoystickPresence & JOYSTICK_SCAN_DUE) {
        JoystickPresence &= ~JOYSTICK_SCAN_DUE;
        Joystick_ScanPresent();
    }
    constexpr int32_t FIRST_SUBTYPE[2] = {16, 31};
    for (int32_t j = 0; j < 2; ++j) {
        JoystickReading reading{};
        // A joystick that was present but cannot be read now raises nothing, and its presence bit
        // stays, so it is tried again on the next step.
        if ((JoystickPresence & (1u << j)) && s_joystickReader(j, &reading)) JoystickEvents(reading, FIRST_SUBTYPE[j]);
    }
}

void HandleOther() {
    ProfileScope section(PROFILE_HANDLE_OTHER);
    if (!g_pCurrentRoom) return;
    const CRoom& room = *g_pCurrentRoom;
    // The room events run first, so a view they move is already at its new place when ViewPasses
    // works out the regions.
    OutsideRoomPass(room);
    BoundaryPass(room);
    ViewPasses(room);
}
