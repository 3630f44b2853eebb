// Hostile games for the real program: one object whose creation (and
// optionally step) code is given as assembly, scripts beside it, written
// with the image writer and run by korvane headless in a folder of its own
// whose HOME is a folder inside it. A run is timed, and what it wrote is
// looked for everywhere in that folder.
#pragma once
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/FileBytes.h"
#include "support/WrittenGame.h"

namespace hostile_vm {

namespace fs = std::filesystem;

struct Script {
    std::string name;
    std::string code;
};

struct Game {
    std::string projectName = "Hostile";
    uint32_t optionFlags = 0;
    std::string create{};  // the object's creation code
    std::string step{};  // its step code; none when empty
    std::vector<Script> scripts{};
    std::string roomCreation{};  // the room's creation code; none when empty
};

// Where a unit's instruction words lie in the image: offset and byte count.
struct CodeRange {
    uint32_t offset;
    uint32_t bytes;
};

// The image's code in one list: creation, step, the scripts, then the room's
// creation code.
inline std::vector<uint8_t> WriteGame(const Game& game, std::string* error, std::vector<CodeRange>* ranges = nullptr) {
    ImageWriter w;
    HeaderRecord header;
    header.projectName = game.projectName.c_str();
    header.optionFlags = game.optionFlags;
    header.roomOrder = {0};
    // Nothing here is drawn that a test looks at (see UseSmallRooms).
    header.windowWidth = header.windowHeight = WrittenGame::kSmallRoom;
    WriteChunk_GEN8(w, header);
    std::vector<written::CodeUnit> units = {{"kvl_Object_oHostile_Create_0", game.create}};
    ObjectRecord object;
    object.name = "oHostile";
    object.events = {{0, 0, 0}};
    if (!game.step.empty()) {
        object.events.push_back({3, 0, 1});
        units.push_back({"kvl_Object_oHostile_Step_0", game.step});
    }
    std::vector<ScriptRecord> scripts;
    for (const Script& script : game.scripts) {
        scripts.push_back({true, script.name.c_str(), (uint32_t)units.size()});
        units.push_back({"kvl_Script_" + script.name, script.code});
    }
    WriteChunk_SCPT(w, scripts);
    WriteChunk_OBJT(w, {object}, header.bytecodeVersion);
    RoomRecord room;
    room.name = "rmHostile";
    room.speed = 1000;
    room.width = room.height = WrittenGame::kSmallRoom;
    room.instances = {{0, 0, 0, 100001}};
    if (!game.roomCreation.empty()) {
        room.creationCode = (int32_t)units.size();
        units.push_back({"kvl_RoomCC_rmHostile_Create", game.roomCreation});
    }
    WriteChunk_ROOM(w, {room});

    const written::WrittenCode code = written::WriteCode(w, units, true);
    if (!code.error.empty()) {
        *error = code.error;
        return {};
    }
    if (ranges) {
        for (size_t i = 0; i < units.size(); ++i) ranges->push_back({code.bodies[i], code.bytes[i]});
    }
    // The arguments and the save folder's name are built-in variables; every
    // other name is the instance's.
    written::WriteVariables(w, code, 0, true, [](const std::string& name) {
        return name.rfind("argument", 0) == 0 || name == "game_save_id"
                   ? written::VariablePlace{written::kBuiltIn, written::kBuiltIn}
                   : written::VariablePlace{};
    });
    written::WriteFunctions(w, code, true);
    return w.Finish();
}

// A folder of its own: game/ holds the image, home/ is the run's HOME.
class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/korvane-hostile-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ / "game");
        fs::create_directories(root_ / "home");
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& Root() const { return root_; }
    fs::path Game() const { return root_ / "game"; }
    fs::path Home() const { return root_ / "home"; }
    // Every file and folder below the root, as paths relative to it.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root_))
            names.insert(fs::relative(entry.path(), root_).string());
        return names;
    }

private:
    fs::path root_;
};

struct RunResult {
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;
    double seconds = 0;
    double afterSignal = -1;  // from the stop signal to the end; -1 when none was sent
    std::string out;  // what the game printed (-output)
    std::string err;  // standard error
    // A sanitizer report, a signal or a run past its limit.
    bool Failed() const {
        return !exited || timedOut || exitCode == 86 || err.find("Sanitizer") != std::string::npos ||
               err.find("runtime error:") != std::string::npos;
    }
    std::string Describe() const {
        std::ostringstream text;
        text << "exited " << exited << " code " << exitCode << " signal " << signal << " timed out " << timedOut
             << " after " << seconds << " s\nstderr:\n"
             << err.substr(0, 4000) << "\noutput:\n"
             << out.substr(0, 2000);
        return text.str();
    }
};

