// Hostile game images for the real program: a controller object whose Create
// (and optional Step) event is bytecode written with a few helpers, with the
// sprites and sounds a case needs. Each image is kept in tests/hostile as a
// corpus and run by korvane under the sanitizers with a time limit.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/WrittenGame.h"

namespace hostile {

namespace fs = std::filesystem;

// ---- Bytecode text: each expression leaves one variable-typed value ----

inline std::string Num(double v) {
    std::ostringstream text;
    text.precision(17);
    text << "push.d " << v << "\nconv.d.v\n";
    return text.str();
}
inline std::string Str(const std::string& s) { return "push.s \"" + s + "\"\nconv.s.v\n"; }
inline std::string Var(const std::string& name) { return "push.v self " + name + "\n"; }
// Arguments go on the stack last first.
inline std::string Call(const std::string& name, const std::vector<std::string>& args = {}) {
    std::string text;
    for (auto it = args.rbegin(); it != args.rend(); ++it) text += *it;
    return text + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
inline std::string Drop(const std::string& expr) { return expr + "popz.v\n"; }
inline std::string Print(const std::string& expr) { return Drop(Call("show_debug_message", {expr})); }
inline std::string Set(const std::string& name, const std::string& expr) {
    return expr + "pop.v.v self " + name + "\n";
}
// `name` counts from 0 while below the limit; labels are made from the name.
inline std::string Loop(const std::string& name, const std::string& limit, const std::string& body) {
    const std::string top = name + "_loop", end = name + "_end";
    return Set(name, Num(0)) + top + ":\n" + Var(name) + limit + "set.v.v lt\nbf " + end + "\n" + body +
           Var(name) + "push.d 1\nadd.d.v\npop.v.v self " + name + "\nb " + top + "\n" + end + ":\n";
}

struct Game {
    std::string create;
    std::string step;  // empty: no Step event
    std::vector<SpriteRecord> sprites;
    std::vector<SoundRecord> sounds;
    std::vector<std::vector<uint8_t>> audio;
    std::vector<ShaderRecord> shaders;
    int32_t controllerSprite = -1;
    int controllers = 1;  // instances of the controller in the room
};

// The instance's own variables the cases set; the image names them by the
// built-in index, the rest become instance variables of their own.
inline const std::set<std::string> kBuiltInVariables = {
    "x", "y", "hspeed", "vspeed", "direction", "speed", "image_angle", "image_xscale", "image_yscale",
    "image_index", "image_speed", "friction", "gravity", "depth"};
constexpr int32_t kBuiltInIndex = -6;

inline std::vector<uint8_t> Write(const Game& game) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 15;
    header.majorVersion = 2;
    header.displayName = "Hostile";
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    // Sounds play through the audio engine the options turn on.
    if (!game.sounds.empty()) WriteChunk_OPTN(w, {true, 2, 1u << 2});
    if (!game.sprites.empty()) WriteChunk_SPRT(w, game.sprites, true);
    if (!game.sounds.empty()) WriteChunk_SOND(w, game.sounds);
    if (!game.shaders.empty()) WriteChunk_SHDR(w, game.shaders);
    ObjectRecord controller;
    controller.name = "oController";
    controller.spriteWord = (uint32_t)game.controllerSprite;
    controller.events = {{0, 0, 0}};
    if (!game.step.empty()) controller.events.push_back({3, 0, 1});
    WriteChunk_OBJT(w, {controller}, 15);
    RoomRecord room;
    room.name = "rmHostile";
    room.speed = 1000;
    for (int i = 0; i < game.controllers; ++i) room.instances.push_back({16 * i, 0, 0, 100001 + i});
    WriteChunk_ROOM(w, {room});

    std::vector<written::CodeUnit> units;
    if (!game.create.empty()) units.push_back({"kvl_Object_oController_Create_0", game.create});
    if (!game.step.empty()) units.push_back({"kvl_Object_oController_Step_0", game.step});
    const written::WrittenCode code = written::WriteCode(w, units, true);
    EXPECT_EQ(code.error, "");
    written::WriteVariables(w, code, 0, true, [](const std::string& name) {
        return kBuiltInVariables.count(name) ? written::VariablePlace{written::kInstance, kBuiltInIndex}
                                             : written::VariablePlace{};
    });
    written::WriteFunctions(w, code, true);
    if (!game.audio.empty()) WriteChunk_AUDO(w, game.audio);
    return w.Finish();
}

// ---- Running ----

struct RunResult {
    int exitCode = -1;
    std::string out;  // what the game printed (-output)
    std::string log;  // the runtime's own messages (-debugoutput)
    std::string err;  // standard error: sanitizer reports land here
    double seconds = 0;
    long peakKb = 0;  // the largest resident memory of a process of the run, when measured
};

// Runs the command through the shell and gives its wait status (-1 when it
// could not run) and, in peakKb, the peak resident memory in kilobytes of the
// largest process it ran: each waits for its children, so theirs count.
inline int RunShell(const std::string& command, long* peakKb) {
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = -1;
    struct rusage usage = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
    *peakKb = usage.ru_maxrss;
    return status;
}

// Runs the image headless from a folder of its own (the game's folder; HOME
// points there too, so the save area is inside it) with a time limit. The
// wrapper, when given, is a command that runs the rest of its arguments as
// the program (a shell that sets a limit first, another user, ...).
inline RunResult RunImage(const fs::path& image, const fs::path& folder, int limitSeconds, bool measure = false,
                          const std::string& wrapper = "") {
    const std::string q = "'";
    const std::string command = "cd " + q + folder.string() + q + " && HOME=" + q + folder.string() + q +
                                " ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=exitcode=86 " + wrapper +
                                " timeout -k 30 " +
                                std::to_string(limitSeconds) + " " + KORVANE_BINARY + " -headless -game " + q +
                                image.string() + q + " -output out.txt -debugoutput debug.txt >stdout.txt 2>err.txt";
    const auto start = std::chrono::steady_clock::now();
    RunResult run;
    const int status = measure ? RunShell(command, &run.peakKb) : std::system(command.c_str());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileText(folder / "out.txt") + ReadFileText(folder / "stdout.txt");
    run.log = ReadFileText(folder / "debug.txt");
    run.err = ReadFileText(folder / "err.txt");
    return run;
}

inline const fs::path kCorpus = fs::path(KORVANE_TEST_DATA) / "hostile";

// Expects a clean end: no sanitizer report, no signal, inside the limit, and
// the lines in order in what the game printed.
inline void ExpectCleanRun(const RunResult& run, const std::vector<std::string>& lines) {
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 255) << "exit " << run.exitCode << "\n" << run.err;
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing \"" << line << "\" in\n" << run.out;
        at = found + line.size();
    }
}

