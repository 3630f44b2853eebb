// The core script library group: math, trigonometry, points and vectors, the
// math epsilon, typeof and the random built-ins; its registration also enters
// the kind tests, the array built-ins and the string built-ins.
#pragma once

#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"

// Pi rounded to single precision: the degree conversions use it.
constexpr double PI_SINGLE = 3.1415927410125732;

// Degrees to radians with the single-precision pi.
double DegToRad(double degrees);
// The direction from (x1, y1) to (x2, y2) in degrees, counter-clockwise on a
// screen whose y axis points down.
float PointDirection(float x1, float y1, float x2, float y2);
// The components of a vector of that length and direction; a value just
// beyond a whole number snaps to it.
float LengthDirX(float length, float direction);
float LengthDirY(float length, float direction);

// math_set_epsilon: accepts [0, 1), where 0 stores 1e-11; ignores the rest.
void Math_SetEpsilon(double epsilon);
// Back to the tolerance a run starts with: a game's setting is its own.
void Math_ResetEpsilon();
