/*
 * Turns held pointers into tap, double tap, drag, flick, pinch and rotate events, each with a data
 * map and a list of instances. Gesture_Update drives it: it drops the last events, samples the
 * touches, runs the active recognisers, starts one for each newly held device and finally looks
 * for finger pairs. A one-finger gesture begins as UNKNOWN and is handed on by appending a
 * recogniser of the next type and finishing the old one. Pinch and rotate recognisers refer to two
 * touches by id and read their sample histories. All state sits in s_gesture, and the queued
 * events last until the next update or GestureList_Clear.
 */
#include "window/Gesture.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"
#include "host/SystemInfo.h"
#include "io/AsyncMap.h"
#include "window/Gesture_Settings.h"
#include "window/Input.h"
#include "window/Window_View.h"

namespace {

// Stands in when the display's density is not known, so that distances in inches can still be
// worked out.
constexpr float UNKNOWN_PIXELS_PER_INCH = 96.0f;
// A recogniser in this state stays in the list for the rest of the walk and is removed by
// Gesture_Update afterwards.
constexpr int32_t FINISHED = -1;

enum class Type { UNKNOWN, TAP, DOUBLE_TAP, DRAG, PINCH, ROTATE };

// One sample is added per update, so this bounds how far back Turns can look: at 60 updates a
// second, a little over one second.
constexpr size_t TOUCH_SAMPLES = 64;
constexpr double PI = 3.14159265358979323846;
constexpr double DEGREES_PER_RADIAN = 57.2957763671875;

// One finger followed from its press: what it is taken for so far.
struct Recogniser {
    Type type;
    int32_t id;
    int32_t device;
    // 0 until the first step is done; what 1 and 2 mean depends on the type, and FINISHED ends any
    // of them.
    int32_t state = 0;
    // In microseconds, as the division in FlickSpeed shows.
    uint64_t startTime = 0, lastUpdate = 0;
    int32_t view = -1;
    // Window pixels. The move is the step since the last update, not the distance from the start.
    int32_t x = 0, y = 0, previousX = 0, previousY = 0, moveX = 0, moveY = 0;
    int32_t startX = 0, startY = 0;
    int32_t tapCount = 0;
    uint64_t lastTapTime = 0;
    std::vector<int32_t> instances{};  // a drag's, for all its events
    // Two fingers: the touches, the midpoint fixed at the start, the
    // separation in inches (pinch) or the angle in radians (rotation).
    int32_t touchA = -1, touchB = -1;
    float pivotX = 0, pivotY = 0;
    double initial = 0, last = 0, accumulated = 0;
};

struct TouchSample {
    uint64_t time;
    int32_t x, y;
    float inchX, inchY;
};

// One held pointer's recent history, oldest first.
struct Touch {
    int32_t device;
    int32_t id;
    // Kept apart from the samples, whose oldest entries are dropped, because PinchesApart measures
    // the whole movement since the press.
    TouchSample first;
    std::deque<TouchSample> samples;
    // An ended touch stays for one more update, so that a pinch or rotation can still report where
    // its fingers were.
    bool ended = false;
    uint64_t endTime = 0;
    // A touch is created with its first sample and trimming leaves the newest, so there is at
    // least one to return.
    const TouchSample& Latest() const { return samples.back(); }
    bool MovedLast() const {
        if (samples.size() < 2) return false;
        const TouchSample& a = samples[samples.size() - 2];
        return a.x != samples.back().x || a.y != samples.back().y;
    }
};

// The touches and gestures of the running game and their next ids.
struct GestureRun {
    std::vector<Touch> touches;
    int32_t nextTouchId = 0;
    // Held by pointer because Append adds to this list while a recogniser in it is running; the
    // reference in use must survive the growth.
    std::vector<std::unique_ptr<Recogniser>> active;
    std::vector<GestureEvent> events;
    int32_t nextGestureId = 0;
    // The display's pixels per inch, read once an update.
    float pixelsPerInchX = UNKNOWN_PIXELS_PER_INCH, pixelsPerInchY = UNKNOWN_PIXELS_PER_INCH;
};
GestureRun s_gesture;

bool Held(int32_t device) { return IO_ButtonDown(1, device); }

void ReadPixelsPerInch() {
    float x = 0, y = 0;
    const bool known = Host_DisplayDPI(&x, &y);
    // A density of zero or less is treated as unknown, which keeps the divisions by it valid.
    s_gesture.pixelsPerInchX = known && x > 0 ? x : UNKNOWN_PIXELS_PER_INCH;
    s_gesture.pixelsPerInchY = known && y > 0 ? y : UNKNOWN_PIXELS_PER_INCH;
}

// Each axis is scaled by its own density before the length is taken: at 96 pixels per inch on
// both, 96 by 48 pixels is about 1.12 inches.
double Inches(double dx, double dy) { return std::hypot(dx / s_gesture.pixelsPerInchX, dy / s_gesture.pixelsPerInchY); }

// Tests only the movement since the last update. A slow creep can pass it at each update, and then
// the time limit decides.
bool MovedAtMost(const Recogniser& r, double inches) { return Inches(r.moveX, r.moveY) <= inches; }

// The limit itself still counts as within. The signed cast makes a start later than now a negative
// age, which also passes.
bool WithinTime(uint64_t now, uint64_t since, int64_t limit) { return (int64_t)(now - since) <= limit; }

// Must run once per update: a second call would find the pointer where it left it and wipe out the
// move.
void TrackPointer(Recogniser& r) {
    r.previousX = r.x;
    r.previousY = r.y;
    r.x = g_GameInput.pointerX[r.device];
    r.y = g_GameInput.pointerY[r.device];
    r.moveX = r.x - r.previousX;
    r.moveY = r.y - r.previousY;
    // The first view found under the pointer is kept, so a gesture that wanders into another view
    // still converts through the one it began in.
    if (r.view == -1) r.view = Window_ViewAtPosition(r.x, r.y);
}

void RoomPoint(const Recogniser& r, int32_t x, int32_t y, int32_t& roomX, int32_t& roomY) {
    if (r.view != -1) {
        Window_ViewToRoom(r.view, x, y, roomX, roomY);
    } else {
        Window_ToRoom(x, y, roomX, roomY);
    }
}

void GuiPoint(int32_t x, int32_t y, float& guiX, float& guiY) { MouseToGUI((float)x, (float)y, guiX, guiY); }

// The first point is the place reported, the second is the one the differences are taken from.
// Room and GUI differences come from converting both points, so they follow any scaling; passing
// one point twice gives zeros.
int32_t MakeEventMap(const Recogniser& r, int32_t x, int32_t y, int32_t px, int32_t py) {
    int32_t roomX, roomY, roomPX, roomPY;
    RoomPoint(r, x, y, roomX, roomY);
    RoomPoint(r, px, py, roomPX, roomPY);
    float guiX, guiY, guiPX, guiPY;
    GuiPoint(x, y, guiX, guiY);
    GuiPoint(px, py, guiPX, guiPY);
    return AsyncMap_Create({{"gesture", r.id},
                            {"touch", r.device},
                            {"posX", roomX},
                            {"posY", roomY},
                            {"rawposX", x},
                            {"rawposY", y},
                            {"guiposX", guiX},
                            {"guiposY", guiY},
                            {"diffX", roomX - roomPX},
                            {"diffY", roomY - roomPY},
                            {"rawdiffX", x - px},
                            {"rawdiffY", y - py},
                            {"guidiffX", guiX - guiPX},
                            {"guidiffY", guiY - guiPY}});
}

// Returns the map so that callers can add entries after queuing. The queue owns it from here and
// ClearEvents destroys it.
int32_t Queue(int32_t kind, int32_t map, std::vector<int32_t> instances) {
    s_gesture.events.push_back({kind, map, std::move(instances)});
    return map;
}

// A tap event at the point with its count.
void QueueTap(const Recogniser& r, int32_t x, int32_t y, int32_t count, const GestureInstanceFinder& finder) {
    const int32_t map = Queue(GESTURE_TAP, MakeEventMap(r, x, y, x, y), finder({GESTURE_TAP}, x, y));
    DsMap_AddReal(map, "tapcount", count);
}

// The new recogniser inherits the device and the view but gets its own gesture id. It joins the
// end of the list, so the walk in Gesture_Update reaches it in the same update.
Recogniser& Append(Type type, const Recogniser& from, uint64_t now, int32_t x, int32_t y, int32_t startX, int32_t startY) {
    auto made = std::make_unique<Recogniser>(Recogniser{type, s_gesture.nextGestureId++, from.device});
    made->startTime = made->lastUpdate = now;
    made->x = made->previousX = x;
    made->y = made->previousY = y;
    made->startX = startX;
    made->startY = startY;
    made->view = from.view;
    s_gesture.active.push_back(std::move(made));
    return *s_gesture.active.back();
}

void UpdateUnknown(Recogniser& r, uint64_t now) {
    TrackPointer(r);
    if (Held(r.device)) {
        if (WithinTime(now, r.startTime, g_GestureSettings.dragTime) && MovedAtMost(r, g_GestureSettings.dragDistance))
            return;
        // Placed at the press point rather than the current one, so the drag start is reported
        // where the finger went down.
        Append(Type::DRAG, r, now, r.startX, r.startY, r.startX, r.startY);
    } else {
        Append(Type::TAP, r, now, r.x, r.y, r.startX, r.startY);
    }
    r.state = FINISHED;
}

bool NearStart(const Recogniser& r) {
    return Inches(r.x - r.startX, r.y - r.startY) <= g_GestureSettings.doubleTapDistance;
}

// Without counting, a tap is held back until no double tap can follow. A second press close by
// within the time passes on to DOUBLE_TAP and queues no tap here.
void UpdateTapUncounted(Recogniser& r, uint64_t now, const GestureInstanceFinder& finder) {
    TrackPointer(r);
    if (WithinTime(now, r.startTime, g_GestureSettings.doubleTapTime)) {
        if (!Held(r.device)) return;
        if (NearStart(r)) {
            Append(Type::DOUBLE_TAP, r, now, r.x, r.y, r.x, r.y);
            r.state = FINISHED;
            return;
        }
    }
    // Reached when the time ran out or the second press landed too far away.
    QueueTap(r, r.x, r.y, 1, finder);
    r.state = FINISHED;
}

// With counting, each tap is reported at once. State 0 reports the first, state 1 waits for
// another press, and state 2 waits for its release. Three quick taps give counts 1, 2 and 3, with
// one double tap recogniser started at the second press.
void UpdateTapCounted(Recogniser& r, uint64_t now, const GestureInstanceFinder& finder) {
    TrackPointer(r);
    switch (r.state) {
    case 0:
        r.tapCount = 1;
        QueueTap(r, r.x, r.y, 1, finder);
        r.lastTapTime = now;
        r.state = 1;
        return;
    case 1:
        if (WithinTime(now, r.lastTapTime, g_GestureSettings.doubleTapTime)) {
            if (!Held(r.device)) return;
            if (NearStart(r)) {
                r.lastTapTime = now;
                r.state = 2;
                // The count rises only on release, so it is still 1 during the second press and
                // later presses start no further double tap.
                if (r.tapCount == 1) Append(Type::DOUBLE_TAP, r, now, r.x, r.y, r.x, r.y);
                return;
            }
        }
        r.state = FINISHED;
        return;
    default:
        if (Held(r.device)) {
            if (WithinTime(now, r.lastTapTime, g_GestureSettings.dragTime) && MovedAtMost(r, g_GestureSettings.dragDistance))
                return;
            // A press held too long or moved too far is no tap, so the series ends and the press
            // becomes a drag.
            Append(Type::DRAG, r, now, r.startX, r.startY, r.startX, r.startY);
            r.state = FINISHED;
            return;
        }
        ++r.tapCount;
        QueueTap(r, r.x, r.y, r.tapCount, finder);
        r.lastTapTime = now;
        r.state = 1;
    }
}

void UpdateDoubleTap(Recogniser& r, uint64_t now, const GestureInstanceFinder& finder) {
    TrackPointer(r);
    if (!Held(r.device)) {
        Queue(GESTURE_DOUBLE_TAP, MakeEventMap(r, r.x, r.y, r.x, r.y), finder({GESTURE_DOUBLE_TAP}, r.x, r.y));
        r.state = FINISHED;
        return;
    }
    if (WithinTime(now, r.startTime, g_GestureSettings.dragTime) && MovedAtMost(r, g_GestureSettings.dragDistance)) return;
    // With counting on, the first tap was already reported and UpdateTapCounted starts the drag
    // itself, so both are done here only without it.
    if (!g_GestureSettings.tapCount) {
        Append(Type::DRAG, r, now, r.startX, r.startY, r.startX, r.startY);
        // The appended drag runs later in the walk, so this tap is queued ahead of its drag start.
        QueueTap(r, r.startX, r.startY, 1, finder);
    }
    r.state = FINISHED;
}

// Inches per second of the last movement, each component truncated to whole
// pixels per second first; 0 when no time passed.
double FlickSpeed(const Recogniser& r, uint64_t now) {
    const double seconds = (double)(now - r.lastUpdate) / 1000000.0;
    if (seconds <= 0) return 0;
    // For example, 3 pixels in 16000 microseconds is 187.5, cut to 187 pixels per second; at 96
    // pixels per inch that is about 1.95 inches per second.
    const double vx = std::trunc((r.x - r.previousX) / seconds), vy = std::trunc((r.y - r.previousY) / seconds);
    return Inches(vx, vy);
}

void UpdateDrag(Recogniser& r, uint64_t now, const GestureInstanceFinder& finder) {
    TrackPointer(r);
    if (r.state == 0) {
        // Looked up once at the press point and then kept, so the same instances get the whole
        // drag even when the pointer leaves them.
        r.instances = finder({GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK}, r.startX, r.startY);
        Queue(GESTURE_DRAG_START, MakeEventMap(r, r.startX, r.startY, r.startX, r.startY), r.instances);
        r.state = 1;
        return;
    }
    if (!Held(r.device)) {
        // Uses lastUpdate, which Gesture_Update moves on only after this call, so the time matches
        // the last pointer step.
        const bool flick = FlickSpeed(r, now) > g_GestureSettings.flickSpeed;
        const int32_t map = Queue(GESTURE_DRAG_END, MakeEventMap(r, r.x, r.y, r.previousX, r.previousY), r.instances);
        DsMap_AddReal(map, "isflick", flick ? 1 : 0);
        if (flick) {
            // Instances under the release point that take flicks join the list without duplicates.
            // The drag end above was queued with its own copy, so they do not receive that one.
            for (int32_t id : finder({GESTURE_FLICK}, r.x, r.y))
                if (std::find(r.instances.begin(), r.instances.end(), id) == r.instances.end()) r.instances.push_back(id);
            Queue(GESTURE_FLICK, MakeEventMap(r, r.x, r.y, r.previousX, r.previousY), r.instances);
        }
        r.state = FINISHED;
        return;
    }
    // A finger held still queues nothing.
    if (r.moveX != 0 || r.moveY != 0)
        Queue(GESTURE_DRAGGING, MakeEventMap(r, r.x, r.y, r.previousX, r.previousY), r.instances);
}

TouchSample SampleOf(int32_t device, uint64_t now) {
    const int32_t x = g_GameInput.pointerX[device], y = g_GameInput.pointerY[device];
    return {now, x, y, (float)(x / s_gesture.pixelsPerInchX), (float)(y / s_gesture.pixelsPerInchY)};
}

// Ended touches go a step after their release; held ones get a sample; new
// presses get a touch.
void TrackTouches(uint64_t now) {
    // Runs first, so a device pressed again gets a new touch with a new id instead of reviving the
    // old one.
    std::erase_if(s_gesture.touches, [](const Touch& t) { return t.ended; });
    for (Touch& touch : s_gesture.touches) {
        if (!Held(touch.device)) {
            // No sample is added on release; the last position held stays the latest one.
            touch.ended = true;
            touch.endTime = now;
            continue;
        }
        touch.samples.push_back(SampleOf(touch.device, now));
        if (touch.samples.size() > TOUCH_SAMPLES) touch.samples.pop_front();
    }
    for (int32_t device = 0; device < IO_DEVICE_COUNT; ++device) {
        if (!Held(device)) continue;
        if (std::any_of(s_gesture.touches.begin(), s_gesture.touches.end(), [&](const Touch& t) { return t.device == device; })) continue;
        const TouchSample first = SampleOf(device, now);
        s_gesture.touches.push_back({device, s_gesture.nextTouchId++, first, {first}});
    }
}

// Null once the touch has been removed. The pointer is good only until TrackTouches next changes
// the list.
const Touch* TouchOf(int32_t id) {
    for (const Touch& touch : s_gesture.touches)
        if (touch.id == id) return &touch;
    return nullptr;
}

bool TwoFinger(const Recogniser& r) { return r.type == Type::PINCH || r.type == Type::ROTATE; }

// The angle of the line from a to b, 0 to 2 pi.
double LineAngle(const TouchSample& a, const TouchSample& b) {
    const double dx = b.inchX - a.inchX, dy = b.inchY - a.inchY;
    const double length = std::hypot(dx, dy);
    if (length == 0) return 0;
    // Measured from the positive y axis: a line along +x gives pi/2 and one along -x gives 3 pi/2.
    // The clamp keeps a ratio rounded past 1 from making acos return NaN.
    const double theta = std::acos(std::clamp(dy / length, -1.0, 1.0));
    return dx < 0 ? 2 * PI - theta : theta;
}

// Brings a difference of angles into the range above -pi up to pi, the shorter way round: 350
// degrees becomes -10.
double Wrapped(double delta) {
    while (delta > PI) delta -= 2 * PI;
    while (delta <= -PI) delta += 2 * PI;
    return delta;
}

// A pair already taken by a recogniser of the type, or split by any two-finger one, is skipped.
bool PairTaken(const Touch& a, const Touch& b, Type type) {
    for (const auto& r : s_gesture.active) {
        if (!TwoFinger(*r)) continue;
        // A pair may carry a pinch and a rotation together, but while fingers A and B are paired,
        // a third finger C cannot pair with either.
        const bool usesA = r->touchA == a.id || r->touchB == a.id, usesB = r->touchA == b.id || r->touchB == b.id;
        if (usesA != usesB || (usesA && r->type == type)) return true;
    }
    return false;
}

// Left in state 0 and added after the walk, so UpdatePair first sees it in the next update and
// queues the start event then.
void AppendPair(Type type, const Touch& a, const Touch& b, uint64_t now) {
    auto made = std::make_unique<Recogniser>(Recogniser{type, s_gesture.nextGestureId++, a.device});
    made->startTime = made->lastUpdate = now;
    made->touchA = a.id;
    made->touchB = b.id;
    s_gesture.active.push_back(std::move(made));
}

// True for fingers moving together as well as apart. It compares each finger's movement since its
// press with the line joining the two, once at least one has gone further than pinchDistance.
bool PinchesApart(const Touch& a, const Touch& b) {
    const double mAx = a.Latest().inchX - a.first.inchX, mAy = a.Latest().inchY - a.first.inchY;
    const double mBx = b.Latest().inchX - b.first.inchX, mBy = b.Latest().inchY - b.first.inchY;
    const double lengthA = std::hypot(mAx, mAy), lengthB = std::hypot(mBx, mBy);
    if (lengthA <= g_GestureSettings.pinchDistance && lengthB <= g_GestureSettings.pinchDistance) return false;
    double sx = b.Latest().inchX - a.Latest().inchX, sy = b.Latest().inchY - a.Latest().inchY;
    const double separation = std::hypot(sx, sy);
    if (separation > 0) {
        sx /= separation;
        sy /= separation;
    } else {
        // Two fingers on one spot have no line between them, so both products below become 0.
        sx = sy = 0;
    }
    // The angles become cosine limits: 45 degrees towards needs a product above 0.707, and 45
    // degrees away one below -0.707.
    const double towards = std::cos(g_GestureSettings.pinchAngleTowards / DEGREES_PER_RADIAN);
    const double away = -std::cos(g_GestureSettings.pinchAngleAway / DEGREES_PER_RADIAN);
    const double opposed = -std::cos(g_GestureSettings.pinchOppositionAngle / DEGREES_PER_RADIAN);
    const auto along = [&](double v) { return v > towards || v < away; };
    // Under a thousandth of an inch counts as still, which also keeps the divisions by these
    // lengths valid.
    const bool stillA = lengthA < 0.001, stillB = lengthB < 0.001;
    const double aDot = stillA ? 0 : (mAx * sx + mAy * sy) / lengthA;
    // Negated because the line runs from a to b; a positive product now means moving towards the
    // other finger for both.
    const double bDot = stillB ? 0 : -(mBx * sx + mBy * sy) / lengthB;
    // When one finger rests, the direction of the other decides alone.
    if (stillA) return !stillB && along(bDot);
    if (stillB) return along(aDot);
    // The cosine between the two movements, -1 for exactly opposite ones. Both fingers moving must
    // oppose each other and at least one must follow the line.
    const double facing = (mAx * mBx + mAy * mBy) / (lengthA * lengthB);
    return facing < opposed && (along(aDot) || along(bDot));
}

// The summed turn of the line between the touches over the rotate time,
// walking both histories back from their latest samples; false when the
// histories do not reach that far back or the turn changed direction.
bool Turns(const Touch& a, const Touch& b, uint64_t now) {
    // Early in the run the subtraction would wrap round, so the window then starts at 0.
    const uint64_t since = now > (uint64_t)g_GestureSettings.rotateTime ? now - g_GestureSettings.rotateTime : 0;
    // The histories are paired from their newest ends, so samples of the same update meet even
    // when one finger was pressed earlier.
    size_t i = a.samples.size() - 1, j = b.samples.size() - 1;
    double sum = 0, previous = LineAngle(a.samples[i], b.samples[j]);
    bool reached = false;
    while (i > 0 && j > 0) {
        if (a.samples[i].time < since && b.samples[j].time < since) {
            reached = true;
            break;
        }
        --i;
        --j;
        const double angle = LineAngle(a.samples[i], b.samples[j]);
        // The walk goes backwards, so the later angle minus the earlier one gives the turn in its
        // real direction.
        const double next = sum + Wrapped(previous - angle);
        if ((sum > 0 && next < 0) || (sum < 0 && next > 0)) break;
        sum = next;
        previous = angle;
    }
    // The loop can stop at the oldest sample without testing its time, so that pair is tested
    // here.
    if (!reached && a.samples[i].time <= since && b.samples[j].time <= since) reached = true;
    return reached && std::fabs(sum) * DEGREES_PER_RADIAN > g_GestureSettings.rotateAngle;
}

void RecognisePairs(uint64_t now) {
    for (Type type : {Type::PINCH, Type::ROTATE}) {
        for (size_t i = 0; i < s_gesture.touches.size(); ++i) {
            for (size_t k = i + 1; k < s_gesture.touches.size(); ++k) {
                const Touch& a = s_gesture.touches[i];
                const Touch& b = s_gesture.touches[k];
                if (a.ended || b.ended || PairTaken(a, b, type)) continue;
                // AppendPair changes only the recogniser list, so the references to the touches
                // stay valid.
                if (type == Type::PINCH ? PinchesApart(a, b) : Turns(a, b, now)) AppendPair(type, a, b, now);
            }
        }
    }
}

// Room, window and GUI places of a point: base X/Y, raw.., gui.., with the suffix.
void AddPlace(int32_t map, const Recogniser& r, const std::string& base, const std::string& suffix, float x, float y) {
    int32_t roomX, roomY;
    RoomPoint(r, (int32_t)x, (int32_t)y, roomX, roomY);
    float guiX, guiY;
    GuiPoint((int32_t)x, (int32_t)y, guiX, guiY);
    // Base "pos" with suffix "1" gives posX1, rawposX1 and guiposX1, and likewise for Y.
    DsMap_AddReal(map, (base + "X" + suffix).c_str(), roomX);
    DsMap_AddReal(map, (base + "Y" + suffix).c_str(), roomY);
    DsMap_AddReal(map, ("raw" + base + "X" + suffix).c_str(), x);
    DsMap_AddReal(map, ("raw" + base + "Y" + suffix).c_str(), y);
    DsMap_AddReal(map, ("gui" + base + "X" + suffix).c_str(), guiX);
    DsMap_AddReal(map, ("gui" + base + "Y" + suffix).c_str(), guiY);
}

// The entries both two-finger kinds share, then the fixed midpoint under its name.
int32_t PairMap(const Recogniser& r, const Touch& a, const Touch& b, const char* middle) {
    const int32_t map = AsyncMap_Create({{"gesture", r.id}, {"touch1", a.device}, {"touch2", b.device}});
    AddPlace(map, r, "pos", "1", (float)a.Latest().x, (float)a.Latest().y);
    AddPlace(map, r, "pos", "2", (float)b.Latest().x, (float)b.Latest().y);
    AddPlace(map, r, middle, "", r.pivotX, r.pivotY);
    return map;
}

void QueuePinch(const Recogniser& r, const Touch& a, const Touch& b, int32_t kind, double relative, double absolute) {
    const int32_t map = Queue(kind, PairMap(r, a, b, "midpoint"), r.instances);
    DsMap_AddReal(map, "relativescale", relative);
    DsMap_AddReal(map, "absolutescale", absolute);
}

void QueueRotate(const Recogniser& r, const Touch& a, const Touch& b, int32_t kind, double relative) {
    const int32_t map = Queue(kind, PairMap(r, a, b, "pivot"), r.instances);
    // Angles are kept in radians and reported in degrees.
    DsMap_AddReal(map, "relativeangle", relative * DEGREES_PER_RADIAN);
    DsMap_AddReal(map, "absoluteangle", r.accumulated * DEGREES_PER_RADIAN);
}

double Separation(const Touch& a, const Touch& b) {
    return std::hypot(b.Latest().inchX - a.Latest().inchX, b.Latest().inchY - a.Latest().inchY);
}

// The first update fixes the midpoint, the view and the instances.
void StartPair(Recogniser& r, const Touch& a, const Touch& b, std::initializer_list<int32_t> kinds,
               const GestureInstanceFinder& finder) {
    r.pivotX = (float)(a.Latest().x + b.Latest().x) / 2.0f;
    r.pivotY = (float)(a.Latest().y + b.Latest().y) / 2.0f;
    r.instances = finder(kinds, (int32_t)r.pivotX, (int32_t)r.pivotY);
    // Taken at the midpoint, since a pair recogniser is created without a view.
    r.view = Window_ViewAtPosition((int32_t)r.pivotX, (int32_t)r.pivotY);
    r.state = 1;
}

void UpdatePair(Recogniser& r, const GestureInstanceFinder& finder) {
    const Touch* a = TouchOf(r.touchA);
    const Touch* b = TouchOf(r.touchB);
    const bool pinch = r.type == Type::PINCH;
    if (r.state == 0 && a && b) {
        if (pinch) {
            StartPair(r, *a, *b, {GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END}, finder);
            r.initial = r.last = Separation(*a, *b);
            QueuePinch(r, *a, *b, GESTURE_PINCH_START, 1, 1);
        } else {
            StartPair(r, *a, *b, {GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END}, finder);
            r.initial = r.last = LineAngle(a->Latest(), b->Latest());
            QueueRotate(r, *a, *b, GESTURE_ROTATE_START, 0);
        }
        return;
    }
    // Covers a finger just released, which can still be reported, and one whose touch is already
    // gone.
    if (!a || !b || a->ended || b->ended) {
        // A touch already removed leaves no place to report: the gesture just ends.
        if (a && b) {
            if (pinch) {
                QueuePinch(r, *a, *b, GESTURE_PINCH_END, 1, 1);
            } else {
                QueueRotate(r, *a, *b, GESTURE_ROTATE_END, 0);
            }
        }
        r.state = FINISHED;
        return;
    }
    if (!a->MovedLast() && !b->MovedLast()) return;
    if (pinch) {
        const double d = Separation(*a, *b);
        // Absolute compares with the start and relative with the last update. Starting at 2
        // inches, from 3 to 3.3 gives 1.65 and 1.1, a pinch out. A start at no distance reports 1.
        const double absolute = r.initial == 0 ? 1 : d / r.initial;
        if (r.last == 0) return;
        const double relative = d / r.last;
        r.last = d;
        if (relative != 1) QueuePinch(r, *a, *b, relative > 1 ? GESTURE_PINCH_OUT : GESTURE_PINCH_IN, relative, absolute);
        return;
    }
    const double theta = LineAngle(a->Latest(), b->Latest());
    if (theta == r.last) return;
    // Wrapping keeps a step across the 0 mark small: from 6.2 to 0.1 radians counts as about
    // +0.18, not -6.1. The sum in accumulated can therefore grow past a full turn.
    const double delta = Wrapped(theta - r.last);
    r.accumulated += delta;
    r.last = theta;
    QueueRotate(r, *a, *b, GESTURE_ROTATING, delta);
}

void Run(Recogniser& r, uint64_t now, const GestureInstanceFinder& finder) {
    switch (r.type) {
    case Type::UNKNOWN: UpdateUnknown(r, now); break;
    case Type::TAP:
        // The setting picks between reporting taps at once with a count and holding them back for
        // a possible double tap.
        if (g_GestureSettings.tapCount) {
            UpdateTapCounted(r, now, finder);
        } else {
            UpdateTapUncounted(r, now, finder);
        }
        break;
    case Type::DOUBLE_TAP: UpdateDoubleTap(r, now, finder); break;
    case Type::DRAG: UpdateDrag(r, now, finder); break;
    case Type::PINCH:
    case Type::ROTATE: UpdatePair(r, finder); break;
    }
}

// The events hold only map ids, so the maps must be destroyed before the list is emptied.
void ClearEvents() {
    for (const GestureEvent& event : s_gesture.events) DsMap_Destroy(event.map);
    s_gesture.events.clear();
}

bool DeviceInUse(int32_t device) {
    return std::any_of(s_gesture.active.begin(), s_gesture.active.end(), [&](const auto& r) {
        // A pair's own device field names just its first finger, so both are found through the
        // touches.
        if (!TwoFinger(*r)) return r->device == device;
        const Touch* a = TouchOf(r->touchA);
        const Touch* b = TouchOf(r->touchB);
        return (a && a->device == device) || (b && b->device == device);
    });
}

}  // namespace

