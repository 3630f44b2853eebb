// One frame of batched drawing as the drawing benchmarks run it: clear, draw,
// flush the batch, end the scene, then read one pixel back so the GPU has
// finished the frame before the next one starts. BenchGraphics puts the
// graphics subsystem on such a device.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/gpu/Device.h"
#include "support/GraphicsOnDevice.h"

// A 64 x 64 texture of distinct texels made straight on the device.
inline gpu::Texture* DistinctDeviceTexture(gpu::Device* device) {
    gpu::Texture* texture = nullptr;
    device->CreateTexture(64, 64, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, &texture);
    gpu::LockedRect locked;
    texture->LockRect(0, &locked, nullptr, 0);
    const std::vector<uint32_t> texels = DistinctTexels(64 * 64);
    std::memcpy(locked.bits, texels.data(), texels.size() * 4);
    texture->UnlockRect(0);
    return texture;
}

// Reads one pixel of the back buffer back, so the GPU has finished the frame
// before the next one starts.
class PixelReadBack {
public:
    // Takes the back buffer and makes the one-pixel surfaces.
    void Open(gpu::Device* device) {
        device_ = device;
        device->GetBackBuffer(0, &back_);
        device->CreateRenderTarget(1, 1, gpu::Format::A8R8G8B8, 0, false, &pixelTarget_);
        device->CreateOffscreenPlainSurface(1, 1, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, &pixelCopy_);
    }

    // After the frame's scene has ended; the pixel read (0 when none was).
    uint32_t Read() {
        gpu::Rect corner{0, 0, 1, 1};
        device_->StretchRect(back_, &corner, pixelTarget_, nullptr, gpu::TextureFilter::Point);
        device_->GetRenderTargetData(pixelTarget_, pixelCopy_);
        gpu::LockedRect locked;
        uint32_t pixel = 0;
        if (pixelCopy_->LockRect(&locked, nullptr, 0) == gpu::kOk && locked.bits) {
            std::memcpy(&pixel, locked.bits, sizeof pixel);
            pixelCopy_->UnlockRect();
        }
        return pixel;
    }

    // Releases the surfaces; call before the device goes.
    void Close() {
        for (gpu::Surface** surface : {&pixelCopy_, &pixelTarget_, &back_}) {
            if (*surface) (*surface)->Release();
            *surface = nullptr;
        }
    }

private:
    gpu::Device* device_ = nullptr;
    gpu::Surface *back_ = nullptr, *pixelTarget_ = nullptr, *pixelCopy_ = nullptr;
};

class BatchFrame {
public:
    void Open(gpu::Device* device) {
        device_ = device;
        readBack_.Open(device);
    }

    template <class Draw>
    void Run(Draw draw) {
        const int32_t drawsBefore = g_DrawCallCount;
        device_->BeginScene();
        device_->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
        draw();
        GraphicsFlush();
        draws_ += g_DrawCallCount - drawsBefore;
        GR_BatchEndFrame();
        device_->EndScene();
        framesReadBack_ += (readBack_.Read() >> 24) != 0;
    }

    // Call before the device goes.
    void Close() { readBack_.Close(); }
    // The device draws the batch made in all frames so far: what a
    // benchmark reads back to check that its frames drew.
    int64_t Draws() const { return draws_; }
    // The frames that read an opaque pixel back (the clear is opaque).
    int64_t FramesReadBack() const { return framesReadBack_; }

private:
    gpu::Device* device_ = nullptr;
    PixelReadBack readBack_;
    int64_t draws_ = 0;
    int64_t framesReadBack_ = 0;
};

// The graphics subsystem on a width x height GL device of its own, with a
// BatchFrame to draw in.
class BenchGraphics {
public:
    // False when no GL device can be made.
    bool Open(uint32_t width, uint32_t height, WhiteTexture white = WhiteTexture::Make) {
        width_ = width;
        height_ = height;
        device_ = OpenHiddenGLDevice("bench", width, height, &window_);
        if (!device_) return false;
        StartGraphicsOnDevice(device_.get(), width, height, white);
        frame_.Open(device_.get());
        return true;
    }

    void UseIdentityWorld() { ::UseIdentityWorld(width_, height_); }

    template <class Draw>
    void Frame(Draw draw) {
        frame_.Run(draw);
    }
    int64_t Draws() const { return frame_.Draws(); }
    int64_t FramesReadBack() const { return frame_.FramesReadBack(); }

    // Takes the subsystem off the device and closes it; freeOwn as for
    // StopGraphicsOnDevice.
    template <class FreeOwn>
    void Close(FreeOwn freeOwn) {
        frame_.Close();
        StopGraphicsOnDevice(freeOwn);
        device_.reset();
        if (window_) Host_DestroyWindow(window_);
        window_ = nullptr;
    }
    void Close() {
        Close([] {});
    }

private:
    uint32_t width_ = 0, height_ = 0;
    HostWindow* window_ = nullptr;
    std::unique_ptr<gpu::Device> device_;
    BatchFrame frame_;
};