// Starts korvane on game.win in the folder; stopAfter > 0 sends `stopSignal`
// that many seconds in, and not before the game's output or the runtime's
// own log (-debugoutput) holds `stopOnceOut` when that is given: a loaded
// machine may take longer to get there, and a signal before the program's
// stop handler is in place would kill it rather than stop it. A run past `limit` seconds is killed. Without
// `leakCheck`, memory still held when the process ends is not reported: a
// fatal built-in error ends the process in the middle of a step by design.
inline RunResult RunGame(const Folder& folder, const std::vector<std::string>& extra = {}, double limit = 120,
                         double stopAfter = 0, int stopSignal = SIGTERM, bool leakCheck = true,
                         const char* stopOnceOut = nullptr) {
    const fs::path out = folder.Root() / "out.txt", err = folder.Root() / "err.txt", log = folder.Root() / "log.txt";
    std::vector<std::string> args = {KORVANE_BINARY, "-headless", "-game", (folder.Game() / "game.win").string(),
                                     "-output", out.string()};
    if (stopOnceOut) args.insert(args.end(), {"-debugoutput", log.string()});
    args.insert(args.end(), extra.begin(), extra.end());
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.Game().c_str()) != 0) _exit(120);
        setenv("HOME", folder.Home().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        setenv("ASAN_OPTIONS", leakCheck ? "exitcode=86:detect_leaks=1" : "exitcode=86:detect_leaks=0", 1);
        setenv("UBSAN_OPTIONS", "exitcode=86:halt_on_error=1:print_stacktrace=1", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!freopen("/dev/null", "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(121);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(122);
    }
    RunResult run;
    bool signalled = false;
    double signalledAt = 0;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done == child) break;
        const bool ready = !stopOnceOut || ReadFileText(out).find(stopOnceOut) != std::string::npos ||
                           ReadFileText(log).find(stopOnceOut) != std::string::npos;
        if (stopAfter > 0 && !signalled && run.seconds >= stopAfter && ready) {
            kill(child, stopSignal);
            signalled = true;
            signalledAt = run.seconds;
        }
        if (run.seconds > limit) {
            run.timedOut = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (signalled) run.afterSignal = run.seconds - signalledAt;
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // The program gives the signal back its own handling once its run has
    // ended (the stop was sent only after the handler was in place), so
    // dying of the stop signal means it came during the program's last
    // clean-up, which a busy machine can stretch past the stop time: the
    // end a shell reports, 128 + the signal, as when the handler takes it.
    if (signalled && run.signal == stopSignal) {
        run.exited = true;
        run.exitCode = 128 + stopSignal;
    }
    run.out = ReadFileText(out);
    run.err = ReadFileText(err);
    return run;
}

// Writes the game into the folder; false (and a test failure) when it does
// not assemble.
inline bool Place(const Folder& folder, const Game& game) {
    std::string error;
    const std::vector<uint8_t> image = WriteGame(game, &error);
    EXPECT_TRUE(error.empty()) << error;
    if (!error.empty()) return false;
    WriteFileBytes(folder.Game() / "game.win", image);
    return true;
}

// Assembly that prints a text through show_debug_message.
inline std::string Print(const std::string& text) {
    return "push.s \"" + text + "\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n";
}

inline const char* const kEnd = "call.i game_end 0\npopz.v\n";

// Assembly that calls a built-in with text arguments (the first on top) and
// drops its result.
inline std::string CallWithTexts(const std::string& function, const std::vector<std::string>& texts) {
    std::string code;
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) code += "push.s \"" + *text + "\"\nconv.s.v\n";
    return code + "call.i " + function + " " + std::to_string(texts.size()) + "\npopz.v\n";
}

// A script call with two arguments whose sum is printed, then a
// with-statement on self that prints "inside".
inline const char* const kCallAndWith = R"(
    push.d 1
    conv.d.v
    push.d 2
    conv.d.v
    call.i scrSum 2
    call.i string 1
    call.i show_debug_message 1
    popz.v
    pushi -1
    pushenv done
body:
    push.s "inside"
    conv.s.v
    call.i show_debug_message 1
    popz.v
done:
    popenv body
)";
inline Script SumScript() { return {"scrSum", "push.v self argument0\npush.v self argument1\nadd.v.v\nret.v\n"}; }

}  // namespace hostile_vm
