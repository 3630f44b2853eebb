/*
 * Draws batches of textured, coloured quads with plain OpenGL 3.3 into an offscreen framebuffer:
 * streamed on each call, repeated from a kept buffer, or drawn into a second texture that is then
 * laid over the frame. CreateQuadFloor makes the context, and Initialise builds the program,
 * textures and framebuffer. The drawing methods count on the program, vertex array, array buffer,
 * sampled texture and framebuffer this leaves bound, so a method that changes one of them puts it
 * back before returning. Vertices are 24 bytes each, six to a quad.
 */
#include "host/gpu/gl/QuadFloor.h"

#include "host/WindowSdl.h"
#include "host/gpu/gl/GLFunctions.h"

#include <cstring>
#include <vector>

namespace gpu {

namespace {

// Positions are in pixels: with a width of 640, x of 0, 320 and 640 become -1, 0 and 1. y is not
// flipped, so 0 is the bottom edge, where glReadPixels also starts counting rows.
const char* const kVertex = R"(#version 330 core
in vec3 a_position; in vec4 a_color; in vec2 a_texcoord;
uniform vec2 u_size;
out vec4 v_color; out vec2 v_texcoord;
void main() {
    v_color = a_color; v_texcoord = a_texcoord;
    gl_Position = vec4(a_position.x / u_size.x * 2.0 - 1.0, a_position.y / u_size.y * 2.0 - 1.0,
                       a_position.z, 1.0);
})";

const char* const kFragment = R"(#version 330 core
in vec4 v_color; in vec2 v_texcoord; out vec4 o_color;
uniform sampler2D u_texture;
void main() { o_color = texture(u_texture, v_texcoord) * v_color; })";

class GLQuadFloor final : public QuadFloor {
public:
    GLQuadFloor(SDL_Window* window, SDL_GLContext context, uint32_t width, uint32_t height)
        : window_(window), context_(context), width_(width), height_(height) {}

    ~GLQuadFloor() override {
        SDL_GL_MakeCurrent(window_, context_);
        // Initialise can fail at Load, before there are functions to call. Names that are still 0,
        // such as those of a target never used, are ignored by the GL delete calls.
        if (gl_.glDeleteProgram) {
            gl_.glDeleteProgram(program_);
            gl_.glDeleteBuffers(1, &buffer_);
            gl_.glDeleteVertexArrays(1, &vao_);
            gl_.glDeleteBuffers(1, &keptBuffer_);
            gl_.glDeleteVertexArrays(1, &keptVao_);
            gl_.glDeleteTextures(2, textures_);
            gl_.glDeleteFramebuffers(1, &fbo_);
            gl_.glDeleteTextures(1, &targetTexture_);
            gl_.glDeleteFramebuffers(1, &targetFbo_);
        }
        SDL_GL_DeleteContext(context_);
    }

