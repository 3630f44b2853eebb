// Writes that cannot reach the disk, run by the real program: the save
// area's files made read-only by the user, the save folder on a read-only
// mount, a save folder the player may not write, and a full disk (a file
// size limit, RLIMIT_FSIZE set by the shell's ulimit, with SIGXFSZ ignored,
// so every write past 32 KB fails as on a full disk), also with SIGXFSZ left
// as it comes, which the program ignores itself. Each failure is told
// on the console, a text file that cannot be written is refused at its open
// (-1), and every file that was there stays as it was.
#include <sys/stat.h>
#include <optional>
#include <unistd.h>

#include "hostile/HostileGame.h"

namespace hostile {
namespace {

constexpr int kLargeBytes = 100000;  // beyond the size limit of the full-disk case
const char* const kSavedFiles[] = {"t.txt", "b.bin", "c.ini", "g.sav"};
constexpr const char* kOld = "old contents";

// Prints the tag, a space and the value.
std::string Tagged(const std::string& tag, const std::string& expr) {
    return Print(Str(tag + " ") + Call("string", {expr}) + "add.v.v\n");
}

// The text file (only when its open succeeded), a buffer, an INI file and
// the saved game, each larger than the size limit; then the game ends.
Game WriteEverything() {
    Game g;
    g.create =
        Set("pad", Call("string_repeat", {Str("x"), Num(kLargeBytes)})) +
        Set("t", Call("file_text_open_write", {Str("t.txt")})) + Tagged("text", Var("t")) + Var("t") +
        "push.d 0\nset.d.v ge\nbf no_text\n" + Drop(Call("file_text_write_string", {Var("t"), Var("pad")})) +
        Drop(Call("file_text_close", {Var("t")})) + "no_text:\n" +
        Set("b", Call("buffer_create", {Num(kLargeBytes), Num(1), Num(1)})) +
        Tagged("buffer", Call("buffer_save", {Var("b"), Str("b.bin")})) + Drop(Call("buffer_delete", {Var("b")})) +
        Drop(Call("ini_open", {Str("c.ini")})) + Drop(Call("ini_write_string", {Str("s"), Str("k"), Var("pad")})) +
        Tagged("ini", Call("string_length", {Call("ini_close")})) + Drop(Call("game_save", {Str("g.sav")})) +
        Print(Str("all written")) + Drop(Call("game_end"));
    return g;
}

fs::path SaveFolder(const fs::path& folder) { return folder / ".local" / "share" / "Project"; }

void WriteOldFiles(const fs::path& folder, mode_t mode) {
    fs::create_directories(SaveFolder(folder));
    for (const char* name : kSavedFiles) {
        const fs::path path = SaveFolder(folder) / name;
        std::ofstream(path, std::ios::binary) << kOld;
        chmod(path.c_str(), mode);
    }
}

struct Failure {
    const char* name;
    // Prepares the folder; the wrapper the program runs under, or no value
    // when the case cannot be made here (it is skipped).
    std::optional<std::string> (*prepare)(const fs::path& folder);
    bool textOpens;  // the text file's open succeeds and only its close fails
};

std::optional<std::string> ReadOnlyFiles(const fs::path& folder) {
    WriteOldFiles(folder, 0444);
    return std::string();
}

std::optional<std::string> ReadOnlyMount(const fs::path& folder) {
    WriteOldFiles(folder, 0644);
    const std::string save = SaveFolder(folder).string();
    if (std::system("unshare -m true 2>/dev/null") != 0) return std::nullopt;
    return "unshare -m sh -c 'mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"' sh '" +
           save + "'";
}

std::optional<std::string> FolderWithoutPermission(const fs::path& folder) {
    WriteOldFiles(folder, 0666);
    if (geteuid() != 0 || std::system("setpriv --help >/dev/null 2>&1") != 0) return std::nullopt;
    // The other user must reach the program: a checkout under a private
    // home folder is out of their reach.
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (std::system((asNobody + "test -x '" + std::string(KORVANE_BINARY) + "'").c_str()) != 0) return std::nullopt;
    // The player is another user: the game's folder is theirs to use, the
    // save folder is not theirs to write.
    chmod(folder.c_str(), 0777);
    for (const fs::path& up : {folder / ".local", folder / ".local" / "share"}) chmod(up.c_str(), 0755);
    chmod(SaveFolder(folder).c_str(), 0555);
    return asNobody;
}

std::optional<std::string> FullDisk(const fs::path& folder) {
    WriteOldFiles(folder, 0644);
    return std::string("sh -c 'trap \"\" XFSZ; ulimit -f 64; exec \"$@\"' sh");
}

// The same limit with SIGXFSZ at its default, which ends the process (set
// by env: a shell cannot give back a signal ignored when it started).
std::optional<std::string> FileSizeLimit(const fs::path& folder) {
    WriteOldFiles(folder, 0644);
    return std::string("sh -c 'ulimit -f 64; exec env --default-signal=XFSZ \"$@\"' sh");
}

const Failure kFailures[] = {
    {"ReadOnlyFiles", ReadOnlyFiles, false},
    {"ReadOnlyMount", ReadOnlyMount, false},
    {"FolderWithoutPermission", FolderWithoutPermission, false},
    {"FullDisk", FullDisk, true},
    {"FileSizeLimit", FileSizeLimit, true},
};

class FailedWrites : public ::testing::TestWithParam<Failure> {};

TEST_P(FailedWrites, AreToldAndLeaveEveryFileAsItWas) {
    GameFolder folder;
    const std::optional<std::string> wrapper = GetParam().prepare(folder.Path());
    if (!wrapper) GTEST_SKIP() << GetParam().name << " cannot be made here";
    WriteFileBytes((folder.Path() / "failures.win").string(), Write(WriteEverything()));
    const RunResult run = RunImage(folder.Path() / "failures.win", folder.Path(), kCorpusLimitSeconds, false, *wrapper);
    // The text file's id (-1: refused at the open), buffer_save's 0, and the
    // INI's text, which the game has whatever became of the file.
    ExpectCleanRun(run, {GetParam().textOpens ? "text 1" : "text -1", "buffer 0",
                         "ini " + std::to_string(kLargeBytes + 11), "all written"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string said = run.out + run.log;
    const std::string save = SaveFolder(folder.Path()).string();
    if (!GetParam().textOpens) {
        EXPECT_NE(said.find("ERROR!!! :: Failed to open file: " + save + "/t.txt"), std::string::npos) << said;
    }
    for (const char* name : kSavedFiles) {
        if (!GetParam().textOpens && std::string(name) == "t.txt") continue;
        const std::string line = "ERROR!!! :: Failed to write file: " + save + "/" + name + " (";
        EXPECT_NE(said.find(line), std::string::npos) << name << "\n" << said;
        // Headless, the error reaches standard error and the -output log.
        EXPECT_NE(run.err.find(line), std::string::npos) << name << "\n" << run.err;
        EXPECT_NE(ReadFileText(folder.Path() / "out.txt").find(line), std::string::npos) << name;
    }
    for (const char* name : kSavedFiles) {
        EXPECT_EQ(ReadFileText((SaveFolder(folder.Path()) / name).string()), kOld) << name;
        if (std::string(GetParam().name) == "ReadOnlyFiles") {
            EXPECT_EQ(fs::status(SaveFolder(folder.Path()) / name).permissions() & fs::perms::all, fs::perms(0444));
        }
    }
    // No temporary stays behind a failed write.
    for (const auto& entry : fs::directory_iterator(SaveFolder(folder.Path())))
        EXPECT_EQ(entry.path().filename().string().find(".kvtmp"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedWrites, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hostile

namespace hostile {
namespace {

// A temporary a killed write of n.txt left (its writer's id is beyond any
// process id) goes when n.txt is next written; one whose writer still runs
// (process 1) and files that only look like one stay.
Game NextWrite() {
    const std::string dead = ".n.txt.kvtmp2147483647_0", live = ".n.txt.kvtmp1_0";
    const std::string others[] = {"n.txt.kvtmp2147483647_0", ".n.txt.kvtmp2147483647_x", ".m.txt.kvtmp2147483647_0"};
    Game g;
    g.create = Set("b", Call("buffer_create", {Num(4), Num(1), Num(1)}));
    for (const std::string& name : {dead, live, others[0], others[1], others[2]})
        g.create += Drop(Call("buffer_save", {Var("b"), Str(name)}));
    g.create += Tagged("before", Call("file_exists", {Str(dead)})) +
                Drop(Call("buffer_save", {Var("b"), Str("n.txt")})) + Tagged("dead", Call("file_exists", {Str(dead)})) +
                Tagged("live", Call("file_exists", {Str(live)}));
    for (const std::string& name : others) g.create += Tagged("other", Call("file_exists", {Str(name)}));
    g.create += Print(Str("written")) + Drop(Call("game_end"));
    return g;
}

TEST(StaleTemporaries, GoWhenTheFileIsNextWrittenAndOnlyThose) {
    GameFolder folder;
    WriteFileBytes((folder.Path() / "next.win").string(), Write(NextWrite()));
    const RunResult run = RunImage(folder.Path() / "next.win", folder.Path(), kCorpusLimitSeconds);
    ExpectCleanRun(run, {"before 1", "dead 0", "live 1", "other 1", "other 1", "other 1", "written"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
}  // namespace hostile
