#include "window/Gesture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"
#include "host/SystemInfo.h"
#include "window/Gesture_Settings.h"
#include "window/Input.h"
#include "window/Window_View.h"

namespace {

constexpr float UNKNOWN_PIXELS_PER_INCH = 96.0f;
constexpr int32_t FINISHED = -1;

enum class Type { UNKNOWN, TAP, DOUBLE_TAP, DRAG };

// One finger followed from its press: what it is taken for so far.
struct Recogniser {
    Type type;
    int32_t id;
    int32_t device;
    int32_t state = 0;
    uint64_t startTime, lastUpdate;
    int32_t view = -1;
    int32_t x = 0, y = 0, previousX = 0, previousY = 0, moveX = 0, moveY = 0;
    int32_t startX = 0, startY = 0;
    int32_t tapCount = 0;
    uint64_t lastTapTime = 0;
    std::vector<int32_t> instances;  // a drag's, for all its events
};

std::vector<std::unique_ptr<Recogniser>> g_Active;
std::vector<GestureEvent> g_Events;
int32_t g_NextGestureId = 0;

bool Held(int32_t device) { return IO_ButtonDown(1, device); }

// The display's pixels per inch, read once an update.
float g_PixelsPerInchX = UNKNOWN_PIXELS_PER_INCH, g_PixelsPerInchY = UNKNOWN_PIXELS_PER_INCH;

void ReadPixelsPerInch() {
    float x = 0, y = 0;
    const bool known = Host_DisplayDPI(&x, &y);
    g_PixelsPerInchX = known && x > 0 ? x : UNKNOWN_PIXELS_PER_INCH;
    g_PixelsPerInchY = known && y > 0 ? y : UNKNOWN_PIXELS_PER_INCH;
}

double Inches(double dx, double dy) { return std::hypot(dx / g_PixelsPerInchX, dy / g_PixelsPerInchY); }

bool MovedAtMost(const Recogniser& r, double inches) { return Inches(r.moveX, r.moveY) <= inches; }

bool WithinTime(uint64_t now, uint64_t since, int64_t limit) { return (int64_t)(now - since) <= limit; }

void TrackPointer(Recogniser& r) {
    r.previousX = r.x;
    r.previousY = r.y;
    r.x = g_GameInput.pointerX[r.device];
    r.y = g_GameInput.pointerY[r.device];
    r.moveX = r.x - r.previousX;
    r.moveY = r.y - r.previousY;
    if (r.view == -1) r.view = Window_ViewAtPosition(r.x, r.y);
}

void RoomPoint(const Recogniser& r, int32_t x, int32_t y, int32_t& roomX, int32_t& roomY) {
    if (r.view != -1) {
        Window_ViewToRoom(r.view, x, y, roomX, roomY);
    } else {
        Window_ToRoom(x, y, roomX, roomY);
    }
}

void GuiPoint(int32_t x, int32_t y, float& guiX, float& guiY) {
    const float* m = g_WindowToGuiMatrix;
    guiX = m[0] * (float)x + m[4] * (float)y + m[12];
    guiY = m[1] * (float)x + m[5] * (float)y + m[13];
}

int32_t MakeEventMap(const Recogniser& r, int32_t x, int32_t y, int32_t px, int32_t py) {
    int32_t roomX, roomY, roomPX, roomPY;
    RoomPoint(r, x, y, roomX, roomY);
    RoomPoint(r, px, py, roomPX, roomPY);
    float guiX, guiY, guiPX, guiPY;
    GuiPoint(x, y, guiX, guiY);
    GuiPoint(px, py, guiPX, guiPY);
    const int32_t map = DsMap_CreateWith(0);
    DsMap_AddReal(map, "gesture", r.id);
    DsMap_AddReal(map, "touch", r.device);
    DsMap_AddReal(map, "posX", roomX);
    DsMap_AddReal(map, "posY", roomY);
    DsMap_AddReal(map, "rawposX", x);
    DsMap_AddReal(map, "rawposY", y);
    DsMap_AddReal(map, "guiposX", guiX);
    DsMap_AddReal(map, "guiposY", guiY);
    DsMap_AddReal(map, "diffX", roomX - roomPX);
    DsMap_AddReal(map, "diffY", roomY - roomPY);
    DsMap_AddReal(map, "rawdiffX", x - px);
    DsMap_AddReal(map, "rawdiffY", y - py);
    DsMap_AddReal(map, "guidiffX", guiX - guiPX);
    DsMap_AddReal(map, "guidiffY", guiY - guiPY);
    return map;
}

int32_t Queue(int32_t kind, int32_t map, std::vector<int32_t> instances) {
    g_Events.push_back({kind, map, std::move(instances)});
    return map;
}

// A tap event at the point with its count.
void QueueTap(const Recogniser& r, int32_t x, int32_t y, int32_t count, const GestureInstanceFinder& finder) {
    const int32_t map = Queue(GESTURE_TAP, MakeEventMap(r, x, y, x, y), finder({GESTURE_TAP}, x, y));
    DsMap_AddReal(map, "tapcount", count);
}

Recogniser& Append(Type type, const Recogniser& from, uint64_t now, int32_t x, int32_t y, int32_t startX, int32_t startY) {
    auto made = std::make_unique<Recogniser>(Recogniser{type, g_NextGestureId++, from.device});
    made->startTime = made->lastUpdate = now;
    made->x = made->previousX = x;
    made->y = made->previousY = y;
    made->startX = startX;
    made->startY = startY;
    made->view = from.view;
    g_Active.push_back(std::move(made));
    return *g_Active.back();
}

void UpdateUnknown(Recogniser& r, uint64_t now) {
    TrackPointer(r);
    if (Held(r.device)) {
        if (WithinTime(now, r.startTime, g_GestureSettings.dragTime) && MovedAtMost(r, g_GestureSettings.dragDistance))
            return;
        Append(Type::DRAG, r, now, r.startX, r.startY, r.startX, r.startY);
    } else {
        Append(Type::TAP, r, now, r.x, r.y, r.startX, r.startY);
    }
    r.state = FINISHED;
}

bool NearStart(const Recogniser& r) {
    return Inches(r.x - r.startX, r.y - r.startY) <= g_GestureSettings.doubleTapDistance;
}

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
    QueueTap(r, r.x, r.y, 1, finder);
    r.state = FINISHED;
}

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
    if (!g_GestureSettings.tapCount) {
        Append(Type::DRAG, r, now, r.startX, r.startY, r.startX, r.startY);
        QueueTap(r, r.startX, r.startY, 1, finder);
    }
    r.state = FINISHED;
}

