// Vertex buffers, textures and surfaces of the GL device, and the copies
// between them.
#include "host/gpu/gl/GLInternal.h"

#include <algorithm>
#include <cstring>

namespace gpu::gl {

namespace {

// The RGBA variant of DXT1 matters: under the RGB variant, texels in transparent blocks would read
// as opaque.
constexpr GLenum kS3tcDxt1 = 0x83F1;  // RGBA DXT1
constexpr GLenum kS3tcDxt3 = 0x83F2;
constexpr GLenum kS3tcDxt5 = 0x83F3;

// Returns the smallest box around both, which may cover pixels in neither: {0,0,4,4} with
// {8,8,12,12} gives {0,0,12,12}. An empty a yields b alone, so a cleared dirty area starts afresh
// instead of stretching from its old corner.
Rect Union(const Rect& a, const Rect& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

// Tells how a format's pixels are stored and passed to GL; the last three values are the
// compressed format (0 for none), the opaque flag and the single-channel flag. A format without an
// entry, depth formats among them, returns false with a blank layout, and the creation calls use
// that as their test of support.
bool LayoutOf(const GLDevice& device, Format format, PixelLayout* layout) {
    *layout = PixelLayout{};
    switch (format) {
        case Format::A8R8G8B8:
            *layout = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 0, false, false};
            return true;
        // Same storage as A8R8G8B8, but the top byte carries no alpha, so the opaque flag makes
        // GLTexture::Allocate read alpha as one.
        case Format::X8R8G8B8:
            *layout = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 0, true, false};
            return true;
        // The reversed type puts blue in the lowest four bits, as the Direct3D word has it: 0xFA50
        // is alpha F, red A, green 5, blue 0.
        case Format::A4R4G4B4:
            *layout = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 0, false, false};
            return true;
        case Format::R16F:
            *layout = {GL_R16F, GL_RED, GL_HALF_FLOAT, 0, false, true};
            return true;
        case Format::R32F:
            *layout = {GL_R32F, GL_RED, GL_FLOAT, 0, false, true};
            return true;
        case Format::DXT1: case Format::DXT2: case Format::DXT3: case Format::DXT4:
        case Format::DXT5:
            // Kept compressed where the driver can; decoded to 32 bits otherwise.
            *layout = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 0, false, false};
            // DXT2 and DXT4 share the block layouts of DXT3 and DXT5 and differ only in having
            // premultiplied colour, so the same GL formats hold them.
            if (device.HasS3tc())
                layout->compressed = format == Format::DXT1                              ? kS3tcDxt1
                                     : format == Format::DXT2 || format == Format::DXT3 ? kS3tcDxt3
                                                                                        : kS3tcDxt5;
            return true;
        default:
            return false;
    }
}

// ---- Vertex buffers -------------------------------------------------------

