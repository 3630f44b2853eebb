/*
 * Logs device calls and copies what draws use, either over an inner device that does the work or
 * alone, answering from its own state. A typical call is traced, checked, noted in local state and
 * then forwarded if inner_ is set. Buffers, declarations, textures and surfaces are handed out as
 * wrappers that own a reference to the inner object and are unwrapped on the way to the inner
 * device; shaders pass unwrapped. Draws copy their vertices into draws_ from the memory that
 * buffers keep, which with an inner device is filled at Unlock.
 */
#include "host/gpu/record/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace gpu {

namespace {

// Memory of one image: locks hand out pointers into it.
struct ImageMemory {
    Format format = Format::Unknown;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    bool locked = false;

    // Sizes and zeroes the memory. Making it again can move the bytes, so pointers from an earlier
    // lock end here.
    void Make(Format f, uint32_t w, uint32_t h) {
        format = f;
        width = w;
        height = h;
        bytes.assign(size_t(FormatPitch(f, w)) * FormatRows(f, h), 0);
    }
    // One lock at a time: a second is refused until Unlock. An image that was not made has no
    // bytes and is refused too. A null rect means the whole image.
    DeviceResult Lock(LockedRect* out, const Rect* rect) {
        if (!out || locked || bytes.empty()) return kErrInvalidCall;
        Rect area = rect ? *rect : WholeRect(width, height);
        if (!RectInside(area, width, height)) return kErrInvalidCall;
        uint32_t pitch = FormatPitch(format, width);
        out->pitch = int32_t(pitch);
        // The pointer goes to the rectangle's top left corner while pitch stays that of the full
        // row. In A8R8G8B8, 64 pixels wide, pitch is 256 and a rectangle at left 8, top 2 starts
        // at byte 2 * 256 + 8 * 4 = 544.
        out->bits = bytes.data() + size_t(FormatRows(format, uint32_t(area.top))) * pitch +
                    FormatPitch(format, uint32_t(area.left));
        locked = true;
        return kOk;
    }
    DeviceResult Unlock() {
        if (!locked) return kErrInvalidCall;
        locked = false;
        return kOk;
    }
};

}  // namespace

// ---- Recorded objects --------------------------------------------------------

class RecordingDevice::RecordedBuffer final : public VertexBuffer {
public:
    // Takes over the caller's reference to inner, which the destructor gives back. memory_ has the
    // full size with or without inner, so draws can be checked against it and copied from it.
    RecordedBuffer(RecordingDevice& device, VertexBuffer* inner, uint32_t bytes)
        : VertexBuffer(device.SerialFor(inner)), device_(device), inner_(inner), memory_(bytes) {}

    // A size of 0 means from offset to the end: in a buffer of 100 bytes, offset 40 and size 0
    // give a span of 60. lockedSize_ doubles as the lock mark, so a span of 0 is refused and one
    // lock is open at a time.
    DeviceResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        device_.Trace("VertexBuffer::Lock", {Serial(), offset, size, flags});
        if (!data || lockedSize_) return kErrInvalidCall;
        uint32_t bytes = uint32_t(memory_.size());
        // min keeps an offset past the end from wrapping the subtraction; the span is then 0 and
        // the next test refuses it.
        uint32_t span = size ? size : bytes - std::min(offset, bytes);
        // The sum is made in 64 bits, so offset plus span cannot wrap to a small number.
        if (offset >= bytes || span == 0 || uint64_t(offset) + span > bytes) return kErrInvalidCall;
        if (inner_) {
            DeviceResult result = inner_->Lock(offset, size, &mapped_, flags);
            if (Failed(result)) return result;
            *data = mapped_;
        } else {
            *data = memory_.data() + offset;
        }
        // Noted after the inner lock has succeeded, so a failed lock leaves the buffer unlocked.
        lockedOffset_ = offset;
        lockedSize_ = span;
        return kOk;
    }
    DeviceResult Unlock() override {
        device_.Trace("VertexBuffer::Unlock", {Serial()});
        if (!lockedSize_) return kErrInvalidCall;
        DeviceResult result = kOk;
        // Without inner the caller wrote straight into memory_, so there is nothing to copy.
        if (inner_) {
            // Keep what the caller wrote before the memory goes back.
            std::memcpy(memory_.data() + lockedOffset_, mapped_, lockedSize_);
            result = inner_->Unlock();
            mapped_ = nullptr;
        }
        // The lock ends here whatever the inner Unlock answered, because the mapping has already
        // been dropped.
        lockedSize_ = 0;
        return result;
    }
    uint32_t Size() const override { return uint32_t(memory_.size()); }

    VertexBuffer* Inner() const { return inner_; }
    const std::vector<uint8_t>& Memory() const { return memory_; }

private:
    // Private, so code outside cannot delete a buffer that others still hold; its end comes
    // through Release.
    ~RecordedBuffer() override {
        if (inner_) inner_->Release();
    }
    // A plain reference: the device must outlive its buffers, as Lock and Unlock trace through it.
    RecordingDevice& device_;
    VertexBuffer* inner_;
    // What draws are recorded from. With inner it is brought up to date at Unlock, for the locked
    // span alone.
    std::vector<uint8_t> memory_;
    void* mapped_ = nullptr;
    // lockedSize_ is 0 while unlocked; otherwise the two give the span that Unlock copies.
    uint32_t lockedOffset_ = 0, lockedSize_ = 0;
};

