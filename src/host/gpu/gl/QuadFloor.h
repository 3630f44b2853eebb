// The least OpenGL that draws a frame of textured quads: one program, one
// buffer refilled each frame, one draw call. Benchmarks measure the device
// against it on the same machine.
#pragma once

#include <cstdint>
#include <memory>

struct HostWindow;

namespace gpu {

namespace gl {
struct Functions;
}

class QuadFloor {
public:
    virtual ~QuadFloor() = default;
    // vertices: quadCount x 6 vertices of 24 bytes (x, y, z, 0xAARRGGBB, u, v)
    // in pixels of a width x height target, drawn with a 64 x 64 texture.
    virtual void DrawFrame(const void* vertices, uint32_t quadCount) = 0;
    // Fills a buffer of its own once with quads as DrawFrame takes them;
    // DrawKept clears the frame and draws that buffer, unchanged, with as
    // many draw calls as asked.
    virtual void Keep(const void* vertices, uint32_t quadCount) = 0;
    virtual void DrawKept(uint32_t times = 1) = 0;
    // Waits for the frame by reading one pixel back.
    virtual uint32_t Finish() = 0;
    // Clears the frame, draws the quads into a cleared side x side target of
    // their own, then that target over the frame from its top-left corner.
    virtual void DrawThroughTarget(const void* vertices, uint32_t quadCount, uint32_t side) = 0;
    // Reads the side x side target whole (bytes B, G, R, A, rows top first
    // as drawn).
    virtual void ReadTarget(void* pixels, uint32_t side) = 0;
};

// Compiles and links a program over the floor's vertex layout (a_position,
// a_color, a_texcoord at attributes 0, 1, 2); 0 when it does not link.
uint32_t LinkQuadProgram(gl::Functions& gl, const char* vertexSource, const char* fragmentSource);

// Null when no OpenGL 3.3 context can be made on the window.
std::unique_ptr<QuadFloor> CreateQuadFloor(HostWindow* window, uint32_t width, uint32_t height);

}  // namespace gpu