GLVertexBuffer::GLVertexBuffer(GLDevice& device, uint32_t serial, uint32_t bytes, uint32_t usage)
    : VertexBuffer(serial), device_(device), bytes_(bytes), usage_(usage) {
    // The storage is reserved with undefined contents; the first lock fills it.
    const Functions& gl = device_.GL();
    gl.glGenBuffers(1, &name_);
    gl.glBindBuffer(GL_ARRAY_BUFFER, name_);
    gl.glBufferData(GL_ARRAY_BUFFER, bytes_, nullptr,
                    (usage_ & kUsageDynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

// The device must outlive its buffers, since the destructor calls GL through it.
GLVertexBuffer::~GLVertexBuffer() {
    const Functions& gl = device_.GL();
    if (locked_) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, name_);
        gl.glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    gl.glDeleteBuffers(1, &name_);
}

// Hands out a pointer to the byte at offset, not to the start of the buffer. A buffer holds one
// lock at a time, and a second Lock before Unlock fails.
DeviceResult GLVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    device_.Trace("VertexBuffer::Lock", {Serial(), offset, size, flags});
    if (!data || locked_) return kErrInvalidCall;
    *data = nullptr;
    // Size 0 means up to the end: with 100 bytes, offset 40 gives 60. An offset of 120 gives 0
    // here instead of wrapping round, and the next line refuses it.
    if (size == 0) size = bytes_ - std::min(offset, bytes_);
    // The sum is made in 64 bits because offset + size could wrap in 32 and slip under bytes_.
    if (offset >= bytes_ || size == 0 || uint64_t(offset) + size > bytes_) return kErrInvalidCall;
    const Functions& gl = device_.GL();
    gl.glBindBuffer(GL_ARRAY_BUFFER, name_);
    // GL refuses to combine the read bit with invalidating or unsynchronised mapping, so reading
    // is added only for a plain lock. Discard is tested first and wins when both flags are given;
    // it drops the whole buffer, including bytes outside the locked range.
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (flags & kLockDiscard) {
        // Fresh storage: what the GPU still reads stays untouched.
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    } else if (flags & kLockNoOverwrite) {
        // GL will not wait for the GPU here, so the caller must keep off any bytes that pending
        // draws still read.
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    } else if (!(usage_ & kUsageWriteOnly)) {
        access |= GL_MAP_READ_BIT;
    }
    void* mapped = gl.glMapBufferRange(GL_ARRAY_BUFFER, offset, size, access);
    // locked_ is still false at this point, so a failed map leaves the buffer ready for another
    // try.
    if (!mapped) return kErrOutOfMemory;
    locked_ = true;
    *data = mapped;
    return kOk;
}

DeviceResult GLVertexBuffer::Unlock() {
    device_.Trace("VertexBuffer::Unlock", {Serial()});
    if (!locked_) return kErrInvalidCall;
    const Functions& gl = device_.GL();
    // Another buffer may have been bound since Lock, and glUnmapBuffer acts on whichever one is
    // bound.
    gl.glBindBuffer(GL_ARRAY_BUFFER, name_);
    gl.glUnmapBuffer(GL_ARRAY_BUFFER);
    locked_ = false;
    return kOk;
}

// ---- Textures --------------------------------------------------------------

GLTexture::GLTexture(GLDevice& device, uint32_t serial, uint32_t width, uint32_t height,
                     uint32_t levels, uint32_t usage, Format format, Pool pool)
    : Texture(serial), device_(device), width_(width), height_(height), levels_(levels),
      usage_(usage), format_(format), pool_(pool) {}

// Each level halves the size, rounding down and stopping at 1: a width of 5 goes 5, 2, 1, 1.
uint32_t GLTexture::LevelWidth(uint32_t level) const { return std::max(width_ >> level, 1u); }
uint32_t GLTexture::LevelHeight(uint32_t level) const { return std::max(height_ >> level, 1u); }

// Sets up one of three arrangements. System-memory and scratch textures live in memory_ with no GL
// name; managed ones have both, and uncompressed formats get their GL storage at the first write;
// default-pool ones get GL storage now, and memory_ only when dynamic. On false the caller still
// has to release the object.
bool GLTexture::Allocate() {
    PixelLayout layout;
    if (!LayoutOf(device_, format_, &layout)) return false;
    surfaces_.assign(levels_, nullptr);
    locks_.assign(levels_, LockState{});
    // Everything but render targets and default-pool textures keeps its
    // pixels in memory, where locks read and write them.
    bool inMemory = pool_ != Pool::Default || (usage_ & kUsageDynamic);
    if (inMemory) memory_.resize(levels_);  // each level cleared on first use
    released_.assign(levels_, false);
    // Starting fully dirty makes the first UpdateTexture from this texture copy all of level 0.
    dirty_ = WholeRect(width_, height_);
    // These textures keep no GL name, which is how Written knows there is nothing to upload.
    if (pool_ == Pool::SystemMem || pool_ == Pool::Scratch) return true;

    const Functions& gl = device_.GL();
    gl.glGenTextures(1, &name_);
    device_.BindScratchTexture(name_);
    // A managed texture is filled through a lock before it is drawn: its
    // levels are made with those pixels rather than cleared and then
    // written again.
    storagePending_ = pool_ == Pool::Managed && !layout.compressed && !IsCompressedFormat(format_);
    if (!storagePending_ && layout.compressed) {
        for (uint32_t level = 0; level < levels_; ++level) {
            GLsizei w = GLsizei(LevelWidth(level)), h = GLsizei(LevelHeight(level));
            GLsizei bytes = GLsizei(FormatPitch(format_, uint32_t(w)) * FormatRows(format_, uint32_t(h)));
            // Zeroed blocks give the level defined contents until real ones arrive.
            std::vector<uint8_t> zero(size_t(bytes), 0);
            gl.glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), layout.compressed, w, h, 0, bytes,
                                      zero.data());
        }
    } else if (!storagePending_) {
        // MakeDriverStorage is given the size of the whole chain along with the calls that create
        // it.
        size_t bytes = 0;
        for (uint32_t level = 0; level < levels_; ++level) bytes += LevelBytes(level);
        MakeDriverStorage(bytes, (usage_ & kUsageRenderTarget) != 0, [&] {
            for (uint32_t level = 0; level < levels_; ++level)
                gl.glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(layout.internalFormat), GLsizei(LevelWidth(level)),
                                GLsizei(LevelHeight(level)), 0, layout.format, layout.type, nullptr);
        });
    }
    // GL expects a full chain down to 1x1 by default and treats a shorter one as incomplete when
    // mipmapping, so the last level is named. levels_ must be at least 1 here, which CreateTexture
    // ensures.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1));
    if (layout.opaque || layout.singleChannel)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // Together with the alpha swizzle above, a one-channel texture samples as (r, 1, 1, 1).
    if (layout.singleChannel) {
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    }
    return gl.glGetError() == GL_NO_ERROR;
}

