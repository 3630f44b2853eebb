// One frame of the built-in game's room drawn on a GL device (llvmpipe): the
// room with nine creatures, its player, eyes, sight overlay, health bars and
// toggles, through every draw event of the compiled game and the room
// drawing pipeline (DrawRoom); against the least hand-written OpenGL that
// issues the same draws: the frame's device draws are captured once (a
// first run of the game through a recording device), then replayed into
// framebuffer objects of the same sizes with textures of the same sizes,
// one buffer upload and one draw call each; in alternating rounds with both
// contexts open, as is the same frame with every picture drawn whole. Both
// read one pixel back a frame, so each frame is finished before the next
// starts.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GameRun.h"
#include "QuadFloorRun.h"
#include "game/Game_Resources.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/WindowSdl.h"
#include "host/gpu/gl/GLDevice.h"
#include "host/gpu/gl/GLFunctions.h"
#include "host/gpu/gl/QuadFloor.h"
#include "host/gpu/record/RecordingDevice.h"
#include "world/room/Room_Draw.h"

namespace {

constexpr int kCreatures = 9;
constexpr int kSettleFrames = 30;  // in the game room before the frame is taken
// Frames drawn before timing: the driver compiles its code on the first ones.
constexpr int kWarmUpFrames = 10;

// ---- The frame as the device saw it ----

struct PeerDraw {
    uint64_t target;
    GLenum mode;
    uint32_t vertexCount, stride;
    uint64_t texture;
    bool blend;
    uint32_t srcBlend, destBlend;
    std::vector<uint8_t> vertices;
};
struct PeerClear {
    uint64_t target;
    uint32_t colour;
};
// A whole target copied onto another of its size.
struct PeerCopy {
    uint64_t from, to;
};
// In drawing order: a clear, a draw or a copy.
struct PeerStep {
    enum Kind { Clear, Draw, Copy } kind;
    size_t index;
};
struct CapturedFrame {
    std::map<uint64_t, std::pair<uint32_t, uint32_t>> textureSizes, targetSizes;
    std::map<uint64_t, uint64_t> surfaceTextures;  // texture -> the target it is the picture of
    std::vector<PeerDraw> draws;
    std::vector<PeerClear> clears;
    std::vector<PeerCopy> copies;
    std::vector<PeerStep> steps;
    int skipped = 0;  // draws of other vertex formats
};

GLenum ModeOf(gpu::PrimitiveType type) {
    switch (type) {
    case gpu::PrimitiveType::PointList: return GL_POINTS;
    case gpu::PrimitiveType::LineList: return GL_LINES;
    case gpu::PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case gpu::PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case gpu::PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// The calls of one DrawRoom (from callStart, drawStart on) as clears and
// draws per target; texture and target sizes, and which textures are the
// pictures of targets, from the whole run's calls.
CapturedFrame Capture(const gpu::RecordingDevice& device, size_t callStart, size_t drawStart) {
    CapturedFrame frame;
    const gpu::DeviceTrace& calls = device.Calls();
    // A texture's serial first shows in the first call on it after its
    // creation; a surface made a target is the level last taken of a texture.
    std::map<uint64_t, uint64_t> levelOf;
    uint64_t lastLevel = 0;
    for (size_t k = 0; k < calls.size(); ++k) {
        if (calls[k].name == "Texture::GetSurfaceLevel") lastLevel = calls[k].args[0];
        if (calls[k].name == "SetRenderTarget" && !levelOf.count(calls[k].args[1])) levelOf[calls[k].args[1]] = lastLevel;
        if (calls[k].name != "CreateTexture") continue;
        for (size_t j = k + 1; j < calls.size(); ++j) {
            if (calls[j].name.rfind("Texture::", 0) != 0) continue;
            frame.textureSizes[calls[j].args[0]] = {uint32_t(calls[k].args[0]), uint32_t(calls[k].args[1])};
            break;
        }
    }
    uint64_t target = 0;
    size_t draw = drawStart;
    for (size_t k = callStart; k < calls.size(); ++k) {
        const std::string& name = calls[k].name;
        const std::vector<uint64_t>& args = calls[k].args;
        if (name == "SetRenderTarget" && args[0] == 0) target = args[1];
        if (name == "SetViewport" && !frame.targetSizes.count(target))
            frame.targetSizes[target] = {uint32_t(args[2]), uint32_t(args[3])};
        if (name == "Clear") {
            frame.steps.push_back({PeerStep::Clear, frame.clears.size()});
            frame.clears.push_back({target, uint32_t(args[1])});
        }
        if (name == "StretchRect") {
            frame.steps.push_back({PeerStep::Copy, frame.copies.size()});
            frame.copies.push_back({args[0], args[1]});
        }
        // Every call that draws leaves one draw record (a quad list as its triangles).
        const bool drawCall = name == "DrawPrimitive" || name == "DrawPrimitiveUP" || name == "DrawQuadList";
        if (!drawCall || draw >= device.Draws().size()) continue;
        const gpu::RecordingDevice::DrawRecord& record = device.Draws()[draw++];
        if (record.fvf != FVF_TEXTURED_VERTEX && record.fvf != FVF_COLOUR_VERTEX) {
            ++frame.skipped;
            continue;
        }
        const auto state = [&](gpu::RenderState s) { return record.renderStates[size_t(s)]; };
        frame.steps.push_back({PeerStep::Draw, frame.draws.size()});
        frame.draws.push_back({target, ModeOf(record.type), record.vertexCount, record.stride,
                               record.fvf == FVF_TEXTURED_VERTEX ? record.texture : 0,
                               state(gpu::RenderState::AlphaBlendEnable) != 0, state(gpu::RenderState::SrcBlend),
                               state(gpu::RenderState::DestBlend), record.vertices});
    }
    for (const auto& [target, size] : frame.targetSizes) {
        auto level = levelOf.find(target);
        if (level == levelOf.end()) continue;
        auto texture = frame.textureSizes.find(level->second);
        if (texture != frame.textureSizes.end() && texture->second == size) frame.surfaceTextures[texture->first] = target;
    }
    return frame;
}

// ---- The peer: the same draws in plain OpenGL ----

const char* const kVertex = R"(#version 330 core
in vec3 a_position; in vec4 a_color; in vec2 a_texcoord;
uniform vec2 u_size;
out vec4 v_color; out vec2 v_texcoord;
void main() {
    v_color = a_color; v_texcoord = a_texcoord;
    gl_Position = vec4(a_position.x / u_size.x * 2.0 - 1.0, 1.0 - a_position.y / u_size.y * 2.0, 0.0, 1.0);
})";
const char* const kFragment = R"(#version 330 core
in vec4 v_color; in vec2 v_texcoord; out vec4 o_color;
uniform sampler2D u_texture; uniform int u_textured;
void main() { o_color = u_textured != 0 ? texture(u_texture, v_texcoord) * v_color : v_color; })";

GLenum BlendOf(uint32_t blend) {
    switch (gpu::Blend(blend)) {
    case gpu::Blend::Zero: return GL_ZERO;
    case gpu::Blend::SrcColor: return GL_SRC_COLOR;
    case gpu::Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case gpu::Blend::SrcAlpha: return GL_SRC_ALPHA;
    case gpu::Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case gpu::Blend::DestAlpha: return GL_DST_ALPHA;
    case gpu::Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case gpu::Blend::DestColor: return GL_DST_COLOR;
    case gpu::Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case gpu::Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

class PeerFrame {
public:
    explicit PeerFrame(const CapturedFrame& frame) : m_frame(frame) {}
    PeerFrame(const PeerFrame&) = delete;
    PeerFrame& operator=(const PeerFrame&) = delete;
    ~PeerFrame() {
        if (!m_context) return;
        SDL_GL_MakeCurrent(Host_SdlWindow(m_window), m_context);
        for (auto& [serial, texture] : m_textures) m_gl.glDeleteTextures(1, &texture);
        for (auto& [serial, target] : m_targets) {
            m_gl.glDeleteFramebuffers(1, &target.fbo);
            m_gl.glDeleteTextures(1, &target.texture);
        }
        m_gl.glDeleteBuffers(1, &m_buffer);
        m_gl.glDeleteVertexArrays(2, m_arrays);
        m_gl.glDeleteProgram(m_program);
        SDL_GL_DeleteContext(m_context);
        Host_DestroyWindow(m_window);
    }

    bool Open() {
        m_window = Host_CreateWindow("bench", 64, 64, true);
        SDL_Window* sdl = Host_SdlWindow(m_window);
        if (!sdl) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_context = SDL_GL_CreateContext(sdl);
        if (!m_context || !m_gl.Load()) return false;
        MakeProgram();
        for (const auto& [serial, size] : m_frame.targetSizes) {
            Target& target = m_targets[serial];
            target.width = size.first;
            target.height = size.second;
            target.texture = MakeTexture(size.first, size.second, nullptr);
            m_gl.glGenFramebuffers(1, &target.fbo);
            m_gl.glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
            m_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
        }
        // A surface's picture is its target's texture; the others are
        // textures of the same size.
        std::vector<uint32_t> texels;
        for (const auto& [serial, size] : m_frame.textureSizes) {
            auto surface = m_frame.surfaceTextures.find(serial);
            if (surface != m_frame.surfaceTextures.end()) continue;
            texels.assign(size_t(size.first) * size.second, 0xFF808080u);
            m_textures[serial] = MakeTexture(size.first, size.second, texels.data());
        }
        const uint32_t white = 0xFFFFFFFFu;
        m_white = MakeTexture(1, 1, &white);
        MakeArrays();
        return m_gl.glGetError() == GL_NO_ERROR;
    }

    // Every clear, draw and copy of the frame, then one pixel read back.
    uint32_t Draw() {
        uint64_t bound = ~0ull;
        for (const PeerStep& step : m_frame.steps) {
            if (step.kind == PeerStep::Copy) {
                Copy(m_frame.copies[step.index]);
                bound = ~0ull;
                continue;
            }
            const bool clear = step.kind == PeerStep::Clear;
            const uint64_t target = clear ? m_frame.clears[step.index].target : m_frame.draws[step.index].target;
            if (target != bound) Bind(bound = target);
            if (clear) {
                const uint32_t c = m_frame.clears[step.index].colour;
                m_gl.glClearColor((c >> 16 & 0xFF) / 255.0f, (c >> 8 & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                                  (c >> 24) / 255.0f);
                m_gl.glClear(GL_COLOR_BUFFER_BIT);
                continue;
            }
            const PeerDraw& d = m_frame.draws[step.index];
            if (d.blend) {
                m_gl.glEnable(GL_BLEND);
                m_gl.glBlendFuncSeparate(BlendOf(d.srcBlend), BlendOf(d.destBlend), BlendOf(d.srcBlend),
                                         BlendOf(d.destBlend));
            } else {
                m_gl.glDisable(GL_BLEND);
            }
            const bool textured = d.stride == 24;
            m_gl.glBindVertexArray(m_arrays[textured ? 1 : 0]);
            m_gl.glBindTexture(GL_TEXTURE_2D, TextureFor(d.texture));
            m_gl.glUniform1i(m_texturedUniform, textured ? 1 : 0);
            m_gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vertices.size()), d.vertices.data(), GL_STREAM_DRAW);
            m_gl.glDrawArrays(d.mode, 0, GLsizei(d.vertexCount));
        }
        uint32_t pixel = 0;
        m_gl.glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }

private:
    struct Target {
        GLuint fbo = 0, texture = 0;
        uint32_t width = 0, height = 0;
    };

    GLuint TextureFor(uint64_t serial) const {
        auto surface = m_frame.surfaceTextures.find(serial);
        if (surface != m_frame.surfaceTextures.end()) return m_targets.at(surface->second).texture;
        auto texture = m_textures.find(serial);
        return texture != m_textures.end() ? texture->second : m_white;
    }

    void Copy(const PeerCopy& copy) {
        auto from = m_targets.find(copy.from), to = m_targets.find(copy.to);
        if (from == m_targets.end() || to == m_targets.end()) return;
        m_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, from->second.fbo);
        m_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->second.fbo);
        const GLint w = GLint(to->second.width), h = GLint(to->second.height);
        m_gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }

    void Bind(uint64_t serial) {
        auto found = m_targets.find(serial);
        if (found == m_targets.end()) return;
        m_gl.glBindFramebuffer(GL_FRAMEBUFFER, found->second.fbo);
        m_gl.glViewport(0, 0, GLsizei(found->second.width), GLsizei(found->second.height));
        m_gl.glUniform2f(m_sizeUniform, float(found->second.width), float(found->second.height));
    }

    GLuint MakeTexture(uint32_t width, uint32_t height, const void* texels) {
        GLuint texture = 0;
        m_gl.glGenTextures(1, &texture);
        m_gl.glBindTexture(GL_TEXTURE_2D, texture);
        m_gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                          texels);
        // Sampled as the game's option says, as the device samples.
        const GLint filter = g_TextureInterpolationOption ? GL_LINEAR : GL_NEAREST;
        m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        return texture;
    }

    void MakeProgram() {
        m_program = gpu::LinkQuadProgram(m_gl, kVertex, kFragment);
        m_gl.glUseProgram(m_program);
        m_sizeUniform = m_gl.glGetUniformLocation(m_program, "u_size");
        m_texturedUniform = m_gl.glGetUniformLocation(m_program, "u_textured");
        m_gl.glUniform1i(m_gl.glGetUniformLocation(m_program, "u_texture"), 0);
    }

    // Array 0: position and colour (16 bytes); array 1: and texture
    // coordinates (24 bytes); both over the one buffer.
    void MakeArrays() {
        m_gl.glGenBuffers(1, &m_buffer);
        m_gl.glGenVertexArrays(2, m_arrays);
        for (int textured = 0; textured < 2; ++textured) {
            const GLsizei stride = textured ? 24 : 16;
            m_gl.glBindVertexArray(m_arrays[textured]);
            m_gl.glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
            m_gl.glEnableVertexAttribArray(0);
            m_gl.glEnableVertexAttribArray(1);
            m_gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            m_gl.glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
            if (textured) {
                m_gl.glEnableVertexAttribArray(2);
                m_gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
            }
        }
    }

    const CapturedFrame& m_frame;
    HostWindow* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    gpu::gl::Functions m_gl;
    GLuint m_program = 0, m_buffer = 0, m_arrays[2] = {}, m_white = 0;
    GLint m_sizeUniform = -1, m_texturedUniform = -1;
    std::map<uint64_t, GLuint> m_textures;
    std::map<uint64_t, Target> m_targets;
};

