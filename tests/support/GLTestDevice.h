// The GL device the drawing tests draw on: a hidden offscreen window with a
// device over it, made once per suite and kept for the whole test binary.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/Window.h"
#include "host/gpu/gl/GLDevice.h"

inline gpu::PresentParameters GLTestParameters(uint32_t width, uint32_t height) {
    gpu::PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    return params;
}

// Does nothing when *device is already open.
inline void OpenGLTestDevice(const char* title, uint32_t width, uint32_t height, HostWindow** window,
                             gpu::Device** device) {
    if (*device) return;
    Host_UseOffscreenVideo();
    *window = Host_CreateWindow(title, int(width), int(height), true);
    ASSERT_NE(*window, nullptr);
    std::string error;
    *device = gpu::CreateGLDevice(*window, GLTestParameters(width, height), &error).release();
    ASSERT_NE(*device, nullptr) << error;
}