// Pairs the inner declaration with the element list, kept here so that Elements answers without an
// inner device. It owns one reference to inner_ and gives it up when destroyed.
class RecordingDevice::RecordedDeclaration final : public VertexDeclaration {
public:
    RecordedDeclaration(RecordingDevice& device, VertexDeclaration* inner,
                        std::vector<VertexElement> elements)
        : VertexDeclaration(device.SerialFor(inner)), inner_(inner), elements_(std::move(elements)) {}
    const std::vector<VertexElement>& Elements() const override { return elements_; }
    VertexDeclaration* Inner() const { return inner_; }

private:
    ~RecordedDeclaration() override {
        if (inner_) inner_->Release();
    }
    VertexDeclaration* inner_;
    std::vector<VertexElement> elements_;
};

// A surface in one of three forms: a level of a texture, a wrapper over an inner surface, or, with
// neither, an image in memory_. Locks go to the first of these that applies. A texture level can
// have inner_ as well and still locks through the texture.
class RecordingDevice::RecordedSurface final : public Surface {
public:
    RecordedSurface(RecordingDevice& device, Surface* inner, const SurfaceDesc& desc,
                    RecordedTexture* texture = nullptr, uint32_t level = 0);

    SurfaceDesc Desc() const override { return desc_; }
    DeviceResult LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    DeviceResult UnlockRect() override;
    Surface* Inner() const { return inner_; }

private:
    ~RecordedSurface() override;
    RecordingDevice& device_;
    Surface* inner_;
    SurfaceDesc desc_;
    // Held with a reference when set, so the texture outlives its level surfaces.
    RecordedTexture* texture_;
    uint32_t level_;
    // Stays empty unless the surface has neither texture nor inner.
    ImageMemory memory_;
};

// Wraps a texture and its levels. With inner_, locks reach the inner texture and levels_ serves
// for counts, sizes and formats; without it, levels_ holds the pixels too. Locks through the
// texture and through a level's surface meet in LockLevel and UnlockLevel, so a level locked one
// way can be unlocked the other way.
class RecordingDevice::RecordedTexture final : public Texture {
public:
    RecordedTexture(RecordingDevice& device, Texture* inner, uint32_t width, uint32_t height,
                    uint32_t levels, uint32_t usage, Format format, Pool pool)
        : Texture(device.SerialFor(inner)), device_(device), inner_(inner), usage_(usage),
          pool_(pool) {
        levels_.resize(levels);
        surfaces_.assign(levels, nullptr);
        // The sides halve from level to level but stop at 1: for 256 x 64, level 7 is 2 x 1 and
        // level 8 is 1 x 1.
        for (uint32_t level = 0; level < levels; ++level)
            levels_[level].Make(format, std::max(width >> level, 1u), std::max(height >> level, 1u));
    }
    uint32_t LevelCount() const override { return uint32_t(levels_.size()); }
    // The device under the recording answers as it draws.
    bool SummariseLevelOpacity(uint32_t cell, std::vector<uint8_t>& cells) override {
        // Without an inner texture the answer is false and cells stays as it was.
        return inner_ && inner_->SummariseLevelOpacity(cell, cells);
    }
    DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const override {
        if (!desc || level >= levels_.size()) return kErrInvalidCall;
        const ImageMemory& m = levels_[level];
        *desc = SurfaceDesc{m.format, usage_, pool_, m.width, m.height};
        return kOk;
    }
    // Gives one surface object per level for as long as someone holds it. A later call adds a
    // reference to that object; after its end the slot is null again and the next call makes a new
    // one, whose first reference belongs to the caller.
    DeviceResult GetSurfaceLevel(uint32_t level, Surface** surface) override {
        device_.Trace("Texture::GetSurfaceLevel", {Serial(), level});
        if (!surface || level >= levels_.size()) return kErrInvalidCall;
        if (surfaces_[level]) {
            surfaces_[level]->AddRef();
        } else {
            Surface* inner = nullptr;
            if (inner_) {
                DeviceResult result = inner_->GetSurfaceLevel(level, &inner);
                // Nothing is stored on failure, so a later call asks the inner texture again.
                if (Failed(result)) return result;
            }
            SurfaceDesc desc;
            // The result can go unchecked: level was tested above and desc is not null.
            GetLevelDesc(level, &desc);
            surfaces_[level] = new RecordedSurface(device_, inner, desc, this, level);
        }
        *surface = surfaces_[level];
        return kOk;
    }
    DeviceResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect,
                          uint32_t flags) override {
        device_.Trace("Texture::LockRect", {Serial(), level, flags});
        return LockLevel(level, locked, rect, flags);
    }
    DeviceResult UnlockRect(uint32_t level) override {
        device_.Trace("Texture::UnlockRect", {Serial(), level});
        return UnlockLevel(level);
    }
    DeviceResult AddDirtyRect(const Rect* rect) override {
        device_.Trace("Texture::AddDirtyRect", {Serial()});
        return inner_ ? inner_->AddDirtyRect(rect) : kOk;
    }

    // The untraced half of a lock, shared with RecordedSurface::LockRect. The two entry points
    // trace under their own names, so a lock through a surface is not logged as a texture lock as
    // well.
    DeviceResult LockLevel(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
        if (level >= levels_.size()) return kErrInvalidCall;
        return inner_ ? inner_->LockRect(level, locked, rect, flags) : levels_[level].Lock(locked, rect);
    }
    DeviceResult UnlockLevel(uint32_t level) {
        if (level >= levels_.size()) return kErrInvalidCall;
        return inner_ ? inner_->UnlockRect(level) : levels_[level].Unlock();
    }
    // Called from the surface's destructor. surfaces_ holds no references, so without this the
    // slot would point at a freed object.
    void SurfaceGone(uint32_t level) { surfaces_[level] = nullptr; }
    Texture* Inner() const { return inner_; }

private:
    ~RecordedTexture() override {
        if (inner_) inner_->Release();
    }
    RecordingDevice& device_;
    Texture* inner_;
    uint32_t usage_;
    Pool pool_;
    std::vector<ImageMemory> levels_;
    // Not owning: a surface holds its texture, and references both ways would keep the two alive
    // for good.
    std::vector<RecordedSurface*> surfaces_;
};

