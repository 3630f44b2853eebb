// The drawing benchmarks' peer, the least hand-written OpenGL that draws the
// same quads, on a hidden offscreen window; and how many frames they draw.
#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/gpu/gl/QuadFloor.h"

// A vertex as the floor takes it: the batch's textured vertex.
using FloorVertex = BatchVertex;

// count quads of side x side pixels at pseudo-random places on a width x
// height target, each its own half-transparent tint, as six vertices each
// (two triangles, the texture whole).
inline std::vector<FloorVertex> SpreadQuads(uint32_t count, float side, uint32_t width, uint32_t height) {
    std::vector<FloorVertex> out;
    out.reserve(size_t(count) * 6);
    uint32_t seed = 7;
    for (uint32_t q = 0; q < count; ++q) {
        seed = seed * 1664525u + 1013904223u;
        const float x = float((seed >> 8) % (width - uint32_t(side)));
        const float y = float((seed >> 20) % (height - uint32_t(side)));
        const uint32_t colour = 0x80000000u | (seed & 0xFFFFFFu);
        const FloorVertex a{x, y, 0.5f, colour, 0, 0}, b{x + side, y, 0.5f, colour, 1, 0};
        const FloorVertex c{x, y + side, 0.5f, colour, 0, 1}, d{x + side, y + side, 0.5f, colour, 1, 1};
        for (const FloorVertex& v : {a, b, c, b, d, c}) out.push_back(v);
    }
    return out;
}

// The GL context current now, to come back to: sides that alternate in one
// run each draw in their own.
struct GLContext {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    void Use() const { SDL_GL_MakeCurrent(window, context); }
};

// A side of a comparison in rounds: one whole frame, finished by its
// read-back, which gives what it counted (device draws, pixels read back);
// and what its frames have counted so far.
struct FrameSide {
    std::function<int64_t()> frame;
    int64_t counted = 0;
    void Frame() { counted += frame(); }
};

// frames frames of side, in context: one round.
inline std::function<void()> FrameRound(const GLContext& context, FrameSide& side, int frames) {
    return [&context, &side, frames] {
        context.Use();
        for (int i = 0; i < frames; ++i) side.Frame();
    };
}

// Fails the run, saying why, when a side counted nothing.
inline void CheckFramesCounted(const char* what, const FrameSide& side) {
    if (side.counted > 0) return;
    fprintf(stderr, "%s: the workload did not run\n", what);
    ++WorkloadFailures();
}

// Runs work(floor) on a floor over a hidden width x height window; false when
// no GL context can be made.
template <class Work>
bool OnQuadFloor(uint32_t width, uint32_t height, Work work) {
    Host_UseOffscreenVideo();
    HostWindow* window = Host_CreateWindow("bench", int(width), int(height), true);
    std::unique_ptr<gpu::QuadFloor> floor = gpu::CreateQuadFloor(window, width, height);
    const bool made = floor != nullptr;
    if (made) work(*floor);
    floor.reset();
    Host_DestroyWindow(window);
    return made;
}

// Times frame(floor), one a benchmark iteration, after warmUpFrames untimed
// ones (the driver compiles its code on the first frames). frame gives the
// pixel it read back; the frames that read an opaque one are the work the
// benchmark checks.
template <class Frame>
void RunFloorFrames(benchmark::State& state, uint32_t width, uint32_t height, int warmUpFrames, Frame frame) {
    int64_t readBack = 0;
    const bool made = OnQuadFloor(width, height, [&](gpu::QuadFloor& floor) {
        for (int i = 0; i < warmUpFrames; ++i) frame(floor);
        for (auto _ : state) readBack += (frame(floor) >> 24) != 0;
    });
    if (!made) state.SkipWithError("no GL context");
    else CheckWorkload(state, (double)readBack);
}

// The process's first GL context runs slower on llvmpipe than later ones: a
// throwaway context takes that place, drawing frames frames with frame(floor)
// so both sides of a comparison are measured alike.
template <class Frame>
void SpendFirstGLContext(uint32_t width, uint32_t height, int frames, Frame frame) {
    OnQuadFloor(width, height, [&](gpu::QuadFloor& floor) {
        for (int i = 0; i < frames; ++i) frame(floor);
    });
}
inline void SpendFirstGLContext(uint32_t width, uint32_t height) {
    SpendFirstGLContext(width, height, 0, [](gpu::QuadFloor&) {});
}

// Registers each benchmark to draw that many frames, timed in milliseconds.
inline void RegisterFrameBenchmarks(std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>> runs,
                                    int frames) {
    for (const auto& [name, routine] : runs)
        benchmark::RegisterBenchmark(name, routine)->Iterations(frames)->Unit(benchmark::kMillisecond);
}

