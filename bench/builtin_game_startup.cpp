// The built-in game from process start to its first frame drawn, and the
// memory the process holds then; against a hand-written floor: the least
// SDL2 + OpenGL program that opens the same hidden window, decodes the
// game's texture pages with libpng, uploads them, draws a frame with them
// and reads a pixel back. A second floor also opens the audio output, as
// the game does for the music it starts before its first frame; its memory
// ratio is printed beside the goal's. Each run is a fresh process, so every
// side pays process start, dynamic linking and the first GL context alike.
// The game is the real korvane, its first frame its first present, told on a
// pipe by the present clock loaded ahead of SDL (the program itself is not
// changed); its memory is read from /proc then. The floors are this program
// started again with --start-floor, reporting on a pipe at their first frame,
// which is when the clock stops; so is the in-process driver of the tests
// (--start-game), whose figures are printed beside korvane's.
#include <benchmark/benchmark.h>

#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GameRun.h"
#include "LovePeer.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "code/LoadedImage.h"
#include "game/GameImageData.h"
#include "graphics/GR_Device.h"
#include "host/audio/AudioDevice.h"
#include "host/gpu/gl/GLFunctions.h"

namespace {

constexpr uint32_t kWindowWidth = 960, kWindowHeight = 540;  // the game's window
int kRunsPerRound = 1;
int kRounds = 7;  // each round runs every side once, in turn

// ---- In the child: what it reports at its first frame ----

// A process's resident memory now, from /proc.
long ResidentKilobytesOf(pid_t pid) {
    FILE* status = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return 0;
    char line[256];
    long kilobytes = 0;
    while (fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld", &kilobytes) == 1) break;
    fclose(status);
    return kilobytes;
}

long ResidentKilobytes() { return ResidentKilobytesOf(getpid()); }

// "frame <resident kB> <texture pages>" on standard output, at once.
void ReportFirstFrame(int pages) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "frame %ld %d\n", ResidentKilobytes(), pages);
    if (write(STDOUT_FILENO, line, size_t(length)) != length) _exit(3);
}

// The game as the program runs it, to the end of its first frame, with
// that frame's pixels read back so the GPU has drawn it.
int StartGame() {
    GameRun run;
    run.atFrameEnd = [](int frame) {
        if (frame != 1) return;
        (void)GR_GetScreenPixel(0, 0);
        ReportFirstFrame(g_LoadedImage.textureCount);
        _exit(0);  // what follows the first frame is not measured
    };
    run.Run(10);
    return 2;  // never reached a first frame
}

// The PNG files in the game image's texture chunk, each from its signature
// to the end of its IEND chunk.
std::vector<std::pair<const uint8_t*, size_t>> TexturePagePngs() {
    std::vector<std::pair<const uint8_t*, size_t>> files;
    const uint8_t* image = korvane_game_image_start;
    const size_t size = GameImageData_Size();
    auto u32be = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; };
    auto u32le = [](const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; };
    // FORM, its length, then chunks of a name and a length each.
    for (size_t at = 8; at + 8 <= size;) {
        const size_t length = u32le(image + at + 4), start = at + 8, end = std::min(size, start + length);
        if (std::memcmp(image + at, "TXTR", 4) == 0) {
            static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            for (size_t p = start; p + 8 <= end; ++p) {
                if (std::memcmp(image + p, kSignature, 8) != 0) continue;
                size_t q = p + 8;
                while (q + 12 <= end && std::memcmp(image + q + 4, "IEND", 4) != 0) q += 12 + u32be(image + q);
                if (q + 12 > end) break;
                files.emplace_back(image + p, q + 12 - p);
                p = q + 11;
            }
        }
        at = start + length;
    }
    return files;
}

// The floor: the same hidden window, each page decoded by libpng into
// blue-green-red-alpha and made a texture, one quad of the last drawn. With
// audio, it first opens the audio output as the game does for the music
// it starts before its first frame.
int StartFloor(bool withAudio) {
    if (withAudio && !audio::Device().Open()) return 2;
    int pages = 0;
    bool drawn = false;
    OnQuadFloor(kWindowWidth, kWindowHeight, [&](gpu::QuadFloor& floor) {
        gpu::gl::Functions gl;
        if (!gl.Load()) return;
        for (const auto& [data, size] : TexturePagePngs()) {
            png_image png{};
            png.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&png, data, size)) continue;
            png.format = PNG_FORMAT_BGRA;
            std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
            if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) continue;
            GLuint texture = 0;
            gl.glGenTextures(1, &texture);
            gl.glBindTexture(GL_TEXTURE_2D, texture);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(png.width), GLsizei(png.height), 0, GL_BGRA,
                            GL_UNSIGNED_BYTE, pixels.data());
            ++pages;
        }
        const float w = kWindowWidth, h = kWindowHeight;
        const FloorVertex a{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, b{w, 0, 0.5f, 0xFFFFFFFFu, 1, 0};
        const FloorVertex c{0, h, 0.5f, 0xFFFFFFFFu, 0, 1}, d{w, h, 0.5f, 0xFFFFFFFFu, 1, 1};
        const FloorVertex quad[6] = {a, b, c, b, d, c};
        floor.DrawFrame(quad, 1);
        floor.Finish();
        drawn = true;
        ReportFirstFrame(pages);
    });
    if (drawn) _exit(0);
    return 2;
}