// The density is read before the touches because samples store inches, and the touches are brought
// up to date before the recognisers that look them up. The finder is given event kinds and a
// window position and returns the instances to notify.
void Gesture_Update(uint64_t now, const GestureInstanceFinder& finder) {
    ClearEvents();
    ReadPixelsPerInch();
    TrackTouches(now);
    // Recognisers appended by a promotion run in this same walk.
    for (size_t i = 0; i < s_gesture.active.size(); ++i) {
        Run(*s_gesture.active[i], now, finder);
        s_gesture.active[i]->lastUpdate = now;
    }
    // Removal waits for the end of the walk, so the index stays right and finished recognisers no
    // longer count in DeviceInUse.
    std::erase_if(s_gesture.active, [](const auto& r) { return r->state == FINISHED; });
    for (int32_t device = 0; device < IO_DEVICE_COUNT; ++device) {
        if (!Held(device) || DeviceInUse(device)) continue;
        // Created after the walk, so it is first judged in the next update, against the position
        // and time stored here.
        auto made = std::make_unique<Recogniser>(Recogniser{Type::UNKNOWN, s_gesture.nextGestureId++, device});
        made->startTime = made->lastUpdate = now;
        made->x = made->previousX = made->startX = g_GameInput.pointerX[device];
        made->y = made->previousY = made->startY = g_GameInput.pointerY[device];
        s_gesture.active.push_back(std::move(made));
    }
    RecognisePairs(now);
}

// The list behind the reference is emptied and its maps destroyed by the next update, so events
// must be handled before then.
const std::vector<GestureEvent>& Gesture_Events() { return s_gesture.events; }

void GestureList_Clear() {
    // Must come before the reset, which would drop the map ids without destroying the maps. The
    // reset also restarts touch and gesture ids at 0.
    ClearEvents();
    s_gesture = GestureRun{};
}