// Inches per second of the last movement, each component truncated to whole
// pixels per second first; 0 when no time passed.
double FlickSpeed(const Recogniser& r, uint64_t now) {
    const double seconds = (double)(now - r.lastUpdate) / 1000000.0;
    if (seconds <= 0) return 0;
    const double vx = std::trunc((r.x - r.previousX) / seconds), vy = std::trunc((r.y - r.previousY) / seconds);
    return Inches(vx, vy);
}

void UpdateDrag(Recogniser& r, uint64_t now, const GestureInstanceFinder& finder) {
    TrackPointer(r);
    if (r.state == 0) {
        r.instances = finder({GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK}, r.startX, r.startY);
        Queue(GESTURE_DRAG_START, MakeEventMap(r, r.startX, r.startY, r.startX, r.startY), r.instances);
        r.state = 1;
        return;
    }
    if (!Held(r.device)) {
        const bool flick = FlickSpeed(r, now) > g_GestureSettings.flickSpeed;
        const int32_t map = Queue(GESTURE_DRAG_END, MakeEventMap(r, r.x, r.y, r.previousX, r.previousY), r.instances);
        DsMap_AddReal(map, "isflick", flick ? 1 : 0);
        if (flick) {
            for (int32_t id : finder({GESTURE_FLICK}, r.x, r.y))
                if (std::find(r.instances.begin(), r.instances.end(), id) == r.instances.end()) r.instances.push_back(id);
            Queue(GESTURE_FLICK, MakeEventMap(r, r.x, r.y, r.previousX, r.previousY), r.instances);
        }
        r.state = FINISHED;
        return;
    }
    if (r.moveX != 0 || r.moveY != 0)
        Queue(GESTURE_DRAGGING, MakeEventMap(r, r.x, r.y, r.previousX, r.previousY), r.instances);
}

void Run(Recogniser& r, uint64_t now, const GestureInstanceFinder& finder) {
    switch (r.type) {
    case Type::UNKNOWN: UpdateUnknown(r, now); break;
    case Type::TAP:
        if (g_GestureSettings.tapCount) {
            UpdateTapCounted(r, now, finder);
        } else {
            UpdateTapUncounted(r, now, finder);
        }
        break;
    case Type::DOUBLE_TAP: UpdateDoubleTap(r, now, finder); break;
    case Type::DRAG: UpdateDrag(r, now, finder); break;
    }
}

void ClearEvents() {
    for (const GestureEvent& event : g_Events) DsMap_Destroy(event.map);
    g_Events.clear();
}

bool DeviceInUse(int32_t device) {
    return std::any_of(g_Active.begin(), g_Active.end(), [&](const auto& r) { return r->device == device; });
}

}  // namespace

void Gesture_Update(uint64_t now, const GestureInstanceFinder& finder) {
    ClearEvents();
    ReadPixelsPerInch();
    // Recognisers appended by a promotion run in this same walk.
    for (size_t i = 0; i < g_Active.size(); ++i) {
        Run(*g_Active[i], now, finder);
        g_Active[i]->lastUpdate = now;
    }
    std::erase_if(g_Active, [](const auto& r) { return r->state == FINISHED; });
    for (int32_t device = 0; device < IO_DEVICE_COUNT; ++device) {
        if (!Held(device) || DeviceInUse(device)) continue;
        auto made = std::make_unique<Recogniser>(Recogniser{Type::UNKNOWN, g_NextGestureId++, device});
        made->startTime = made->lastUpdate = now;
        made->x = made->previousX = made->startX = g_GameInput.pointerX[device];
        made->y = made->previousY = made->startY = g_GameInput.pointerY[device];
        g_Active.push_back(std::move(made));
    }
}

const std::vector<GestureEvent>& Gesture_Events() { return g_Events; }

void GestureList_Clear() {
    ClearEvents();
    g_Active.clear();
}