// Each level surface holds a reference on its texture, so none can be left in surfaces_ when the
// last reference goes.
GLTexture::~GLTexture() {
    if (name_) device_.GL().glDeleteTextures(1, &name_);
}

DeviceResult GLTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
    if (!desc || level >= levels_) return kErrInvalidCall;
    *desc = SurfaceDesc{format_, usage_, pool_, LevelWidth(level), LevelHeight(level)};
    return kOk;
}

// While a level's surface is alive, every call returns that same object with one more reference.
// surfaces_ itself holds no reference; the surface's destructor reports back through SurfaceGone.
DeviceResult GLTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    device_.Trace("Texture::GetSurfaceLevel", {Serial(), level});
    if (!surface || level >= levels_) return kErrInvalidCall;
    if (surfaces_[level]) {
        surfaces_[level]->AddRef();
    } else {
        surfaces_[level] = new GLSurface(device_, device_.NextSerial(), this, level);
    }
    *surface = surfaces_[level];
    return kOk;
}

// Null means the texture keeps no memory at all. The pointer goes stale once the level is released
// or replaced by TakeLevel, so fetch it again rather than keeping it.
uint8_t* GLTexture::LevelMemory(uint32_t level) {
    if (level >= memory_.size()) return nullptr;
    RestoreLevelMemory(level);
    return memory_[level].data();
}

// Creates every level of a managed texture from its memory in one go. Only Upload calls it, while
// storagePending_ is set, and levels nobody has written yet go up as zeros.
void GLTexture::MakeStorage() {
    storagePending_ = false;
    PixelLayout layout;
    LayoutOf(device_, format_, &layout);
    size_t bytes = 0;
    for (uint32_t level = 0; level < levels_; ++level) {
        // glTexImage2D below reads memory_ for every level, so each must hold its full size by
        // then.
        RestoreLevelMemory(level);
        bytes += LevelBytes(level);
    }
    const Functions& gl = device_.GL();
    device_.BindScratchTexture(name_);
    MakeDriverStorage(bytes, false, [&] {
        for (uint32_t level = 0; level < levels_; ++level)
            gl.glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(layout.internalFormat), GLsizei(LevelWidth(level)),
                            GLsizei(LevelHeight(level)), 0, layout.format, layout.type, memory_[level].data());
    });
}

// A level's memory may go only if the GPU can return it unchanged: the format must survive the
// trip through RGBA8, and the GL storage must already exist.
bool GLTexture::MayReleaseLevel() const {
    return pool_ == Pool::Managed && format_ == Format::A8R8G8B8 && !(usage_ & kUsageDynamic) && name_ &&
           !storagePending_;
}

// Swapping with an empty vector gives the memory back, where clear() would keep the capacity. The
// pixels must have been uploaded before this, as the GL texture then holds the only copy.
void GLTexture::ReleaseLevelMemory(uint32_t level) {
    std::vector<uint8_t>().swap(memory_[level]);
    released_[level] = true;
}

// For A8R8G8B8, level 2 of a 256x256 texture is 64 * 4 bytes by 64 rows, 16384 in all. Compressed
// formats count rows of blocks instead of pixels.
size_t GLTexture::LevelBytes(uint32_t level) const {
    return size_t(FormatPitch(format_, LevelWidth(level))) * FormatRows(format_, LevelHeight(level));
}

// Leaves memory_[level] filled whatever its state: present pixels stay as they are, a level not
// used before becomes zeros, and a released one is read back from GL, which may wait for the GPU.
void GLTexture::RestoreLevelMemory(uint32_t level) {
    if (!released_[level]) {
        if (memory_[level].empty()) memory_[level].assign(LevelBytes(level), 0);
        return;
    }
    // With the flag cleared, a later call will not read GL's older pixels over changes made in
    // memory.
    released_[level] = false;
    memory_[level].resize(LevelBytes(level));
    PixelLayout layout;
    LayoutOf(device_, format_, &layout);
    device_.BindScratchTexture(name_);
    device_.GL().glGetTexImage(GL_TEXTURE_2D, GLint(level), layout.format, layout.type, memory_[level].data());
}

// Only the traced entry point; GLSurface::LockRect goes straight to LockLevel, so a lock through a
// surface is traced once.
DeviceResult GLTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect,
                                 uint32_t flags) {
    device_.Trace("Texture::LockRect", {Serial(), level, flags});
    return LockLevel(level, locked, rect, flags);
}

