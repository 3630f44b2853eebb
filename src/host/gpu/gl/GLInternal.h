// Classes of the GL device shared by its source files.
#pragma once

#include "host/gpu/Device.h"
#include "host/gpu/Dxt.h"
#include "host/gpu/gl/GLFunctions.h"
#include "host/gpu/gl/GLDevice.h"
#include "host/gpu/gl/GLPrograms.h"
#include "host/gpu/gl/GLShaders.h"

#include <SDL.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gpu::gl {

class GLDevice;

// How a device format lives in GL.
struct PixelLayout {
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    GLenum compressed = 0;     // S3TC internal format when the driver keeps it compressed
    bool opaque = false;       // alpha reads as 1
    bool singleChannel = false;  // green and blue read as 1 too
};
// False for formats the device cannot make.
bool LayoutOf(const GLDevice& device, Format format, PixelLayout* layout);

// Runs make, which has the driver allocate a storage of `bytes` (a texture's
// levels) and fill it at once, with the storage coming from memory backed
// beforehand where that pays. A passing storage (a render target, which a
// game makes and frees as it plays) gets a mapping of its own instead.
void MakeDriverStorage(size_t bytes, bool passing, const std::function<void()>& make);

class GLVertexBuffer final : public VertexBuffer {
public:
    GLVertexBuffer(GLDevice& device, uint32_t serial, uint32_t bytes, uint32_t usage);
    DeviceResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    DeviceResult Unlock() override;
    uint32_t Size() const override { return bytes_; }
    GLuint Name() const { return name_; }
    bool Locked() const { return locked_; }

private:
    ~GLVertexBuffer() override;
    GLDevice& device_;
    GLuint name_ = 0;
    uint32_t bytes_;
    uint32_t usage_;
    bool locked_ = false;
};

class GLVertexDeclaration final : public VertexDeclaration {
public:
    GLVertexDeclaration(uint32_t serial, std::vector<VertexElement> elements)
        : VertexDeclaration(serial), elements_(std::move(elements)) {}
    const std::vector<VertexElement>& Elements() const override { return elements_; }

private:
    std::vector<VertexElement> elements_;
};

class GLTexture;

// A surface: a level of a texture, a render target or depth-stencil buffer
// of its own, or plain system memory.
class GLSurface final : public Surface {
public:
    enum class Kind { TextureLevel, RenderTarget, DepthStencil, Plain };

    GLSurface(GLDevice& device, uint32_t serial, Kind kind, const SurfaceDesc& desc);
    GLSurface(GLDevice& device, uint32_t serial, GLTexture* texture, uint32_t level);
    SurfaceDesc Desc() const override { return desc_; }
    DeviceResult LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    DeviceResult UnlockRect() override;

    Kind SurfaceKind() const { return kind_; }
    // The GL texture and level the surface's colour lives in (0: none).
    GLuint ColorTexture() const;
    GLint ColorLevel() const { return level_; }
    GLuint Renderbuffer() const { return renderbuffer_; }
    // A depth-stencil surface is given its memory when first needed (a draw
    // that tests depth or stencil, or a clear of part of it); a clear of it
    // whole before then is kept and done once the memory is made.
    bool HasStorage() const { return storageMade_; }
    bool MakeStorage();  // false when the driver refuses it
    void KeepClear(std::optional<float> depth, std::optional<uint32_t> stencil);
    std::optional<float> KeptDepth() const { return keptDepth_; }
    std::optional<uint32_t> KeptStencil() const { return keptStencil_; }
    // System-memory pixels (plain surfaces and texture levels kept in memory).
    uint8_t* Memory();
    uint32_t Pitch() const { return FormatPitch(desc_.format, desc_.width); }
    bool Allocate();  // makes the GL object or memory; false on failure
    // Render targets made lockable are read into memory by a lock.
    void SetLockable(bool lockable) { lockable_ = lockable; }
    // Plain surfaces made over the caller's memory use it in place.
    void SetExternalMemory(uint8_t* memory) { external_ = memory; }

private:
    ~GLSurface() override;
    GLDevice& device_;
    Kind kind_;
    SurfaceDesc desc_;
    GLTexture* texture_ = nullptr;  // TextureLevel: the texture, referenced
    GLint level_ = 0;
    GLuint colorTexture_ = 0;
    GLuint renderbuffer_ = 0;
    bool storageMade_ = false;
    std::optional<float> keptDepth_;
    std::optional<uint32_t> keptStencil_;
    std::vector<uint8_t> memory_;
    uint8_t* external_ = nullptr;
    bool locked_ = false;
    bool lockable_ = false;
    Rect lockedRect_{};
    uint32_t lockFlags_ = 0;
};

