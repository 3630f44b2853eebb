// Games whose events are bytecode, written for each bytecode version and run
// whole by the program: the interpreter, the loader's conversions and the
// built-ins meet.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imagewriter/Assembler.h"
#include "imagewriter/ImageWriter.h"

namespace fs = std::filesystem;

namespace {

// The controller counts its steps in an instance variable, prints each, and
// ends the game at the third; a second object prints from its creation.
const char* const kCreate = R"(
    push.s "created"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.d 0
    pop.v.d self steps
)";
const char* const kStep = R"(
    push.v self steps
    push.d 1
    add.d.v
    pop.v.v self steps
    push.v self steps
    call.i show_debug_message 1
    popz.v
    push.v self steps
    push.d 3
    set.d.v ge
    bf done
    call.i game_end 0
    popz.v
done:
)";
const char* const kOtherCreate = R"(
    push.s "second object"
    conv.s.v
    call.i show_debug_message 1
    popz.v
)";

std::vector<uint8_t> WriteGame(uint8_t version) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = version;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    ObjectRecord controller;
    controller.name = "oController";
    controller.events = {{0, 0, 0}, {3, 0, 1}};
    ObjectRecord other;
    other.name = "oOther";
    other.events = {{0, 0, 2}};
    WriteChunk_OBJT(w, {controller, other}, version);
    RoomRecord room;
    room.name = "rmOnly";
    room.speed = 1000;
    room.instances = {{0, 0, 0, 100001}, {8, 8, 1, 100002}};
    WriteChunk_ROOM(w, {room});

    const bool current = version >= 15;
    std::vector<CodeRecord> codes;
    std::vector<AssembledCode> assembled;
    const char* names[] = {"gml_Object_oController_Create_0", "gml_Object_oController_Step_0",
                           "gml_Object_oOther_Create_0"};
    int n = 0;
    for (const char* text : {kCreate, kStep, kOtherCreate}) {
        assembled.push_back(Assemble(text, &w));
        EXPECT_TRUE(assembled.back().ok()) << assembled.back().error;
        std::vector<uint32_t> words = assembled.back().words;
        std::string error;
        if (!current) {
            EXPECT_TRUE(ToLegacyOpcodes(words, &error)) << error;
        }
        codes.push_back({names[n++], words, 0, 0, 0});
    }
    std::vector<uint32_t> bodies = WriteChunk_CODE(w, codes, current);
    std::map<std::string, std::vector<uint32_t>> variables, functions;
    for (size_t i = 0; i < assembled.size(); ++i) {
        for (const auto& ref : assembled[i].variables) variables[ref.name].push_back(bodies[i] + ref.offset);
        for (const auto& ref : assembled[i].functions) functions[ref.name].push_back(bodies[i] + ref.offset);
    }
    WriteChunk_VARI(w, {0, 1, 0}, {{"steps", -1, 0, variables["steps"]}}, current);
    std::vector<FunctionRecord> records;
    std::vector<std::string> keep;
    for (auto& [name, refs] : functions) records.push_back({name.c_str(), refs});
    WriteChunk_FUNC(w, records, {}, current);
    return w.Finish();
}

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/korvane-bytecode-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class BytecodeGame : public ::testing::TestWithParam<int> {};

// Runs the image headless in the program; what it printed, or "" when the
// program did not end with exit code 0.
std::string RunImage(const std::vector<uint8_t>& image) {
    TempFolder folder;
    std::ofstream((folder / "game.win").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), (std::streamsize)image.size());
    const std::string command = std::string("'") + KORVANE_BINARY + "' -headless -game '" +
                                (folder / "game.win").string() + "' -output '" + (folder / "out.txt").string() +
                                "' >/dev/null 2>'" + (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(folder / "err.txt");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ReadFile(folder / "out.txt") : "";
}

TEST_P(BytecodeGame, RunsItsEventsAndPrintsWhatTheCodeSays) {
    const std::string out = RunImage(WriteGame((uint8_t)GetParam()));
    size_t at = 0;
    for (const char* line : {"created\n", "second object\n", "1\n", "2\n", "3\n"}) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing " << line << " after " << at << " in\n" << out;
        at = found + strlen(line);
    }
    EXPECT_EQ(out.find("4\n", at), std::string::npos) << "the game ran past its end";
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

// A counted loop over a local summing into an instance variable, as the
// compiler writes it: the decoder's fused and direct forms run it.
const char* const kLoopCreate = R"(
    pushi 0
    pop.v.i local i
    push.d 0
    conv.d.v
    pop.v.v self total
loop:
    pushloc i
    pushi 10
    set.i.v lt
    bf done
    push.v self total
    pushloc i
    pushi 2
    mul.i.v
    add.v.v
    pop.v.v self total
    pushloc i
    pushi 1
    add.i.v
    pop.v.v local i
    b loop
done:
    push.v self total
    call.i show_debug_message 1
    popz.v
    pushloc i
    conv.v.i
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
)";

std::vector<uint8_t> WriteLoopGame() {
    ImageWriter w;
    HeaderRecord header;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    ObjectRecord counter;
    counter.name = "oCounter";
    counter.events = {{0, 0, 0}};
    WriteChunk_OBJT(w, {counter}, header.bytecodeVersion);
    RoomRecord room;
    room.name = "rmOnly";
    room.instances = {{0, 0, 0, 100001}};
    WriteChunk_ROOM(w, {room});
    const char* name = "gml_Object_oCounter_Create_0";
    AssembledCode create = Assemble(kLoopCreate, &w);
    EXPECT_TRUE(create.ok()) << create.error;
    const std::vector<uint32_t> bodies = WriteChunk_CODE(w, {{name, create.words, 1, 0, 0}}, true);
    std::map<std::string, std::vector<uint32_t>> variables, functions;
    for (const auto& ref : create.variables) variables[ref.name].push_back(bodies[0] + ref.offset);
    for (const auto& ref : create.functions) functions[ref.name].push_back(bodies[0] + ref.offset);
    WriteChunk_VARI(w, {0, 1, 1}, {{"i", -7, 0, variables["i"]}, {"total", -1, 0, variables["total"]}}, true);
    std::vector<FunctionRecord> records;
    for (auto& [called, refs] : functions) records.push_back({called.c_str(), refs});
    WriteChunk_FUNC(w, records, {{name, {{0, "i"}}}}, true);
    return w.Finish();
}

TEST(BytecodeLoop, ACountedLoopSumsIntoAnInstanceVariable) {
    const std::string out = RunImage(WriteLoopGame());
    EXPECT_NE(out.find("90\n10\n"), std::string::npos) << out;  // the sum of 2i below 10, then i
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Versions, BytecodeGame, ::testing::Values(7, 13, 14, 15, 16));

}  // namespace
