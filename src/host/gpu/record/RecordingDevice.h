// A device that logs every call made to it and to its objects, and keeps a
// copy of the vertices of every draw, for tests of the graphics code that
// check what reaches the device. On its own it keeps state and memory only;
// given another device it passes every call on, so the same sequence can be
// both logged and drawn.
#pragma once

#include "host/gpu/Device.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace gpu {

class RecordingDevice final : public Device {
public:
    // One draw as it reached the device.
    struct DrawRecord {
        PrimitiveType type;
        uint32_t primitiveCount;
        uint32_t vertexCount;
        uint32_t stride;
        uint32_t fvf;                  // 0 when a declaration was in charge
        uint64_t declaration;          // serial of the declaration (0: none)
        uint64_t texture;              // serial of the stage-0 texture (0: none)
        std::array<uint32_t, kRenderStateCount> renderStates;
        std::vector<uint8_t> vertices; // vertexCount x stride bytes
    };

    // With a device to pass calls to (null: record only). The caller keeps
    // that device alive longer than this one.
    explicit RecordingDevice(Device* inner = nullptr,
                             const PresentParameters& params = PresentParameters{});
    ~RecordingDevice() override;

    const DeviceTrace& Calls() const { return calls_; }
    // The calls as text lines, "Name(arg, arg)".
    std::vector<std::string> CallText() const;
    const std::vector<DrawRecord>& Draws() const { return draws_; }
    void ClearLog();
    // What TestCooperativeLevel answers from now on when recording alone
    // (a lost device, a device to reset).
    void SetCooperativeLevel(DeviceResult result) { cooperativeLevel_ = result; }

    DeviceResult TestCooperativeLevel() override;
    DeviceResult Reset(const PresentParameters& params) override;
    DeviceResult BeginScene() override;
    DeviceResult EndScene() override;
    DeviceResult Present() override;
    DeviceResult GetDeviceCaps(DeviceCaps* caps) override;
    DeviceResult GetRasterStatus(uint32_t swapChain, RasterStatus* status) override;

    DeviceResult SetRenderState(RenderState state, uint32_t value) override;
    DeviceResult GetRenderState(RenderState state, uint32_t* value) override;
    DeviceResult SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
    DeviceResult SetTextureStageState(uint32_t stage, TextureStageState state,
                                      uint32_t value) override;
    DeviceResult SetTransform(TransformType type, const Matrix& matrix) override;
    DeviceResult GetTransform(TransformType type, Matrix* matrix) override;
    DeviceResult SetViewport(const Viewport& viewport) override;
    DeviceResult GetViewport(Viewport* viewport) override;
    DeviceResult SetScissorRect(const Rect& rect) override;
    DeviceResult SetMaterial(const Material& material) override;
    DeviceResult SetLight(uint32_t index, const Light& light) override;
    DeviceResult LightEnable(uint32_t index, bool enable) override;
    DeviceResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;

    DeviceResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                    VertexBuffer** buffer) override;
    DeviceResult CreateVertexDeclaration(const VertexElement* elements, uint32_t count,
                                         VertexDeclaration** declaration) override;
    DeviceResult SetFVF(uint32_t fvf) override;
    DeviceResult SetVertexDeclaration(VertexDeclaration* declaration) override;
    DeviceResult SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                 uint32_t stride) override;
    DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                               uint32_t primitiveCount) override;
    DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                 const void* vertices, uint32_t stride) override;
    // Recorded as the triangle list it draws.
    DeviceResult DrawQuadList(uint32_t startVertex, uint32_t quadCount) override;

    DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               Format format, Pool pool, Texture** texture) override;
    DeviceResult CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                    uint32_t multiSample, bool lockable,
                                    Surface** surface) override;
    DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                           uint32_t multiSample, bool discard,
                                           Surface** surface) override;
    DeviceResult CreateOffscreenPlainSurfaceOver(uint32_t width, uint32_t height, Format format,
                                                 void* memory, Surface** surface) override;
    DeviceResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format,
                                             Pool pool, Surface** surface) override;
    DeviceResult SetTexture(uint32_t stage, Texture* texture) override;
    DeviceResult SetRenderTarget(uint32_t index, Surface* surface) override;
    DeviceResult GetRenderTarget(uint32_t index, Surface** surface) override;
    DeviceResult SetDepthStencilSurface(Surface* surface) override;
    DeviceResult GetDepthStencilSurface(Surface** surface) override;
    DeviceResult GetBackBuffer(uint32_t index, Surface** surface) override;
    DeviceResult UpdateTexture(Texture* source, Texture* destination) override;
    DeviceResult GetRenderTargetData(Surface* renderTarget, Surface* destination) override;
    DeviceResult StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                             const Rect* destinationRect, TextureFilter filter) override;

    // Programmable stages: register files kept as written; recording alone,
    // shaders are objects of no code.
    DeviceResult CreateShader(ShaderStage stage, const ShaderCode& code, Shader** shader,
                              std::string* messages = nullptr) override;
    DeviceResult LinkShaders(Shader* vertex, Shader* pixel, std::string* messages = nullptr) override;
    DeviceResult SetShader(ShaderStage stage, Shader* shader) override;
    DeviceResult SetShaderConstantF(ShaderStage stage, uint32_t start, const float* values,
                                    uint32_t registers) override;
    DeviceResult SetShaderConstantI(ShaderStage stage, uint32_t start, const int32_t* values,
                                    uint32_t registers) override;
    DeviceResult SetShaderConstantB(ShaderStage stage, uint32_t start, const int32_t* values,
                                    uint32_t count) override;
    const float* ShaderFloats(ShaderStage stage, uint32_t reg) const { return shaderFloats_[uint32_t(stage)][reg]; }
    const int32_t* ShaderInts(ShaderStage stage, uint32_t reg) const { return shaderInts_[uint32_t(stage)][reg]; }
    int32_t ShaderBool(ShaderStage stage, uint32_t reg) const { return shaderBools_[uint32_t(stage)][reg]; }
    Shader* CurrentShader(ShaderStage stage) const { return shaders_[uint32_t(stage)]; }
    // The light last set at an index.
    const Light& LightAt(uint32_t index) const { return lights_[index]; }

    // Used by the recorded objects.
    uint32_t SerialFor(const DeviceObject* inner) { return inner ? inner->Serial() : ++serial_; }
    void Forget(DeviceObject* inner) { wrappers_.erase(inner); }

private:
    class RecordedBuffer;
    class RecordedDeclaration;
    class RecordedSurface;
    class RecordedTexture;
    friend class RecordedTexture;

    RecordedSurface* WrapSurface(Surface* inner, const SurfaceDesc& desc);
    void MakeBackBuffer();
    // Wraps a surface the inner device handed out (with its reference).
    DeviceResult WrapInner(DeviceResult result, Surface** surface);
    void Record(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices,
                uint32_t stride);

    Device* inner_;
    DeviceResult cooperativeLevel_ = kOk;
    PresentParameters params_;
    DeviceTrace calls_;
    std::vector<DrawRecord> draws_;
    uint32_t serial_ = 0;
    std::unordered_map<DeviceObject*, DeviceObject*> wrappers_;  // inner object -> ours

    std::array<uint32_t, kRenderStateCount> renderStates_{};
    Matrix transforms_[3];
    Viewport viewport_;
    uint32_t fvf_ = 0;
    RecordedDeclaration* declaration_ = nullptr;
    RecordedBuffer* source_ = nullptr;
    uint32_t sourceOffset_ = 0;
    uint32_t sourceStride_ = 0;
    std::array<RecordedTexture*, kMaxSamplers> textures_{};
    std::array<RecordedSurface*, 4> targets_{};
    RecordedSurface* depthStencil_ = nullptr;
    RecordedSurface* backBuffer_ = nullptr;
    RecordedSurface* autoDepth_ = nullptr;
    std::array<Light, kMaxLights> lights_{};
    Shader* shaders_[2] = {nullptr, nullptr};
    float shaderFloats_[2][kVertexFloatRegisters][4] = {};
    int32_t shaderInts_[2][kIntRegisters][4] = {};
    int32_t shaderBools_[2][kBoolRegisters] = {};
};

}  // namespace gpu
