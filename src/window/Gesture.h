// Gestures from the pointers held down: taps (with tap counting), double
// taps, drags and flicks of one finger; pinches and rotations of two. Each update tracks devices 0-9 whose button
// 1 is held, runs the recognisers and queues gesture events (type 13, kind
// 0-12) with their maps and the instances fixed when they are queued.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

enum GestureKind : int32_t {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP = 1,
    GESTURE_DRAG_START = 2,
    GESTURE_DRAGGING = 3,
    GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5,
    GESTURE_PINCH_START = 6,
    GESTURE_PINCH_IN = 7,
    GESTURE_PINCH_OUT = 8,
    GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10,
    GESTURE_ROTATING = 11,
    GESTURE_ROTATE_END = 12,
};

struct GestureEvent {
    int32_t kind;
    int32_t map;  // a ds_map, destroyed at the start of the next update
    std::vector<int32_t> instances;
};

// The instance ids at a window point whose objects have code for one of the kinds.
using GestureInstanceFinder = std::function<std::vector<int32_t>(std::initializer_list<int32_t> kinds, int32_t x, int32_t y)>;

// One update at the clock's microseconds; the finder builds the instance lists.
void Gesture_Update(uint64_t now, const GestureInstanceFinder& finder);
// The events queued by the last update, in order.
const std::vector<GestureEvent>& Gesture_Events();
// Frees every touch, recogniser and queued event and starts the ids afresh
// (the run's end).
void GestureList_Clear();