// ---- Cases of the corpus ----

struct Case {
    const char* file;  // the image's name in tests/hostile
    Game (*make)();
    std::vector<std::string> expected;  // printed, in order
    void (*prepare)(const fs::path& folder) = nullptr;  // files the game reads
};

// A corpus image runs in a few seconds; a starved start of the sanitized
// program on a loaded machine has taken most of a minute. The limit only
// ends a run that hangs.
constexpr int kCorpusLimitSeconds = 180;

// Runs the case's corpus image from a fresh folder and expects a clean end.
inline RunResult RunCase(const Case& c, int limitSeconds = kCorpusLimitSeconds) {
    GameFolder folder;
    if (c.prepare) c.prepare(folder.Path());
    fs::copy_file(kCorpus / c.file, folder.Path() / c.file);
    const RunResult run = RunImage(folder.Path() / c.file, folder.Path(), limitSeconds);
    ExpectCleanRun(run, c.expected);
    EXPECT_LT(run.seconds, limitSeconds);
    return run;
}

// The test name of a case: its file name without the extension.
inline std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

// Rewrites the cases' images when KORVANE_WRITE_CORPUS is set.
template <size_t N>
void WriteCorpus(const Case (&cases)[N]) {
    if (!getenv("KORVANE_WRITE_CORPUS")) GTEST_SKIP() << "set KORVANE_WRITE_CORPUS to rewrite the corpus";
    for (const Case& c : cases) WriteFileBytes(kCorpus / c.file, Write(c.make()));
}

}  // namespace hostile
