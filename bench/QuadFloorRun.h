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

// The GL context current when made, to make current again: ours and a peer
// draw in contexts of their own, one process holding both.
struct CurrentGLContext {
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
inline std::function<void()> FrameRound(const CurrentGLContext& context, FrameSide& side, int frames) {
    return [&context, &side, frames] {
        context.Use();
        for (int i = 0; i < frames; ++i) side.Frame();
    };
}

// A drawing comparison: warmUp untimed frames a side (the driver compiles
// its code on the first ones), then rounds of `frames` frames a side.
struct FramePlan {
    int rounds = 0, frames = 0, warmUp = 0;
    // Every frame a side draws, warm-up included.
    int64_t TotalFrames() const { return int64_t(warmUp) + int64_t(rounds) * frames; }
    // What a short run (any --benchmark_min_time) does instead: a frame a
    // round.
    FramePlan ShortIf(bool shortRun) const { return shortRun ? FramePlan{5, 1, 1} : *this; }
    // Scales a round's seconds to milliseconds a frame.
    double MsPerFrame() const { return 1e3 / frames; }
};

// A side's turn: count frames of frame().
template <class Frame>
auto FramesOf(Frame frame) {
    return [frame](int count) mutable {
        for (int i = 0; i < count; ++i) frame();
    };
}

// Two ways of ours on one device: a(count) against b(count), each drawing
// count frames, in alternating rounds after each side's warm-up.
template <class TurnA, class TurnB>
Rounds AlternateTurns(const FramePlan& plan, TurnA a, TurnB b, RoundClock clock = RoundClock::Wall) {
    a(plan.warmUp);
    b(plan.warmUp);
    return AlternateRounds(plan.rounds, [&] { a(plan.frames); }, [&] { b(plan.frames); }, clock);
}

// Ours and a peer, each in its GL context, in alternating rounds of wall
// time: a side's round makes its context current (a switch, counted in its
// time) and draws its frames, each finished by the pixel it reads back.
template <class OurFrame, class PeerFrame>
Rounds AlternateInContexts(const FramePlan& plan, const CurrentGLContext& oursIn, OurFrame ourFrame,
                           const CurrentGLContext& peerIn, PeerFrame peerFrame) {
    auto frames = [](const CurrentGLContext& context, int count, auto& frame) {
        context.Use();
        for (int i = 0; i < count; ++i) frame();
    };
    frames(oursIn, plan.warmUp, ourFrame);
    frames(peerIn, plan.warmUp, peerFrame);
    return AlternateRounds(
        plan.rounds, [&] { frames(oursIn, plan.frames, ourFrame); }, [&] { frames(peerIn, plan.frames, peerFrame); },
        RoundClock::Wall);
}

// Our frames, drawn by ourFrame() in the context current at the call,
// against the floor's over a hidden width x height window, drawn by
// floorFrame(floor), which gives the pixel it read back. False, counted as
// a workload failure, when no floor could be made or one of its frames read
// nothing back.
template <class OurFrame, class FloorFrame>
bool AlternateWithFloor(uint32_t width, uint32_t height, const FramePlan& plan, OurFrame ourFrame,
                        FloorFrame floorFrame, Rounds* out) {
    const CurrentGLContext ours;
    int64_t readBack = 0;
    const bool made = OnQuadFloor(width, height, [&](gpu::QuadFloor& floor) {
        const CurrentGLContext peer;
        *out = AlternateInContexts(plan, ours, ourFrame, peer, [&] { readBack += (floorFrame(floor) >> 24) != 0; });
        peer.Use();  // the floor goes in its own context
    });
    ours.Use();
    return WorkloadRan(made && readBack == plan.TotalFrames(), "the hand-written GL frames");
}