// ---- The LÖVE peer: an empty LÖVE 11 game of the window's size ----

// An empty game in a folder of its own: at its first frame it reports as the
// other children do (its resident memory, one "page": the frame itself).
const char* const kLoveConf = R"lua(function love.conf(t)
    t.window.width = 960
    t.window.height = 540
    t.window.title = "peer"
end
)lua";
const char* const kLoveMain = R"lua(local reported = false
function love.draw()
    if reported then return end
    reported = true
    local kilobytes = 0
    local status = io.open("/proc/self/status", "r")
    if status then
        for line in status:lines() do
            local found = line:match("^VmRSS:%s*(%d+)")
            if found then kilobytes = tonumber(found) break end
        end
        status:close()
    end
    io.write("frame " .. kilobytes .. " 1\n")
    io.flush()
    love.event.quit()
end
)lua";

LoveGame g_love;  // the empty game

// ---- In the benchmark: one child to its first frame ----

struct FirstFrame {
    bool reached = false;
    double milliseconds = 0;
    double residentMegabytes = 0;
    int pages = 0;
};

// This program again with the switch, or another program with its arguments.
FirstFrame RunChild(const char* which, const char* program = nullptr, const char* argument = nullptr) {
    FirstFrame result;
    const FirstLine first = program ? SpawnForFirstLine(program, {argument}, 60000)
                                    : SpawnForFirstLine("/proc/self/exe", {which}, 60000);
    long kilobytes = 0;
    if (std::sscanf(first.line.c_str(), "frame %ld %d", &kilobytes, &result.pages) == 2) {
        result.reached = true;
        result.milliseconds = first.milliseconds;
        result.residentMegabytes = double(kilobytes) / 1024.0;
    }
    return result;
}

// korvane running its built-in game, to its first present: the present clock
// writes 8 bytes on the pipe at each. Its one "page" is the frame itself.
FirstFrame RunKorvane() {
    FirstFrame result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "KORVANE_PRESENT_FD=", 19) != 0)
            environment.push_back(*e);
    environment.push_back(std::string("LD_PRELOAD=") + KORVANE_PRESENT_CLOCK);
    environment.push_back("KORVANE_PRESENT_FD=" + std::to_string(fds[1]));
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = KORVANE_BINARY;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const bool spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    int64_t moment = 0;
    pollfd wait{fds[0], POLLIN, 0};
    const bool presented =
        spawned && poll(&wait, 1, 60000) > 0 && read(fds[0], &moment, sizeof moment) == sizeof moment;
    const auto end = std::chrono::steady_clock::now();
    if (presented) {
        result.reached = true;
        result.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
        result.residentMegabytes = double(ResidentKilobytesOf(child)) / 1024.0;
        result.pages = 1;
    }
    if (spawned) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return result;
}

struct Samples {
    std::vector<double> milliseconds, megabytes;
    int pages = -1;
};
Samples g_game, g_floor, g_floorWithAudio, g_loveRuns, g_driver;

void Measure(benchmark::State& state, const char* which, Samples* samples) {
    for (auto _ : state) {
        const bool love = samples == &g_loveRuns;
        const FirstFrame frame = samples == &g_game ? RunKorvane()
                                 : love ? RunChild(which, g_love.program.c_str(), g_love.folder.c_str())
                                        : RunChild(which);
        // The workload ran: a first frame was drawn with the pages loaded.
        if (!frame.reached || frame.pages < 1) {
            state.SkipWithError("the child drew no first frame with texture pages");
            return;
        }
        state.SetIterationTime(frame.milliseconds / 1000.0);
        samples->milliseconds.push_back(frame.milliseconds);
        samples->megabytes.push_back(frame.residentMegabytes);
        samples->pages = frame.pages;
    }
}

