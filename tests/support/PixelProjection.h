// The projection that draws a device's vertices in pixels.
#pragma once

#include "host/gpu/Device.h"

// Pixel-space orthographic projection over a w x h target, y down, with the
// half-pixel shift that puts pixel centres on integers.
inline gpu::Matrix PixelProjection(float w, float h) {
    gpu::Matrix m{};
    m.m[0] = 2.0f / w;
    m.m[5] = -2.0f / h;
    m.m[10] = 1.0f;
    m.m[12] = -1.0f - 1.0f / w;
    m.m[13] = 1.0f + 1.0f / h;
    m.m[15] = 1.0f;
    return m;
}
