// The GL device the drawing tests draw on: a hidden offscreen window with a
// device over it, made once per suite and kept for the whole test binary.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/GraphicsOnDevice.h"

// Does nothing when *device is already open.
inline void OpenGLTestDevice(const char* title, uint32_t width, uint32_t height, HostWindow** window,
                             gpu::Device** device) {
    if (*device) return;
    std::string error;
    *device = OpenHiddenGLDevice(title, width, height, window, &error).release();
    ASSERT_NE(*window, nullptr);
    ASSERT_NE(*device, nullptr) << error;
}

// width x height pixels of a render target from its top-left corner, row by
// row, as 32-bit words of that format.
inline std::vector<uint32_t> ReadGLSurface(gpu::Device* device, gpu::Surface* source, uint32_t width,
                                           uint32_t height, gpu::Format format = gpu::Format::A8R8G8B8) {
    std::vector<uint32_t> out(size_t(width) * height);
    gpu::Surface* copy = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, format, gpu::Pool::SystemMem, &copy), gpu::kOk);
    if (!copy) return out;
    EXPECT_EQ(device->GetRenderTargetData(source, copy), gpu::kOk);
    gpu::LockedRect locked;
    EXPECT_EQ(copy->LockRect(&locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&out[size_t(y) * width], static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch, width * 4);
    copy->UnlockRect();
    copy->Release();
    return out;
}

// The back buffer's A8R8G8B8 pixels, row by row (flush the batch first).
inline std::vector<uint32_t> ReadGLBackBuffer(gpu::Device* device, uint32_t width, uint32_t height) {
    gpu::Surface* back = nullptr;
    device->GetBackBuffer(0, &back);
    std::vector<uint32_t> out = ReadGLSurface(device, back, width, height);
    back->Release();
    return out;
}

// The same for a side x side device.
inline std::vector<uint32_t> ReadGLBackBuffer(gpu::Device* device, uint32_t side) {
    return ReadGLBackBuffer(device, side, side);
}