// ---- Running the game to the frame ----

// Enters the game room, fills it up to nine creatures and lets them settle;
// then calls the action once, at the end of a frame, and ends the game.
void RunToTheFrame(const std::function<void()>& action) {
    GameRun run;
    int roomFrames = 0;
    run.atFrameEnd = [&](int frame) {
        if (frame == 1) room_goto_next();
        if (g_CurrentRoomIndex != game::gameRoom) return;
        if (++roomFrames == 2) {
            const size_t creatures = InstancesOf(game::oBug).size() + InstancesOf(game::oWasp).size();
            for (size_t k = creatures; k < kCreatures; ++k)
                Instance_CreateDirect(120.0f + 80.0f * k, 120.0f + 25.0f * (k % 4), k % 2 ? game::oWasp : game::oBug);
        }
        if (roomFrames == kSettleFrames) {
            action();
            game_end();
        }
    };
    run.Run(2000);
}

std::unique_ptr<gpu::Device> g_recordedDevice;  // the GL device under the recording device
gpu::RecordingDevice* g_recorder = nullptr;

std::unique_ptr<gpu::Device> MakeRecordingDevice(HostWindow* window, const gpu::PresentParameters& params,
                                                 std::string* error) {
    g_recordedDevice = gpu::CreateGLDevice(window, params, error);
    if (!g_recordedDevice) return nullptr;
    auto recorder = std::make_unique<gpu::RecordingDevice>(g_recordedDevice.get(), params);
    g_recorder = recorder.get();
    return recorder;
}