DeviceResult GLTexture::LockLevel(uint32_t level, LockedRect* locked, const Rect* rect,
                                  uint32_t flags) {
    // An empty memory_ marks a default-pool texture that is not dynamic, which cannot be locked.
    // Locks are kept per level, so different levels may be locked together.
    if (!locked || level >= levels_ || memory_.empty() || locks_[level].locked) return kErrInvalidCall;
    uint32_t w = LevelWidth(level), h = LevelHeight(level);
    Rect area = rect ? *rect : WholeRect(w, h);
    if (!RectInside(area, w, h)) return kErrInvalidCall;
    RestoreLevelMemory(level);
    bool compressed = IsCompressedFormat(format_);
    // Compressed pixels are addressable only by whole 4x4 blocks, so the area must begin on a
    // multiple of 4.
    if (compressed && ((area.left | area.top) & 3)) return kErrInvalidCall;
    uint32_t pitch = FormatPitch(format_, w);
    // For DXT1 with its 8-byte blocks, left 8 and top 4 give column 8 / 4 * 8 = 16 bytes and row
    // 1. The pitch handed out is that of the whole level, not of the locked area.
    uint32_t column = compressed ? uint32_t(area.left) / 4 * FormatBytes(format_)
                                 : uint32_t(area.left) * FormatBytes(format_);
    uint32_t row = compressed ? uint32_t(area.top) / 4 : uint32_t(area.top);
    locked->pitch = int32_t(pitch);
    locked->bits = memory_[level].data() + size_t(row) * pitch + column;
    // The area and flags are kept for UnlockLevel, which receives neither.
    locks_[level] = LockState{true, area, flags};
    return kOk;
}

DeviceResult GLTexture::UnlockRect(uint32_t level) {
    device_.Trace("Texture::UnlockRect", {Serial(), level});
    return UnlockLevel(level);
}

DeviceResult GLTexture::UnlockLevel(uint32_t level) {
    if (level >= levels_ || !locks_[level].locked) return kErrInvalidCall;
    LockState state = locks_[level];
    locks_[level].locked = false;
    // A read-only lock skips all of Written: nothing is uploaded, marked dirty or released.
    if (!(state.flags & kLockReadOnly)) Written(level, state.rect, state.flags);
    return kOk;
}

// The common end of every write, from UnlockLevel and TakeLevel alike. The upload must come before
// the release further down, since after that GL has the only copy.
void GLTexture::Written(uint32_t level, const Rect& rect, uint32_t flags) {
    // Dirty areas are tracked in level 0 coordinates, so writes to smaller levels do not extend
    // them.
    if (level == 0 && !(flags & kLockNoDirtyUpdate)) dirty_ = Union(dirty_, rect);
    if (name_) Upload(level, rect);
    const Rect whole = WholeRect(LevelWidth(level), LevelHeight(level));
    // Any write voids the stored opacity summary; 0 stands for none.
    opacityCell_ = 0;
    // This test has to follow the upload: a first write makes the pending storage there, and
    // MayReleaseLevel refuses until it exists. After a partial write the memory stays.
    if (MayReleaseLevel() && rect.left == whole.left && rect.top == whole.top && rect.right == whole.right &&
        rect.bottom == whole.bottom) {
        // A look at the pixels now saves reading them back from the GPU
        // when the drawing asks how opaque they are.
        if (level == 0) {
            // Must run before the release below, while the pixels are still in memory.
            SummariseOpacity(memory_[0].data(), LevelWidth(0), LevelHeight(0), FormatPitch(format_, LevelWidth(0)),
                             kOpacityCell, opacity_);
            opacityCell_ = kOpacityCell;
        }
        ReleaseLevelMemory(level);
    }
}

// Replaces a whole level by swapping in the caller's vector, with no copy. The size must match
// LevelBytes exactly. On success the caller's vector comes back empty; on failure it is untouched.
bool GLTexture::TakeLevel(uint32_t level, std::vector<uint8_t>& pixels) {
    device_.Trace("Texture::TakeLevel", {Serial(), level});
    if (level >= memory_.size() || locks_[level].locked || pixels.size() != LevelBytes(level)) return false;
    memory_[level].swap(pixels);
    std::vector<uint8_t>().swap(pixels);  // what the level held before goes
    // If the level had been released, a flag left set would make the next restore read GL's old
    // pixels over the new ones.
    released_[level] = false;
    Written(level, WholeRect(LevelWidth(level), LevelHeight(level)), 0);
    return true;
}

// The level's memory is read back for the look when it was let go, and let
// go again after.
bool GLTexture::SummariseLevelOpacity(uint32_t cell, std::vector<uint8_t>& cells) {
    // Only a managed texture's memory is what it shows.
    if (format_ != Format::A8R8G8B8 || pool_ != Pool::Managed || (usage_ & kUsageRenderTarget) || memory_.empty() ||
        locks_[0].locked)
        return false;
    // The stored summary fits one cell size only; other sizes are worked out from the pixels
    // below.
    if (cell == opacityCell_) {
        cells = opacity_;
        return true;
    }
    // Noted first because RestoreLevelMemory clears the flag.
    const bool released = released_[0];
    RestoreLevelMemory(0);
    SummariseOpacity(memory_[0].data(), LevelWidth(0), LevelHeight(0), FormatPitch(format_, LevelWidth(0)), cell,
                     cells);
    // No upload is needed before letting go, as the pixels were only read.
    if (released) ReleaseLevelMemory(0);
    return true;
}

