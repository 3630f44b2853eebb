/*
 * Implements the gpu::Device interface on an OpenGL 3.3 core context. Setters for states,
 * transforms, lights and targets record values and raise dirty bits or version counters, and the
 * drawing calls later turn those into GL calls. A draw first binds its vertex layout, then
 * PrepareDraw settles depth storage, targets, render states, samplers and the program, in that
 * order. Code that changes GL state directly, such as Clear and Present, marks the affected states
 * dirty so that the next draw restores them. Apart from the device, the code tunes the C heap so
 * that a software driver's large allocations do not fault in fresh pages time after time.
 */
#include "host/gpu/gl/GLDevice.h"

#include "host/MemoryPages.h"
#include "host/WindowSdl.h"
#include "host/gpu/gl/GLInternal.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gpu {

namespace {

// A software GL driver (llvmpipe) allocates its per-frame triangle bins on the
// C heap, megabytes for a frame of much text, and frees them when the frame
// is drawn. glibc would hand that memory back to the kernel each frame and
// page-fault it in again on the next, which cost more than the drawing
// itself. Freed memory up to kHeapKeptBytes stays in the heap; blocks of
// kOwnMappingBytes and more get mappings of their own, returned when freed.
constexpr size_t kHeapKeptBytes = 32 << 20, kOwnMappingBytes = 4 << 20;

// Both settings hold for the whole process. Setting them by hand also switches off glibc's own
// adjustment of the mapping threshold, which would otherwise move as large blocks are freed.
void KeepDriverFrameMemory() {
    mallopt(M_TRIM_THRESHOLD, int(kHeapKeptBytes));
    mallopt(M_MMAP_THRESHOLD, int(kOwnMappingBytes));
}

// Storages smaller than this are not worth backing beforehand.
constexpr size_t kBackedStorageBytes = 1 << 20;

}  // namespace

namespace gl {

// A software driver clears a new storage before it copies pixels in, and so
// touches fresh memory at a page fault per 4 KiB: for a 16 MiB texture page
// that took longer than decoding it. The storage comes from heap memory backed
// beforehand instead; one too large for the heap's threshold gets it raised
// while it is made (the heap then keeps it rather than the kernel when it is
// freed, as for smaller blocks).
//
// A passing storage of that size would leave a hole in the heap when freed,
// which small blocks soon split, so that the next one of its size extends
// the heap again: a game making and freeing one surface a round grew by the
// surface's size every round. It gets a mapping of its own, given back when
// freed, and pays the page faults once per surface instead.
void MakeDriverStorage(size_t bytes, bool passing, const std::function<void()>& make) {
    // Lowering the threshold to 1 MiB makes the driver's allocation inside make() a mapping of its
    // own. The usual threshold is put back right after, so that later blocks of 1 to 4 MiB come
    // from the heap again.
    if (passing && bytes >= kBackedStorageBytes) {
        mallopt(M_MMAP_THRESHOLD, int(kBackedStorageBytes));
        make();
        mallopt(M_MMAP_THRESHOLD, int(kOwnMappingBytes));
        return;
    }
    // Backing applies from 1 MiB up to 16 MiB. A 2 MiB storage is backed under the usual
    // threshold; a 16 MiB one also needs the threshold raised, to 20 MiB, or it would bypass the
    // heap memory just prepared. A 20 MiB storage gets neither and is mapped on its own.
    const bool backed = bytes >= kBackedStorageBytes && bytes <= kHeapKeptBytes / 2;
    const bool raised = backed && bytes >= kOwnMappingBytes;
    if (raised) mallopt(M_MMAP_THRESHOLD, int(bytes + kOwnMappingBytes));
    // Has to come directly before make(), and after the threshold is raised, so that the driver's
    // allocation is the one that lands in the backed memory.
    if (backed) Host_BackNextHeapBlock(bytes);
    make();
    if (raised) mallopt(M_MMAP_THRESHOLD, int(kOwnMappingBytes));
}

}  // namespace gl

// Makes the context, hands it to a new device and lets Initialise do the GL work. Returns null
// with a message in error when the window, the context or the initialisation fails.
std::unique_ptr<Device> CreateGLDevice(HostWindow* window, const PresentParameters& params,
                                       std::string* error, const GLDeviceOptions& options) {
    // Stands in for a missing error string, so that the code below and Initialise can write
    // messages without checking for null.
    std::string ignored;
    if (!error) error = &ignored;
    SDL_Window* sdl = Host_SdlWindow(window);
    if (!sdl) {
        *error = "no window";
        return nullptr;
    }
    // Done before the context exists, so that the driver's first allocations already follow these
    // thresholds.
    KeepDriverFrameMemory();
    // SDL reads these attributes while creating a context, so they have to be set beforehand.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
        *error = SDL_GetError();
        return nullptr;
    }
    // From here the device owns the context: its destructor deletes it, also when Initialise fails
    // and the unique_ptr drops the device.
    auto device = std::make_unique<gl::GLDevice>(sdl, context, params, options);
    if (!device->Initialise(error)) return nullptr;
    return device;
}

