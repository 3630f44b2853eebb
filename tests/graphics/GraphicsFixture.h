// The graphics subsystem started over a recording device, so tests see
// every call that reaches the device.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Console.h"
#include "graphics/DrawColour.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/RenderState.h"
#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/gpu/record/RecordingDevice.h"

namespace graphics_test {

// Creation attempts the factory saw, and how many of them it refuses.
struct FactoryLog {
    std::vector<gpu::PresentParameters> attempts;
    int refusals = 0;
    gpu::RecordingDevice* made = nullptr;
};
inline FactoryLog& Factory() {
    static FactoryLog log;
    return log;
}

inline std::unique_ptr<gpu::Device> RecordingFactory(HostWindow*, const gpu::PresentParameters& params,
                                                     std::string* error) {
    FactoryLog& log = Factory();
    log.attempts.push_back(params);
    if (int(log.attempts.size()) <= log.refusals) {
        if (error) *error = "refused";
        return nullptr;
    }
    auto device = std::make_unique<gpu::RecordingDevice>(nullptr, params);
    log.made = device.get();
    return device;
}

// Collects what a console prints while it lives.
class ConsoleCapture {
public:
    explicit ConsoleCapture(tagIConsole*& console) : slot_(console), saved_(console) { console = &capture_; }
    ~ConsoleCapture() { slot_ = saved_; }
    std::string Text() const { return capture_.Text() ? capture_.Text() : ""; }

private:
    tagIConsole*& slot_;
    tagIConsole* saved_;
    TErrStreamConsole capture_;
};

class GraphicsTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        Host_UseOffscreenVideo();
        Factory() = FactoryLog{};
        GR_SetDeviceFactory(RecordingFactory);
        g_DeviceOptions = GR_DeviceOptions{};
        GR_SetVertexBufferMethod(0);
        GR_SetBatchOneUsePool(false);
        g_BatchState.ringCapacity = 294912;
        ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
        device_ = Factory().made;
        ASSERT_NE(device_, nullptr);
        device_->ClearLog();
    }

    void TearDown() override {
        if (g_FrameDepth == 1) End_Frame(false);
        GR_Shutdown();
        GR_SetDeviceFactory(nullptr);
        g_SyncState = GR_SyncState{};
    }

    // Names of the calls logged since the last ClearLog, those of one name.
    std::vector<gpu::DeviceCall> CallsNamed(const std::string& name) const {
        std::vector<gpu::DeviceCall> out;
        for (const gpu::DeviceCall& call : device_->Calls())
            if (call.name == name) out.push_back(call);
        return out;
    }

    // A frame begun for 2D primitives: default circle precision, opaque
    // black, an empty call log.
    void StartPrimitiveFrame() {
        GR_InitCirclePrecision();
        g_DrawColour = 0xFF000000u;
        g_DrawAlpha = 255;
        Start_Frame();
        device_->ClearLog();
    }

    // A triangle list of count vertices, coloured by their index.
    void AddTriangles(int count, const GR_DeviceTexture* texture = nullptr) {
        auto* v = static_cast<BatchVertex*>(GR_AllocVertices(PRIMITIVE_TRIANGLELIST, texture, FVF_TEXTURED_VERTEX, count));
        for (int i = 0; i < count; ++i) v[i] = BatchVertex{float(i), float(i), 0, uint32_t(i), 0, 0};
    }

    gpu::RecordingDevice* device_ = nullptr;
};

}  // namespace graphics_test
