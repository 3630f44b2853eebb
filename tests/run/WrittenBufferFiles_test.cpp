// A written game run by the program uses the buffer built-ins as a player's
// game would: typed writes, digests and text encodings, an asynchronous save
// outside a group and a load of a missing file reported by event 72, the
// saved file read back by the next step, the refusals, and bytes moved from
// a vertex buffer into a byte buffer and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Push;
using script::Set;

constexpr const char* kGrow = "1";
constexpr const char* kU32 = "5";
constexpr const char* kF32 = "8";
constexpr const char* kString = "11";

std::string Found(const char* key) {
    return Call("ds_map_find_value", {"self.async_load", std::string("\"") + key + "\""});
}

std::string ControlCreate() {
    return Set("self.b", "buffer_create", {"16", kGrow, "1"}) + Do("buffer_write", {"self.b", kU32, "123456"}) +
           Do("buffer_write", {"self.b", kString, "\"hello\""}) +
           PrintLine("digest", {Call("buffer_md5", {"self.b", "0", "10"}), Call("buffer_sha1", {"self.b", "0", "10"}),
                                Call("buffer_base64_encode", {"self.b", "0", "10"})}) +
           Set("self.saved", "buffer_save_async", {"self.b", "\"slot.bin\"", "0", "10"}) +
           Set("self.into", "buffer_create", {"1", kGrow, "1"}) +
           Set("self.missing", "buffer_load_async", {"self.into", "\"missing.bin\"", "0", "-1"}) +
           PrintLine("requests", {Push("self.saved"), Push("self.missing")}) +
           PrintLine("refused", {Call("buffer_create", {"0", kGrow, "1"}), Call("buffer_exists", {"99"}),
                                 Call("buffer_sizeof", {kF32})}) +
           // Vertex bytes into a byte buffer, then back into a vertex buffer.
           Do("vertex_format_begin", {}) + Do("vertex_format_add_position", {}) +
           Set("self.format", "vertex_format_end", {}) + Set("self.vb", "vertex_create_buffer", {}) +
           Do("vertex_begin", {"self.vb", "self.format"}) + Do("vertex_position", {"self.vb", "1.5", "2"}) +
           Do("vertex_position", {"self.vb", "3.5", "4"}) + Do("vertex_position", {"self.vb", "5.5", "6"}) +
           Do("vertex_end", {"self.vb"}) +
           Set("self.bytes", "buffer_create_from_vertex_buffer_ext", {"self.vb", kGrow, "1", "1", "9"}) +
           Set("self.back", "vertex_create_buffer_from_buffer", {"self.bytes", "self.format"}) +
           PrintLine("vertices", {Call("buffer_get_size", {"self.bytes"}), Call("buffer_peek", {"self.bytes", "8", kF32}),
                                  Call("vertex_get_number", {"self.back"})});
}

std::string ControlStep() {
    const std::string readBack = Set("self.loaded", "buffer_load", {"\"default/slot.bin\""}) +
                                 PrintLine("loaded", {Call("buffer_read", {"self.loaded", kU32}),
                                                      Call("buffer_read", {"self.loaded", kString}),
                                                      Call("buffer_read", {"self.loaded", kU32})});
    return CountStepsAndEndAt(3, readBack);
}

WrittenGame BufferFileGame() {
    WrittenGame game;
    game.builtinVariables = {"async_load"};
    game.header.displayName = "BufferFiles";
    WrittenObject control;
    control.record.name = "oControl";
    control.events = {
        {0, 0, "push.d 0\npop.v.d self steps\n" + ControlCreate()},
        {3, 0, ControlStep()},
        {7, 72, PrintLine("async", {Found("id"), Found("status"), Found("error")})},
    };
    game.objects = {control};
    RoomRecord room;
    room.name = "rmBuffers";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

// The bytes of the only file of that name under the folder ("" when none).
std::string FoundFile(const std::filesystem::path& folder, const std::string& tail) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        const std::string path = entry.path().string();
        if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            return all.str();
        }
    }
    return "";
}

TEST(WrittenBufferFiles, AGameSavesAndLoadsBuffersAndHearsOfItThroughEvent72) {
    GameFolder folder;
    const std::string saveArea = "XDG_DATA_HOME='" + (folder / "data").string() + "'";
    const GameFolder::Result run = folder.Run(BufferFileGame().Write(), "", saveArea);
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    // 123456 as u32, then "hello" and its NUL.
    const std::string bytes("\x40\xe2\x01\x00hello\x00", 10);
    EXPECT_NE(run.output.find("digest ca789dfa14ca1405b5ce62c46588fcc2 34ffe3bd918ecf472f9b348b02b03e90a0d5acbf "
                              "QOIBAGhlbGxvAA==\n"),
              std::string::npos)
        << run.output;
    // The save area lies below the game's folder here: the file is not put one level deeper.
    EXPECT_EQ(FoundFile(folder / "data", "/default/slot.bin"), bytes);
    EXPECT_EQ(FoundFile(folder / "data" / "Project" / "data", "/slot.bin"), "");

    const auto requests = PrintedRows(run.output, "requests");
    ASSERT_EQ(requests.size(), 1u) << run.output;
    ASSERT_EQ(requests[0].size(), 2u);
    // One event per request: the save done (status 1), the missing file not (status 0).
    const auto events = PrintedRows(run.output, "async");
    ASSERT_EQ(events.size(), 2u) << run.output;
    for (const auto& event : events) {
        ASSERT_EQ(event.size(), 3u);
        const bool saved = event[0] == requests[0][0];
        EXPECT_TRUE(saved || event[0] == requests[0][1]) << event[0];
        EXPECT_EQ(event[1], saved ? "1" : "0");
        EXPECT_EQ(event[2], "0");
    }
    EXPECT_NE(run.output.find("loaded 123456 hello 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Attempting to read from outside the buffer, returning 0"), std::string::npos);

    EXPECT_NE(run.output.find("refused -1 0 4\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("buffer_create: Illegal size"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("vertices 16 5.50 2\n"), std::string::npos) << run.output;
}

// An empty file beside the game is read whole as size 0: buffer_load gives a
// buffer of size 0, while a missing file is still refused.
TEST(WrittenBufferFiles, AnEmptyFileLoadsAsABufferOfSizeZero) {
    GameFolder folder;
    folder.Write("empty.bin", {});
    WrittenGame game;
    WrittenObject loader;
    loader.record.name = "oLoader";
    loader.events = {{0, 0,
                      Set("self.empty", "buffer_load", {"\"empty.bin\""}) +
                          PrintLine("empty", {Call("buffer_exists", {"self.empty"}),
                                              Call("buffer_get_size", {"self.empty"}),
                                              Call("buffer_tell", {"self.empty"})}) +
                          PrintLine("missing", {Call("buffer_load", {"\"missing.bin\""})}) +
                          "call.i game_end 0\npopz.v\n"}};
    game.objects = {loader};
    RoomRecord room;
    room.name = "rmEmpty";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    const GameFolder::Result run = folder.Run(game.Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedRows(run.output, "empty"), (std::vector<std::vector<std::string>>{{"1", "0", "0"}}))
        << run.output;
    EXPECT_EQ(PrintedRows(run.output, "missing"), (std::vector<std::vector<std::string>>{{"-1"}})) << run.output;
    EXPECT_NE(run.output.find("Cannot load buffer file"), std::string::npos) << "for the missing file\n" << run.output;
}

}  // namespace