namespace gl {

namespace {

// The stream buffer's first size. The driver backs the whole buffer with
// memory at once, so it starts small and doubles when one draw needs more.
constexpr uint32_t kStreamBytes = 512u << 10;
// Quads one draw of a quad list reaches with 16-bit indices; longer lists
// draw in pieces.
constexpr uint32_t kQuadsPerIndexList = 16384;

// One bit of renderDirty_ per render state, which works as long as the state's number is below 64.
uint64_t Bit(RenderState state) { return uint64_t(1) << uint32_t(state); }

// The program a device that cannot compile ours fails on at creation: the
// one most 2D drawing uses (vertex colour times texture, in colour and
// alpha), so the compile also serves the first frame.
ProgramKey TexturedColourKey() {
    ProgramKey key;
    key.hasColor = true;
    key.colorOp = key.alphaOp = uint8_t(TextureOp::Modulate);
    key.colorArg1 = key.alphaArg1 = uint8_t(TextureArg::Texture);
    key.colorArg2 = key.alphaArg2 = uint8_t(TextureArg::Diffuse);
    return key;
}

// Some states carry a float as its bit pattern in a 32-bit integer: 0x3F800000 comes back as 1.0.
// Copying the bytes does this without a conversion of the number.
float FloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Reorders 0xAARRGGBB into red, green, blue, alpha, scaled to 0..1. For example 0x80FF0000 gives
// 1, 0, 0 and about 0.5.
void ColorOf(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 255) / 255.0f;
    out[1] = float((argb >> 8) & 255) / 255.0f;
    out[2] = float(argb & 255) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Values that are not a known comparison behave as "always", so the test lets the pixel through.
GLenum CompareGL(uint32_t compare) {
    switch (Compare(compare)) {
        case Compare::Never: return GL_NEVER;
        case Compare::Less: return GL_LESS;
        case Compare::Equal: return GL_EQUAL;
        case Compare::LessEqual: return GL_LEQUAL;
        case Compare::Greater: return GL_GREATER;
        case Compare::NotEqual: return GL_NOTEQUAL;
        case Compare::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// The two "both" values name a source and a destination factor at once. This gives the source
// half; DestBlendGL supplies the other, so destination factors have to go through that function.
GLenum BlendGL(uint32_t blend) {
    switch (Blend(blend)) {
        case Blend::One: return GL_ONE;
        case Blend::SrcColor: return GL_SRC_COLOR;
        case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha: case Blend::BothSrcAlpha: return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha: case Blend::BothInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha: return GL_DST_ALPHA;
        case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor: return GL_DST_COLOR;
        case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        case Blend::BlendFactor: return GL_CONSTANT_COLOR;
        case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
        default: return GL_ZERO;
    }
}

// The destination factor a source factor of "both" kind forces.
GLenum DestBlendGL(uint32_t source, uint32_t dest) {
    // The requested destination factor is ignored here: BothSrcAlpha gives source alpha and one
    // minus source alpha whatever dest says.
    if (Blend(source) == Blend::BothSrcAlpha) return GL_ONE_MINUS_SRC_ALPHA;
    if (Blend(source) == Blend::BothInvSrcAlpha) return GL_SRC_ALPHA;
    return BlendGL(dest);
}

GLenum BlendOpGL(uint32_t op) {
    switch (BlendOp(op)) {
        case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min: return GL_MIN;
        case BlendOp::Max: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// The saturating operations stop at the ends of the range and the plain ones wrap: with 8 stencil
// bits, 255 plus one stays 255 for IncrSat and becomes 0 for Incr.
GLenum StencilOpGL(uint32_t op) {
    switch (StencilOp(op)) {
        case StencilOp::Zero: return GL_ZERO;
        case StencilOp::Replace: return GL_REPLACE;
        case StencilOp::IncrSat: return GL_INCR;
        case StencilOp::DecrSat: return GL_DECR;
        case StencilOp::Invert: return GL_INVERT;
        case StencilOp::Incr: return GL_INCR_WRAP;
        case StencilOp::Decr: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

GLenum AddressGL(uint32_t address) {
    switch (TextureAddress(address)) {
        case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

GLenum PrimitiveGL(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleList: return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    // Reached only by a value outside the enumeration, since the switch returns for the named
    // types.
    return GL_POINTS;
}

// Computes a times b for matrices stored row by row, with vectors multiplied from the left, so the
// transform in a applies first. The result is built in its own matrix, so the caller may assign it
// to one of the inputs.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r * 4 + c] = a.m[r * 4] * b.m[c] + a.m[r * 4 + 1] * b.m[4 + c] +
                               a.m[r * 4 + 2] * b.m[8 + c] + a.m[r * 4 + 3] * b.m[12 + c];
    return out;
}

}  // namespace

// Stores its arguments and makes no GL call. The device can be used only after Initialise has
// returned true.
GLDevice::GLDevice(SDL_Window* window, SDL_GLContext context, const PresentParameters& params,
                   const GLDeviceOptions& options)
    : window_(window), context_(context), params_(params), options_(options) {}

// The context is made current first, because GL deletes objects of the current context. References
// to resources go before the device's own objects, and the context goes last, while the entry
// points can still be called.
GLDevice::~GLDevice() {
    SDL_GL_MakeCurrent(window_, context_);
    for (auto& texture : textures_) ReplaceReference<GLTexture>(texture, nullptr);
    for (auto& target : targets_) ReplaceReference<GLSurface>(target, nullptr);
    ReplaceReference<GLSurface>(depthStencil_, nullptr);
    ReplaceReference<GLSurface>(backBuffer_, nullptr);
    ReplaceReference<GLSurface>(autoDepth_, nullptr);
    ReplaceReference<GLVertexBuffer>(source_, nullptr);
    ReplaceReference<GLVertexDeclaration>(declaration_, nullptr);
    // When loading the entry points failed this pointer can be null, and calling through it would
    // crash; the context is still deleted below.
    if (gl_.glDeleteBuffers) {
        ReleaseShaders();
        programs_.reset();
        gl_.glDeleteBuffers(1, &streamBuffer_);
        gl_.glDeleteBuffers(1, &quadIndices_);
        gl_.glDeleteVertexArrays(1, &vao_);
        gl_.glDeleteFramebuffers(1, &drawFbo_);
        gl_.glDeleteFramebuffers(1, &readFbo_);
        gl_.glDeleteSamplers(kMaxSamplers, samplers_.data());
        gl_.glDeleteTextures(1, &emptyTexture_);
    }
    SDL_GL_DeleteContext(context_);
}

// Loads the entry points, checks the version, makes the objects that last as long as the device,
// and ends with the back buffer, default states and a first program. A false return leaves a
// message in error, and the destructor clears up what was made.
bool GLDevice::Initialise(std::string* error) {
    if (!gl_.Load()) {
        *error = "OpenGL 3.3 entry points missing";
        return false;
    }
    GLint major = 0, minor = 0;
    gl_.glGetIntegerv(GL_MAJOR_VERSION, &major);
    gl_.glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Folds the version into one number for the comparison: 3.2 gives 32 and is refused, while 3.3
    // and 4.6 give 33 and 46 and pass.
    if (major * 10 + minor < 33) {
        *error = "OpenGL 3.3 is not available";
        return false;
    }
    GLint extensions = 0;
    gl_.glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const char* name = reinterpret_cast<const char*>(gl_.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        // Compressed textures count as supported only if the driver lists the extension and the
        // options do not ask for software decoding. GetDeviceCaps reports the same flag.
        if (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0)
            s3tc_ = !options_.softwareDxt;
    }
    gl_.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    gl_.glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers_);
    programs_ = std::make_unique<ProgramCache>(gl_);

    gl_.glGenVertexArrays(1, &vao_);
    // A core profile cannot draw without a vertex array. This one stays bound for the life of the
    // device and holds the attribute setup and the index buffer.
    gl_.glBindVertexArray(vao_);
    // These constants are what a shader reads from a slot whose array is disabled. Vertices
    // without a colour therefore come out white, and those without texture coordinates read (0, 0,
    // 0, 1).
    gl_.glVertexAttrib4f(kAttrPosition, 0, 0, 0, 1);
    gl_.glVertexAttrib4f(kAttrNormal, 0, 0, 0, 0);
    gl_.glVertexAttrib4f(kAttrColor, 1, 1, 1, 1);
    gl_.glVertexAttrib4f(kAttrTexCoord, 0, 0, 0, 1);
    gl_.glGenBuffers(1, &streamBuffer_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
    streamSize_ = kStreamBytes;
    gl_.glBufferData(GL_ARRAY_BUFFER, streamSize_, nullptr, GL_STREAM_DRAW);
    // The one index list of every quad list, made once and left bound to the
    // vertex array (the device draws through no other).
    std::vector<uint16_t> indices(size_t(kQuadsPerIndexList) * 6);
    // Quad q uses vertices 4q to 4q + 3 as two triangles. The last quad, 16383, reaches vertex
    // 65535, the largest number a 16-bit index can hold, so the list cannot be made longer with
    // this index type.
    for (uint32_t q = 0; q < kQuadsPerIndexList; ++q)
        for (uint32_t k = 0; k < 6; ++k) indices[q * 6 + k] = uint16_t(q * 4 + kQuadTriangleCorners[k]);
    gl_.glGenBuffers(1, &quadIndices_);
    gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    gl_.glGenFramebuffers(1, &drawFbo_);
    gl_.glGenFramebuffers(1, &readFbo_);
    gl_.glGenSamplers(kMaxSamplers, samplers_.data());

    // Stages without a texture read (0, 0, 0, 1) in shaders; the
    // fixed-function program reads white instead (ProgramKey::textured).
    const uint32_t empty = 0xFF000000u;
    gl_.glGenTextures(1, &emptyTexture_);
    BindScratchTexture(emptyTexture_);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &empty);
    // With its single level declared the last one, the texture is complete even under a sampler
    // that asks for mipmaps; otherwise it would read as incomplete.
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    for (uint32_t stage = 0; stage < kMaxSamplers; ++stage) {
        gl_.glActiveTexture(GL_TEXTURE0 + stage);
        gl_.glBindTexture(GL_TEXTURE_2D, emptyTexture_);
        // A sampler object overrides the parameters stored in the texture. Each one stays bound to
        // its unit, so ApplySampler only has to edit the object.
        gl_.glBindSampler(stage, samplers_[stage]);
    }

    // First-vertex flat shading, and one byte per row in pixel transfers.
    gl_.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // GL's default would pad rows to multiples of four bytes: a row of three 16-bit texels, 6
    // bytes, would be taken as 8 and the picture would shear.
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    if (!MakeBackBuffer()) {
        *error = "back buffer cannot be made";
        return false;
    }
    // Has to follow MakeBackBuffer, because the default viewport and scissor rectangle are taken
    // from the back buffer's size.
    ResetStates();
    SDL_GL_SetSwapInterval(params_.presentationInterval == kPresentIntervalImmediate ? 0 : 1);
    // Compiles one program now, so that a driver that cannot do it fails here with a message and
    // not at the first draw.
    if (!programs_->Get(TexturedColourKey())) {
        *error = "fixed-function program: " + programs_->LastError();
        return false;
    }
    return true;
}

// Leaves the scratch unit active. Code that binds a texture for a stage therefore has to select
// its own unit first, as SetTexture does.
void GLDevice::BindScratchTexture(GLuint name) {
    gl_.glActiveTexture(GL_TEXTURE0 + kScratchUnit);
    gl_.glBindTexture(GL_TEXTURE_2D, name);
}

// Makes the back buffer and, if the parameters ask for one, the depth surface, then makes them the
// current targets. Initialise and Reset share it, and both follow it with ResetStates.
bool GLDevice::MakeBackBuffer() {
    // A size of 0 becomes 1, as a surface without pixels could not be drawn to.
    uint32_t width = std::max<uint32_t>(params_.backBufferWidth, 1);
    uint32_t height = std::max<uint32_t>(params_.backBufferHeight, 1);
    SurfaceDesc desc{Format::A8R8G8B8, kUsageRenderTarget, Pool::Default, width, height};
    auto* back = new GLSurface(*this, NextSerial(), GLSurface::Kind::RenderTarget, desc);
    // On failure only the new surface is dropped, and the previous back buffer, if there is one,
    // stays in place.
    if (!back->Allocate()) {
        back->Release();
        return false;
    }
    // The member takes a reference of its own, so the one from creation is released right after.
    // The same pairing is used for the depth surface below.
    ReplaceReference<GLSurface>(backBuffer_, back);
    back->Release();
    ReplaceReference<GLSurface>(autoDepth_, nullptr);
    if (params_.enableAutoDepthStencil) {
        SurfaceDesc depthDesc{params_.autoDepthStencilFormat, kUsageDepthStencil, Pool::Default,
                              width, height};
        auto* depth = new GLSurface(*this, NextSerial(), GLSurface::Kind::DepthStencil, depthDesc);
        if (!depth->Allocate()) {
            depth->Release();
            return false;
        }
        ReplaceReference<GLSurface>(autoDepth_, depth);
        depth->Release();
    }
    // Clearing the whole list first removes additional targets set before a reset; the back buffer
    // then becomes target 0 and the automatic depth surface, or null, the depth target.
    for (auto& target : targets_) ReplaceReference<GLSurface>(target, nullptr);
    ReplaceReference<GLSurface>(targets_[0], backBuffer_);
    ReplaceReference<GLSurface>(depthStencil_, autoDepth_);
    targetsDirty_ = true;
    return true;
}

// Puts the states back to their defaults and marks them for sending. Reading backBuffer_ makes an
// existing back buffer a precondition.
void GLDevice::ResetStates() {
    for (uint32_t i = 0; i < kRenderStateCount; ++i) renderStates_[i] = DefaultRenderState(RenderState(i));
    // Depth testing starts out off when there is no automatic depth surface to test against.
    if (!params_.enableAutoDepthStencil) renderStates_[uint32_t(RenderState::ZEnable)] = 0;
    // Sets one bit for each render state, so that the next draw sends them all, whatever GL holds
    // now. The shift needs a state count below 64.
    renderDirty_ = (uint64_t(1) << kRenderStateCount) - 1;
    for (uint32_t stage = 0; stage < kMaxSamplers; ++stage) {
        for (uint32_t s = 0; s < kSamplerStateCount; ++s)
            samplerStates_[stage][s] = DefaultSamplerState(SamplerState(s));
        for (uint32_t s = 0; s < kTextureStageStateCount; ++s)
            stageStates_[stage][s] = DefaultTextureStageState(stage, TextureStageState(s));
    }
    samplerDirty_ = (1u << kMaxSamplers) - 1;
    view_ = projection_ = world_ = Matrix::Identity();
    UpdateDerivedTransforms();
    viewport_ = Viewport{0, 0, backBuffer_->Desc().width, backBuffer_->Desc().height, 0, 1};
    scissor_ = Rect{0, 0, int32_t(viewport_.width), int32_t(viewport_.height)};
    viewportDirty_ = true;
    material_ = Material{};
    lights_.fill(Light{});
    lightEnabled_.fill(false);
    // Programs compare these numbers with the ones they last uploaded, so raising them makes every
    // program send its uniforms again at its next use.
    for (auto& version : versions_) ++version;
}

DeviceResult GLDevice::TestCooperativeLevel() {
    Trace("TestCooperativeLevel", {});
    return kOk;
}

// The parameters are stored first because MakeBackBuffer and ResetStates read them. Bound
// textures, the vertex source and the vertex layout are not touched here.
DeviceResult GLDevice::Reset(const PresentParameters& params) {
    Trace("Reset", {params.backBufferWidth, params.backBufferHeight});
    SDL_GL_MakeCurrent(window_, context_);
    params_ = params;
    if (!MakeBackBuffer()) return kErrNotAvailable;
    ResetStates();
    SDL_GL_SetSwapInterval(params_.presentationInterval == kPresentIntervalImmediate ? 0 : 1);
    return kOk;
}

// Scenes are only tracked for pairing: a second begin without an end is refused, and so is an end
// without a begin. The drawing calls do not look at this flag.
DeviceResult GLDevice::BeginScene() {
    Trace("BeginScene", {});
    if (inScene_) return kErrInvalidCall;
    inScene_ = true;
    return kOk;
}

DeviceResult GLDevice::EndScene() {
    Trace("EndScene", {});
    if (!inScene_) return kErrInvalidCall;
    inScene_ = false;
    return kOk;
}

DeviceResult GLDevice::Present() {
    Trace("Present", {});
    SurfaceDesc desc = backBuffer_->Desc();
    int windowWidth = 0, windowHeight = 0;
    Host_DrawableSize(window_, &windowWidth, &windowHeight);
    // A window without area, or a back buffer that cannot be read, skips the copy, but the buffers
    // are still swapped.
    if (windowWidth > 0 && windowHeight > 0 && AttachForRead(backBuffer_)) {
        // The back buffer is top-down; the window's framebuffer is bottom-up.
        // At the window's own size each pixel lands on one pixel: nearest
        // gives the same picture and spares a software rasteriser the
        // filtering.
        const bool sameSize = GLint(desc.width) == windowWidth && GLint(desc.height) == windowHeight;
        gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A scissor rectangle would clip the copy as well, so the test goes off here and its dirty
        // bit is raised below for the next draw.
        gl_.glDisable(GL_SCISSOR_TEST);
        // The destination runs from windowHeight down to 0, which turns the picture over: row 0 of
        // the back buffer lands at the top of the window.
        gl_.glBlitFramebuffer(0, 0, GLint(desc.width), GLint(desc.height), 0, windowHeight,
                              windowWidth, 0, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
        // BindTargets binds the framebuffer only when the targets changed, so without this line
        // the next draw would go to the window.
        gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
        renderDirty_ |= Bit(RenderState::ScissorTestEnable);
    }
    SDL_GL_SwapWindow(window_);
    return kOk;
}

DeviceResult GLDevice::GetDeviceCaps(DeviceCaps* caps) {
    Trace("GetDeviceCaps", {});
    if (!caps) return kErrInvalidCall;
    *caps = DeviceCaps{};
    caps->rasterCaps = kRasterCapsFogTable | kRasterCapsFogVertex;
    caps->maxTextureWidth = caps->maxTextureHeight = uint32_t(maxTextureSize_);
    caps->maxSimultaneousTextures = kMaxSamplers;
    caps->maxActiveLights = kMaxLights;
    // At least one target is reported and never more than kMaxTargets, even if the driver allows
    // more draw buffers.
    caps->numSimultaneousRTs = uint32_t(std::clamp<GLint>(maxDrawBuffers_, 1, kMaxTargets));
    caps->vertexShaderVersion = 0xFFFE0300u;
    caps->pixelShaderVersion = 0xFFFF0300u;
    caps->compressedTextures = s3tc_;
    // The name can be null, and a string must not be built from a null pointer, hence the fallback
    // to an empty one.
    const char* renderer = reinterpret_cast<const char*>(gl_.glGetString(GL_RENDERER));
    caps->adapterDescription = renderer ? renderer : "";
    return kOk;
}

DeviceResult GLDevice::GetRasterStatus(uint32_t swapChain, RasterStatus* status) {
    Trace("GetRasterStatus", {swapChain});
    if (!status) return kErrInvalidCall;
    // The scan line is not visible through GL; waiting callers stop at once.
    status->inVBlank = true;
    status->scanLine = 0;
    return kOk;
}

// Records the value and marks its bit for ApplyRenderStates. States that shaders read as uniforms
// also raise the version of their group, which UploadUniforms compares.
DeviceResult GLDevice::SetRenderState(RenderState state, uint32_t value) {
    Trace("SetRenderState", {uint64_t(state), value});
    uint32_t index = uint32_t(state);
    if (index >= kRenderStateCount) return kErrInvalidCall;
    // Setting a value again costs nothing: neither the dirty bit nor a version changes, so no GL
    // call follows from it.
    if (renderStates_[index] == value) return kOk;
    renderStates_[index] = value;
    renderDirty_ |= Bit(state);
    // TextureFactor takes both ways, as a uniform here and as GL's blend constant through its
    // dirty bit. States that select a program, such as Lighting or FogEnable, need no entry,
    // because ChooseProgram reads them at each fixed-function draw.
    switch (state) {
        case RenderState::Ambient:
        case RenderState::ColorVertex:
        case RenderState::DiffuseMaterialSource:
        case RenderState::AmbientMaterialSource: ++versions_[kGroupLights]; break;
        case RenderState::FogColor:
        case RenderState::FogStart:
        case RenderState::FogEnd:
        case RenderState::FogDensity: ++versions_[kGroupFog]; break;
        case RenderState::AlphaRef:
        case RenderState::AlphaFunc:
        case RenderState::TextureFactor: ++versions_[kGroupPixel]; break;
        default: break;
    }
    return kOk;
}

DeviceResult GLDevice::GetRenderState(RenderState state, uint32_t* value) {
    Trace("GetRenderState", {uint64_t(state)});
    uint32_t index = uint32_t(state);
    if (index >= kRenderStateCount || !value) return kErrInvalidCall;
    *value = renderStates_[index];
    return kOk;
}

DeviceResult GLDevice::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    Trace("SetSamplerState", {sampler, uint64_t(state), value});
    if (sampler >= kMaxSamplers || uint32_t(state) >= kSamplerStateCount) return kErrInvalidCall;
    uint32_t& slot = samplerStates_[sampler][uint32_t(state)];
    // One dirty bit covers all states of a sampler, so several changes between two draws lead to
    // one ApplySampler call.
    if (slot != value) {
        slot = value;
        samplerDirty_ |= 1u << sampler;
    }
    return kOk;
}

DeviceResult GLDevice::SetTextureStageState(uint32_t stage, TextureStageState state,
                                            uint32_t value) {
    Trace("SetTextureStageState", {stage, uint64_t(state), value});
    if (stage >= kMaxSamplers || uint32_t(state) >= kTextureStageStateCount) return kErrInvalidCall;
    // No dirty flag is needed: ChooseProgram reads the stage states afresh whenever it builds a
    // program key.
    stageStates_[stage][uint32_t(state)] = value;
    return kOk;
}

// Has to run after any change to one of the three matrices, or the products would go on using the
// old one. World comes first, then view, then projection.
void GLDevice::UpdateDerivedTransforms() {
    worldView_ = Multiply(world_, view_);
    wvp_ = Multiply(worldView_, projection_);
    ++versions_[kGroupTransform];
}

// An unknown type returns before the products are recomputed, so it changes nothing.
DeviceResult GLDevice::SetTransform(TransformType type, const Matrix& matrix) {
    Trace("SetTransform", {uint64_t(type)});
    switch (type) {
        case TransformType::View: view_ = matrix; break;
        case TransformType::Projection: projection_ = matrix; break;
        case TransformType::World: world_ = matrix; break;
        default: return kErrInvalidCall;
    }
    UpdateDerivedTransforms();
    return kOk;
}

DeviceResult GLDevice::GetTransform(TransformType type, Matrix* matrix) {
    Trace("GetTransform", {uint64_t(type)});
    if (!matrix) return kErrInvalidCall;
    switch (type) {
        case TransformType::View: *matrix = view_; break;
        case TransformType::Projection: *matrix = projection_; break;
        case TransformType::World: *matrix = world_; break;
        default: return kErrInvalidCall;
    }
    return kOk;
}

DeviceResult GLDevice::SetViewport(const Viewport& viewport) {
    Trace("SetViewport", {viewport.x, viewport.y, viewport.width, viewport.height});
    // An empty viewport is refused here, and UploadUniforms relies on that when it divides by the
    // width and height.
    if (viewport.width == 0 || viewport.height == 0) return kErrInvalidCall;
    viewport_ = viewport;
    viewportDirty_ = true;
    // The viewport's size and the pixel shift are uploaded with the transform group, so a new
    // viewport has to raise that version too.
    ++versions_[kGroupTransform];
    return kOk;
}

DeviceResult GLDevice::GetViewport(Viewport* viewport) {
    Trace("GetViewport", {});
    if (!viewport) return kErrInvalidCall;
    *viewport = viewport_;
    return kOk;
}

DeviceResult GLDevice::SetScissorRect(const Rect& rect) {
    Trace("SetScissorRect", {uint64_t(int64_t(rect.left)), uint64_t(int64_t(rect.top)),
                             uint64_t(int64_t(rect.right)), uint64_t(int64_t(rect.bottom))});
    scissor_ = rect;
    // The rectangle has no dirty bit of its own; it shares the one of the scissor test, and
    // ApplyRenderStates sends both together. It is kept even while the test is off.
    renderDirty_ |= Bit(RenderState::ScissorTestEnable);
    return kOk;
}

DeviceResult GLDevice::SetMaterial(const Material& material) {
    Trace("SetMaterial", {});
    material_ = material;
    ++versions_[kGroupLights];
    return kOk;
}

DeviceResult GLDevice::SetLight(uint32_t index, const Light& light) {
    Trace("SetLight", {index, uint64_t(light.type)});
    if (index >= kMaxLights) return kErrInvalidCall;
    lights_[index] = light;
    ++versions_[kGroupLights];
    return kOk;
}

DeviceResult GLDevice::LightEnable(uint32_t index, bool enable) {
    Trace("LightEnable", {index, enable});
    if (index >= kMaxLights) return kErrInvalidCall;
    // The light's description stays in place while it is disabled. UploadUniforms sends type 0 for
    // it, so enabling it again needs no new SetLight.
    lightEnabled_[index] = enable;
    ++versions_[kGroupLights];
    return kOk;
}

// Attaches the current colour and depth surfaces to the device's framebuffer, but only after a
// change. Code that swaps a surface or makes its storage has to set targetsDirty_.
void GLDevice::BindTargets() {
    if (!targetsDirty_) return;
    targetsDirty_ = false;
    gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    GLenum buffers[kMaxTargets];
    for (uint32_t i = 0; i < kMaxTargets; ++i) {
        GLSurface* target = targets_[i];
        GLuint texture = target ? target->ColorTexture() : 0;
        // Empty slots are attached as 0 on purpose, which detaches a surface left there by an
        // earlier set of targets.
        gl_.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                   texture, texture ? target->ColorLevel() : 0);
        buffers[i] = texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    gl_.glDrawBuffers(std::min<GLint>(maxDrawBuffers_, kMaxTargets), buffers);
    // A depth surface without storage is left out for now. EnsureDepthStorage makes the storage
    // and calls this method again to attach it.
    gl_.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthStencil_ && depthStencil_->HasStorage() ? depthStencil_->Renderbuffer() : 0);
}

// Gives the depth surface its memory at the first use that needs it, and then carries out the
// clear that Clear only noted down. Returns at once if there is no depth surface, it already has
// storage, or the storage cannot be made.
void GLDevice::EnsureDepthStorage() {
    if (!depthStencil_ || depthStencil_->HasStorage() || !depthStencil_->MakeStorage()) return;
    // The new storage has to be attached before the clear below, which otherwise would not reach
    // it.
    targetsDirty_ = true;
    BindTargets();
    GLbitfield mask = 0;
    if (std::optional<float> depth = depthStencil_->KeptDepth()) {
        gl_.glClearDepth(*depth);
        // A clear obeys the write masks, so depth and stencil writing are switched on first. The
        // dirty bits raised at the end bring the caller's masks back.
        gl_.glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (std::optional<uint32_t> stencil = depthStencil_->KeptStencil()) {
        gl_.glClearStencil(GLint(*stencil));
        gl_.glStencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (!mask) return;
    // The noted clear covered the whole surface, so no scissor rectangle may cut it down.
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glClear(mask);
    renderDirty_ |= Bit(RenderState::ZWriteEnable) | Bit(RenderState::StencilWriteMask) |
                    Bit(RenderState::ScissorTestEnable);
}

// Prepares a surface as the source of a copy or read. Gives false for null, for a surface without
// a colour texture and for an incomplete framebuffer. The read framebuffer stays bound afterwards;
// the draw framebuffer is not affected.
bool GLDevice::AttachForRead(GLSurface* surface) {
    GLuint texture = surface ? surface->ColorTexture() : 0;
    if (!texture) return false;
    gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl_.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                               surface->ColorLevel());
    gl_.glReadBuffer(GL_COLOR_ATTACHMENT0);
    return gl_.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Sends the states that changed since the last call, in groups that GL sets with one call or that
// depend on each other. If one member of a group is dirty, the whole group is sent from the
// recorded values.
void GLDevice::ApplyRenderStates() {
    if (viewportDirty_) {
        viewportDirty_ = false;
        gl_.glViewport(GLint(viewport_.x), GLint(viewport_.y), GLsizei(viewport_.width),
                       GLsizei(viewport_.height));
        gl_.glDepthRange(viewport_.minZ, viewport_.maxZ);
    }
    if (!renderDirty_) return;
    // The bits are copied and then cleared, so the tests below work on a fixed set.
    uint64_t dirty = renderDirty_;
    renderDirty_ = 0;
    auto any = [&](std::initializer_list<RenderState> states) {
        for (RenderState s : states)
            if (dirty & Bit(s)) return true;
        return false;
    };
    auto rs = [&](RenderState s) { return renderStates_[uint32_t(s)]; };

    // GL writes no depth while the depth test is off, so ZWriteEnable has an effect only together
    // with ZEnable.
    if (any({RenderState::ZEnable, RenderState::ZFunc, RenderState::ZWriteEnable})) {
        if (rs(RenderState::ZEnable)) gl_.glEnable(GL_DEPTH_TEST);
        else gl_.glDisable(GL_DEPTH_TEST);
        gl_.glDepthFunc(CompareGL(rs(RenderState::ZFunc)));
        gl_.glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    }
    if (any({RenderState::FillMode})) {
        uint32_t mode = rs(RenderState::FillMode);
        gl_.glPolygonMode(GL_FRONT_AND_BACK, mode == uint32_t(FillMode::Point)       ? GL_POINT
                                             : mode == uint32_t(FillMode::Wireframe) ? GL_LINE
                                                                                     : GL_FILL);
    }
    if (any({RenderState::CullMode})) {
        // Targets are drawn flipped, so a clockwise triangle on screen is
        // counter-clockwise to GL. GL's front stays the clockwise side on
        // screen whatever is culled, as a shader's VFACE reads it.
        uint32_t cull = rs(RenderState::CullMode);
        if (cull == uint32_t(Cull::Clockwise) || cull == uint32_t(Cull::CounterClockwise)) {
            gl_.glEnable(GL_CULL_FACE);
            gl_.glFrontFace(GL_CCW);
            gl_.glCullFace(cull == uint32_t(Cull::Clockwise) ? GL_FRONT : GL_BACK);
        } else {
            gl_.glDisable(GL_CULL_FACE);
        }
    }
    if (any({RenderState::AlphaBlendEnable, RenderState::SrcBlend, RenderState::DestBlend,
             RenderState::BlendOp, RenderState::SeparateAlphaBlendEnable,
             RenderState::SrcBlendAlpha, RenderState::DestBlendAlpha, RenderState::BlendOpAlpha,
             RenderState::TextureFactor})) {
        if (rs(RenderState::AlphaBlendEnable)) gl_.glEnable(GL_BLEND);
        else gl_.glDisable(GL_BLEND);
        uint32_t src = rs(RenderState::SrcBlend), dst = rs(RenderState::DestBlend);
        uint32_t op = rs(RenderState::BlendOp);
        // Alpha follows the colour's factors and operation unless separate alpha blending is on,
        // in which case its own three states replace them.
        uint32_t srcAlpha = src, dstAlpha = dst, opAlpha = op;
        if (rs(RenderState::SeparateAlphaBlendEnable)) {
            srcAlpha = rs(RenderState::SrcBlendAlpha);
            dstAlpha = rs(RenderState::DestBlendAlpha);
            opAlpha = rs(RenderState::BlendOpAlpha);
        }
        gl_.glBlendFuncSeparate(BlendGL(src), DestBlendGL(src, dst), BlendGL(srcAlpha),
                                DestBlendGL(srcAlpha, dstAlpha));
        gl_.glBlendEquationSeparate(BlendOpGL(op), BlendOpGL(opAlpha));
        // The blend constant comes from the texture factor, which is why that state belongs to
        // this group. The BlendFactor and InvBlendFactor modes read it.
        float factor[4];
        ColorOf(rs(RenderState::TextureFactor), factor);
        gl_.glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    }
    if (any({RenderState::ColorWriteEnable})) {
        uint32_t mask = rs(RenderState::ColorWriteEnable);
        // Bits 0 to 3 stand for red, green, blue and alpha: a mask of 7 writes the colours and
        // leaves the target's alpha alone.
        gl_.glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    }
    if (any({RenderState::StencilEnable, RenderState::StencilFail, RenderState::StencilZFail,
             RenderState::StencilPass, RenderState::StencilFunc, RenderState::StencilRef,
             RenderState::StencilMask, RenderState::StencilWriteMask})) {
        if (rs(RenderState::StencilEnable)) gl_.glEnable(GL_STENCIL_TEST);
        else gl_.glDisable(GL_STENCIL_TEST);
        gl_.glStencilFunc(CompareGL(rs(RenderState::StencilFunc)), GLint(rs(RenderState::StencilRef)),
                          rs(RenderState::StencilMask));
        gl_.glStencilOp(StencilOpGL(rs(RenderState::StencilFail)),
                        StencilOpGL(rs(RenderState::StencilZFail)),
                        StencilOpGL(rs(RenderState::StencilPass)));
        gl_.glStencilMask(rs(RenderState::StencilWriteMask));
    }
    if (any({RenderState::ScissorTestEnable})) {
        if (rs(RenderState::ScissorTestEnable)) gl_.glEnable(GL_SCISSOR_TEST);
        else gl_.glDisable(GL_SCISSOR_TEST);
        // GL rejects negative sizes. A rectangle with left 50 and right 20 gets width 0 instead,
        // which lets nothing be drawn.
        gl_.glScissor(scissor_.left, scissor_.top, std::max(0, scissor_.right - scissor_.left),
                      std::max(0, scissor_.bottom - scissor_.top));
    }
}

void GLDevice::ApplySampler(uint32_t stage) {
    // The states the shaders' sampler_state blocks set hold over the device's.
    auto s = samplerStates_[stage];
    // s is a copy, so the shaders' settings do not alter the values recorded by SetSamplerState.
    // If several shaders set the same state of a sampler, the last one in the list wins.
    if (shaders_->Active())
        for (const GLShader* shader : shaders_->shaders)
            for (const SamplerSetting& setting : shader->SamplerStates())
                if (setting.sampler == stage) s[uint32_t(setting.state)] = setting.value;
    GLuint sampler = samplers_[stage];
    gl_.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressGL(s[uint32_t(SamplerState::AddressU)]));
    gl_.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressGL(s[uint32_t(SamplerState::AddressV)]));
    gl_.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, AddressGL(s[uint32_t(SamplerState::AddressW)]));
    // Filter values above Linear are treated as linear too, both within a level and between
    // levels.
    auto linear = [](uint32_t filter) { return filter >= uint32_t(TextureFilter::Linear); };
    bool magLinear = linear(s[uint32_t(SamplerState::MagFilter)]);
    bool minLinear = linear(s[uint32_t(SamplerState::MinFilter)]);
    uint32_t mip = s[uint32_t(SamplerState::MipFilter)];
    // Starts without mipmaps and is replaced only if a mip filter is set. Linear minification with
    // a point mip filter gives GL_LINEAR_MIPMAP_NEAREST: smooth within a level, with a jump
    // between levels.
    GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == uint32_t(TextureFilter::Point))
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= uint32_t(TextureFilter::Linear))
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    gl_.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    gl_.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    float border[4];
    ColorOf(s[uint32_t(SamplerState::BorderColor)], border);
    gl_.glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // Level limits and bias stay at GL's defaults unless asked for: drivers
    // sample fastest without them.
    gl_.glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatOf(s[uint32_t(SamplerState::MipMapLodBias)]));
    // The value is the largest level that may be sampled, so it becomes GL's lower limit: 2 keeps
    // levels 0 and 1 from being used. For 0 the limit is -1000, GL's own default.
    uint32_t maxMip = s[uint32_t(SamplerState::MaxMipLevel)];
    gl_.glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, maxMip ? float(maxMip) : -1000.0f);
}

namespace {

// The elements a flexible-vertex-format code lays out, in its order.
std::vector<VertexElement> FvfElements(uint32_t fvf) {
    // Elements follow each other without gaps, so every offset is the sum of the sizes before it.
    // A position with a diffuse colour and one texture coordinate gets offsets 0, 12 and 16, and
    // such a vertex is 24 bytes long.
    std::vector<VertexElement> elements;
    uint16_t offset = 0;
    auto add = [&](DeclType type, DeclUsage usage, uint8_t index, uint16_t bytes) {
        elements.push_back({0, offset, type, usage, index});
        offset = uint16_t(offset + bytes);
    };
    // Compared against the full mask, and first, so that a code with only some of these bits falls
    // through to the later cases. Three floats are read but 16 bytes are counted, which steps over
    // the fourth.
    if ((fvf & kFvfXyzw) == kFvfXyzw) add(DeclType::Float3, DeclUsage::Position, 0, 16);
    else if (fvf & kFvfXyz) add(DeclType::Float3, DeclUsage::Position, 0, 12);
    else if (fvf & kFvfXyzRhw) add(DeclType::Float4, DeclUsage::PositionT, 0, 16);
    if (fvf & kFvfNormal) add(DeclType::Float3, DeclUsage::Normal, 0, 12);
    if (fvf & kFvfDiffuse) add(DeclType::Color, DeclUsage::Color, 0, 4);
    if (fvf & kFvfSpecular) add(DeclType::Color, DeclUsage::Color, 1, 4);
    // The count comes from a bit field of the code and is held to eight sets, each taken as two
    // floats.
    const uint32_t textures = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    for (uint32_t i = 0; i < textures && i < 8; ++i) add(DeclType::Float2, DeclUsage::TexCoord, uint8_t(i), 8);
    return elements;
}

// The slot the fixed-function programs read an element from, -1 for none.
int FixedFunctionSlot(const VertexElement& e) {
    // The fixed-function programs use the first element of each usage. A second colour or texture
    // coordinate gets no slot but still counts in the vertex's size.
    if (e.usageIndex != 0) return -1;
    switch (e.usage) {
        case DeclUsage::Position:
        case DeclUsage::PositionT: return kAttrPosition;
        case DeclUsage::Normal: return kAttrNormal;
        case DeclUsage::Color: return kAttrColor;
        case DeclUsage::TexCoord: return kAttrTexCoord;
        default: return -1;
    }
}

// Starts from four plain floats, and each type changes what differs.
ResolvedLayout::Attribute AttributeOf(const VertexElement& e) {
    ResolvedLayout::Attribute attribute{true, 4, GL_FLOAT, GL_FALSE, e.offset};
    switch (e.type) {
        case DeclType::Float1: attribute.size = 1; break;
        case DeclType::Float2: attribute.size = 2; break;
        case DeclType::Float3: attribute.size = 3; break;
        case DeclType::Float4: attribute.size = 4; break;
        case DeclType::Color:
            // This special size tells GL that the bytes lie in the order blue, green, red, alpha,
            // as they do for a 0xAARRGGBB word in little-endian memory. GL accepts it only with
            // normalised values, which also scales the bytes to 0..1.
            attribute.size = GL_BGRA;
            attribute.type = GL_UNSIGNED_BYTE;
            attribute.normalized = GL_TRUE;
            break;
        // Not normalised, so the shader reads whole numbers from 0 to 255.
        case DeclType::UByte4: attribute.type = GL_UNSIGNED_BYTE; break;
    }
    return attribute;
}

}  // namespace

// Every element of stream 0 goes to the attribute the applied vertex shader
// reads its usage and usage index from; without a shader, the first
// position, normal, colour and texture coordinate feed the fixed slots.
void GLDevice::ResolveLayout() {
    layoutDirty_ = false;
    // The attribute pointers in GL still describe the old layout. Dropping the cached binding
    // makes BindAttributes set them again, even for the same buffer, offset and stride.
    bound_.valid = false;
    layout_ = ResolvedLayout{};
    std::vector<VertexElement> elements;
    // At most one of the two sources is set, since SetFVF and SetVertexDeclaration each clear the
    // other. With neither, the layout stays empty and all slots read their constants.
    if (fvf_ != 0) elements = FvfElements(fvf_);
    else if (declaration_) elements = declaration_->Elements();
    const GLShader* vertexShader = shaders_->Active() ? shaders_->shaders[0] : nullptr;
    for (const VertexElement& e : elements) {
        if (e.stream != 0) continue;
        // Noted even when no shader input takes the element, because ChooseProgram builds its key
        // from it.
        if (e.usage == DeclUsage::PositionT && e.usageIndex == 0) layout_.pretransformed = true;
        int slot = -1;
        if (vertexShader) {
            slot = vertexShader->InputLocation(e.usage, e.usageIndex);
            // Positions given transformed reach a shader as its POSITION0.
            if (slot < 0 && e.usage == DeclUsage::PositionT && e.usageIndex == 0)
                slot = vertexShader->InputLocation(DeclUsage::Position, 0);
        } else {
            slot = FixedFunctionSlot(e);
        }
        // An element that nothing reads is skipped. If two elements lead to the same slot, the
        // later one replaces the earlier.
        if (slot < 0 || slot >= int(kMaxVertexInputs)) continue;
        layout_.attributes[slot] = AttributeOf(e);
    }
}

// Points the vertex slots at a buffer, and returns early if buffer, offset and stride are those of
// the last call. Drawing methods call it before PrepareDraw, because ChooseProgram needs the
// resolved layout.
void GLDevice::BindAttributes(GLuint buffer, uint32_t baseOffset, uint32_t stride) {
    // Has to precede the comparison below, since resolving a layout invalidates the cached
    // binding.
    if (layoutDirty_) ResolveLayout();
    if (bound_.valid && bound_.buffer == buffer && bound_.offset == baseOffset &&
        bound_.stride == stride)
        return;
    bound_ = {buffer, baseOffset, stride, true};
    // glVertexAttribPointer records the buffer bound at that moment, so binding comes before the
    // loop.
    gl_.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint slot = 0; slot < kMaxVertexInputs; ++slot) {
        const auto& attribute = layout_.attributes[slot];
        if (!attribute.present) {
            // A disabled slot gives every vertex the constant set in Initialise, and not data left
            // from an earlier layout.
            gl_.glDisableVertexAttribArray(slot);
            continue;
        }
        gl_.glEnableVertexAttribArray(slot);
        gl_.glVertexAttribPointer(slot, attribute.size, attribute.type, attribute.normalized,
                                  GLsizei(stride),
                                  reinterpret_cast<const void*>(uintptr_t(baseOffset + attribute.offset)));
    }
}

