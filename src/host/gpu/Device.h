// The GPU device the graphics code draws through. Its calls and values are
// shaped like a Direct3D 9 device (render, sampler and texture-stage states,
// transforms, vertex buffers with lock flags, flexible vertex format codes,
// textures and surfaces with locks and copies), so the graphics code speaks
// one device language whatever implements it: OpenGL (gpu/gl) for real runs
// and tests that read pixels back, a recorder (gpu/record) for tests that
// check the calls made.
//
// Conventions every implementation keeps:
// - Render targets and textures are top-down: row 0 is the top row, texture
//   coordinate (0, 0) is the top-left corner of the image.
// - Pixel centres lie on integer coordinates (a projection that maps pixel
//   edges needs the half-pixel shift the graphics code applies).
// - Clip-space depth runs 0 (near) .. 1 (far); points are row vectors, a
//   matrix's translation is in m[12..14].
// - Clockwise triangles (as seen on screen) are front faces; flat shading
//   takes the first vertex's colour.
// - Pixels of 32-bit formats are words 0xAARRGGBB (bytes B, G, R, A).
// - A shader reading a stage without a texture reads (0, 0, 0, 1); the
//   fixed-function stage takes a missing texture as opaque white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

// Call results: 0 success, negative failure.
using DeviceResult = int32_t;
constexpr DeviceResult kOk = 0;
constexpr DeviceResult kErrFail = int32_t(0x80004005u);
constexpr DeviceResult kErrOutOfMemory = int32_t(0x8007000Eu);
constexpr DeviceResult kErrInvalidCall = int32_t(0x8876086Cu);
constexpr DeviceResult kErrNotAvailable = int32_t(0x8876086Au);
constexpr DeviceResult kErrDeviceLost = int32_t(0x88760868u);
constexpr DeviceResult kErrDeviceNotReset = int32_t(0x88760869u);
constexpr DeviceResult kErrWasStillDrawing = int32_t(0x8876021Cu);
inline bool Failed(DeviceResult r) { return r < 0; }

// Pixel formats (values as the graphics code hands them on).
enum class Format : uint32_t {
    Unknown = 0,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    A4R4G4B4 = 26,
    D32 = 71,
    D24S8 = 75,
    D16 = 80,
    R16F = 111,
    R32F = 114,
    DXT1 = 0x31545844,  // "DXT1" as a little-endian four-character code
    DXT2 = 0x32545844,
    DXT3 = 0x33545844,
    DXT4 = 0x34545844,
    DXT5 = 0x35545844,
};
bool IsCompressedFormat(Format format);
bool IsDepthFormat(Format format);
// Bytes of one pixel; for compressed formats the bytes of one 4x4 block.
uint32_t FormatBytes(Format format);
// Bytes of one row of pixels (of 4x4 blocks for compressed formats).
uint32_t FormatPitch(Format format, uint32_t width);
// Number of rows a lock of that height spans (block rows when compressed).
uint32_t FormatRows(Format format, uint32_t height);

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

// Usage bits of created resources.
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;

// Lock flags.
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;
constexpr uint32_t kLockNoDirtyUpdate = 0x8000;

// Clear flags.
constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearZBuffer = 2;
constexpr uint32_t kClearStencil = 4;

// Flexible vertex format bits.
constexpr uint32_t kFvfXyz = 0x002;
constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfXyzw = 0x4002;
constexpr uint32_t kFvfNormal = 0x010;
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfSpecular = 0x080;
constexpr uint32_t kFvfTexCountMask = 0xF00;
constexpr uint32_t kFvfTexCountShift = 8;
constexpr uint32_t kFvfTex1 = 0x100;
enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};
// Vertices that count primitives of that type take.
uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitiveCount);

// A quad list's quads are four vertices each, corners in order round the quad;
// each draws as the triangles of these corners (the first corner of each
// triangle its provoking vertex, as in a triangle list).
inline constexpr uint8_t kQuadTriangleCorners[6] = {0, 1, 2, 2, 3, 0};
// Writes quadCount quads of stride-byte vertices out as the triangle list they
// draw (six vertices a quad).
void ExpandQuadList(const void* quads, uint32_t quadCount, uint32_t stride, void* triangles);

