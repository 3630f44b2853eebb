// The core math library's shared state.
#pragma once

// The tolerance of real comparisons and of property lookups by value;
// math_set_epsilon changes it.
inline double g_MathEpsilon = 1e-10;
