// One frame of batched drawing as the drawing benchmarks run it: clear, draw,
// flush the batch, end the scene, then read one pixel back so the GPU has
// finished the frame before the next one starts.
#pragma once

#include <memory>

#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/gpu/Device.h"
#include "host/gpu/gl/GLDevice.h"

// A hidden offscreen window of that size with a GL device over it; null when
// no device can be made.
inline std::unique_ptr<gpu::Device> OpenBenchDevice(int width, int height, HostWindow** window) {
    Host_UseOffscreenVideo();
    *window = Host_CreateWindow("bench", width, height, true);
    gpu::PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    return gpu::CreateGLDevice(*window, params, nullptr);
}

class BatchFrame {
public:
    // Takes the back buffer and makes the one-pixel read-back surfaces.
    void Open(gpu::Device* device) {
        device_ = device;
        device->GetBackBuffer(0, &back_);
        device->CreateRenderTarget(1, 1, gpu::Format::A8R8G8B8, 0, false, &pixelTarget_);
        device->CreateOffscreenPlainSurface(1, 1, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, &pixelCopy_);
    }

    template <class Draw>
    void Run(Draw draw) {
        device_->BeginScene();
        device_->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
        draw();
        GraphicsFlush();
        GR_BatchEndFrame();
        device_->EndScene();
        gpu::Rect corner{0, 0, 1, 1};
        device_->StretchRect(back_, &corner, pixelTarget_, nullptr, gpu::TextureFilter::Point);
        device_->GetRenderTargetData(pixelTarget_, pixelCopy_);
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