CapturedFrame CaptureTheFrame(int* creatures) {
    CapturedFrame frame;
    GR_SetDeviceFactory(MakeRecordingDevice);
    RunToTheFrame([&] {
        *creatures = int(InstancesOf(game::oBug).size() + InstancesOf(game::oWasp).size());
        const size_t calls = g_recorder->Calls().size(), draws = g_recorder->Draws().size();
        DrawRoom();
        GraphicsFlush();
        frame = Capture(*g_recorder, calls, draws);
    });
    GR_SetDeviceFactory(nullptr);
    g_recorder = nullptr;
    g_recordedDevice.reset();
    return frame;
}

// One frame of ours: the room drawn, one pixel of the screen read back.
int64_t OurFrame() {
    const int32_t drawsBefore = g_DrawCallCount;
    DrawRoom();
    benchmark::DoNotOptimize(GR_GetScreenPixel(0, 0));
    return g_DrawCallCount - drawsBefore;
}

// A frame's processor time on the drawing thread, summed over the frames.
struct ThreadTime {
    double seconds = 0;
    int64_t frames = 0;
    double MillisecondsAFrame() const { return frames ? seconds * 1e3 / double(frames) : 0; }
};

// frame() with its processor time on the drawing thread added to `time`.
template <class Frame>
auto TimedOnThread(ThreadTime& time, Frame frame) {
    return [&time, frame] {
        const double start = RoundClockSeconds(RoundClock::ThreadProcessor);
        frame();
        time.seconds += RoundClockSeconds(RoundClock::ThreadProcessor) - start;
        ++time.frames;
    };
}