RecordingDevice::RecordedSurface::RecordedSurface(RecordingDevice& device, Surface* inner,
                                                  const SurfaceDesc& desc, RecordedTexture* texture,
                                                  uint32_t level)
    : Surface(device.SerialFor(inner)), device_(device), inner_(inner), desc_(desc),
      texture_(texture), level_(level) {
    // A texture level holds its texture; a surface with neither texture nor inner gets zeroed
    // memory of its own.
    if (texture_) texture_->AddRef();
    else if (!inner_) memory_.Make(desc.format, desc.width, desc.height);
    // Registers the wrapper, so WrapSurface finds it when the inner device returns the same
    // surface again.
    if (inner_) device_.wrappers_[inner_] = this;
}

RecordingDevice::RecordedSurface::~RecordedSurface() {
    if (texture_) {
        // The slot is cleared before the reference goes, as Release may destroy the texture.
        texture_->SurfaceGone(level_);
        texture_->Release();
    }
    if (inner_) {
        // Forget comes before Release: once the inner surface is gone its address can be used for
        // another, and a stale entry would match that one.
        device_.Forget(inner_);
        inner_->Release();
    }
}

DeviceResult RecordingDevice::RecordedSurface::LockRect(LockedRect* locked, const Rect* rect,
                                                        uint32_t flags) {
    device_.Trace("Surface::LockRect", {Serial(), flags});
    if (texture_) return texture_->LockLevel(level_, locked, rect, flags);
    return inner_ ? inner_->LockRect(locked, rect, flags) : memory_.Lock(locked, rect);
}

DeviceResult RecordingDevice::RecordedSurface::UnlockRect() {
    device_.Trace("Surface::UnlockRect", {Serial()});
    if (texture_) return texture_->UnlockLevel(level_);
    return inner_ ? inner_->UnlockRect() : memory_.Unlock();
}

// ---- The device ------------------------------------------------------------------

RecordingDevice::RecordingDevice(Device* inner, const PresentParameters& params)
    : inner_(inner), params_(params) {
    SetTrace(&calls_);
    // GetRenderState and GetTransform answer from these copies, so they must hold the defaults
    // before the first call.
    for (uint32_t i = 0; i < kRenderStateCount; ++i) renderStates_[i] = DefaultRenderState(RenderState(i));
    for (Matrix& m : transforms_) m = Matrix::Identity();
    MakeBackBuffer();
}

// Gives up the references taken by the setters and by MakeBackBuffer. This happens in the body,
// while wrappers_ and the other members still exist, because a surface destroyed here may call
// back into the device.
RecordingDevice::~RecordingDevice() {
    for (auto& texture : textures_) ReplaceReference<RecordedTexture>(texture, nullptr);
    for (auto& target : targets_) ReplaceReference<RecordedSurface>(target, nullptr);
    ReplaceReference<RecordedSurface>(depthStencil_, nullptr);
    ReplaceReference<RecordedSurface>(backBuffer_, nullptr);
    ReplaceReference<RecordedSurface>(autoDepth_, nullptr);
    ReplaceReference<RecordedBuffer>(source_, nullptr);
    ReplaceReference<RecordedDeclaration>(declaration_, nullptr);
    for (Shader*& shader : shaders_) ReplaceReference<Shader>(shader, nullptr);
}

// Turns an inner surface into its wrapper and uses up the caller's reference to it. A null inner
// gives a surface with its own memory. The wrapper returned carries one reference for the caller.
RecordingDevice::RecordedSurface* RecordingDevice::WrapSurface(Surface* inner,
                                                               const SurfaceDesc& desc) {
    // One wrapper per inner object, so the same surface compares equal.
    if (inner) {
        auto found = wrappers_.find(inner);
        if (found != wrappers_.end()) {
            inner->Release();  // the wrapper holds its own reference
            auto* known = static_cast<RecordedSurface*>(found->second);
            known->AddRef();
            return known;
        }
    }
    return new RecordedSurface(*this, inner, desc);
}

// Finishes a getter forwarded to the inner device: surface arrives holding the inner object and
// leaves holding its wrapper, or null when the call failed.
DeviceResult RecordingDevice::WrapInner(DeviceResult result, Surface** surface) {
    if (Failed(result)) {
        *surface = nullptr;
        return result;
    }
    *surface = WrapSurface(*surface, (*surface)->Desc());
    return result;
}

// Drops the old targets and builds those that params_ asks for, at construction and at Reset.
// Sides of 0 become 1, so neither the viewport nor the images are empty.
void RecordingDevice::MakeBackBuffer() {
    // Only a device of its own keeps targets; a passing device asks the
    // inner one whenever it is asked.
    for (auto& target : targets_) ReplaceReference<RecordedSurface>(target, nullptr);
    ReplaceReference<RecordedSurface>(depthStencil_, nullptr);
    ReplaceReference<RecordedSurface>(backBuffer_, nullptr);
    ReplaceReference<RecordedSurface>(autoDepth_, nullptr);
    uint32_t w = std::max<uint32_t>(params_.backBufferWidth, 1);
    uint32_t h = std::max<uint32_t>(params_.backBufferHeight, 1);
    // Set before the early return, as GetViewport answers from this copy with an inner device too.
    viewport_ = Viewport{0, 0, w, h, 0, 1};
    if (inner_) return;
    backBuffer_ = new RecordedSurface(*this, nullptr, SurfaceDesc{params_.backBufferFormat,
                                                                  kUsageRenderTarget, Pool::Default, w, h});
    // backBuffer_ and slot 0 hold a reference each, so changing the target leaves the back buffer
    // alive for GetBackBuffer.
    ReplaceReference(targets_[0], backBuffer_);
    if (params_.enableAutoDepthStencil) {
        autoDepth_ = new RecordedSurface(*this, nullptr, SurfaceDesc{params_.autoDepthStencilFormat,
                                                                     kUsageDepthStencil, Pool::Default, w, h});
        ReplaceReference(depthStencil_, autoDepth_);
    }
}