// How opaque A8R8G8B8 pixels are, in square cells of `cell` pixels (rows of
// cells top first, the last row and column cut at the edge), each cell
// judged with the ring one pixel wide around it (so that the answer holds
// under filtered sampling too): kOpacityEmpty where all those pixels are
// zero (no colour, alpha 0), kOpacityClear where all have alpha 0,
// kOpacitySolid where all have alpha 255, else kOpacityMixed.
enum : uint8_t { kOpacityEmpty, kOpacityClear, kOpacityMixed, kOpacitySolid };
constexpr uint32_t kOpacityCell = 32;  // the cell size the drawing asks for
void SummariseOpacity(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, uint32_t cell,
                      std::vector<uint8_t>& cells);

// Render states, each holding a 32-bit word (float states hold float bits).
enum class RenderState : uint32_t {
    ZEnable,            // 0 off, 1 on
    FillMode,           // FillMode values
    ShadeMode,          // ShadeMode values
    ZWriteEnable,
    AlphaTestEnable,
    SrcBlend,           // Blend values
    DestBlend,
    CullMode,           // Cull values
    ZFunc,              // Compare values
    AlphaRef,           // 0..255
    AlphaFunc,
    AlphaBlendEnable,
    FogEnable,
    FogColor,           // 0xAARRGGBB
    FogTableMode,       // FogMode values, per pixel
    FogStart,           // float
    FogEnd,             // float
    FogDensity,         // float
    RangeFogEnable,
    Lighting,
    Ambient,            // 0xAARRGGBB
    FogVertexMode,      // FogMode values, per vertex
    ColorVertex,        // vertex colours feed the material
    NormalizeNormals,
    DiffuseMaterialSource,  // MaterialSource values
    AmbientMaterialSource,
    ColorWriteEnable,   // bits 1 red, 2 green, 4 blue, 8 alpha
    StencilEnable,
    StencilFail,        // StencilOp values
    StencilZFail,
    StencilPass,
    StencilFunc,        // Compare values
    StencilRef,
    StencilMask,
    StencilWriteMask,
    TextureFactor,      // 0xAARRGGBB
    BlendOp,            // BlendOp values
    SeparateAlphaBlendEnable,
    SrcBlendAlpha,
    DestBlendAlpha,
    BlendOpAlpha,
    ScissorTestEnable,
    Count
};
constexpr uint32_t kRenderStateCount = uint32_t(RenderState::Count);
// The value every device starts with.
uint32_t DefaultRenderState(RenderState state);

enum class FillMode : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud = 2 };
enum class Cull : uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };
enum class Compare : uint32_t {
    Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always
};
enum class Blend : uint32_t {
    Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha,
    DestColor, InvDestColor, SrcAlphaSat, BothSrcAlpha, BothInvSrcAlpha, BlendFactor,
    InvBlendFactor
};
enum class BlendOp : uint32_t { Add = 1, Subtract, RevSubtract, Min, Max };
enum class StencilOp : uint32_t {
    Keep = 1, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr
};
enum class FogMode : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
enum class MaterialSource : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };

enum class SamplerState : uint32_t {
    AddressU,       // TextureAddress values
    AddressV,
    AddressW,
    BorderColor,    // 0xAARRGGBB
    MagFilter,      // TextureFilter values
    MinFilter,
    MipFilter,
    MipMapLodBias,  // float
    MaxMipLevel,    // most detailed level used
    MaxAnisotropy,
    Count
};
constexpr uint32_t kSamplerStateCount = uint32_t(SamplerState::Count);
constexpr uint32_t kMaxSamplers = 16;  // the sampler registers s0 to s15
uint32_t DefaultSamplerState(SamplerState state);
enum class TextureAddress : uint32_t { Wrap = 1, Mirror, Clamp, Border };
enum class TextureFilter : uint32_t { None = 0, Point, Linear, Anisotropic };

enum class TextureStageState : uint32_t {
    ColorOp,    // TextureOp values
    ColorArg1,  // TextureArg values
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    Count
};
constexpr uint32_t kTextureStageStateCount = uint32_t(TextureStageState::Count);
// Stage 0 modulates texture by diffuse; later stages start disabled.
uint32_t DefaultTextureStageState(uint32_t stage, TextureStageState state);
enum class TextureOp : uint32_t {
    Disable = 1, SelectArg1, SelectArg2, Modulate, Modulate2x, Modulate4x, Add
};
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2, TFactor = 3 };

enum class TransformType : uint32_t { View, Projection, World };

// Row-major 4x4 matrix, row vectors on the left (translation in m[12..14]).
struct Matrix {
    float m[16];
    static Matrix Identity();
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };
struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};
    float range = 0, falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};