// Builds the key of the fixed-function program from the current states, stage 0 and the vertex
// layout, and has the cache find or make it. The result may be null, which PrepareDraw turns into
// an error.
Program* GLDevice::ChooseProgram() {
    auto rs = [&](RenderState s) { return renderStates_[uint32_t(s)]; };
    ProgramKey key;
    key.pretransformed = layout_.pretransformed;
    key.hasColor = layout_.attributes[kAttrColor].present;
    // Vertices given already transformed are not lit, whatever the state says.
    key.lighting = rs(RenderState::Lighting) && !key.pretransformed;
    if (rs(RenderState::FogEnable)) {
        uint32_t table = rs(RenderState::FogTableMode);
        uint32_t vertex = rs(RenderState::FogVertexMode);
        // Table fog wins over vertex fog when both are set. Modes outside 1 to 3 count as no fog,
        // and transformed vertices get no vertex fog from this.
        if (table >= 1 && table <= 3) key.tableFog = uint8_t(table);
        else if (vertex >= 1 && vertex <= 3 && !key.pretransformed) key.vertexFog = uint8_t(vertex);
        key.rangeFog = rs(RenderState::RangeFogEnable) != 0;
    }
    key.flat = rs(RenderState::ShadeMode) == uint32_t(ShadeMode::Flat);
    key.alphaTest = rs(RenderState::AlphaTestEnable) != 0;
    // Values outside the known operations and arguments act as disabled and
    // as the diffuse colour.
    auto op = [](uint32_t v) { return uint8_t(v >= 1 && v <= 7 ? v : 1); };
    auto arg = [](uint32_t v) { return uint8_t(v <= 3 ? v : 0); };
    const auto& stage = stageStates_[0];
    // Only stage 0 enters the key. An operation of 0 or 9 becomes 1 and an argument of 5 becomes
    // 0, so odd values cannot ask the cache for programs that do not exist.
    key.colorOp = op(stage[uint32_t(TextureStageState::ColorOp)]);
    key.colorArg1 = arg(stage[uint32_t(TextureStageState::ColorArg1)]);
    key.colorArg2 = arg(stage[uint32_t(TextureStageState::ColorArg2)]);
    key.alphaOp = op(stage[uint32_t(TextureStageState::AlphaOp)]);
    key.alphaArg1 = arg(stage[uint32_t(TextureStageState::AlphaArg1)]);
    key.alphaArg2 = arg(stage[uint32_t(TextureStageState::AlphaArg2)]);
    key.textured = textures_[0] != nullptr;
    return programs_->Get(key);
}