std::vector<std::string> RecordingDevice::CallText() const {
    std::vector<std::string> lines;
    lines.reserve(calls_.size());
    for (const DeviceCall& call : calls_) lines.push_back(call.Text());
    return lines;
}

// Recorded draws carry copies of their vertices, so clearing them also lets go of that data.
void RecordingDevice::ClearLog() {
    calls_.clear();
    draws_.clear();
}

DeviceResult RecordingDevice::TestCooperativeLevel() {
    Trace("TestCooperativeLevel", {});
    return inner_ ? inner_->TestCooperativeLevel() : cooperativeLevel_;
}

// Goes back to default render states and identity transforms and rebuilds the back buffer. params_
// is stored first because MakeBackBuffer reads it. The local state is reset whatever the inner
// device answers, and its result is then returned.
DeviceResult RecordingDevice::Reset(const PresentParameters& params) {
    Trace("Reset", {params.backBufferWidth, params.backBufferHeight});
    params_ = params;
    DeviceResult result = inner_ ? inner_->Reset(params) : kOk;
    for (uint32_t i = 0; i < kRenderStateCount; ++i) renderStates_[i] = DefaultRenderState(RenderState(i));
    for (Matrix& m : transforms_) m = Matrix::Identity();
    MakeBackBuffer();
    return result;
}

DeviceResult RecordingDevice::BeginScene() {
    Trace("BeginScene", {});
    return inner_ ? inner_->BeginScene() : kOk;
}

DeviceResult RecordingDevice::EndScene() {
    Trace("EndScene", {});
    return inner_ ? inner_->EndScene() : kOk;
}

DeviceResult RecordingDevice::Present() {
    Trace("Present", {});
    return inner_ ? inner_->Present() : kOk;
}

// Without an inner device it reports fixed limits. Those for textures at once and for lights are
// the constants that SetTexture and SetLight check against, so a caller that keeps to them is not
// refused there.
DeviceResult RecordingDevice::GetDeviceCaps(DeviceCaps* caps) {
    Trace("GetDeviceCaps", {});
    if (inner_) return inner_->GetDeviceCaps(caps);
    if (!caps) return kErrInvalidCall;
    *caps = DeviceCaps{};
    caps->rasterCaps = kRasterCapsFogTable | kRasterCapsFogVertex;
    caps->maxTextureWidth = caps->maxTextureHeight = 8192;
    caps->maxSimultaneousTextures = kMaxSamplers;
    caps->maxActiveLights = kMaxLights;
    caps->numSimultaneousRTs = 4;
    caps->vertexShaderVersion = 0xFFFE0300u;
    caps->pixelShaderVersion = 0xFFFF0300u;
    caps->adapterDescription = "recording device";
    return kOk;
}

DeviceResult RecordingDevice::GetRasterStatus(uint32_t swapChain, RasterStatus* status) {
    Trace("GetRasterStatus", {swapChain});
    if (inner_) return inner_->GetRasterStatus(swapChain, status);
    if (!status) return kErrInvalidCall;
    *status = RasterStatus{true, 0};
    return kOk;
}

// The value is kept here because GetRenderState reads this copy and Record saves the whole set
// with a draw. It is stored before forwarding and stays even if the inner device refuses it.
DeviceResult RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    Trace("SetRenderState", {uint64_t(state), value});
    if (uint32_t(state) >= kRenderStateCount) return kErrInvalidCall;
    renderStates_[uint32_t(state)] = value;
    return inner_ ? inner_->SetRenderState(state, value) : kOk;
}

// Answers from the copy and does not ask the inner device.
DeviceResult RecordingDevice::GetRenderState(RenderState state, uint32_t* value) {
    Trace("GetRenderState", {uint64_t(state)});
    if (uint32_t(state) >= kRenderStateCount || !value) return kErrInvalidCall;
    *value = renderStates_[uint32_t(state)];
    return kOk;
}

// The value is not kept, so it shows in the call log but not in a DrawRecord; the same goes for
// texture stage states.
DeviceResult RecordingDevice::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    Trace("SetSamplerState", {sampler, uint64_t(state), value});
    if (sampler >= kMaxSamplers || uint32_t(state) >= kSamplerStateCount) return kErrInvalidCall;
    return inner_ ? inner_->SetSamplerState(sampler, state, value) : kOk;
}

DeviceResult RecordingDevice::SetTextureStageState(uint32_t stage, TextureStageState state,
                                                   uint32_t value) {
    Trace("SetTextureStageState", {stage, uint64_t(state), value});
    if (stage >= kMaxSamplers || uint32_t(state) >= kTextureStageStateCount) return kErrInvalidCall;
    return inner_ ? inner_->SetTextureStageState(stage, state, value) : kOk;
}

// Types above 2 are refused before they can index transforms_. The trace names the type but not
// the matrix.
DeviceResult RecordingDevice::SetTransform(TransformType type, const Matrix& matrix) {
    Trace("SetTransform", {uint64_t(type)});
    if (uint32_t(type) > 2) return kErrInvalidCall;
    transforms_[uint32_t(type)] = matrix;
    return inner_ ? inner_->SetTransform(type, matrix) : kOk;
}

DeviceResult RecordingDevice::GetTransform(TransformType type, Matrix* matrix) {
    Trace("GetTransform", {uint64_t(type)});
    if (uint32_t(type) > 2 || !matrix) return kErrInvalidCall;
    *matrix = transforms_[uint32_t(type)];
    return kOk;
}