// The rectangle is in level 0 pixels, and null marks the whole level. This changes the bookkeeping
// for UpdateTexture and uploads nothing.
DeviceResult GLTexture::AddDirtyRect(const Rect* rect) {
    device_.Trace("Texture::AddDirtyRect", {Serial()});
    if (rect && !RectInside(*rect, width_, height_)) return kErrInvalidCall;
    dirty_ = Union(dirty_, rect ? *rect : WholeRect(width_, height_));
    return kOk;
}

// Copies the given area of a level from memory_ to GL. The memory must be present, so callers run
// it before any release.
void GLTexture::Upload(uint32_t level, const Rect& rect) {
    if (!name_ || level >= memory_.size()) return;
    if (storagePending_) {
        MakeStorage();  // every level whole, with what was just written
        return;
    }
    PixelLayout layout;
    LayoutOf(device_, format_, &layout);
    const Functions& gl = device_.GL();
    device_.BindScratchTexture(name_);
    uint32_t w = LevelWidth(level), h = LevelHeight(level);
    const uint8_t* pixels = memory_[level].data();
    if (IsCompressedFormat(format_)) {
        // Blocks go up as a whole level; small levels make this cheap enough.
        GLsizei bytes = GLsizei(memory_[level].size());
        if (layout.compressed) {
            gl.glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                                         layout.compressed, bytes, pixels);
        } else {
            // Without driver support the blocks become 32-bit pixels, matching the BGRA layout
            // that LayoutOf chose for the storage.
            std::vector<uint32_t> decoded(size_t(w) * h);
            DecodeDxt(format_, pixels, w, h, decoded.data());
            gl.glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_BGRA,
                               GL_UNSIGNED_BYTE, decoded.data());
        }
        return;
    }
    uint32_t bpp = FormatBytes(format_);
    // The source rows are as long as the level, not the area, so GL needs the row length to step
    // correctly. In a level 64 wide with 4-byte pixels, left 2 and top 3 start at (3 * 64 + 2) * 4
    // = 776 bytes.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(w));
    gl.glTexSubImage2D(GL_TEXTURE_2D, GLint(level), rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top, layout.format, layout.type,
                       pixels + (size_t(rect.top) * w + size_t(rect.left)) * bpp);
    // The row length is global GL state; left set, it would skew later uploads and downloads that
    // expect 0.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// ---- Surfaces --------------------------------------------------------------

GLSurface::GLSurface(GLDevice& device, uint32_t serial, Kind kind, const SurfaceDesc& desc)
    : Surface(serial), device_(device), kind_(kind), desc_(desc) {}

// The reference keeps the texture alive for as long as the surface; the destructor gives it back.
GLSurface::GLSurface(GLDevice& device, uint32_t serial, GLTexture* texture, uint32_t level)
    : Surface(serial), device_(device), kind_(Kind::TextureLevel), texture_(texture),
      level_(GLint(level)) {
    texture_->AddRef();
    texture_->GetLevelDesc(level, &desc_);
}

GLSurface::~GLSurface() {
    const Functions& gl = device_.GL();
    if (colorTexture_) gl.glDeleteTextures(1, &colorTexture_);
    if (renderbuffer_) gl.glDeleteRenderbuffers(1, &renderbuffer_);
    if (texture_) {
        // SurfaceGone must come before Release, which may destroy the texture.
        texture_->SurfaceGone(uint32_t(level_));
        texture_->Release();
    }
}

// What is set up depends on the kind; a texture level needs nothing, because the texture owns its
// storage.
bool GLSurface::Allocate() {
    const Functions& gl = device_.GL();
    switch (kind_) {
        case Kind::RenderTarget: {
            PixelLayout layout;
            // A format kept compressed cannot be drawn into, so it is refused as a target.
            if (!LayoutOf(device_, desc_.format, &layout) || layout.compressed) return false;
            gl.glGenTextures(1, &colorTexture_);
            device_.BindScratchTexture(colorTexture_);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(layout.internalFormat), GLsizei(desc_.width),
                            GLsizei(desc_.height), 0, layout.format, layout.type, nullptr);
            // There is just one level, and without this the default mipmapping filter would find
            // the texture incomplete.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            return gl.glGetError() == GL_NO_ERROR;
        }
        case Kind::DepthStencil: {
            // The memory comes later; a size the driver cannot make fails now.
            GLint largest = 0;
            gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
            if (desc_.width > uint32_t(largest) || desc_.height > uint32_t(largest)) return false;
            gl.glGenRenderbuffers(1, &renderbuffer_);
            return gl.glGetError() == GL_NO_ERROR;
        }
        case Kind::Plain:
            // Borrowed memory has to be set before Allocate, or the surface would make its own.
            if (external_) return true;
            memory_.assign(size_t(Pitch()) * FormatRows(desc_.format, desc_.height), 0);
            return true;
        case Kind::TextureLevel:
            return true;
    }
    return false;
}

