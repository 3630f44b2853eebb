// Texture built-ins: texture handles, their UVs and the texture global scale.
#pragma once

#include <cstdint>

struct RValue;

// The result becomes an array of one row holding count reals.
void CreateRealArray(RValue& result, int count, const double* values);

// Enters the group's built-ins into the registry.
void InitTextureFunctions();