// An empty viewport is refused and the previous one stays. The stored value is also replaced by
// MakeBackBuffer and by SetRenderTarget for index 0.
DeviceResult RecordingDevice::SetViewport(const Viewport& viewport) {
    Trace("SetViewport", {viewport.x, viewport.y, viewport.width, viewport.height});
    if (viewport.width == 0 || viewport.height == 0) return kErrInvalidCall;
    viewport_ = viewport;
    return inner_ ? inner_->SetViewport(viewport) : kOk;
}

DeviceResult RecordingDevice::GetViewport(Viewport* viewport) {
    Trace("GetViewport", {});
    if (!viewport) return kErrInvalidCall;
    *viewport = viewport_;
    return kOk;
}

DeviceResult RecordingDevice::SetScissorRect(const Rect& rect) {
    // Signed coordinates widen through int64_t, so -1 is traced as 64 one bits and can be turned
    // back into -1.
    Trace("SetScissorRect", {uint64_t(int64_t(rect.left)), uint64_t(int64_t(rect.top)),
                             uint64_t(int64_t(rect.right)), uint64_t(int64_t(rect.bottom))});
    return inner_ ? inner_->SetScissorRect(rect) : kOk;
}

DeviceResult RecordingDevice::SetMaterial(const Material& material) {
    Trace("SetMaterial", {});
    return inner_ ? inner_->SetMaterial(material) : kOk;
}

DeviceResult RecordingDevice::SetLight(uint32_t index, const Light& light) {
    Trace("SetLight", {index, uint64_t(light.type)});
    if (index >= kMaxLights) return kErrInvalidCall;
    lights_[index] = light;
    return inner_ ? inner_->SetLight(index, light) : kOk;
}

DeviceResult RecordingDevice::LightEnable(uint32_t index, bool enable) {
    Trace("LightEnable", {index, enable});
    if (index >= kMaxLights) return kErrInvalidCall;
    return inner_ ? inner_->LightEnable(index, enable) : kOk;
}

DeviceResult RecordingDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    // The trace holds integers, so z is scaled by a million: 0.5 is logged as 500000.
    Trace("Clear", {flags, color, uint64_t(z * 1000000.0f), stencil});
    return inner_ ? inner_->Clear(flags, color, z, stencil) : kOk;
}

// The wrapper is made after the inner buffer exists, so a failure leaves *buffer untouched.
DeviceResult RecordingDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf,
                                                 Pool pool, VertexBuffer** buffer) {
    Trace("CreateVertexBuffer", {bytes, usage, fvf, uint64_t(pool)});
    if (!buffer || bytes == 0) return kErrInvalidCall;
    VertexBuffer* inner = nullptr;
    if (inner_) {
        DeviceResult result = inner_->CreateVertexBuffer(bytes, usage, fvf, pool, &inner);
        if (Failed(result)) return result;
    }
    *buffer = new RecordedBuffer(*this, inner, bytes);
    return kOk;
}

DeviceResult RecordingDevice::CreateVertexDeclaration(const VertexElement* elements, uint32_t count,
                                                      VertexDeclaration** declaration) {
    Trace("CreateVertexDeclaration", {count});
    // An empty declaration may come with a null elements pointer; the copied list is then empty.
    if (!declaration || (count && !elements)) return kErrInvalidCall;
    VertexDeclaration* inner = nullptr;
    if (inner_) {
        DeviceResult result = inner_->CreateVertexDeclaration(elements, count, &inner);
        if (Failed(result)) return result;
    }
    *declaration = new RecordedDeclaration(*this, inner,
                                           std::vector<VertexElement>(elements, elements + count));
    return kOk;
}

// fvf_ and declaration_ exclude each other: setting an fvf drops the declaration, and
// SetVertexDeclaration zeroes fvf_, so a DrawRecord shows which of them described its vertices. An
// fvf of 0 leaves both as they were and is still forwarded.
DeviceResult RecordingDevice::SetFVF(uint32_t fvf) {
    Trace("SetFVF", {fvf});
    if (fvf) {
        fvf_ = fvf;
        ReplaceReference<RecordedDeclaration>(declaration_, nullptr);
    }
    return inner_ ? inner_->SetFVF(fvf) : kOk;
}

DeviceResult RecordingDevice::SetVertexDeclaration(VertexDeclaration* declaration) {
    Trace("SetVertexDeclaration", {SerialOf(declaration)});
    // The cast is not checked, here or in the other setters, so an object passed in must come from
    // this device. The inner device gets its own object through Inner, as it does not know the
    // wrapper.
    auto* recorded = static_cast<RecordedDeclaration*>(declaration);
    ReplaceReference(declaration_, recorded);
    fvf_ = 0;
    return inner_ ? inner_->SetVertexDeclaration(recorded ? recorded->Inner() : nullptr) : kOk;
}

// Draws are recorded from stream 0, and other streams are refused before anything changes. The
// reference keeps the buffer alive while it is set; offset and stride are checked at draw time,
// not here.
DeviceResult RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                              uint32_t stride) {
    Trace("SetStreamSource", {stream, SerialOf(buffer), offset, stride});
    if (stream != 0) return kErrInvalidCall;
    auto* recorded = static_cast<RecordedBuffer*>(buffer);
    ReplaceReference(source_, recorded);
    sourceOffset_ = offset;
    sourceStride_ = stride;
    return inner_ ? inner_->SetStreamSource(stream, recorded ? recorded->Inner() : nullptr, offset, stride)
                  : kOk;
}

