// Drawing compared in alternating rounds of whole frames: ours against the
// hand-written GL floor (two GL contexts open together, each side making its
// own current at the start of its turn) or one way of ours against another
// on the same device. Every frame ends with the GPU finished (a pixel read
// back), so the rounds are timed on the wall clock.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Alternation.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"

// The GL context current now, to come back to.
struct GLContext {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    void Use() const { SDL_GL_MakeCurrent(window, context); }
};

// rounds of frames whole frames a side, after warmUp untimed frames of each
// (the driver compiles its code on the first frames).
struct FrameRounds {
    int rounds = 0;
    int frames = 0;
    int warmUp = 0;

    // This plan, or a short run's: five rounds of one frame after one
    // warm-up frame.
    FrameRounds For(int argc, char** argv) const {
        return IsShortRun(argc, argv) ? FrameRounds{std::min(rounds, 5), 1, 1} : *this;
    }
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

// Times a(plan.frames) against b(plan.frames) in alternating rounds after
// each side's warm-up; a(count) and b(count) each draw count frames.
template <class TurnA, class TurnB>
Rounds AlternateTurns(const FrameRounds& plan, TurnA a, TurnB b, RoundClock clock = RoundClock::Wall) {
    a(plan.warmUp);
    b(plan.warmUp);
    return AlternateRounds(plan.rounds, [&] { a(plan.frames); }, [&] { b(plan.frames); }, clock);
}

// Outside Google Benchmark: false, saying so and counting the failure for
// the exit code, when a workload counted nothing.
inline bool CheckRan(const char* what, double counted) {
    if (counted > 0) return true;
    ++WorkloadFailures();
    fprintf(stderr, "%s: the workload did not run\n", what);
    return false;
}

// ourFrame(), drawn in the GL context current at the call, against
// floorFrame(floor) on a floor over a hidden width x height window of its
// own; floorFrame gives the pixel it read back. False, counted as a failed
// workload, when no floor could be made or one of its frames read back no
// opaque pixel.
template <class OurFrame, class FloorFrame>
bool AlternateWithFloor(uint32_t width, uint32_t height, const FrameRounds& plan, OurFrame ourFrame,
                        FloorFrame floorFrame, Rounds* out) {
    const GLContext ours;
    int64_t floorFrames = 0, floorReadBack = 0;
    const bool made = OnQuadFloor(width, height, [&](gpu::QuadFloor& floor) {
        const GLContext peer;
        auto ourTurn = [&](int count) {
            ours.Use();
            for (int i = 0; i < count; ++i) ourFrame();
        };
        auto floorTurn = [&](int count) {
            peer.Use();
            for (int i = 0; i < count; ++i, ++floorFrames) floorReadBack += (floorFrame(floor) >> 24) != 0;
        };
        *out = AlternateTurns(plan, ourTurn, floorTurn);
        peer.Use();  // the floor goes in its own context
    });
    ours.Use();
    return CheckRan("the hand-written GL frames", made && floorReadBack == floorFrames ? double(floorFrames) : 0);
}