// What the comparisons measured, for the printed lines.
struct Measured {
    Rounds againstPeer, wholeAgainstOurs;
    ThreadTime oursOnThread, peerOnThread;
};

// In the game, at a frame's end: DrawRoom against the peer replaying the
// captured frame in its own context, then every picture drawn whole against
// DrawRoom, both in alternating rounds. False, counted as a workload
// failure, when a side drew nothing.
bool MeasureInTheGame(const CapturedFrame& frame, const FramePlan& plan, Measured* out) {
    const CurrentGLContext game;
    int64_t ourDraws = 0, peerFrames = 0;
    {
        PeerFrame peer(frame);
        if (!WorkloadRan(peer.Open(), "the hand-written GL frame (no GL context)")) {
            game.Use();
            return false;
        }
        const CurrentGLContext peerContext;
        out->againstPeer = AlternateInContexts(
            plan, game, TimedOnThread(out->oursOnThread, [&] { ourDraws += OurFrame(); }), peerContext,
            TimedOnThread(out->peerOnThread, [&] { peerFrames += peer.Draw() != 0; }));
    }
    game.Use();
    int64_t wholeDraws = 0;
    auto whole = [&] {
        GR_SetDrawOnlyWhatShows(false);
        wholeDraws += OurFrame();
        GR_SetDrawOnlyWhatShows(true);
    };
    out->wholeAgainstOurs = AlternateInContexts(plan, game, whole, game, [&] { ourDraws += OurFrame(); });
    const bool peerRan = WorkloadRan(peerFrames == plan.TotalFrames(), "the hand-written GL frames");
    return WorkloadRan(ourDraws > 0 && wholeDraws > 0, "DrawRoom's frames") && peerRan;
}

void PrintAgainstPeer(const CapturedFrame& frame, int creatures, const FramePlan& plan, const Measured& m) {
    printf("Game room frame with %d creatures (%zu draws, %zu clears, %zu copies, %zu textures are surfaces, %d draws "
           "skipped): on the drawing thread DrawRoom %.3f ms and hand-written GL %.3f ms a frame\n",
           creatures, frame.draws.size(), frame.clears.size(), frame.copies.size(), frame.surfaceTextures.size(),
           frame.skipped, m.oursOnThread.MillisecondsAFrame(), m.peerOnThread.MillisecondsAFrame());
    PrintRounds("Game room frame, DrawRoom against hand-written GL", m.againstPeer, "ms", 1e3 / plan.frames,
                "at most 1.3x");
}

// DrawRoom's frame against the steady 60, and what drawing only the parts
// that change the picture saves against drawing every picture whole.
void PrintAgainstWhole(const FramePlan& plan, const Measured& m) {
    const Rounds& rounds = m.wholeAgainstOurs;
    const double ours = rounds.Peer().median * 1e3 / plan.frames, whole = rounds.Ours().median * 1e3 / plan.frames;
    printf("Drawing the game room: %.3f ms a frame, %.0f frames a second at most (goal a steady 60: the drawing "
           "within 16.7 ms with the step's time to spare, %s); every picture drawn whole %.3f ms; ratio min %.3fx, "
           "median %.3fx over %zu rounds\n",
           ours, 1000.0 / ours, ours <= 1000.0 / 60 ? "met" : "NOT met", whole, rounds.Ratio().min,
           rounds.Ratio().median, rounds.ratio.size());
}

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{21, 20, kWarmUpFrames}.ShortIf(IsShortRun(argc, argv));
    int creatures = 0;
    const CapturedFrame frame = CaptureTheFrame(&creatures);
    Measured measured;
    bool reached = false, ran = false;
    RunToTheFrame([&] {
        reached = true;
        ran = MeasureInTheGame(frame, plan, &measured);
    });
    if (WorkloadRan(reached, "the game (it did not reach the room's frame)") && ran) {
        PrintAgainstPeer(frame, creatures, plan, measured);
        PrintAgainstWhole(plan, measured);
    }
    return BenchmarkExitCode();
}