// Copies the state and the vertices of a draw, so later changes to buffers or states do not alter
// the record. vertices must hold vertexCount x stride bytes: the buffer draws check this first,
// while DrawPrimitiveUP relies on its caller. Of the textures, stage 0 alone is noted.
void RecordingDevice::Record(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices,
                             uint32_t stride) {
    DrawRecord draw{};
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.vertexCount = PrimitiveVertexCount(type, primitiveCount);
    draw.stride = stride;
    draw.fvf = fvf_;
    draw.declaration = SerialOf(declaration_);
    draw.texture = SerialOf(textures_[0]);
    draw.renderStates = renderStates_;
    draw.vertices.assign(vertices, vertices + size_t(draw.vertexCount) * stride);
    draws_.push_back(std::move(draw));
}

DeviceResult RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                            uint32_t primitiveCount) {
    Trace("DrawPrimitive", {uint64_t(type), startVertex, primitiveCount});
    if (!source_ || sourceStride_ == 0) return kErrInvalidCall;
    uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    // Byte position of the first vertex, in 64 bits so that a large startVertex does not wrap at
    // 32. With offset 32, stride 16 and startVertex 4 it is 96; one triangle of a list then takes
    // bytes 96 to 143, so the buffer needs at least 144.
    uint64_t start = sourceOffset_ + uint64_t(startVertex) * sourceStride_;
    if (start + uint64_t(count) * sourceStride_ > source_->Size()) return kErrInvalidCall;
    // An empty draw is not recorded but is still forwarded. The vertices come from the buffer's
    // own copy, which with an inner buffer holds what has been unlocked so far.
    if (count) Record(type, primitiveCount, source_->Memory().data() + start, sourceStride_);
    return inner_ ? inner_->DrawPrimitive(type, startVertex, primitiveCount) : kOk;
}

// Records quads as a triangle list while the inner device gets the quads themselves. Three quads
// read 12 vertices, are expanded to 18 and are recorded as 6 triangles, so the call log and the
// draw record show the same draw in different forms.
DeviceResult RecordingDevice::DrawQuadList(uint32_t startVertex, uint32_t quadCount) {
    Trace("DrawQuadList", {startVertex, quadCount});
    if (!source_ || sourceStride_ == 0) return kErrInvalidCall;
    uint64_t start = sourceOffset_ + uint64_t(startVertex) * sourceStride_;
    if (start + uint64_t(quadCount) * 4 * sourceStride_ > source_->Size()) return kErrInvalidCall;
    if (quadCount) {
        std::vector<uint8_t> triangles(size_t(quadCount) * 6 * sourceStride_);
        ExpandQuadList(source_->Memory().data() + start, quadCount, sourceStride_, triangles.data());
        Record(PrimitiveType::TriangleList, quadCount * 2, triangles.data(), sourceStride_);
    }
    return inner_ ? inner_->DrawQuadList(startVertex, quadCount) : kOk;
}

// Draws from the caller's memory. The vertex source is dropped first, even if the arguments are
// then refused, so a following DrawPrimitive fails until SetStreamSource is called again.
DeviceResult RecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                              const void* vertices, uint32_t stride) {
    Trace("DrawPrimitiveUP", {uint64_t(type), primitiveCount, stride});
    ReplaceReference<RecordedBuffer>(source_, nullptr);
    if (!vertices || stride == 0) return kErrInvalidCall;
    if (PrimitiveVertexCount(type, primitiveCount))
        Record(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride);
    return inner_ ? inner_->DrawPrimitiveUP(type, primitiveCount, vertices, stride) : kOk;
}

DeviceResult RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                            uint32_t usage, Format format, Pool pool,
                                            Texture** texture) {
    Trace("CreateTexture", {width, height, levels, usage, uint64_t(format), uint64_t(pool)});
    if (!texture) return kErrInvalidCall;
    *texture = nullptr;
    // *texture is null from here until a texture exists, so a caller does not keep a stale pointer
    // after an error.
    if (width == 0 || height == 0 || format == Format::Unknown) return kErrInvalidCall;
    Texture* inner = nullptr;
    if (inner_) {
        DeviceResult result = inner_->CreateTexture(width, height, levels, usage, format, pool, &inner);
        if (Failed(result)) return result;
        // The count is taken from the inner texture, as it may differ from the one asked for;
        // LockLevel and GetLevelDesc test levels against the wrapper's own list.
        levels = inner->LevelCount();
    } else {
        // Counts the levels down to 1 x 1: the larger side is shifted until nothing is left, so
        // 256 x 64 gives 9. A request for 0 or for more than that gets the full chain; a render
        // target gets one level.
        uint32_t full = 1;
        while ((std::max(width, height) >> full) != 0) ++full;
        if (levels == 0 || levels > full) levels = full;
        if (usage & kUsageRenderTarget) levels = 1;
    }
    *texture = new RecordedTexture(*this, inner, width, height, levels, usage, format, pool);
    return kOk;
}

// Without an inner device WrapSurface gets null and makes a surface with memory of its own;
// CreateDepthStencilSurface works the same way.
DeviceResult RecordingDevice::CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                                 uint32_t multiSample, bool lockable,
                                                 Surface** surface) {
    Trace("CreateRenderTarget", {width, height, uint64_t(format), multiSample, lockable});
    if (!surface || width == 0 || height == 0) return kErrInvalidCall;
    Surface* inner = nullptr;
    if (inner_) {
        DeviceResult result = inner_->CreateRenderTarget(width, height, format, multiSample, lockable, &inner);
        if (Failed(result)) return result;
    }
    *surface = WrapSurface(inner, SurfaceDesc{format, kUsageRenderTarget, Pool::Default, width, height});
    return kOk;
}