constexpr uint32_t kMaxLights = 8;

// Vertex declaration elements.
enum class DeclType : uint8_t { Float1, Float2, Float3, Float4, Color, UByte4 };
enum class DeclUsage : uint8_t {
    Position, BlendWeight, BlendIndices, Normal, PointSize, TexCoord, Tangent, Binormal,
    TessFactor, PositionT, Color, Fog, Depth, Sample
};
struct VertexElement {
    uint16_t stream;
    uint16_t offset;
    DeclType type;
    DeclUsage usage;
    uint8_t usageIndex;
};

// A vertex input of a shader: the declaration usage and usage index it
// reads and the attribute location it reads them from. A vertex shader
// reads at most kMaxVertexInputs inputs, as Direct3D 9's input registers.
struct VertexInput {
    DeclUsage usage;
    uint8_t usageIndex;
    uint8_t location;
};
constexpr uint32_t kMaxVertexInputs = 16;

struct Rect {
    int32_t left, top, right, bottom;
};

// The rectangle of a whole width x height image.
inline Rect WholeRect(uint32_t width, uint32_t height) {
    return Rect{0, 0, int32_t(width), int32_t(height)};
}
// A non-empty rectangle lying inside a width x height image.
inline bool RectInside(const Rect& r, uint32_t width, uint32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           uint32_t(r.right) <= width && uint32_t(r.bottom) <= height;
}

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t width = 0, height = 0;
};

enum class MultiSample : uint32_t { None = 0 };

enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3, FlipEx = 5 };
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

struct PresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::A8R8G8B8;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = 0;
    SwapEffect swapEffect = SwapEffect::Copy;
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    Format autoDepthStencilFormat = Format::D24S8;
    uint32_t presentationInterval = kPresentIntervalImmediate;
};

// Raster capability bits.
constexpr uint32_t kRasterCapsFogVertex = 0x80;
constexpr uint32_t kRasterCapsFogTable = 0x100;

struct DeviceCaps {
    uint32_t rasterCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t numSimultaneousRTs = 0;
    uint32_t vertexShaderVersion = 0;  // major << 8 | minor in the low 16 bits
    uint32_t pixelShaderVersion = 0;
    bool compressedTextures = false;   // DXT formats are kept compressed on the device
    std::string adapterDescription;
};

struct RasterStatus {
    bool inVBlank = false;
    uint32_t scanLine = 0;
};

// Every object a device makes is counted: it starts with one reference and
// is destroyed by the Release that drops the last one. Objects are released
// before the device that made them.
class DeviceObject {
public:
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;
    uint32_t AddRef() { return ++refs_; }
    uint32_t Release() {
        uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Number of this object among those its device made (from 1).
    uint32_t Serial() const { return serial_; }

protected:
    explicit DeviceObject(uint32_t serial) : serial_(serial) {}
    virtual ~DeviceObject() = default;

private:
    uint32_t refs_ = 1;
    uint32_t serial_;
};

class VertexBuffer : public DeviceObject {
public:
    // Maps bytes [offset, offset + size) of the buffer (size 0: to the end).
    // kLockDiscard hands out fresh memory, kLockNoOverwrite promises not to
    // touch vertices already drawn this frame.
    virtual DeviceResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual DeviceResult Unlock() = 0;
    virtual uint32_t Size() const = 0;

protected:
    using DeviceObject::DeviceObject;
};

class VertexDeclaration : public DeviceObject {
public:
    virtual const std::vector<VertexElement>& Elements() const = 0;

protected:
    using DeviceObject::DeviceObject;
};

class Surface : public DeviceObject {
public:
    virtual SurfaceDesc Desc() const = 0;
    virtual DeviceResult LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual DeviceResult UnlockRect() = 0;

protected:
    using DeviceObject::DeviceObject;
};

class Texture : public DeviceObject {
public:
    virtual uint32_t LevelCount() const = 0;
    virtual DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const = 0;
    // The surface of one level, with a reference the caller releases.
    virtual DeviceResult GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    virtual DeviceResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect,
                                  uint32_t flags) = 0;
    virtual DeviceResult UnlockRect(uint32_t level) = 0;
    // Marks a rectangle of level 0 (null: all) for the next UpdateTexture.
    virtual DeviceResult AddDirtyRect(const Rect* rect) = 0;
    // Writes a whole level by taking the caller's block of tightly packed
    // rows, as a lock of the level written whole would, without copying it;
    // false (the block left as it was) when the texture cannot take it.
    virtual bool TakeLevel(uint32_t, std::vector<uint8_t>&) { return false; }
    // SummariseOpacity of level 0 as it now is; false when the texture cannot
    // tell (a render target, another format, a level locked).
    virtual bool SummariseLevelOpacity(uint32_t, std::vector<uint8_t>&) { return false; }

protected:
    using DeviceObject::DeviceObject;
};