// Gives a depth surface its memory on demand; further calls return at once. After a failure
// storageMade_ stays false, so the next call tries again.
bool GLSurface::MakeStorage() {
    if (storageMade_) return true;
    const Functions& gl = device_.GL();
    // Any depth format other than D16 and D32 gets 24 bits of depth with 8 of stencil.
    GLenum internal = desc_.format == Format::D16   ? GL_DEPTH_COMPONENT16
                      : desc_.format == Format::D32 ? GL_DEPTH_COMPONENT32
                                                    : GL_DEPTH24_STENCIL8;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(desc_.width), GLsizei(desc_.height));
    storageMade_ = gl.glGetError() == GL_NO_ERROR;
    return storageMade_;
}

// A missing value leaves the earlier one in place: a depth of 1.0 kept first and a stencil of 0
// later leave both set.
void GLSurface::KeepClear(std::optional<float> depth, std::optional<uint32_t> stencil) {
    if (depth) keptDepth_ = depth;
    if (stencil) keptStencil_ = stencil;
}

// Zero means the surface is not a colour target; StretchRect and GetRenderTargetData reject
// surfaces on that answer.
GLuint GLSurface::ColorTexture() const {
    if (kind_ == Kind::RenderTarget) return colorTexture_;
    if (kind_ == Kind::TextureLevel && (texture_->Usage() & kUsageRenderTarget)) return texture_->Name();
    return 0;
}

// For a texture level this can read released pixels back from GL, so it is not a free lookup.
// Colour and depth targets give null here, even during a lock.
uint8_t* GLSurface::Memory() {
    if (kind_ == Kind::Plain) return external_ ? external_ : memory_.data();
    if (kind_ == Kind::TextureLevel) return texture_->LevelMemory(uint32_t(level_));
    return nullptr;
}

DeviceResult GLSurface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
    device_.Trace("Surface::LockRect", {Serial(), flags});
    // The texture keeps the lock state of its levels, so locking through the surface and through
    // the texture exclude each other.
    if (kind_ == Kind::TextureLevel) return texture_->LockLevel(uint32_t(level_), locked, rect, flags);
    bool readable = kind_ == Kind::Plain || (kind_ == Kind::RenderTarget && lockable_);
    if (!readable || !locked || locked_) return kErrInvalidCall;
    Rect area = rect ? *rect : WholeRect(desc_.width, desc_.height);
    if (!RectInside(area, desc_.width, desc_.height)) return kErrInvalidCall;
    if (kind_ == Kind::RenderTarget) {
        // A lockable target is read into memory for the lock.
        PixelLayout layout;
        LayoutOf(device_, desc_.format, &layout);
        memory_.resize(size_t(Pitch()) * desc_.height);
        if (!device_.AttachForRead(this)) return kErrInvalidCall;
        // The whole target is read even for a small area, because UnlockRect writes the whole of
        // it back. Rows need no flipping, as the vertex shader draws targets top-down.
        device_.GL().glReadPixels(0, 0, GLsizei(desc_.width), GLsizei(desc_.height), layout.format,
                                  layout.type, memory_.data());
    }
    uint32_t pitch = Pitch();
    locked->pitch = int32_t(pitch);
    // The two format helpers turn the top and left pixels into rows and bytes, in blocks where the
    // format is compressed. On an A8R8G8B8 surface 100 wide, left 10 and top 2 give 2 * 400 + 40 =
    // 840.
    locked->bits = (kind_ == Kind::Plain ? Memory() : memory_.data()) + size_t(FormatRows(desc_.format, uint32_t(area.top))) * pitch +
                   FormatPitch(desc_.format, uint32_t(area.left));
    locked_ = true;
    lockedRect_ = area;
    lockFlags_ = flags;
    return kOk;
}

DeviceResult GLSurface::UnlockRect() {
    device_.Trace("Surface::UnlockRect", {Serial()});
    if (kind_ == Kind::TextureLevel) return texture_->UnlockLevel(uint32_t(level_));
    if (!locked_) return kErrInvalidCall;
    locked_ = false;
    // Only a target needs sending back; a plain surface's memory is the surface itself.
    if (kind_ == Kind::RenderTarget && !(lockFlags_ & kLockReadOnly)) {
        PixelLayout layout;
        LayoutOf(device_, desc_.format, &layout);
        device_.BindScratchTexture(colorTexture_);
        device_.GL().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(desc_.width), GLsizei(desc_.height),
                                     layout.format, layout.type, memory_.data());
    }
    return kOk;
}

// ---- Creation and copies on the device ---------------------------------------

