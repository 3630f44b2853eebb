// Games whose events are bytecode, written for each bytecode version and run
// whole by the program: the interpreter, the loader's conversions and the
// built-ins meet.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/WrittenGame.h"
#include "base/DS_Map.h"
#include "base/RValue.h"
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
// Adds before it prints, so the three Step events print 1, 2 and 3. The `ge` test then compares
// that same stored value with 3: at 1 and 2 it is false and `bf done` jumps over game_end, at 3 it
// falls through to it.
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

// Assembles the event codes (named as the loader expects) and writes CODE,
// VARI with the given self variables in order, and FUNC.
void WriteCode(ImageWriter& w, uint8_t version, const std::vector<std::pair<const char*, const char*>>& events,
               const std::vector<const char*>& selfVariables) {
    // Decides both the opcode encoding and the chunk layouts: versions 7, 13 and 14 take the older
    // forms, 15 and 16 the current ones.
    const bool current = version >= 15;
    std::vector<CodeRecord> codes;
    std::vector<AssembledCode> assembled;
    for (const auto& [name, text] : events) {
        assembled.push_back(Assemble(text, &w));
        EXPECT_TRUE(assembled.back().ok()) << assembled.back().error;
        // The opcodes are converted in a copy. The reference offsets taken from the assembled
        // entry below serve both encodings, so they hold only if the conversion leaves every word
        // at its place.
        std::vector<uint32_t> words = assembled.back().words;
        std::string error;
        if (!current) {
            EXPECT_TRUE(ToLegacyOpcodes(words, &error)) << error;
        }
        codes.push_back({name, words, 0, 0, 0});
    }
    // CODE has to be written first: it returns where each body landed, and the VARI and FUNC
    // references are those positions plus the offsets inside the body.
    std::vector<uint32_t> bodies = WriteChunk_CODE(w, codes, current);
    std::map<std::string, std::vector<uint32_t>> variables, functions;
    for (size_t i = 0; i < assembled.size(); ++i) {
        // Grouping by name joins the references of all bodies into one list. show_debug_message,
        // called from all three events of WriteGame, becomes a single function entry with three
        // references.
        for (const auto& ref : assembled[i].variables) variables[ref.name].push_back(bodies[i] + ref.offset);
        for (const auto& ref : assembled[i].functions) functions[ref.name].push_back(bodies[i] + ref.offset);
    }
    std::vector<VariableRecord> records;
    // The position in selfVariables becomes the variable's index, so "m", "i", "k", "n" get 0 to
    // 3. Only listed names are written: one that the code uses but the list leaves out would lose
    // its references, and a listed but unused one gets an empty list.
    for (size_t i = 0; i < selfVariables.size(); ++i)
        records.push_back({selfVariables[i], -1, (int32_t)i, variables[selfVariables[i]]});
    WriteChunk_VARI(w, {0, (uint32_t)selfVariables.size(), 0}, records, current);
    std::vector<FunctionRecord> calls;
    // Bound by reference so that c_str() points into the map's own keys, which outlive the
    // WriteChunk_FUNC call.
    for (auto& [name, refs] : functions) calls.push_back({name.c_str(), refs});
    WriteChunk_FUNC(w, calls, {}, current);
}

std::vector<uint8_t> WriteGame(uint8_t version) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = version;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    ObjectRecord controller;
    controller.name = "oController";
    // The last number of an event is its code's position in the list passed to WriteCode below:
    // Create runs code 0, Step (type 3) code 1, and the other object's Create code 2. Reordering
    // that list means renumbering these.
    controller.events = {{0, 0, 0}, {3, 0, 1}};
    ObjectRecord other;
    other.name = "oOther";
    other.events = {{0, 0, 2}};
    WriteChunk_OBJT(w, {controller, other}, version);
    RoomRecord room;
    room.name = "rmOnly";
    room.speed = 1000;
    // The controller stands first, and the test expects its "created" line before the second
    // object's, so the order of these entries matters.
    room.instances = {{0, 0, 0, 100001}, {8, 8, 1, 100002}};
    WriteChunk_ROOM(w, {room});

    WriteCode(w, version,
              {{"kvl_Object_oController_Create_0", kCreate},
               {"kvl_Object_oController_Step_0", kStep},
               {"kvl_Object_oOther_Create_0", kOtherCreate}},
              {"steps"});
    return w.Finish();
}

// Runs the image headless with the real program; what it printed, with the
// exit checked to be 0.
std::string RunImage(const std::vector<uint8_t>& image) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(image);
    // An ASSERT cannot be used in a function that returns a value, so a bad exit is recorded here
    // and the output still goes back for the caller's own checks.
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run.output;
}

class BytecodeGame : public ::testing::TestWithParam<int> {};