    bool Initialise() {
        if (!gl_.Load()) return false;
        program_ = LinkQuadProgram(gl_, kVertex, kFragment);
        if (!program_) return false;
        gl_.glUseProgram(program_);
        sizeUniform_ = gl_.glGetUniformLocation(program_, "u_size");
        gl_.glUniform2f(sizeUniform_, float(width_), float(height_));
        gl_.glUniform1i(gl_.glGetUniformLocation(program_, "u_texture"), 0);

        // The same targets the device draws into: a colour texture and a
        // depth-stencil buffer behind a framebuffer object.
        gl_.glGenTextures(2, textures_);
        gl_.glBindTexture(GL_TEXTURE_2D, textures_[1]);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width_), GLsizei(height_), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, nullptr);
        gl_.glGenFramebuffers(1, &fbo_);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[1], 0);
        std::vector<uint32_t> texels(64 * 64);
        // The product wraps at 32 bits and the shift leaves 24, so the alpha byte stays 0xFF:
        // texel 0 is 0xFF000000 and texel 1 is 0xFF9E3779.
        for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i * 2654435761u >> 8);
        gl_.glBindTexture(GL_TEXTURE_2D, textures_[0]);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The default minifying filter wants mipmaps, and a texture with only level 0 could be
        // incomplete under it.
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.glEnable(GL_BLEND);
        gl_.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl_.glViewport(0, 0, GLsizei(width_), GLsizei(height_));

        MakeVertexArray(&vao_, &buffer_);
        return gl_.glGetError() == GL_NO_ERROR;
    }

    void Keep(const void* vertices, uint32_t quadCount) override {
        if (!keptVao_) MakeVertexArray(&keptVao_, &keptBuffer_);
        gl_.glBindVertexArray(keptVao_);
        gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadCount) * 6 * 24, vertices, GL_STATIC_DRAW);
        keptVertices_ = GLsizei(quadCount * 6);
        gl_.glBindVertexArray(vao_);
        // The array buffer binding is not part of a vertex array, so binding vao_ does not bring
        // it back, and Draw fills whichever buffer is bound there.
        gl_.glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    }

    // Keep has to come first: it makes the vertex array and sets the count used here. The frame is
    // cleared once, so each pass blends over the one before.
    void DrawKept(uint32_t times) override {
        gl_.glClearColor(0, 0, 0, 1);
        gl_.glClear(GL_COLOR_BUFFER_BIT);
        gl_.glBindVertexArray(keptVao_);
        for (uint32_t i = 0; i < times; ++i) gl_.glDrawArrays(GL_TRIANGLES, 0, keptVertices_);
        gl_.glBindVertexArray(vao_);
    }

    void DrawFrame(const void* vertices, uint32_t quadCount) override {
        gl_.glClearColor(0, 0, 0, 1);
        gl_.glClear(GL_COLOR_BUFFER_BIT);
        Draw(vertices, quadCount);
    }

    void DrawThroughTarget(const void* vertices, uint32_t quadCount, uint32_t side) override {
        UseTarget(side);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl_.glViewport(0, 0, GLsizei(width_), GLsizei(height_));
        gl_.glClearColor(0, 0, 0, 1);
        gl_.glClear(GL_COLOR_BUFFER_BIT);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
        gl_.glViewport(0, 0, GLsizei(side), GLsizei(side));
        // Cleared to alpha 0, so that where no quad lands the overlay leaves the frame as it is.
        gl_.glClearColor(0, 0, 0, 0);
        gl_.glClear(GL_COLOR_BUFFER_BIT);
        // The vertex shader divides by this size, so it has to change along with the viewport to
        // keep one unit equal to one pixel.
        gl_.glUniform2f(sizeUniform_, float(side), float(side));
        gl_.glBindTexture(GL_TEXTURE_2D, textures_[0]);
        Draw(vertices, quadCount);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl_.glViewport(0, 0, GLsizei(width_), GLsizei(height_));
        gl_.glUniform2f(sizeUniform_, float(width_), float(height_));
        // Bound for sampling only once fbo_ is the framebuffer again, as reading a texture while
        // drawing into it is undefined.
        gl_.glBindTexture(GL_TEXTURE_2D, targetTexture_);
        // Has to match the layout in MakeVertexArray, since Draw copies raw bytes: 12 of position,
        // 4 of colour and 8 of texture coordinates, 24 in all.
        struct Vertex {
            float x, y, z;
            uint32_t color;
            float u, v;
        };
        float s = float(side);
        // Opaque white leaves the texels unchanged in the fragment shader. The quad covers side x
        // side pixels from the corner at 0, 0, one texel to a pixel.
        const Vertex a{0, 0, 0, ~0u, 0, 0}, b{s, 0, 0, ~0u, 1, 0}, c{0, s, 0, ~0u, 0, 1}, d{s, s, 0, ~0u, 1, 1};
        const Vertex overlay[6] = {a, b, c, b, d, c};
        Draw(overlay, 1);
        gl_.glBindTexture(GL_TEXTURE_2D, textures_[0]);
    }

    // side has to be the one last drawn with: another value makes UseTarget allocate new storage
    // with undefined contents. pixels takes side * side * 4 bytes, 262144 for a side of 256.
    void ReadTarget(void* pixels, uint32_t side) override {
        UseTarget(side);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
        gl_.glReadPixels(0, 0, GLsizei(side), GLsizei(side), GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }

    void Draw(const void* vertices, uint32_t quadCount) {
        GLsizeiptr bytes = GLsizeiptr(quadCount) * 6 * 24;
        // Passing null lets the driver give the buffer fresh storage instead of waiting for
        // earlier draws that still read the old contents.
        gl_.glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        void* mapped = gl_.glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes,
                                            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        // One quad at a time, as a drawing loop would hand them over.
        const auto* from = static_cast<const uint8_t*>(vertices);
        auto* to = static_cast<uint8_t*>(mapped);
        // 144 bytes are one quad, 6 vertices of 24.
        for (uint32_t q = 0; q < quadCount; ++q) std::memcpy(to + q * 144, from + q * 144, 144);
        gl_.glUnmapBuffer(GL_ARRAY_BUFFER);
        gl_.glDrawArrays(GL_TRIANGLES, 0, GLsizei(quadCount * 6));
    }

    uint32_t Finish() override {
        uint32_t pixel = 0;
        // Reading a pixel into client memory cannot complete before the draws that affect it, so
        // the call waits for the GPU.
        gl_.glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }

private:
    // A vertex array over a new buffer in the floor's layout, left bound.
    void MakeVertexArray(GLuint* vao, GLuint* buffer) {
        gl_.glGenVertexArrays(1, vao);
        gl_.glBindVertexArray(*vao);
        gl_.glGenBuffers(1, buffer);
        gl_.glBindBuffer(GL_ARRAY_BUFFER, *buffer);
        gl_.glEnableVertexAttribArray(0);
        gl_.glEnableVertexAttribArray(1);
        gl_.glEnableVertexAttribArray(2);
        // Each pointer call records the buffer bound at that moment, so the buffer is bound first.
        // Colour follows 12 bytes of position and texture coordinates start at 16; GL_BGRA
        // reorders the colour bytes for the shader and GL_TRUE scales 255 to 1.0.
        gl_.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl_.glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
        gl_.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
    }

    // The side x side target, made on first use.
    void UseTarget(uint32_t side) {
        // Another side gives the same texture new storage, and what was drawn in it is lost.
        if (targetSide_ == side) return;
        if (!targetTexture_) {
            gl_.glGenTextures(1, &targetTexture_);
            gl_.glGenFramebuffers(1, &targetFbo_);
        }
        gl_.glBindTexture(GL_TEXTURE_2D, targetTexture_);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(side), GLsizei(side), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         nullptr);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture_, 0);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl_.glBindTexture(GL_TEXTURE_2D, textures_[0]);
        targetSide_ = side;
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    uint32_t width_, height_;
    gl::Functions gl_;
    GLuint program_ = 0, buffer_ = 0, vao_ = 0, fbo_ = 0;
    GLuint textures_[2] = {};
    GLint sizeUniform_ = -1;
    GLuint targetTexture_ = 0, targetFbo_ = 0;
    uint32_t targetSide_ = 0;
    GLuint keptVao_ = 0, keptBuffer_ = 0;
    GLsizei keptVertices_ = 0;
};

}  // namespace

uint32_t LinkQuadProgram(gl::Functions& gl, const char* vertexSource, const char* fragmentSource) {
    auto compile = [&](GLenum kind, const char* source) {
        GLuint shader = gl.glCreateShader(kind);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        return shader;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource), fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    // Locations take effect at linking, so they are set before it; 0, 1 and 2 are the indices
    // MakeVertexArray enables.
    gl.glBindAttribLocation(program, 0, "a_position");
    gl.glBindAttribLocation(program, 1, "a_color");
    gl.glBindAttribLocation(program, 2, "a_texcoord");
    gl.glLinkProgram(program);
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    gl.glDeleteProgram(program);
    return 0;
}

std::unique_ptr<QuadFloor> CreateQuadFloor(HostWindow* window, uint32_t width, uint32_t height) {
    SDL_Window* sdl = Host_SdlWindow(window);
    if (!sdl) return nullptr;
    // These apply to contexts created afterwards, and the #version 330 core shaders need a 3.3
    // context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) return nullptr;
    auto floor = std::make_unique<GLQuadFloor>(sdl, context, width, height);
    // The floor owns the context by now, so returning null here also deletes it through the
    // destructor.
    if (!floor->Initialise()) return nullptr;
    return floor;
}

}  // namespace gpu
