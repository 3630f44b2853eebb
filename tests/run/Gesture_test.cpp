// One-finger gestures from device 0's button 1 and pointer, step by step on
// a clock the test moves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/DS_Map.h"
#include "base/RValue.h"
#include "window/Gesture.h"
#include "window/Gesture_Settings.h"
#include "window/Input.h"

namespace {

// One queued event, flattened for comparison. The defaulted equality takes in the kind, the whole
// number map and the instance list in order, so a key too many fails a test just as a missing one
// does: a GESTURE_FLICK that also carried "isflick" would not match.
struct Seen {
    int32_t kind;
    std::map<std::string, double> numbers;
    std::vector<int32_t> instances;
    bool operator==(const Seen&) const = default;
};

class Gestures : public ::testing::Test {
protected:
    // The settings and the gesture list are globals that outlive a test, so both start fresh here.
    // The test that turns tapCount off relies on this to keep its change out of the next one.
    void SetUp() override {
        g_GestureSettings = GestureSettings{};
        GestureList_Clear();
    }
    // The input state is global too. Both fingers are lifted, since a button left held would look
    // like a press already under way to the next test.
    void TearDown() override {
        GestureList_Clear();
        Pointer(false, 0, 0);
        Pointer(false, 0, 0, 1);
    }
    static void Pointer(bool held, int32_t x, int32_t y, int32_t device = 0) {
        // Buttons lie in one array with a block per device, and this index is the first of the
        // device's block: 0 for device 0, IO_BUTTONS_PER_DEVICE for device 1.
        g_GameInput.buttonHeld[device * IO_BUTTONS_PER_DEVICE] = held ? 1 : 0;
        g_GameInput.pointerX[device] = x;
        g_GameInput.pointerY[device] = y;
    }
    // One update `ms` milliseconds after the last; the kinds and the wanted keys of what it queued.
    std::vector<Seen> Step(int64_t ms, bool held, int32_t x, int32_t y) {
        Pointer(held, x, y);
        return Update(ms);
    }
    // Two fingers on devices 0 and 1; only the two-finger events are kept.
    std::vector<Seen> TwoStep(int64_t ms, int32_t ax, int32_t ay, int32_t bx, int32_t by, bool held = true) {
        Pointer(held, ax, ay);
        Pointer(held, bx, by, 1);
        std::vector<Seen> seen = Update(ms);
        // Depends on how the kinds are numbered: a pinch or rotation kind below
        // GESTURE_PINCH_START would be dropped here and the two-finger tests would miss it.
        std::erase_if(seen, [](const Seen& s) { return s.kind < GESTURE_PINCH_START; });
        return seen;
    }
    // Advances the clock in microseconds, so 20 ms adds 20000. The pointers must be placed before
    // this call, because Gesture_Update is handed just the time and the instance lookup.
    std::vector<Seen> Update(int64_t ms) {
        now += (uint64_t)ms * 1000;
        // Instance ids stand for the kinds asked, so lists show what they were built for.
        Gesture_Update(now, [](std::initializer_list<int32_t> kinds, int32_t, int32_t) {
            return std::vector<int32_t>(kinds.begin(), kinds.end());
        });
        std::vector<Seen> seen;
        for (const GestureEvent& event : Gesture_Events()) {
            Seen s{event.kind, {}, event.instances};
            CDS_Map* map = DsMap_Get(event.map);
            // A key the event's map lacks is left out, not stored as 0, so a comparison can tell
            // an absent tapcount from a zero one.
            for (const char* key : {"tapcount", "isflick", "rawposX", "rawdiffX", "relativescale", "absolutescale",
                                    "relativeangle", "rawmidpointX", "touch2"})
                if (auto* entry = map->Find(RValue::String(key))) s.numbers[key] = entry->value.val;
            seen.push_back(s);
        }
        return seen;
    }
    uint64_t now = 1000000;
};

using Events = std::vector<Seen>;

TEST_F(Gestures, AQuickPressAndReleaseIsOneTapCountedOne) {
    EXPECT_EQ(Step(0, true, 50, 60), Events{});
    EXPECT_EQ(Step(50, false, 50, 60),
              (Events{{GESTURE_TAP, {{"tapcount", 1}, {"rawposX", 50}, {"rawdiffX", 0}}, {GESTURE_TAP}}}));
    // A further 200 ms with the button up shows that the tap is not queued a second time.
    EXPECT_EQ(Step(200, false, 50, 60), Events{});
}

TEST_F(Gestures, TwoQuickTapsCountOneAndTwoAndMakeADoubleTap) {
    Step(0, true, 50, 50);
    EXPECT_EQ(Step(30, false, 50, 50).size(), 1u);
    EXPECT_EQ(Step(30, true, 51, 50), Events{});
    // The release yields both events, the counted tap first. The double tap carries no tapcount.
    EXPECT_EQ(Step(30, false, 51, 50),
              (Events{{GESTURE_TAP, {{"tapcount", 2}, {"rawposX", 51}, {"rawdiffX", 0}}, {GESTURE_TAP}},
                      {GESTURE_DOUBLE_TAP, {{"rawposX", 51}, {"rawdiffX", 0}}, {GESTURE_DOUBLE_TAP}}}));
}

TEST_F(Gestures, WithoutTapCountingASecondPressIsADoubleTapOnly) {
    g_GestureSettings.tapCount = false;
    Step(0, true, 50, 50);
    EXPECT_EQ(Step(30, false, 50, 50), Events{});  // the tap waits for a second press
    EXPECT_EQ(Step(30, true, 50, 50), Events{});
    EXPECT_EQ(Step(30, false, 50, 50), (Events{{GESTURE_DOUBLE_TAP, {{"rawposX", 50}, {"rawdiffX", 0}}, {GESTURE_DOUBLE_TAP}}}));
}

TEST_F(Gestures, HoldingStillPastTheDragTimeStartsADrag) {
    Step(0, true, 20, 20);
    EXPECT_EQ(Step(100, true, 20, 20), Events{});
    // The pointer has not moved, so time alone starts the drag: 100 ms after the press was too
    // soon, 200 ms is enough.
    const Events started = Step(100, true, 20, 20);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].kind, GESTURE_DRAG_START);
    EXPECT_EQ(started[0].instances,
              (std::vector<int32_t>{GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK}));
}

