// What turns pointer movement into gestures: times in microseconds,
// distances in inches of the screen, angles in degrees. Set by the
// gesture_* built-ins, read by the recognisers.
#pragma once
#include <cstdint>

struct GestureSettings {
    int64_t dragTime = 160000;
    double dragDistance = 0.1;
    double flickSpeed = 2.0;
    int64_t doubleTapTime = 100000;
    double doubleTapDistance = 0.1;
    double pinchDistance = 0.1;
    double pinchAngleTowards = 45;
    double pinchAngleAway = 45;
    double pinchOppositionAngle = 45;  // fixed
    int64_t rotateTime = 160000;
    double rotateAngle = 5;
    bool tapCount = true;
};
extern GestureSettings g_GestureSettings;
