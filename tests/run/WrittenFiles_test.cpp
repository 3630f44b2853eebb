// A written game uses the file group the way players' games do: text files
// in its save area, a zip archive shipped beside it, a web address and a
// program started with their argument vectors, all through the real program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "support/Patience.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

// Code leaving the text as a string; double quotes are joined in with chr(34),
// which the assembler's quoted texts cannot hold.
std::string Text(const std::string& text) {
    std::string code;
    size_t start = 0;
    bool first = true;
    for (;;) {
        const size_t quote = text.find('"', start);
        code += "push.s \"" + text.substr(start, quote - start) + "\"\nconv.s.v\n";
        if (!first) code += "add.v.v\n";
        first = false;
        if (quote == std::string::npos) return code;
        code += "push.d 34\nconv.d.v\ncall.i chr 1\nadd.v.v\n";
        start = quote + 1;
    }
}

const char* const URL = "https://example.com/a?x=\"q\"&y=1 two";
const char* const PROGRAM_ARGUMENTS = "one \"two words\" ;&|$(x) 'q'";

WrittenGame FileGame() {
    std::string code;
    code += Set("self.f", "file_text_open_write", {"\"notes/n.txt\""});
    code += Do("file_text_write_string", {"self.f", "\"abc\""});
    code += Do("file_text_writeln", {"self.f"});
    code += Do("file_text_write_real", {"self.f", "2.5"});
    code += Do("file_text_close", {"self.f"});
    code += Set("self.f", "file_text_open_read", {"\"notes/n.txt\""});
    code += PrintLine("string", {Call("file_text_read_string", {"self.f"})});
    code += Do("file_text_readln", {"self.f"});
    code += PrintLine("real", {Call("file_text_read_real", {"self.f"})});
    code += Do("file_text_close", {"self.f"});

    code += PrintLine("unzip", {Call("zip_unzip", {"\"pack.zip\"", "\"out\""})});
    code += Set("self.g", "file_text_open_read", {"\"out/top/sub/b.txt\""});
    code += PrintLine("inner", {Call("file_text_read_string", {"self.g"})});
    code += Do("file_text_close", {"self.g"});

    code += Set("self.p", "file_text_open_write", {"\"page.html\""});
    code += Do("file_text_close", {"self.p"});
    code += PrintLine("url", {Call("url_open", {Text(URL)})});
    code += PrintLine("url", {Call("url_open", {"\"page.html\""})});

    code += PrintLine("waited", {Call("execute_program", {"\"recorder\"", Text(PROGRAM_ARGUMENTS), "1"})});
    code += PrintLine("recorded", {Call("file_exists", {"\"recorder.args\""})});
    code += PrintLine("later", {Call("execute_program", {"\"late\"", "\"x\"", "0"})});
    code += PrintLine("early", {Call("file_exists", {"\"late.args\""})});
    code += PrintLine("missing", {Call("execute_program", {"\"korvane_no_such_program\"", "\"\"", "0"})});
    code += PrintLine("variable", {Call("environment_get_variable", {"\"KORVANE_FILE_TEST\""})});
    // Left open at the end: the byte file is saved, the text file is not.
    code += Set("self.b", "file_bin_open", {"\"kept.bin\"", "1"});
    code += Do("file_bin_write_byte", {"self.b", "75"});
    code += Set("self.t", "file_text_open_write", {"\"dropped.txt\""});
    code += Do("file_text_write_string", {"self.t", "\"lost\""});
    code += "call.i game_end 0\npopz.v\n";

    WrittenGame game;
    WrittenObject user;
    user.record.name = "oFiles";
    user.events = {{0, 0, code}};
    game.objects = {user};
    RoomRecord room;
    room.name = "rmFiles";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

// A program for PATH that appends one record of its arguments, each in
// brackets on its own line, to a file of the game's folder.
void WriteRecorder(const GameFolder& folder, const std::string& name, const std::string& record, int sleepMs) {
    const std::filesystem::path path = folder / "bin" / name;
    std::ofstream(path) << "#!/bin/sh\nsleep " << sleepMs / 1000.0 << "\n{ echo \"argc $#\"; for a; do printf '[%s]\\n' \"$a\"; done; } >> '"
                        << (folder / record).string() << ".tmp'\nmv '" << (folder / record).string() << ".tmp' '"
                        << (folder / record).string() << "'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Waits for a file a child writes after the game ended.
std::string WaitFor(const GameFolder& folder, const std::string& name) {
    patience::Eventually([&] { return std::filesystem::exists(folder / name); }, std::chrono::milliseconds(50));
    return folder.Read(name);
}

// The records of the opener's calls, once there are as many as expected (or
// after the tests' patience).
std::set<std::string> OpenedRecords(const GameFolder& folder, size_t expected) {
    std::set<std::string> records;
    patience::Eventually(
        [&] {
            records.clear();
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
                if (entry.path().filename().string().rfind("opened.", 0) == 0)
                    records.insert(folder.Read(entry.path().filename().string()));
            return records.size() >= expected;
        },
        std::chrono::milliseconds(50));
    return records;
}

TEST(WrittenFiles, AGameUsesFilesArchivesAddressesAndPrograms) {
    GameFolder folder;
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "tree/top/sub");
    std::ofstream(folder / "tree/top/sub/b.txt") << "zipped";
    ASSERT_EQ(std::system(("cd '" + (folder / "tree").string() + "' && zip -qr ../pack.zip top").c_str()), 0);
    // The opener is called twice: each call keeps its own record file.
    const std::filesystem::path opener = folder / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nfor a; do printf '[%s]\\n' \"$a\"; done > '" << folder.Path().string()
                          << "/opening.'$$\nmv '" << folder.Path().string() << "/opening.'$$ '"
                          << folder.Path().string() << "/opened.'$$\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    WriteRecorder(folder, "recorder", "recorder.args", 300);
    WriteRecorder(folder, "late", "late.args", 1000);

    const std::string environment = "XDG_DATA_HOME='" + (folder / "data").string() + "' PATH='" +
                                    (folder / "bin").string() + ":" + getenv("PATH") +
                                    "' KORVANE_FILE_TEST='set here'";
    const GameFolder::Result run = folder.Run(FileGame().Write(), "-debugoutput release.txt", environment);
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const std::string& out = run.output;

    EXPECT_EQ(PrintedRows(out, "string"), (std::vector<std::vector<std::string>>{{"abc"}}));
    EXPECT_EQ(PrintedNumbers(out, "real"), std::vector<double>{2.5});
    EXPECT_EQ(PrintedNumbers(out, "unzip"), std::vector<double>{3});  // top/, top/sub/, top/sub/b.txt
    EXPECT_EQ(PrintedRows(out, "inner"), (std::vector<std::vector<std::string>>{{"zipped"}}));
    EXPECT_EQ(PrintedNumbers(out, "url"), (std::vector<double>{0, 0}));
    EXPECT_EQ(PrintedNumbers(out, "waited"), std::vector<double>{0});
    EXPECT_EQ(PrintedNumbers(out, "recorded"), std::vector<double>{1});  // the wait saw it finish
    EXPECT_EQ(PrintedNumbers(out, "later"), std::vector<double>{0});
    EXPECT_EQ(PrintedNumbers(out, "early"), std::vector<double>{0});  // no wait: still sleeping
    EXPECT_EQ(PrintedNumbers(out, "missing"), std::vector<double>{-1});
    EXPECT_NE(folder.Read("release.txt").find("Cannot execute korvane_no_such_program\n"), std::string::npos);
    EXPECT_EQ(PrintedRows(out, "variable"), (std::vector<std::vector<std::string>>{{"set", "here"}}));

    // Every argument reached its program whole: nothing was read by a shell.
    EXPECT_EQ(folder.Read("recorder.args"), "argc 4\n[one]\n[two words]\n[;&|$(x)]\n['q']\n");
    EXPECT_EQ(WaitFor(folder, "late.args"), "argc 1\n[x]\n");
    const std::set<std::string> opened = OpenedRecords(folder, 2);
    const std::string saved = (folder / "data").string() + "/Project/page.html";
    EXPECT_EQ(opened, (std::set<std::string>{std::string("[") + URL + "]\n", "[file://" + saved + "]\n"}));
    EXPECT_EQ(folder.Read("data/Project/notes/n.txt"), "abc\r\n2.5 ");
    EXPECT_EQ(folder.Read("data/Project/kept.bin"), "K");
    EXPECT_FALSE(std::filesystem::exists(folder / "data/Project/dropped.txt"));
}

}  // namespace