// Formats that IsDepthFormat does not accept are refused before the inner device sees them.
DeviceResult RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height,
                                                        Format format, uint32_t multiSample,
                                                        bool discard, Surface** surface) {
    Trace("CreateDepthStencilSurface", {width, height, uint64_t(format), multiSample, discard});
    if (!surface || width == 0 || height == 0 || !IsDepthFormat(format)) return kErrInvalidCall;
    Surface* inner = nullptr;
    if (inner_) {
        DeviceResult result =
            inner_->CreateDepthStencilSurface(width, height, format, multiSample, discard, &inner);
        if (Failed(result)) return result;
    }
    *surface = WrapSurface(inner, SurfaceDesc{format, kUsageDepthStencil, Pool::Default, width, height});
    return kOk;
}

DeviceResult RecordingDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height,
                                                          Format format, Pool pool,
                                                          Surface** surface) {
    Trace("CreateOffscreenPlainSurface", {width, height, uint64_t(format), uint64_t(pool)});
    if (!surface || width == 0 || height == 0 || format == Format::Unknown) return kErrInvalidCall;
    Surface* inner = nullptr;
    if (inner_) {
        DeviceResult result = inner_->CreateOffscreenPlainSurface(width, height, format, pool, &inner);
        if (Failed(result)) return result;
    }
    *surface = WrapSurface(inner, SurfaceDesc{format, 0, pool, width, height});
    return kOk;
}

DeviceResult RecordingDevice::CreateOffscreenPlainSurfaceOver(uint32_t width, uint32_t height,
                                                              Format format, void* memory,
                                                              Surface** surface) {
    Trace("CreateOffscreenPlainSurfaceOver", {width, height, uint64_t(format)});
    if (!surface || !memory || width == 0 || height == 0 || format == Format::Unknown)
        return kErrInvalidCall;
    Surface* inner = nullptr;
    if (inner_) {
        DeviceResult result = inner_->CreateOffscreenPlainSurfaceOver(width, height, format, memory, &inner);
        if (Failed(result)) return result;
    }
    *surface = WrapSurface(inner, SurfaceDesc{format, 0, Pool::SystemMem, width, height});
    return kOk;
}

// The slot's reference keeps the texture alive while it is set; a null texture empties the slot.
DeviceResult RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
    Trace("SetTexture", {stage, SerialOf(texture)});
    if (stage >= kMaxSamplers) return kErrInvalidCall;
    auto* recorded = static_cast<RecordedTexture*>(texture);
    ReplaceReference(textures_[stage], recorded);
    return inner_ ? inner_->SetTexture(stage, recorded ? recorded->Inner() : nullptr) : kOk;
}

// Index 0 cannot be unset; the other slots take null. The inner device is asked first, and the
// local slot changes only if it accepts.
DeviceResult RecordingDevice::SetRenderTarget(uint32_t index, Surface* surface) {
    Trace("SetRenderTarget", {index, SerialOf(surface)});
    if (index >= targets_.size() || (!surface && index == 0)) return kErrInvalidCall;
    auto* recorded = static_cast<RecordedSurface*>(surface);
    DeviceResult result =
        inner_ ? inner_->SetRenderTarget(index, recorded ? recorded->Inner() : nullptr) : kOk;
    if (Failed(result)) return result;
    ReplaceReference(targets_[index], recorded);
    // A new target 0 resets the viewport to its whole size. recorded is not null here, as a null
    // surface for index 0 was refused above.
    if (index == 0) {
        SurfaceDesc desc = recorded->Desc();
        viewport_ = Viewport{0, 0, desc.width, desc.height, 0, 1};
    }
    return result;
}

// With an inner device its answer is wrapped, and a surface that already has a wrapper comes back
// as the same object. Otherwise the slot is returned with a reference for the caller, and an empty
// slot gives null and kErrNotAvailable.
DeviceResult RecordingDevice::GetRenderTarget(uint32_t index, Surface** surface) {
    Trace("GetRenderTarget", {index});
    if (!surface || index >= targets_.size()) return kErrInvalidCall;
    if (inner_) return WrapInner(inner_->GetRenderTarget(index, surface), surface);
    *surface = targets_[index];
    if (!*surface) return kErrNotAvailable;
    (*surface)->AddRef();
    return kOk;
}

// Null is accepted and unsets the depth surface. As with targets, a refusal by the inner device
// leaves the old one in place.
DeviceResult RecordingDevice::SetDepthStencilSurface(Surface* surface) {
    Trace("SetDepthStencilSurface", {SerialOf(surface)});
    auto* recorded = static_cast<RecordedSurface*>(surface);
    DeviceResult result =
        inner_ ? inner_->SetDepthStencilSurface(recorded ? recorded->Inner() : nullptr) : kOk;
    if (!Failed(result)) ReplaceReference(depthStencil_, recorded);
    return result;
}

DeviceResult RecordingDevice::GetDepthStencilSurface(Surface** surface) {
    Trace("GetDepthStencilSurface", {});
    if (!surface) return kErrInvalidCall;
    if (inner_) return WrapInner(inner_->GetDepthStencilSurface(surface), surface);
    *surface = depthStencil_;
    if (!*surface) return kErrNotAvailable;
    (*surface)->AddRef();
    return kOk;
}

DeviceResult RecordingDevice::GetBackBuffer(uint32_t index, Surface** surface) {
    Trace("GetBackBuffer", {index});
    if (!surface || index != 0) return kErrInvalidCall;
    if (inner_) return WrapInner(inner_->GetBackBuffer(index, surface), surface);
    *surface = backBuffer_;
    // backBuffer_ needs no null test: without an inner device the constructor and Reset both make
    // it.
    backBuffer_->AddRef();
    return kOk;
}

// Both textures must be given. With no inner device this call, GetRenderTargetData and StretchRect
// are logged and succeed without moving pixels.
DeviceResult RecordingDevice::UpdateTexture(Texture* source, Texture* destination) {
    Trace("UpdateTexture", {SerialOf(source), SerialOf(destination)});
    auto* from = static_cast<RecordedTexture*>(source);
    auto* to = static_cast<RecordedTexture*>(destination);
    if (!from || !to) return kErrInvalidCall;
    return inner_ ? inner_->UpdateTexture(from->Inner(), to->Inner()) : kOk;
}