DeviceResult GLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                     uint32_t usage, Format format, Pool pool, Texture** texture) {
    Trace("CreateTexture", {width, height, levels, usage, uint64_t(format), uint64_t(pool)});
    if (!texture) return kErrInvalidCall;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > uint32_t(maxTextureSize_) ||
        height > uint32_t(maxTextureSize_))
        return kErrInvalidCall;
    // Targets must be in the default pool and in a format that is not block-compressed.
    if ((usage & kUsageRenderTarget) && (pool != Pool::Default || IsCompressedFormat(format)))
        return kErrInvalidCall;
    // Counts the halvings until the larger side is gone: 256 gives 9 levels and 640x480 gives 10.
    uint32_t full = 1;
    while ((std::max(width, height) >> full) != 0) ++full;
    // Zero asks for the full chain, and a count beyond it is cut down to it.
    if (levels == 0 || levels > full) levels = full;
    if (usage & kUsageRenderTarget) levels = 1;
    auto* made = new GLTexture(*this, NextSerial(), width, height, levels, usage, format, pool);
    if (!made->Allocate()) {
        // Dropping the first reference also frees whatever GL objects Allocate had already made.
        made->Release();
        return kErrNotAvailable;
    }
    *texture = made;
    return kOk;
}

DeviceResult GLDevice::CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                          uint32_t multiSample, bool lockable, Surface** surface) {
    Trace("CreateRenderTarget", {width, height, uint64_t(format), multiSample, lockable});
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (width == 0 || height == 0) return kErrInvalidCall;
    auto* made = new GLSurface(*this, NextSerial(), GLSurface::Kind::RenderTarget,
                               SurfaceDesc{format, kUsageRenderTarget, Pool::Default, width, height});
    made->SetLockable(lockable);
    // Formats that LayoutOf does not know end here as not available, and so does a size the driver
    // refuses.
    if (!made->Allocate()) {
        made->Release();
        return kErrNotAvailable;
    }
    *surface = made;
    return kOk;
}

DeviceResult GLDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                 uint32_t multiSample, bool discard,
                                                 Surface** surface) {
    Trace("CreateDepthStencilSurface", {width, height, uint64_t(format), multiSample, discard});
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (width == 0 || height == 0 || !IsDepthFormat(format)) return kErrInvalidCall;
    auto* made = new GLSurface(*this, NextSerial(), GLSurface::Kind::DepthStencil,
                               SurfaceDesc{format, kUsageDepthStencil, Pool::Default, width, height});
    // Success here covers the name and the size limits only; the memory is asked for in
    // MakeStorage, which can still fail later.
    if (!made->Allocate()) {
        made->Release();
        return kErrNotAvailable;
    }
    *surface = made;
    return kOk;
}

DeviceResult GLDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format,
                                                   Pool pool, Surface** surface) {
    Trace("CreateOffscreenPlainSurface", {width, height, uint64_t(format), uint64_t(pool)});
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    PixelLayout layout;
    // The layout itself is not used; the call only checks that the format is known.
    if (width == 0 || height == 0 || !LayoutOf(*this, format, &layout)) return kErrInvalidCall;
    auto* made = new GLSurface(*this, NextSerial(), GLSurface::Kind::Plain,
                               SurfaceDesc{format, 0, pool, width, height});
    // The result can be ignored because Allocate returns true for every plain surface.
    made->Allocate();
    *surface = made;
    return kOk;
}

DeviceResult GLDevice::CreateOffscreenPlainSurfaceOver(uint32_t width, uint32_t height, Format format,
                                                       void* memory, Surface** surface) {
    Trace("CreateOffscreenPlainSurfaceOver", {width, height, uint64_t(format)});
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    PixelLayout layout;
    if (!memory || width == 0 || height == 0 || !LayoutOf(*this, format, &layout) || layout.compressed)
        return kErrInvalidCall;
    auto* made = new GLSurface(*this, NextSerial(), GLSurface::Kind::Plain,
                               SurfaceDesc{format, 0, Pool::SystemMem, width, height});
    // The surface borrows this memory, so the caller must keep it alive as long as the surface.
    // Rows must follow the surface's own pitch, since no other can be given.
    made->SetExternalMemory(static_cast<uint8_t*>(memory));
    made->Allocate();
    *surface = made;
    return kOk;
}

