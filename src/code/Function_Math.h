// Math built-ins.
#pragma once

// Enters the group's built-ins into the registry.
void InitMathFunctions();

// The tolerance of real comparisons and of property lookups by value;
// math_set_epsilon changes it.
inline double g_MathEpsilon = 1e-10;