DeviceResult RecordingDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
    Trace("GetRenderTargetData", {SerialOf(renderTarget), SerialOf(destination)});
    auto* from = static_cast<RecordedSurface*>(renderTarget);
    auto* to = static_cast<RecordedSurface*>(destination);
    if (!from || !to) return kErrInvalidCall;
    return inner_ ? inner_->GetRenderTargetData(from->Inner(), to->Inner()) : kOk;
}

DeviceResult RecordingDevice::StretchRect(Surface* source, const Rect* sourceRect,
                                          Surface* destination, const Rect* destinationRect,
                                          TextureFilter filter) {
    Trace("StretchRect", {SerialOf(source), SerialOf(destination), uint64_t(filter)});
    auto* from = static_cast<RecordedSurface*>(source);
    auto* to = static_cast<RecordedSurface*>(destination);
    if (!from || !to) return kErrInvalidCall;
    return inner_ ? inner_->StretchRect(from->Inner(), sourceRect, to->Inner(), destinationRect, filter)
                  : kOk;
}

namespace {

// The shader object used when there is no inner device: it carries a serial for the log and a
// stage for the checks in SetShader and LinkShaders, and no code.
class RecordedShader final : public Shader {
public:
    RecordedShader(uint32_t serial, ShaderStage stage) : Shader(serial), stage_(stage) {}
    ShaderStage Stage() const override { return stage_; }

private:
    ShaderStage stage_;
};

// True when the range ends at or before limit, written without start + count since that could
// wrap: 4294967295 + 2 is 1 in 32 bits. With a limit of 16, start 14 takes a count of 2 but not 3,
// and a count of 0 fits even at start 16.
bool RegistersFit(uint32_t start, uint32_t count, uint32_t limit) { return start <= limit && count <= limit - start; }

}  // namespace

DeviceResult RecordingDevice::CreateShader(ShaderStage stage, const ShaderCode& code, Shader** shader,
                                          std::string* messages) {
    Trace("CreateShader", {uint64_t(stage), code.floatRegisters, code.intRegisters, code.boolRegisters});
    if (!shader || !code.text) return kErrInvalidCall;
    // An inner shader is returned as it is, without a wrapper, so LinkShaders and SetShader hand
    // shaders on unchanged.
    if (inner_) return inner_->CreateShader(stage, code, shader, messages);
    *shader = new RecordedShader(++serial_, stage);
    return kOk;
}

DeviceResult RecordingDevice::LinkShaders(Shader* vertex, Shader* pixel, std::string* messages) {
    Trace("LinkShaders", {SerialOf(vertex), SerialOf(pixel)});
    // One shader of each stage is needed, in this order; a swapped pair is refused.
    if (!vertex || !pixel || vertex->Stage() != ShaderStage::Vertex || pixel->Stage() != ShaderStage::Pixel)
        return kErrInvalidCall;
    return inner_ ? inner_->LinkShaders(vertex, pixel, messages) : kOk;
}

DeviceResult RecordingDevice::SetShader(ShaderStage stage, Shader* shader) {
    Trace("SetShader", {uint64_t(stage), SerialOf(shader)});
    // Null passes and unsets the stage; a shader of the other stage would land in the wrong slot.
    if (shader && shader->Stage() != stage) return kErrInvalidCall;
    ReplaceReference(shaders_[uint32_t(stage)], shader);
    return inner_ ? inner_->SetShader(stage, shader) : kOk;
}

DeviceResult RecordingDevice::SetShaderConstantF(ShaderStage stage, uint32_t start, const float* values,
                                                 uint32_t registers) {
    Trace("SetShaderConstantF", {uint64_t(stage), start, registers});
    uint32_t limit = stage == ShaderStage::Vertex ? kVertexFloatRegisters : kPixelFloatRegisters;
    if (!values || !RegistersFit(start, registers, limit)) return kErrInvalidCall;
    // A register is four floats of 4 bytes, so 2 registers copy 32 bytes. The range test above
    // keeps the copy inside the stage's table.
    std::memcpy(shaderFloats_[uint32_t(stage)][start], values, size_t(registers) * 16);
    return inner_ ? inner_->SetShaderConstantF(stage, start, values, registers) : kOk;
}

DeviceResult RecordingDevice::SetShaderConstantI(ShaderStage stage, uint32_t start, const int32_t* values,
                                                 uint32_t registers) {
    Trace("SetShaderConstantI", {uint64_t(stage), start, registers});
    if (!values || !RegistersFit(start, registers, kIntRegisters)) return kErrInvalidCall;
    // Four 32-bit integers make a register, hence 16 bytes here too.
    std::memcpy(shaderInts_[uint32_t(stage)][start], values, size_t(registers) * 16);
    return inner_ ? inner_->SetShaderConstantI(stage, start, values, registers) : kOk;
}

DeviceResult RecordingDevice::SetShaderConstantB(ShaderStage stage, uint32_t start, const int32_t* values,
                                                 uint32_t count) {
    Trace("SetShaderConstantB", {uint64_t(stage), start, count});
    if (!values || !RegistersFit(start, count, kBoolRegisters)) return kErrInvalidCall;
    // A bool register is one value, not four. The copy stores 0 or 1, so 5 becomes 1, while the
    // inner device gets the values as passed.
    for (uint32_t i = 0; i < count; ++i) shaderBools_[uint32_t(stage)][start + i] = values[i] ? 1 : 0;
    return inner_ ? inner_->SetShaderConstantB(stage, start, values, count) : kOk;
}

}  // namespace gpu