void GameStart(benchmark::State& state) { Measure(state, "korvane", &g_game); }
void DriverStart(benchmark::State& state) { Measure(state, "--start-game", &g_driver); }
void FloorStart(benchmark::State& state) { Measure(state, "--start-floor", &g_floor); }
void FloorWithAudioStart(benchmark::State& state) { Measure(state, "--start-floor-audio", &g_floorWithAudio); }
void LoveStart(benchmark::State& state) { Measure(state, "love", &g_loveRuns); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
double Least(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--start-game") == 0) return StartGame();
    if (argc > 1 && std::strcmp(argv[1], "--start-floor") == 0) return StartFloor(false);
    if (argc > 1 && std::strcmp(argv[1], "--start-floor-audio") == 0) return StartFloor(true);
    if (IsShortRun(argc, argv)) kRunsPerRound = kRounds = 1;
    // Both sides draw offscreen and play to OpenAL Soft's null output.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const bool withLove = g_love.Write(kLoveConf, kLoveMain);
    if (!withLove) printf("LÖVE (the love program) is not installed: no ratio against it\n");
    for (int round = 1; round <= kRounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        using Routine = void (*)(benchmark::State&);
        for (const auto& [name, routine] : {std::pair<std::string, Routine>{"Startup/floor", FloorStart},
                                            std::pair<std::string, Routine>{"Startup/floor+audio", FloorWithAudioStart},
                                            std::pair<std::string, Routine>{"Startup/game", GameStart},
                                            std::pair<std::string, Routine>{"Startup/in_process_driver", DriverStart}})
            benchmark::RegisterBenchmark((name + suffix).c_str(), routine)
                ->Iterations(kRunsPerRound)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        if (withLove)
            benchmark::RegisterBenchmark(("Startup/love" + suffix).c_str(), LoveStart)
                ->Iterations(kRunsPerRound)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    const int code = RunBenchmarks(argc, argv, [](const RecordingReporter&) {
        if (g_game.milliseconds.empty() || g_floor.milliseconds.empty()) return;
        const double game = Median(g_game.milliseconds), floor = Median(g_floor.milliseconds);
        const double gameMemory = Median(g_game.megabytes), floorMemory = Median(g_floor.megabytes);
        printf("Start to first frame (%zu runs each): korvane min %.0f median %.0f ms, floor (%d pages) min %.0f "
               "median %.0f ms, ratio of medians %.2fx (goal at most 1.0x)\n",
               g_game.milliseconds.size(), Least(g_game.milliseconds), game, g_floor.pages,
               Least(g_floor.milliseconds), floor, game / floor);
        if (!g_driver.milliseconds.empty())
            printf("  beside it, the game in the tests' in-process driver: min %.0f median %.0f ms, %.0f MB\n",
                   Least(g_driver.milliseconds), Median(g_driver.milliseconds), Median(g_driver.megabytes));
        printf("Resident memory at the first frame: korvane min %.0f median %.0f MB, floor min %.0f median %.0f MB, "
               "ratio of medians %.2fx (goal at most 1.2x)\n",
               Least(g_game.megabytes), gameMemory, Least(g_floor.megabytes), floorMemory, gameMemory / floorMemory);
        // Beside the goal: the floor that also opens the audio output, whose
        // context OpenAL Soft makes at one size (256 voices) for any program.
        if (g_floorWithAudio.megabytes.empty()) return;
        const double audioFloorMemory = Median(g_floorWithAudio.megabytes);
        printf("  against the floor with the audio output open: floor min %.0f median %.0f MB, ratio of medians "
               "%.2fx\n",
               Least(g_floorWithAudio.megabytes), audioFloorMemory, gameMemory / audioFloorMemory);
        if (g_loveRuns.milliseconds.empty()) return;
        const double love = Median(g_loveRuns.milliseconds), loveMemory = Median(g_loveRuns.megabytes);
        // Per round, the game's run over LÖVE's run of the same round.
        std::vector<double> timeRatios, memoryRatios;
        for (size_t k = 0; k < g_game.milliseconds.size() && k < g_loveRuns.milliseconds.size(); ++k) {
            timeRatios.push_back(g_game.milliseconds[k] / g_loveRuns.milliseconds[k]);
            memoryRatios.push_back(g_game.megabytes[k] / g_loveRuns.megabytes[k]);
        }
        printf("Against an empty LÖVE game (%zu runs): LÖVE min %.0f median %.0f ms, %.0f MB; time ratio of medians "
               "%.2fx, per round min %.2fx median %.2fx (goal at most 1.0x); memory ratio of medians %.2fx, per round "
               "min %.2fx median %.2fx (goal at most 1.2x)\n",
               g_loveRuns.milliseconds.size(), Least(g_loveRuns.milliseconds), love, loveMemory, game / love,
               Least(timeRatios), Median(timeRatios), gameMemory / loveMemory, Least(memoryRatios),
               Median(memoryRatios));
    });
    return code;
}