// Uniform values belong to a program, so each program remembers the version of every group it last
// received. If SetLight raises the light version from 4 to 5, a program that saw 4 uploads now,
// and another one does so when it is next used. The program has to be current, as glUniform writes
// to the current one.
void GLDevice::UploadUniforms(Program& p) {
    if (p.seen[kGroupTransform] != versions_[kGroupTransform]) {
        p.seen[kGroupTransform] = versions_[kGroupTransform];
        // The matrices are stored by rows and passed without transposing, and GL reads them by
        // columns. A matrix times a column vector in the shader therefore equals the row vector
        // times matrix used by Multiply.
        gl_.glUniformMatrix4fv(p.wvp, 1, GL_FALSE, wvp_.m);
        gl_.glUniformMatrix4fv(p.world, 1, GL_FALSE, world_.m);
        gl_.glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView_.m);
        // Clip space is 2 units wide, so 1 / width is half a pixel: for 800 pixels it is 0.00125,
        // where a whole pixel is 0.0025.
        gl_.glUniform2f(p.pixelShift, 1.0f / float(viewport_.width), 1.0f / float(viewport_.height));
        gl_.glUniform4f(p.viewport, float(viewport_.x), float(viewport_.y), float(viewport_.width),
                        float(viewport_.height));
        // A perspective projection fogs by eye depth, an orthographic one by device depth.
        gl_.glUniform1i(p.wFog, projection_.m[11] != 0.0f ? 1 : 0);
    }
    if (p.seen[kGroupLights] != versions_[kGroupLights]) {
        p.seen[kGroupLights] = versions_[kGroupLights];
        GLint types[kMaxLights];
        float diffuse[kMaxLights][4], ambient[kMaxLights][4], position[kMaxLights][4],
            direction[kMaxLights][4], attenuation[kMaxLights][4];
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            const Light& l = lights_[i];
            // A disabled light is sent as type 0 while its other values go along unchanged, so the
            // arrays keep a fixed length.
            types[i] = lightEnabled_[i] ? GLint(l.type) : 0;
            float d[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
            float a[4] = {l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a};
            // The fourth value is 1 for a position and 0 for a direction, so that a matrix's
            // translation moves the first and leaves the second alone.
            float pos[4] = {l.position[0], l.position[1], l.position[2], 1};
            float dir[4] = {l.direction[0], l.direction[1], l.direction[2], 0};
            // The range travels in the fourth component, next to the three attenuation factors.
            float att[4] = {l.attenuation0, l.attenuation1, l.attenuation2, l.range};
            std::memcpy(diffuse[i], d, sizeof d);
            std::memcpy(ambient[i], a, sizeof a);
            std::memcpy(position[i], pos, sizeof pos);
            std::memcpy(direction[i], dir, sizeof dir);
            std::memcpy(attenuation[i], att, sizeof att);
        }
        // The two-dimensional arrays lie in memory without gaps, so one call passes all lights
        // starting from the first element.
        gl_.glUniform1iv(p.lightType, kMaxLights, types);
        gl_.glUniform4fv(p.lightDiffuse, kMaxLights, &diffuse[0][0]);
        gl_.glUniform4fv(p.lightAmbient, kMaxLights, &ambient[0][0]);
        gl_.glUniform4fv(p.lightPosition, kMaxLights, &position[0][0]);
        gl_.glUniform4fv(p.lightDirection, kMaxLights, &direction[0][0]);
        gl_.glUniform4fv(p.lightAttenuation, kMaxLights, &attenuation[0][0]);
        auto color = [&](GLint at, const ColorValue& c) { gl_.glUniform4f(at, c.r, c.g, c.b, c.a); };
        color(p.matDiffuse, material_.diffuse);
        color(p.matAmbient, material_.ambient);
        color(p.matEmissive, material_.emissive);
        float ambientColor[4];
        ColorOf(renderStates_[uint32_t(RenderState::Ambient)], ambientColor);
        gl_.glUniform4fv(p.ambient, 1, ambientColor);
        gl_.glUniform3i(p.materialSources, GLint(renderStates_[uint32_t(RenderState::ColorVertex)]),
                        GLint(renderStates_[uint32_t(RenderState::DiffuseMaterialSource)]),
                        GLint(renderStates_[uint32_t(RenderState::AmbientMaterialSource)]));
    }
    if (p.seen[kGroupFog] != versions_[kGroupFog]) {
        p.seen[kGroupFog] = versions_[kGroupFog];
        float fogColor[4];
        ColorOf(renderStates_[uint32_t(RenderState::FogColor)], fogColor);
        gl_.glUniform4fv(p.fogColor, 1, fogColor);
        // Start, end and density are floats stored as bit patterns in the render states;
        // converting the integers as numbers would give huge values.
        gl_.glUniform4f(p.fogParams, FloatOf(renderStates_[uint32_t(RenderState::FogStart)]),
                        FloatOf(renderStates_[uint32_t(RenderState::FogEnd)]),
                        FloatOf(renderStates_[uint32_t(RenderState::FogDensity)]), 0);
    }
    if (p.seen[kGroupPixel] != versions_[kGroupPixel]) {
        p.seen[kGroupPixel] = versions_[kGroupPixel];
        // Just the low eight bits count, and they go over as 0 to 255 without being scaled to
        // 0..1.
        gl_.glUniform1f(p.alphaRef, float(renderStates_[uint32_t(RenderState::AlphaRef)] & 255));
        gl_.glUniform1i(p.alphaFunc, GLint(renderStates_[uint32_t(RenderState::AlphaFunc)]));
        float factor[4];
        ColorOf(renderStates_[uint32_t(RenderState::TextureFactor)], factor);
        gl_.glUniform4fv(p.textureFactor, 1, factor);
    }
}