// Sends the changed part of a system-memory texture to a default-pool one of equal size and
// format. The casts require both to have been made by this GL device.
DeviceResult GLDevice::UpdateTexture(Texture* source, Texture* destination) {
    Trace("UpdateTexture", {SerialOf(source), SerialOf(destination)});
    auto* from = static_cast<GLTexture*>(source);
    auto* to = static_cast<GLTexture*>(destination);
    if (!from || !to || from->TexturePool() != Pool::SystemMem || to->TexturePool() != Pool::Default ||
        !from->HasMemory() || !to->Name() || from->TextureFormat() != to->TextureFormat() ||
        from->LevelWidth(0) != to->LevelWidth(0) || from->LevelHeight(0) != to->LevelHeight(0))
        return kErrInvalidCall;
    Rect dirty = from->Dirty();
    // Nothing has changed since the last copy, which counts as success.
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return kOk;
    PixelLayout layout;
    LayoutOf(*this, to->TextureFormat(), &layout);
    // The chains may differ in length; only the levels both have are copied.
    uint32_t levels = std::min(from->LevelCount(), to->LevelCount());
    for (uint32_t level = 0; level < levels; ++level) {
        // The dirty area scales down with the level; compressed data goes whole.
        uint32_t w = to->LevelWidth(level), h = to->LevelHeight(level);
        // Only level 0 is limited to the dirty box; each smaller level is sent whole.
        Rect area = level == 0 ? dirty : WholeRect(w, h);
        BindScratchTexture(to->Name());
        // This cannot disturb the binding made just above: only managed textures release their
        // levels, and the source is in system memory, so nothing is read back.
        const uint8_t* pixels = from->LevelMemory(level);
        if (IsCompressedFormat(to->TextureFormat())) {
            if (layout.compressed) {
                gl_.glCompressedTexSubImage2D(
                    GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h), layout.compressed,
                    GLsizei(FormatPitch(to->TextureFormat(), w) * FormatRows(to->TextureFormat(), h)),
                    pixels);
            } else {
                std::vector<uint32_t> decoded(size_t(w) * h);
                DecodeDxt(to->TextureFormat(), pixels, w, h, decoded.data());
                gl_.glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                                    GL_BGRA, GL_UNSIGNED_BYTE, decoded.data());
            }
            continue;
        }
        uint32_t bpp = FormatBytes(to->TextureFormat());
        // The source is addressed by full rows of the level, as in GLTexture::Upload, and the
        // length is reset afterwards for the same reason.
        gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(w));
        gl_.glTexSubImage2D(GL_TEXTURE_2D, GLint(level), area.left, area.top,
                            area.right - area.left, area.bottom - area.top, layout.format,
                            layout.type, pixels + (size_t(area.top) * w + size_t(area.left)) * bpp);
        gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // The dirty area belongs to the source, so a second destination updated from it gets nothing
    // until something is written or marked dirty again.
    from->ClearDirty();
    return kOk;
}

// Reads a whole target into the destination's memory. Sizes and formats must match because nothing
// is scaled or converted on the way.
DeviceResult GLDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
    Trace("GetRenderTargetData", {SerialOf(renderTarget), SerialOf(destination)});
    auto* from = static_cast<GLSurface*>(renderTarget);
    auto* to = static_cast<GLSurface*>(destination);
    if (!from || !to || !from->ColorTexture() || !to->Memory()) return kErrInvalidCall;
    SurfaceDesc a = from->Desc(), b = to->Desc();
    if (a.width != b.width || a.height != b.height || a.format != b.format) return kErrInvalidCall;
    PixelLayout layout;
    if (!LayoutOf(*this, a.format, &layout) || !AttachForRead(from)) return kErrInvalidCall;
    gl_.glReadPixels(0, 0, GLsizei(a.width), GLsizei(a.height), layout.format, layout.type,
                     to->Memory());
    return kOk;
}

DeviceResult GLDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                                   const Rect* destinationRect, TextureFilter filter) {
    Trace("StretchRect", {SerialOf(source), SerialOf(destination), uint64_t(filter)});
    auto* from = static_cast<GLSurface*>(source);
    auto* to = static_cast<GLSurface*>(destination);
    if (!from || !to || !from->ColorTexture() || !to->ColorTexture()) return kErrInvalidCall;
    SurfaceDesc a = from->Desc(), b = to->Desc();
    Rect s = sourceRect ? *sourceRect : WholeRect(a.width, a.height);
    Rect d = destinationRect ? *destinationRect : WholeRect(b.width, b.height);
    if (!RectInside(s, a.width, a.height) || !RectInside(d, b.width, b.height)) return kErrInvalidCall;
    if (!AttachForRead(from)) return kErrInvalidCall;
    gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    // The framebuffer may still carry attachments from earlier drawing, so every slot is set: slot
    // 0 to the destination, the others to none.
    for (uint32_t i = 0; i < kMaxTargets; ++i)
        gl_.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                   i == 0 ? to->ColorTexture() : 0, i == 0 ? to->ColorLevel() : 0);
    GLenum first = GL_COLOR_ATTACHMENT0;
    gl_.glDrawBuffers(1, &first);
    // The scissor test would clip the blit to whatever area was last set.
    gl_.glDisable(GL_SCISSOR_TEST);
    // An unscaled copy samples texel centres, where both filters agree; the
    // nearest one lets the driver copy the memory instead of drawing.
    const bool scaled = s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top;
    // Both surfaces are stored top-down, so the rectangles pass through without a flip.
    gl_.glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                          GL_COLOR_BUFFER_BIT,
                          filter >= TextureFilter::Linear && scaled ? GL_LINEAR : GL_NEAREST);
    // The draw framebuffer and the scissor switch no longer match the device's state, so both are
    // marked to be set again before the next draw.
    targetsDirty_ = true;
    renderDirty_ |= uint64_t(1) << uint32_t(RenderState::ScissorTestEnable);
    return kOk;
}

}  // namespace gpu::gl
