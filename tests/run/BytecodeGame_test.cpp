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

#include "WrittenGame.h"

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

class BytecodeGame : public ::testing::TestWithParam<int> {};

TEST_P(BytecodeGame, RunsItsEventsAndPrintsWhatTheCodeSays) {
    RunFolder folder;
    const HeadlessRun run = RunHeadless(folder, WriteGame((uint8_t)GetParam()));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string& out = run.output;
    size_t at = 0;
    for (const char* line : {"created\n", "second object\n", "1\n", "2\n", "3\n"}) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing " << line << " after " << at << " in\n" << out;
        at = found + strlen(line);
    }
    EXPECT_EQ(out.find("4\n", at), std::string::npos) << "the game ran past its end";
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Versions, BytecodeGame, ::testing::Values(7, 13, 14, 15, 16));

}  // namespace