// Brings GL in line with the recorded state before a draw. The order matters: making depth storage
// marks the targets dirty, and its clear changes masks and the scissor test, so it has to come
// before the targets are bound and the render states applied.
DeviceResult GLDevice::PrepareDraw() {
    if (renderStates_[uint32_t(RenderState::ZEnable)] || renderStates_[uint32_t(RenderState::StencilEnable)])
        EnsureDepthStorage();
    BindTargets();
    ApplyRenderStates();
    // Visits just the changed samplers: the lowest set bit names the stage, and the next line
    // clears that bit. A mask of binary 101 applies stage 0, then stage 2.
    while (samplerDirty_) {
        uint32_t stage = uint32_t(__builtin_ctz(samplerDirty_));
        samplerDirty_ &= samplerDirty_ - 1;
        ApplySampler(stage);
    }
    if (shaders_->Active()) {
        if (!UseShaderProgram()) return kErrInvalidCall;
    } else {
        // Point size from the shader is a switch in GL that outlasts the shader. It goes off when
        // drawing returns to the fixed-function programs.
        if (pointSizeFromShader_) {
            pointSizeFromShader_ = false;
            gl_.glDisable(GL_PROGRAM_POINT_SIZE);
        }
        Program* program = ChooseProgram();
        if (!program) return kErrInvalidCall;
        // The program is made current before UploadUniforms, which writes into the current
        // program. Repeated draws with one program skip the switch.
        if (program->name != currentProgram_) {
            currentProgram_ = program->name;
            gl_.glUseProgram(program->name);
        }
        UploadUniforms(*program);
    }
    return kOk;
}