class GLTexture final : public Texture {
public:
    GLTexture(GLDevice& device, uint32_t serial, uint32_t width, uint32_t height,
              uint32_t levels, uint32_t usage, Format format, Pool pool);
    bool Allocate();
    uint32_t LevelCount() const override { return levels_; }
    DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const override;
    DeviceResult GetSurfaceLevel(uint32_t level, Surface** surface) override;
    DeviceResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect,
                          uint32_t flags) override;
    DeviceResult UnlockRect(uint32_t level) override;
    DeviceResult AddDirtyRect(const Rect* rect) override;
    // Locks without a trace entry (for the level's surface).
    DeviceResult LockLevel(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    DeviceResult UnlockLevel(uint32_t level);

    // The GL texture, its levels made first when they wait for their pixels.
    GLuint Name() {
        if (storagePending_) MakeStorage();
        return name_;
    }
    Format TextureFormat() const { return format_; }
    Pool TexturePool() const { return pool_; }
    uint32_t Usage() const { return usage_; }
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint8_t* LevelMemory(uint32_t level);
    bool HasMemory() const { return !memory_.empty(); }
    // Level-0 area changed since the last UpdateTexture (empty: none).
    const Rect& Dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = Rect{0, 0, 0, 0}; }
    // Sends a rectangle of a level's memory to the GL texture.
    void Upload(uint32_t level, const Rect& rect);
    // Forgets the surface of a level when it is destroyed.
    void SurfaceGone(uint32_t level) { surfaces_[level] = nullptr; }
    bool TakeLevel(uint32_t level, std::vector<uint8_t>& pixels) override;
    bool SummariseLevelOpacity(uint32_t cell, std::vector<uint8_t>& cells) override;

private:
    ~GLTexture() override;
    // Gives every level of the GL texture its pixels from memory.
    void MakeStorage();
    // A level sent whole to the GL texture gives its memory back; a lock or
    // a read of it takes the pixels back from the GL texture.
    bool MayReleaseLevel() const;
    void ReleaseLevelMemory(uint32_t level);
    // Makes a level's memory present: read back when it was released, else
    // cleared on first use (a level taken whole is never cleared).
    void RestoreLevelMemory(uint32_t level);
    size_t LevelBytes(uint32_t level) const;
    // After a level's pixels changed: sends the rectangle to the GL texture.
    void Written(uint32_t level, const Rect& rect, uint32_t flags);

    GLDevice& device_;
    GLuint name_ = 0;
    uint32_t width_, height_, levels_, usage_;
    Format format_;
    Pool pool_;
    // Managed levels are defined with their first pixels, not cleared first.
    bool storagePending_ = false;
    std::vector<std::vector<uint8_t>> memory_;  // per level, when kept in memory
    std::vector<bool> released_;                // per level: its pixels live on the GPU only
    // SummariseOpacity of level 0, taken before its pixels are let go, and
    // the cell size it was taken with (0: none).
    std::vector<uint8_t> opacity_;
    uint32_t opacityCell_ = 0;
    std::vector<GLSurface*> surfaces_;
    struct LockState {
        bool locked = false;
        Rect rect{};
        uint32_t flags = 0;
    };
    std::vector<LockState> locks_;
    Rect dirty_{};
};

// Everything the attribute set-up needs to know of a vertex layout.
struct ResolvedLayout {
    struct Attribute {
        bool present = false;
        GLint size = 0;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        uint32_t offset = 0;
    };
    Attribute attributes[kMaxVertexInputs];  // by attribute location
    bool pretransformed = false;
};

class GLDevice final : public Device {
public:
    GLDevice(SDL_Window* window, SDL_GLContext context, const PresentParameters& params,
             const GLDeviceOptions& options);
    ~GLDevice() override;
    bool Initialise(std::string* error);

    const Functions& GL() const { return gl_; }
    bool HasS3tc() const { return s3tc_; }
    uint32_t NextSerial() { return ++serial_; }
    // Binds a GL texture on the scratch unit (never one a stage samples).
    void BindScratchTexture(GLuint name);
    // Draws the viewport area again next time (after targets change).
    void TargetsChanged() { targetsDirty_ = true; }
    GLuint ReadFramebuffer() const { return readFbo_; }
    // Points the read framebuffer at a surface's colour; false when it has none.
    bool AttachForRead(GLSurface* surface);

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
    DeviceResult DrawQuadList(uint32_t startVertex, uint32_t quadCount) override;
    DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                 const void* vertices, uint32_t stride) override;

    DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               Format format, Pool pool, Texture** texture) override;
    DeviceResult CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                    uint32_t multiSample, bool lockable,
                                    Surface** surface) override;
    DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                           uint32_t multiSample, bool discard,
                                           Surface** surface) override;
    DeviceResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format,
                                             Pool pool, Surface** surface) override;
    DeviceResult CreateOffscreenPlainSurfaceOver(uint32_t width, uint32_t height, Format format,
                                                 void* memory, Surface** surface) override;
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

    // Programmable stages (GLShaders.cpp).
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