TEST_P(BytecodeGame, RunsItsEventsAndPrintsWhatTheCodeSays) {
    const std::string out = RunImage(WriteGame((uint8_t)GetParam()));
    // The search resumes behind each match, so the lines must come in this order, though other
    // output may stand between them.
    size_t at = 0;
    for (const char* line : {"created\n", "second object\n", "1\n", "2\n", "3\n"}) {
        const size_t found = out.find(line, at);
        // Has to stop the test: adding a length to npos would wrap round and give the next search
        // a meaningless start.
        ASSERT_NE(found, std::string::npos) << "missing " << line << " after " << at << " in\n" << out;
        at = found + strlen(line);
    }
    // Searched only from behind the "3" line, so earlier output that happens to end in 4 does not
    // count. A fourth Step event would print it there.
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
    // The header keeps its default bytecode version while CODE, VARI and FUNC are written in the
    // current layout, so this game relies on that default being one of the current versions.
    WriteChunk_OBJT(w, {counter}, header.bytecodeVersion);
    RoomRecord room;
    room.name = "rmOnly";
    room.instances = {{0, 0, 0, 100001}};
    WriteChunk_ROOM(w, {room});
    const char* name = "kvl_Object_oCounter_Create_0";
    AssembledCode create = Assemble(kLoopCreate, &w);
    EXPECT_TRUE(create.ok()) << create.error;
    const std::vector<uint32_t> bodies = WriteChunk_CODE(w, {{name, create.words, 1, 0, 0}}, true);
    std::map<std::string, std::vector<uint32_t>> variables, functions;
    for (const auto& ref : create.variables) variables[ref.name].push_back(bodies[0] + ref.offset);
    for (const auto& ref : create.functions) functions[ref.name].push_back(bodies[0] + ref.offset);
    // The local i carries -7 and the instance variable total -1. The two kinds are numbered
    // separately, which is why both have index 0 and the counts say one of each.
    WriteChunk_VARI(w, {0, 1, 1}, {{"i", -7, 0, variables["i"]}, {"total", -1, 0, variables["total"]}}, true);
    std::vector<FunctionRecord> records;
    for (auto& [called, refs] : functions) records.push_back({called.c_str(), refs});
    WriteChunk_FUNC(w, records, {{name, {{0, "i"}}}}, true);
    return w.Finish();
}

TEST(BytecodeLoop, ACountedLoopSumsIntoAnInstanceVariable) {
    const std::string out = RunImage(WriteLoopGame());
    // The loop adds 2 * (0 + 1 + ... + 9) = 90 and leaves when i reaches 10. Matching both numbers
    // as one string also requires the two prints to be neighbouring lines.
    EXPECT_NE(out.find("90\n10\n"), std::string::npos) << out;  // the sum of 2i below 10, then i
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Versions, BytecodeGame, ::testing::Values(7, 13, 14, 15, 16));

// A map of 1,500 number keys (7 * i), every third deleted again, walked with
// ds_map_find_first and ds_map_find_next, each key printed.
const char* const kMapWalk = R"(
    call.i ds_map_create 0
    pop.v.v self m
    push.d 0
    pop.v.d self i
fill:
    push.v self i
    push.d 1500
    set.d.v lt
    bf filled
    push.v self i
    push.v self i
    push.d 7
    mul.d.v
    push.v self m
    call.i ds_map_add 3
    popz.v
    push.v self i
    push.d 1
    add.d.v
    pop.v.v self i
    b fill
filled:
    push.d 0
    pop.v.d self i
thin:
    push.v self i
    push.d 500
    set.d.v lt
    bf thinned
    push.v self i
    push.d 21
    mul.d.v
    push.v self m
    call.i ds_map_delete 2
    popz.v
    push.v self i
    push.d 1
    add.d.v
    pop.v.v self i
    b thin
thinned:
    push.v self m
    call.i ds_map_find_first 1
    pop.v.v self k
    push.v self m
    call.i ds_map_size 1
    pop.v.v self n
walk:
    push.v self n
    push.d 0
    set.d.v gt
    bf walked
    push.v self k
    call.i show_debug_message 1
    popz.v
    push.v self k
    push.v self m
    call.i ds_map_find_next 2
    pop.v.v self k
    push.v self n
    push.d 1
    sub.d.v
    pop.v.v self n
    b walk
walked:
    call.i game_end 0
    popz.v
)";

// A map large enough for its lookups to go through a key index still walks
// in the map's own order: bucket by bucket (the key's hash), each bucket in
// insertion order.
TEST(BytecodeGameMaps, ALargeMapWalksBucketByBucketInInsertionOrder) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    ObjectRecord walker;
    walker.name = "oWalker";
    walker.events = {{0, 0, 0}};
    WriteChunk_OBJT(w, {walker}, 16);
    RoomRecord room;
    room.name = "rmOnly";
    room.instances = {{0, 0, 0, 100001}};
    WriteChunk_ROOM(w, {room});
    // The whole walk happens in the Create event, which ends the game itself. Arguments are pushed
    // last to first, so the fill loop calls ds_map_add(m, 7 * i, i).
    WriteCode(w, 16, {{"kvl_Object_oWalker_Create_0", kMapWalk}}, {"m", "i", "k", "n"});
    const std::string out = RunImage(w.Finish());

    std::vector<std::pair<int32_t, int>> kept;  // bucket, key
    // Rebuilds the expected content in insertion order. The script deletes 21 * i for i below 500,
    // that is 7 * (3 * i), so just the keys with i % 3 == 0 are gone and 1,000 remain. The mask
    // assumes the map still has its default bucket count, a power of two.
    for (int i = 0; i < 1500; ++i)
        if (i % 3 != 0) kept.push_back({DsKeyHash(RValue::Real(7.0 * i)) & (CDS_Map::kDefaultBuckets - 1), 7 * i});
    // Must be stable: only the bucket is compared, and keys sharing one have to keep the insertion
    // order they were pushed in.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> expected, printed;
    for (const auto& [bucket, key] : kept) expected.push_back(std::to_string(key));
    std::istringstream lines(out);
    // Keeps the lines made of digits alone, which drops whatever else the program prints.
    // Comparing the full lists then catches a missing, repeated or misplaced key.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) printed.push_back(line);
    EXPECT_EQ(printed, expected);
}

}  // namespace