// The common end of DrawPrimitive and DrawPrimitiveUP. first counts vertices from the start of the
// attribute pointers, so BindAttributes has to have run before.
DeviceResult GLDevice::Draw(PrimitiveType type, uint32_t first, uint32_t count) {
    DeviceResult ready = PrepareDraw();
    if (Failed(ready)) return ready;
    gl_.glDrawArrays(PrimitiveGL(type), GLint(first), GLsizei(count));
    return kOk;
}

DeviceResult GLDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    Trace("Clear", {flags, color, uint64_t(z * 1000000.0f), stencil});
    // Unknown bits are dropped, and a call that asks for nothing else succeeds without touching
    // GL.
    flags &= kClearTarget | kClearZBuffer | kClearStencil;
    if (!flags) return kOk;
    BindTargets();
    ApplyRenderStates();
    // A clear covers the viewport (and the scissor rectangle when that is
    // on) and writes every channel whatever the write masks say.
    Rect area{int32_t(viewport_.x), int32_t(viewport_.y), int32_t(viewport_.x + viewport_.width),
              int32_t(viewport_.y + viewport_.height)};
    // The area shrinks to what both rectangles share: a 640x480 viewport with a scissor rectangle
    // from (100, 100) to (200, 200) clears 100x100 pixels.
    if (renderStates_[uint32_t(RenderState::ScissorTestEnable)]) {
        area.left = std::max(area.left, scissor_.left);
        area.top = std::max(area.top, scissor_.top);
        area.right = std::min(area.right, scissor_.right);
        area.bottom = std::min(area.bottom, scissor_.bottom);
    }
    if (area.right <= area.left || area.bottom <= area.top) return kOk;
    // A depth surface without storage need not get it for a clear. If the area covers the surface
    // entirely, the values are just noted down, and EnsureDepthStorage applies them if a draw ever
    // needs the storage.
    if ((flags & (kClearZBuffer | kClearStencil)) && depthStencil_ && !depthStencil_->HasStorage()) {
        const SurfaceDesc depth = depthStencil_->Desc();
        if (area.left == 0 && area.top == 0 && uint32_t(area.right) >= depth.width &&
            uint32_t(area.bottom) >= depth.height) {
            // A plane that was not asked for is passed as an empty optional, so that it can be
            // told apart from a clear to zero.
            depthStencil_->KeepClear(flags & kClearZBuffer ? std::optional(std::clamp(z, 0.0f, 1.0f)) : std::nullopt,
                                     flags & kClearStencil ? std::optional(stencil) : std::nullopt);
            // The noted planes are finished, so the code below must not clear them again; a colour
            // clear may still be left to do.
            flags &= ~(kClearZBuffer | kClearStencil);
            if (!flags) return kOk;
        } else {
            // A clear of only a part needs real storage. Values noted earlier are applied to the
            // whole surface first, and this clear then goes on top.
            EnsureDepthStorage();
        }
    }
    // Whole targets clear without a scissor, which drivers clear fastest.
    SurfaceDesc target = targets_[0]->Desc();
    if (area.left == 0 && area.top == 0 && uint32_t(area.right) >= target.width &&
        uint32_t(area.bottom) >= target.height) {
        gl_.glDisable(GL_SCISSOR_TEST);
    } else {
        gl_.glEnable(GL_SCISSOR_TEST);
        // glClear ignores the viewport but obeys the scissor rectangle, so the area is enforced
        // through the latter.
        gl_.glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    }
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        float c[4];
        ColorOf(color, c);
        gl_.glClearColor(c[0], c[1], c[2], c[3]);
        // GL's clear obeys the colour mask, so it is opened fully here; the dirty bit raised below
        // restores the caller's mask.
        gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearZBuffer) && depthStencil_) {
        // Clamped in the same way as the noted value above, so that both paths clear to the same
        // depth.
        gl_.glClearDepth(std::clamp(z, 0.0f, 1.0f));
        gl_.glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kClearStencil) && depthStencil_) {
        gl_.glClearStencil(GLint(stencil));
        gl_.glStencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    gl_.glClear(mask);
    // The masks and the scissor test in GL no longer match the recorded states. Raising their bits
    // makes the next ApplyRenderStates send them again.
    renderDirty_ |= Bit(RenderState::ColorWriteEnable) | Bit(RenderState::ZWriteEnable) |
                    Bit(RenderState::StencilWriteMask) | Bit(RenderState::ScissorTestEnable);
    return kOk;
}