private:
    // The linked program of the two current shaders made current with its
    // constants sent; false when the pair does not link.
    bool UseShaderProgram();
    LinkedProgram& ProgramOf(GLShader* vertex, GLShader* pixel);
    void ReleaseShaders();
    std::unique_ptr<ShaderStages> shaders_ = std::make_unique<ShaderStages>();

    static constexpr uint32_t kMaxTargets = 4;
    static constexpr GLuint kScratchUnit = kMaxSamplers;  // texture unit no stage uses

    bool MakeBackBuffer();
    void ResetStates();
    void ApplyRenderStates();
    void ApplySampler(uint32_t stage);
    void BindTargets();
    // Gives the depth-stencil surface its memory when the draw needs it.
    void EnsureDepthStorage();
    void ResolveLayout();
    void BindAttributes(GLuint buffer, uint32_t baseOffset, uint32_t stride);
    Program* ChooseProgram();
    void UploadUniforms(Program& program);
    DeviceResult PrepareDraw();
    DeviceResult Draw(PrimitiveType type, uint32_t first, uint32_t count);
    void UpdateDerivedTransforms();

    SDL_Window* window_;
    SDL_GLContext context_;
    PresentParameters params_;
    GLDeviceOptions options_;
    Functions gl_;
    std::unique_ptr<ProgramCache> programs_;
    bool s3tc_ = false;
    uint32_t serial_ = 0;
    GLint maxTextureSize_ = 0;
    GLint maxDrawBuffers_ = 1;

    // Targets.
    GLuint drawFbo_ = 0;
    GLuint readFbo_ = 0;
    GLSurface* backBuffer_ = nullptr;
    GLSurface* autoDepth_ = nullptr;
    std::array<GLSurface*, kMaxTargets> targets_{};
    GLSurface* depthStencil_ = nullptr;
    bool targetsDirty_ = true;
    bool inScene_ = false;

    // Vertex input.
    GLuint vao_ = 0;
    GLuint streamBuffer_ = 0;  // vertices drawn from memory pass through here
    GLuint quadIndices_ = 0;   // the quad lists' indices, bound to vao_ for good
    uint32_t streamSize_ = 0;
    uint32_t streamPosition_ = 0;
    uint32_t fvf_ = 0;
    GLVertexDeclaration* declaration_ = nullptr;
    GLVertexBuffer* source_ = nullptr;
    uint32_t sourceOffset_ = 0;
    uint32_t sourceStride_ = 0;
    ResolvedLayout layout_;
    bool layoutDirty_ = true;
    struct BoundAttributes {
        GLuint buffer = 0;
        uint32_t offset = ~0u;
        uint32_t stride = 0;
        bool valid = false;
    } bound_;

    // Fixed-function state as set.
    std::array<uint32_t, kRenderStateCount> renderStates_{};
    std::array<std::array<uint32_t, kSamplerStateCount>, kMaxSamplers> samplerStates_{};
    std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxSamplers> stageStates_{};
    uint64_t renderDirty_ = 0;  // bit per render state not yet applied to GL
    uint32_t samplerDirty_ = 0;  // bit per stage
    std::array<GLuint, kMaxSamplers> samplers_{};
    std::array<GLTexture*, kMaxSamplers> textures_{};
    GLuint emptyTexture_ = 0;  // bound where a stage has no texture: (0, 0, 0, 1)
    Matrix view_, projection_, world_;
    Matrix wvp_, worldView_;
    Viewport viewport_;
    Rect scissor_{0, 0, 0, 0};
    bool viewportDirty_ = true;
    Material material_{};
    std::array<Light, kMaxLights> lights_{};
    std::array<bool, kMaxLights> lightEnabled_{};
    uint32_t versions_[kGroupCount] = {1, 1, 1, 1};
    GLuint currentProgram_ = 0;
    bool pointSizeFromShader_ = false;  // GL_PROGRAM_POINT_SIZE is on
};

}  // namespace gpu::gl