TEST_F(Gestures, AFastReleaseAfterADragEndsItAsAFlick) {
    const std::vector<int32_t> dragList = {GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK};
    Step(0, true, 0, 0);
    // The start event reports where the finger went down, x 0, and not the 100 it has reached; the
    // dragging event after it reports the current place.
    EXPECT_EQ(Step(20, true, 100, 0), (Events{{GESTURE_DRAG_START, {{"rawposX", 0}, {"rawdiffX", 0}}, dragList}}));
    EXPECT_EQ(Step(20, true, 200, 0), (Events{{GESTURE_DRAGGING, {{"rawposX", 200}, {"rawdiffX", 100}}, dragList}}));
    EXPECT_EQ(Step(20, true, 200, 0), Events{});  // held still: nothing
    // The last step covers 100 pixels in 20 ms. The drag end comes first and already says it is a
    // flick, then the flick follows with the same position and difference.
    EXPECT_EQ(Step(20, false, 300, 0),
              (Events{{GESTURE_DRAG_END, {{"isflick", 1}, {"rawposX", 300}, {"rawdiffX", 100}}, dragList},
                      {GESTURE_FLICK, {{"rawposX", 300}, {"rawdiffX", 100}}, dragList}}));
}

TEST_F(Gestures, ASlowReleaseAfterADragIsNoFlick) {
    Step(0, true, 0, 0);
    Step(20, true, 100, 0);
    // One pixel per second from here on, so the fast first step must not make the release count as
    // a flick.
    Step(1000, true, 101, 0);
    const Events ended = Step(1000, false, 102, 0);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, GESTURE_DRAG_END);
    EXPECT_EQ(ended[0].numbers.at("isflick"), 0);
}

TEST_F(Gestures, TwoFingersMovingApartPinchOut) {
    EXPECT_EQ(TwoStep(0, 300, 100, 400, 100), Events{});
    EXPECT_EQ(TwoStep(20, 200, 100, 500, 100), Events{});  // recognised now, started next update
    const Events started = TwoStep(20, 150, 100, 550, 100);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].kind, GESTURE_PINCH_START);
    EXPECT_EQ(started[0].numbers.at("relativescale"), 1);
    // Midway between x 150 and x 550.
    EXPECT_EQ(started[0].numbers.at("rawmidpointX"), 350);
    EXPECT_EQ(started[0].numbers.at("touch2"), 1);
    EXPECT_EQ(started[0].instances,
              (std::vector<int32_t>{GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END}));
    const Events out = TwoStep(20, 100, 100, 600, 100);  // 400 pixels apart, then 500
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, GESTURE_PINCH_OUT);
    EXPECT_NEAR(out[0].numbers.at("relativescale"), 500.0 / 400.0, 1e-5);
    EXPECT_NEAR(out[0].numbers.at("absolutescale"), 500.0 / 400.0, 1e-5);
    EXPECT_EQ(TwoStep(20, 100, 100, 600, 100), Events{});  // still: nothing
    // The gap shrinks from 500 to 450 pixels, which turns the same pinch inward without a new
    // start event.
    const Events in = TwoStep(20, 150, 100, 600, 100);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].kind, GESTURE_PINCH_IN);
    const Events ended = TwoStep(20, 150, 100, 600, 100, false);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, GESTURE_PINCH_END);
}

TEST_F(Gestures, ARotationThroughTheWrapOfTheAngleKeepsSmallPositiveTurns) {
    // B circles A one way, two degrees a step, through straight below A where
    // the angle wraps from just under a full turn to just over none.
    constexpr double RADIUS = 1000;
    const auto place = [&](double degrees, int64_t ms) {
        const double r = degrees / 57.29577951308232;
        // Rounding to whole pixels shifts B by up to about 0.7 pixel, or 0.04 degrees at this
        // radius. Two such errors stay within the 0.1 allowed on a turn; a much smaller radius
        // would not.
        return TwoStep(ms, 0, 0, (int32_t)std::lround(RADIUS * std::sin(r)), (int32_t)std::lround(RADIUS * std::cos(r)));
    };
    std::vector<double> turns;
    bool started = false;
    for (int k = 0; k <= 30; ++k) {
        for (const Seen& s : place(-30 + 2 * k, k == 0 ? 0 : 20)) {
            if (s.kind == GESTURE_ROTATE_START) started = true;
            if (s.kind == GESTURE_ROTATING) turns.push_back(s.numbers.at("relativeangle"));
        }
    }
    EXPECT_TRUE(started);
    // Straight below is k = 15, which leaves k = 16 to 30, fifteen steps. Without this check the
    // loop after it would pass on an empty list.
    ASSERT_GE(turns.size(), 15u);  // the steps after the one that crossed below A
    for (double turn : turns) EXPECT_NEAR(turn, 2.0, 0.1);
}

}  // namespace