DeviceResult GLDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                          VertexBuffer** buffer) {
    Trace("CreateVertexBuffer", {bytes, usage, fvf, uint64_t(pool)});
    // A buffer of zero bytes is refused along with a missing output pointer.
    if (!buffer || bytes == 0) return kErrInvalidCall;
    *buffer = new GLVertexBuffer(*this, NextSerial(), bytes, usage);
    return kOk;
}

DeviceResult GLDevice::CreateVertexDeclaration(const VertexElement* elements, uint32_t count,
                                               VertexDeclaration** declaration) {
    Trace("CreateVertexDeclaration", {count});
    // A null element list is fine as long as the count is 0, which makes an empty declaration.
    if (!declaration || (count && !elements)) return kErrInvalidCall;
    *declaration = new GLVertexDeclaration(NextSerial(), std::vector<VertexElement>(elements, elements + count));
    return kOk;
}

DeviceResult GLDevice::SetFVF(uint32_t fvf) {
    Trace("SetFVF", {fvf});
    // A code of 0 is accepted and changes nothing, so a declaration set earlier stays in force.
    if (fvf == 0) return kOk;
    // The code and the declaration exclude each other, so setting one clears the other. The layout
    // is resolved again only if something changed, and not before the next draw.
    if (fvf != fvf_ || declaration_) {
        fvf_ = fvf;
        ReplaceReference<GLVertexDeclaration>(declaration_, nullptr);
        layoutDirty_ = true;
    }
    return kOk;
}

DeviceResult GLDevice::SetVertexDeclaration(VertexDeclaration* declaration) {
    Trace("SetVertexDeclaration", {SerialOf(declaration)});
    auto* gl = static_cast<GLVertexDeclaration*>(declaration);
    // Passing null clears both sources, unless neither was set to begin with.
    if (gl != declaration_ || fvf_) {
        ReplaceReference(declaration_, gl);
        fvf_ = 0;
        layoutDirty_ = true;
    }
    return kOk;
}