// Programmable stages: code from the shader translator (gpu/hlsl), which
// reads its constants from per-stage register files of four-component
// registers (float and int) and single bools.
enum class ShaderStage : uint32_t { Vertex, Pixel };
// A sampler state a shader sets for one of its samplers while it draws,
// over what the device was told.
struct SamplerSetting {
    uint32_t sampler;
    SamplerState state;
    uint32_t value;
};
struct ShaderCode {
    const char* text = nullptr;
    uint32_t floatRegisters = 0, intRegisters = 0, boolRegisters = 0;  // registers the code reads
    std::vector<VertexInput> inputs;  // a vertex shader's inputs
    std::vector<SamplerSetting> samplerStates{};
    bool writesPointSize = false;  // a vertex shader that sets each point's size
};
constexpr uint32_t kVertexFloatRegisters = 256;
constexpr uint32_t kPixelFloatRegisters = 224;
constexpr uint32_t kIntRegisters = 16;
constexpr uint32_t kBoolRegisters = 16;

class Shader : public DeviceObject {
public:
    virtual ShaderStage Stage() const = 0;

protected:
    using DeviceObject::DeviceObject;
};

// Points a held reference at another object (or none), counting both.
template <class T>
void ReplaceReference(T*& slot, T* object) {
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

// Receives every call a device takes, for tests that compare call sequences.
struct DeviceCall {
    std::string name;
    std::vector<uint64_t> args;  // objects appear as their serial numbers (0: none)
    std::string Text() const;
};
using DeviceTrace = std::vector<DeviceCall>;

class Device {
public:
    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    virtual ~Device() = default;

    // Lifetime and frames.
    virtual DeviceResult TestCooperativeLevel() = 0;
    virtual DeviceResult Reset(const PresentParameters& params) = 0;
    virtual DeviceResult BeginScene() = 0;
    virtual DeviceResult EndScene() = 0;
    virtual DeviceResult Present() = 0;
    virtual DeviceResult GetDeviceCaps(DeviceCaps* caps) = 0;
    virtual DeviceResult GetRasterStatus(uint32_t swapChain, RasterStatus* status) = 0;

    // Fixed-function state.
    virtual DeviceResult SetRenderState(RenderState state, uint32_t value) = 0;
    virtual DeviceResult GetRenderState(RenderState state, uint32_t* value) = 0;
    virtual DeviceResult SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) = 0;
    virtual DeviceResult SetTextureStageState(uint32_t stage, TextureStageState state,
                                              uint32_t value) = 0;
    virtual DeviceResult SetTransform(TransformType type, const Matrix& matrix) = 0;
    virtual DeviceResult GetTransform(TransformType type, Matrix* matrix) = 0;
    virtual DeviceResult SetViewport(const Viewport& viewport) = 0;
    virtual DeviceResult GetViewport(Viewport* viewport) = 0;
    virtual DeviceResult SetScissorRect(const Rect& rect) = 0;
    virtual DeviceResult SetMaterial(const Material& material) = 0;
    virtual DeviceResult SetLight(uint32_t index, const Light& light) = 0;
    virtual DeviceResult LightEnable(uint32_t index, bool enable) = 0;
    // Clears the whole viewport of the bound targets.
    virtual DeviceResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;

    // Vertices and drawing.
    virtual DeviceResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                            VertexBuffer** buffer) = 0;
    virtual DeviceResult CreateVertexDeclaration(const VertexElement* elements, uint32_t count,
                                                 VertexDeclaration** declaration) = 0;
    // A flexible vertex format code; 0 leaves the declaration in charge.
    virtual DeviceResult SetFVF(uint32_t fvf) = 0;
    virtual DeviceResult SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual DeviceResult SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                         uint32_t stride) = 0;
    virtual DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                       uint32_t primitiveCount) = 0;
    virtual DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                         const void* vertices, uint32_t stride) = 0;
    // Draws quadCount quads of the stream source from startVertex on (see
    // kQuadTriangleCorners) through an index list the device keeps: four
    // vertices a quad to fetch and shade instead of six.
    virtual DeviceResult DrawQuadList(uint32_t startVertex, uint32_t quadCount) = 0;

    // Textures and surfaces.
    virtual DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                       uint32_t usage, Format format, Pool pool,
                                       Texture** texture) = 0;
    virtual DeviceResult CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                            uint32_t multiSample, bool lockable,
                                            Surface** surface) = 0;
    virtual DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height,
                                                   Format format, uint32_t multiSample,
                                                   bool discard, Surface** surface) = 0;
    virtual DeviceResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height,
                                                     Format format, Pool pool,
                                                     Surface** surface) = 0;
    // A system-memory surface whose pixels are the caller's memory (rows
    // packed, FormatPitch apart), as the Ex device makes them over a user
    // pointer; the memory must outlive the surface.
    virtual DeviceResult CreateOffscreenPlainSurfaceOver(uint32_t width, uint32_t height,
                                                         Format format, void* memory,
                                                         Surface** surface) = 0;
    virtual DeviceResult SetTexture(uint32_t stage, Texture* texture) = 0;
    // Targets come back with a reference the caller releases.
    virtual DeviceResult SetRenderTarget(uint32_t index, Surface* surface) = 0;
    virtual DeviceResult GetRenderTarget(uint32_t index, Surface** surface) = 0;
    virtual DeviceResult SetDepthStencilSurface(Surface* surface) = 0;
    virtual DeviceResult GetDepthStencilSurface(Surface** surface) = 0;
    virtual DeviceResult GetBackBuffer(uint32_t index, Surface** surface) = 0;
    // Copies the dirty rectangles of a system-memory texture into a default
    // pool texture of the same size and format.
    virtual DeviceResult UpdateTexture(Texture* source, Texture* destination) = 0;
    // Copies a render target into a system-memory surface of its size.
    virtual DeviceResult GetRenderTargetData(Surface* renderTarget, Surface* destination) = 0;
    // Scaled copy between default-pool surfaces (null rectangles: whole).
    virtual DeviceResult StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                                     const Rect* destinationRect, TextureFilter filter) = 0;

    // Programmable stages. Draws use the shaders while both stages have
    // one, else the fixed-function pipeline. Constant writes beyond a
    // register file fail whole. Devices without programmable stages refuse.
    // A compiler's refusal fails the call with its messages in *messages
    // (when given).
    virtual DeviceResult CreateShader(ShaderStage stage, const ShaderCode& code, Shader** shader,
                                      std::string* messages = nullptr) {
        (void)stage, (void)code, (void)shader, (void)messages;
        return kErrNotAvailable;
    }
    // Links a vertex and a pixel shader as a draw would use them: fails with
    // the linker's messages when they cannot run together.
    virtual DeviceResult LinkShaders(Shader* vertex, Shader* pixel, std::string* messages = nullptr) {
        (void)vertex, (void)pixel, (void)messages;
        return kErrNotAvailable;
    }
    virtual DeviceResult SetShader(ShaderStage stage, Shader* shader) {
        (void)stage, (void)shader;
        return kErrNotAvailable;
    }
    virtual DeviceResult SetShaderConstantF(ShaderStage stage, uint32_t start, const float* values,
                                            uint32_t registers) {
        (void)stage, (void)start, (void)values, (void)registers;
        return kErrNotAvailable;
    }
    virtual DeviceResult SetShaderConstantI(ShaderStage stage, uint32_t start, const int32_t* values,
                                            uint32_t registers) {
        (void)stage, (void)start, (void)values, (void)registers;
        return kErrNotAvailable;
    }
    virtual DeviceResult SetShaderConstantB(ShaderStage stage, uint32_t start, const int32_t* values,
                                            uint32_t count) {
        (void)stage, (void)start, (void)values, (void)count;
        return kErrNotAvailable;
    }

    // Every call from now on, to the device and to the objects it made, is
    // appended to trace (null: none).
    void SetTrace(DeviceTrace* trace) { trace_ = trace; }
    void Trace(const char* name, std::initializer_list<uint64_t> args) {
        if (trace_) trace_->push_back({name, args});
    }
    static uint64_t SerialOf(const DeviceObject* object) { return object ? object->Serial() : 0; }

private:
    DeviceTrace* trace_ = nullptr;
};

}  // namespace gpu