DeviceResult GLDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                       uint32_t stride) {
    Trace("SetStreamSource", {stream, SerialOf(buffer), offset, stride});
    // A single vertex stream is supported. No cached binding has to be dropped here, because
    // BindAttributes compares buffer, offset and stride itself.
    if (stream != 0) return kErrInvalidCall;
    ReplaceReference(source_, static_cast<GLVertexBuffer*>(buffer));
    sourceOffset_ = offset;
    sourceStride_ = stride;
    return kOk;
}

DeviceResult GLDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                     uint32_t primitiveCount) {
    Trace("DrawPrimitive", {uint64_t(type), startVertex, primitiveCount});
    // Drawing needs a source that is set, not locked at the moment, and has a stride.
    if (!source_ || source_->Locked() || sourceStride_ == 0) return kErrInvalidCall;
    uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return kOk;
    uint64_t end = sourceOffset_ + uint64_t(startVertex + count) * sourceStride_;
    if (end > source_->Size()) return kErrInvalidCall;
    // Comes before Draw so that the layout is resolved by the time the program is chosen.
    BindAttributes(source_->Name(), sourceOffset_, sourceStride_);
    return Draw(type, startVertex, count);
}

DeviceResult GLDevice::DrawQuadList(uint32_t startVertex, uint32_t quadCount) {
    Trace("DrawQuadList", {startVertex, quadCount});
    if (!source_ || source_->Locked() || sourceStride_ == 0) return kErrInvalidCall;
    if (quadCount == 0) return kOk;
    // The sum is made in 64 bits, so large counts cannot wrap round and pass the check. With start
    // vertex 8, 2 quads, a stride of 24 and no offset, the buffer needs (8 + 8) * 24 = 384 bytes.
    uint64_t end = sourceOffset_ + (uint64_t(startVertex) + uint64_t(quadCount) * 4) * sourceStride_;
    if (end > source_->Size()) return kErrInvalidCall;
    BindAttributes(source_->Name(), sourceOffset_, sourceStride_);
    // Once is enough for all pieces, since nothing in the loop changes the state.
    DeviceResult ready = PrepareDraw();
    if (Failed(ready)) return ready;
    // A list of 20000 quads takes two draws, of 16384 and 3616 quads. The second has a base vertex
    // 65536 higher; GL adds it after reading the 16-bit index, so vertices beyond their range can
    // be reached. The null pointer means offset 0 in the bound index buffer.
    for (uint32_t done = 0; done < quadCount; done += kQuadsPerIndexList) {
        uint32_t quads = std::min(quadCount - done, kQuadsPerIndexList);
        gl_.glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_SHORT, nullptr,
                                     GLint(startVertex + done * 4));
    }
    return kOk;
}

DeviceResult GLDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                       const void* vertices, uint32_t stride) {
    Trace("DrawPrimitiveUP", {uint64_t(type), primitiveCount, stride});
    // Drawing from caller memory ends the use of the stream source, even if the call is then
    // refused. DrawPrimitive fails afterwards until SetStreamSource is called again.
    ReplaceReference<GLVertexBuffer>(source_, nullptr);
    if (!vertices || stride == 0) return kErrInvalidCall;
    uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return kOk;
    uint64_t bytes = uint64_t(count) * stride;
    // The limit of 1 GiB also keeps the sizes in 32 bits: the buffer doubles only when it is
    // smaller than bytes, so the doubled size stays below 2 GiB.
    if (bytes > (1u << 30)) return kErrInvalidCall;
    gl_.glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
    bound_.valid = false;
    // Vertices go behind those already in the stream buffer, at a multiple
    // of the stride so the draw can start at a vertex index.
    uint32_t position = (streamPosition_ + stride - 1) / stride * stride;
    // Too small even when empty: the buffer grows to twice its size or to this draw's, whichever
    // is larger. From 512 KiB, a draw of 700 KiB leads to 1 MiB. Growing replaces the storage, so
    // writing starts at 0.
    if (bytes > streamSize_) {
        streamSize_ = uint32_t(std::max<uint64_t>(bytes, uint64_t(streamSize_) * 2));
        gl_.glBufferData(GL_ARRAY_BUFFER, streamSize_, nullptr, GL_STREAM_DRAW);
        position = 0;
    } else if (position + bytes > streamSize_) {
        // Allocating the same size again gives the buffer fresh storage, while draws still waiting
        // keep the old one. That makes it possible to start over at 0 without waiting for them.
        gl_.glBufferData(GL_ARRAY_BUFFER, streamSize_, nullptr, GL_STREAM_DRAW);
        position = 0;
    }
    // Unsynchronised mapping means that GL does not wait for earlier draws. This holds together
    // because the range lies behind everything written since the storage was last renewed.
    void* target = gl_.glMapBufferRange(GL_ARRAY_BUFFER, position, GLsizeiptr(bytes),
                                        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                            GL_MAP_INVALIDATE_RANGE_BIT);
    if (!target) return kErrOutOfMemory;
    std::memcpy(target, vertices, bytes);
    gl_.glUnmapBuffer(GL_ARRAY_BUFFER);
    streamPosition_ = uint32_t(position + bytes);
    BindAttributes(streamBuffer_, 0, stride);
    // The division leaves no remainder, because position was rounded up to the stride: with 100
    // bytes in use and a stride of 24 it is 120, and the draw starts at vertex 5.
    return Draw(type, position / stride, count);
}

DeviceResult GLDevice::SetTexture(uint32_t stage, Texture* texture) {
    Trace("SetTexture", {stage, SerialOf(texture)});
    if (stage >= kMaxSamplers) return kErrInvalidCall;
    auto* gl = static_cast<GLTexture*>(texture);
    if (gl && !gl->Name()) return kErrInvalidCall;  // system-memory textures cannot be drawn
    ReplaceReference(textures_[stage], gl);
    // Textures are bound right away and not at the next draw. A stage set to null gets the
    // placeholder texture, so a shader that samples it still reads defined values.
    gl_.glActiveTexture(GL_TEXTURE0 + stage);
    gl_.glBindTexture(GL_TEXTURE_2D, gl ? gl->Name() : emptyTexture_);
    return kOk;
}

DeviceResult GLDevice::SetRenderTarget(uint32_t index, Surface* surface) {
    Trace("SetRenderTarget", {index, SerialOf(surface)});
    // Index 0 passes even if the driver reported no draw buffers, because the limit is taken as at
    // least 1.
    if (index >= kMaxTargets || index >= uint32_t(std::max(maxDrawBuffers_, 1))) return kErrInvalidCall;
    auto* gl = static_cast<GLSurface*>(surface);
    // The first target cannot be removed, and Clear relies on that when it reads its size; the
    // others may be set to null.
    if (!gl && index == 0) return kErrInvalidCall;
    if (gl && !gl->ColorTexture()) return kErrInvalidCall;
    ReplaceReference(targets_[index], gl);
    targetsDirty_ = true;
    if (index == 0) {
        // A new first target gets a viewport of its whole size.
        SurfaceDesc desc = gl->Desc();
        viewport_ = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
        viewportDirty_ = true;
        // The viewport's uniforms are part of the transform group, so they have to be uploaded
        // again for the new size.
        ++versions_[kGroupTransform];
    }
    return kOk;
}

// The caller receives a reference of its own and has to release it. An empty slot gives
// kErrNotAvailable and stores null.
DeviceResult GLDevice::GetRenderTarget(uint32_t index, Surface** surface) {
    Trace("GetRenderTarget", {index});
    if (!surface || index >= kMaxTargets) return kErrInvalidCall;
    *surface = targets_[index];
    if (!*surface) return kErrNotAvailable;
    (*surface)->AddRef();
    return kOk;
}

DeviceResult GLDevice::SetDepthStencilSurface(Surface* surface) {
    Trace("SetDepthStencilSurface", {SerialOf(surface)});
    auto* gl = static_cast<GLSurface*>(surface);
    // Null is allowed and means drawing without depth or stencil; a surface of another kind is
    // refused.
    if (gl && gl->SurfaceKind() != GLSurface::Kind::DepthStencil) return kErrInvalidCall;
    ReplaceReference(depthStencil_, gl);
    // The surface may have no storage yet. It is then attached once a draw with depth or stencil
    // on, or a partial clear, calls for it.
    targetsDirty_ = true;
    return kOk;
}

// Hands out an added reference, as GetRenderTarget does, and reports kErrNotAvailable when no
// depth surface is set.
DeviceResult GLDevice::GetDepthStencilSurface(Surface** surface) {
    Trace("GetDepthStencilSurface", {});
    if (!surface) return kErrInvalidCall;
    *surface = depthStencil_;
    if (!*surface) return kErrNotAvailable;
    (*surface)->AddRef();
    return kOk;
}

DeviceResult GLDevice::GetBackBuffer(uint32_t index, Surface** surface) {
    Trace("GetBackBuffer", {index});
    // There is one back buffer, so index 0 is the only valid one. The caller has to release the
    // reference it gets.
    if (!surface || index != 0) return kErrInvalidCall;
    *surface = backBuffer_;
    backBuffer_->AddRef();
    return kOk;
}

}  // namespace gl
}  // namespace gpu
