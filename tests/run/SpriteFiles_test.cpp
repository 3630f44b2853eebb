// Sprites and backgrounds made by a written game from PNG files beside it,
// run by the real program: strips cut into frames, merges, saves, the
// queries and the messages of the resource built-ins.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/ScriptCalls.h"
#include "support/VectorShapes.h"
#include "support/Loopback.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

// The size a PNG file's header gives, {-1, -1} when there is no such file.
std::pair<int, int> PngSize(const std::filesystem::path& root, const std::string& name) {
    // The search covers subfolders because saved files land somewhere below the save folder, not
    // beside the game. The first file with a matching name decides.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().filename() != name) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // A PNG starts with an 8-byte signature, then the IHDR chunk's length and tag, so the
        // big-endian width is at byte 16 and the height at byte 20. The buffer starts zeroed, so a
        // truncated file gives zeros rather than the -1 pair of a missing one.
        uint8_t head[24] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        auto word = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
        return {word(16), word(20)};
    }
    return {-1, -1};
}

// Builds script code that prints one row: the tag, then each query's result in the order listed.
// The sprite is a script expression, such as a variable or an index, and is evaluated again for
// each query.
std::string Print(const std::string& tag, const std::string& sprite,
                  const std::vector<std::string>& queries = {"sprite_get_number", "sprite_get_width",
                                                             "sprite_get_height"}) {
    std::vector<std::string> pushes;
    for (const std::string& q : queries) pushes.push_back(Call(q, {sprite}));
    return PrintLine(tag, pushes);
}

// The file name is wrapped in quotes to become a script string literal. A frame count of 0 is
// passed on as it is.
std::string AddSprite(const std::string& variable, const std::string& file, int frames) {
    return Set(variable, "sprite_add", {"\"" + file + "\"", std::to_string(frames), "0", "0", "0", "0"});
}

// The whole scenario is one creation script, so its statements run in order and later ones depend
// on the sprites that earlier ones changed. It ends the game itself, and each tag is printed once
// so that the test can look up its row.
WrittenGame SpriteFileGame() {
    std::string code;
    // The strip is 96 pixels wide: 3 frames give 32 each, 5 give 19 with one column left over, and
    // 0 gives a single frame of 96.
    for (int frames : {3, 5, 0}) {
        code += AddSprite("global.s", "strip.png", frames);
        code += Print("strip" + std::to_string(frames), "global.s");
    }
    code += PrintLine("upper", {Call("sprite_add", {"\"HTTP://strip.png\"", "1", "0", "0", "0", "0"})});
    code += PrintLine("missing", {Call("sprite_add", {"\"none.png\"", "1", "0", "0", "0", "0"})});
    // Two 16 x 16 frames merged into a 32 x 32 sprite.
    code += AddSprite("global.big", "big.png", 1) + AddSprite("global.small", "small.png", 2);
    // The merge changes global.big in place: its 1 frame plus the 2 small ones make 3, and the
    // size stays 32 x 32. The saves below rely on this.
    code += Do("sprite_merge", {"global.big", "global.small"});
    code += Print("merged", "global.big");
    // Frame -1 must leave no file behind, while frame 2 is the last of the merged three and is
    // saved at the merged sprite's size.
    code += Do("sprite_save", {"global.big", "-1", "\"negative.png\""});
    code += Do("sprite_save", {"global.big", "2", "\"frame2.png\""});
    // Three frames of 32 side by side make a file of 96 x 32.
    code += Do("sprite_save_strip", {"global.big", "\"all.png\""});
    // The 6-argument add makes no masks; the 7-argument replace does.
    code += Print("precise", "global.small", {"sprite_get_precise"});
    code += Do("sprite_replace", {"global.small", "\"small.png\"", "2", "1", "0", "0", "0"});
    code += Print("replaced", "global.small", {"sprite_get_precise", "sprite_get_number", "sprite_get_bbox_right"});
    // The copy is made after the merge, so it must have 3 frames too. Once deleted, its variable
    // still holds the old index, which the queries and the assignment below use to reach a sprite
    // that no longer exists.
    code += Set("global.copy", "sprite_duplicate", {"global.big"});
    code += Print("copy", "global.copy");
    code += Do("sprite_delete", {"global.copy"});
    code += Print("deleted", "global.copy", {"sprite_get_number", "sprite_exists"});
    code += Do("sprite_assign", {"global.copy", "global.big"});
    code += Set("global.b", "background_create_gradient", {"24", "8", "255", "16711680", "0"});
    code += Print("gradient", "global.b", {"background_get_width", "background_get_height", "background_exists"});
    code += Do("background_save", {"global.b", "\"gradient.png\""});
    // The first delete succeeds; the second exists to bring out the message about a missing
    // background.
    code += Do("background_delete", {"global.b"});
    code += Do("background_delete", {"global.b"});
    code += PrintLine("unsupported", {Call("sprite_add_sprite", {"0"})});
    code += "call.i game_end 0\npopz.v\n";

    WrittenGame game;
    WrittenObject maker;
    maker.record.name = "oMaker";
    maker.events = {{0, 0, code}};
    game.objects = {maker};
    RoomRecord room;
    room.name = "rmMake";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

TEST(SpriteFiles, AGameCutsStripsMergesSavesAndReports) {
    GameFolder folder;
    // Columns of distinct red, so each frame starts with its own colour.
    folder.Write("strip.png", script::Png(96, 32, [](int x, int) { return uint32_t(x * 2) << 24 | 0xFF; }));
    folder.Write("big.png", script::Png(32, 32, [](int, int) { return 0x00FF00FFu; }));
    // Cut in two, this gives a red frame and a blue frame of 16 x 16.
    folder.Write("small.png", script::Png(32, 16, [](int x, int) { return x < 16 ? 0xFF0000FFu : 0x0000FFFFu; }));
    // The game's data folder is pointed here through XDG_DATA_HOME. It lies inside the game
    // folder, so PngSize finds the saved files and they stay out of the user's own data.
    std::filesystem::create_directories(folder / "save");
    const GameFolder::Result run =
        folder.Run(SpriteFileGame().Write(), "", "XDG_DATA_HOME='" + (folder / "save").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    struct Row {
        const char* tag;
        std::vector<std::string> values;
    };
    const Row rows[] = {
        {"strip3", {"3", "32", "32"}},  {"strip5", {"5", "19", "32"}},   {"strip0", {"1", "96", "32"}},
        {"upper", {"-1"}},              {"missing", {"-1"}},             {"merged", {"3", "32", "32"}},
        {"precise", {"0"}},             {"replaced", {"1", "2", "15"}},  {"copy", {"3", "32", "32"}},
        {"deleted", {"-1", "0"}},       {"gradient", {"24", "8", "1"}},  {"unsupported", {"-1"}},
    };
    for (const Row& row : rows) {
        const auto printed = PrintedRows(run.output, row.tag);
        // Exactly one row per tag is required before printed[0] is read; a script that stopped
        // early fails here with its output.
        ASSERT_EQ(printed.size(), 1u) << row.tag << "\n" << run.output;
        EXPECT_EQ(printed[0], row.values) << row.tag;
    }
    EXPECT_NE(run.output.find("Cannot assign to or from non-existing sprite"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Trying to delete non-existing background."), std::string::npos) << run.output;
    EXPECT_EQ(PngSize(folder.Path(), "negative.png"), std::make_pair(-1, -1));
    EXPECT_EQ(PngSize(folder.Path(), "frame2.png"), std::make_pair(32, 32));
    EXPECT_EQ(PngSize(folder.Path(), "all.png"), std::make_pair(96, 32));
    EXPECT_EQ(PngSize(folder.Path(), "gradient.png"), std::make_pair(24, 8));
}

}  // namespace

// ---- Vector sprites ----

namespace {

// A 40 x 20 pixel red rectangle (shape 1) in one frame.
VectorPayloadRecord RedBlock() {
    using namespace vectors;
    // The same payload goes into the image's sprite and into the .zzs file, so both ways of
    // loading are held to one shape.
    return OneFrame({Shape(1, Solid(0xFFFF0000u), {Polygon(Rectangle(0, 0, 40, 20))})}, {Object(0, 1)}, 40, 20);
}

// Sprite 0 comes from the image and global.z from the file beside the game. The script queries
// both, tests points against shape 1 and then tries two operations that vector sprites refuse with
// a message.
WrittenGame VectorGame() {
    SpriteRecord vector;
    vector.name = "sVector";
    vector.newerLayout = true;
    vector.type = 1;
    vector.vectorFormat = 8;
    vector.vectorPageEntryOffsets = {0};
    vector.vectorPayload = WriteVectorPayload(RedBlock());
    vector.xorigin = 5;
    std::string code;
    // The right and bottom edges are expected at 40 and 20, the full size, whereas the 16-pixel
    // bitmap frames in the other game end at 15. The origin of 5 does not shift them.
    code += Print("image", "0", {"sprite_get_number", "sprite_get_width", "sprite_get_height",
                                 "sprite_get_bbox_right", "sprite_get_bbox_bottom", "sprite_get_precise"});
    code += AddSprite("global.z", "block.zzs", 1);
    code += Print("file", "global.z", {"sprite_get_number", "sprite_get_width", "sprite_get_precise"});
    // collision_shape(sprite, shape, x, y, angle, xscale, yscale, px, py)
    code += PrintLine("inside", {Call("collision_shape", {"global.z", "1", "100", "50", "0", "1", "1", "139", "69"})});
    code += PrintLine("outside", {Call("collision_shape", {"global.z", "1", "100", "50", "0", "1", "1", "141", "60"})});
    // The point is 10 right and 20 up. Undoing the quarter turn puts it at (20, 10) in the block,
    // a hit; without the turn it would lie above the block and miss.
    code += PrintLine("turned", {Call("collision_shape", {"global.z", "1", "100", "50", "90", "1", "1", "110", "30"})});
    code += Do("sprite_duplicate", {"global.z"});
    code += Do("sprite_save", {"global.z", "0", "\"never.png\""});
    code += "call.i game_end 0\npopz.v\n";
    WrittenGame game;
    game.sprites = {vector};
    WrittenObject maker;
    maker.record.name = "oVectors";
    maker.events = {{0, 0, code}};
    game.objects = {maker};
    RoomRecord room;
    room.name = "rmVectors";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

}  // namespace

TEST(SpriteFiles, VectorSpritesFromTheImageAndFromAZzsFile) {
    GameFolder folder;
    folder.Write("block.zzs", WriteVectorPayload(RedBlock()));
    const GameFolder::Result run = folder.Run(VectorGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"image", {"1", "40", "20", "40", "20", "1"}},
        {"file", {"1", "40", "0"}},
        {"inside", {"1"}},
        {"outside", {"0"}},
        {"turned", {"1"}},  // turned a quarter counter-clockwise: up from (100, 50)
    };
    for (const auto& [tag, values] : rows) {
        const auto printed = PrintedRows(run.output, tag);
        ASSERT_EQ(printed.size(), 1u) << tag << "\n" << run.output;
        EXPECT_EQ(printed[0], values) << tag;
    }
    EXPECT_NE(run.output.find("sprite_duplicate: not supported for vector sprites"), std::string::npos);
    EXPECT_NE(run.output.find("sprite_save: not supported for vector sprites"), std::string::npos);
}

// ---- Sprites from URLs ----

namespace {

// An HTTP server on 127.0.0.1 for one test: "/pic.png" answers 200 with the
// picture, anything else 404 with a short body.
class LocalHttpServer {
public:
    explicit LocalHttpServer(std::vector<uint8_t> picture) : picture_(std::move(picture)) {
        // The port is filled in here and the socket listens before the thread starts, so a client
        // that connects early waits in the queue instead of being refused.
        listener_ = BindLoopback(&port_);
        listen(listener_, 8);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        // Serve may be blocked in accept; shutting the listener down makes accept fail, so the
        // loop returns and join can finish.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    int Port() const { return port_; }
    int Requests() const { return requests_; }

private:
    // Handles one connection at a time on the server's thread, with one answer per connection.
    void Serve() {
        while (!stop_) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char chunk[1024];
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // its headers. If the client closes early, whatever came is still counted and
            // answered.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(client, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                request.append(chunk, size_t(n));
            }
            // Counted before the answer is sent, so a client that has its answer is already in the
            // total.
            ++requests_;
            // rfind from position 0 is a prefix test; the space after the path keeps longer paths
            // from matching.
            const bool found = request.rfind("GET /pic.png ", 0) == 0;
            const std::string body = found ? std::string(picture_.begin(), picture_.end()) : "no such picture";
            const std::string answer = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                       "\r\nContent-Length: " + std::to_string(body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body;
            // MSG_NOSIGNAL turns a client that has gone away into a failed send instead of a
            // SIGPIPE that would end the test program.
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(client);
        }
    }
    std::vector<uint8_t> picture_;
    int listener_ = -1;
    int port_ = 0;
    // Both atomics are shared between the test's thread and the serving thread.
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// Adds a sprite from each URL and a background from the picture's at
// creation (printing the first sprite's frame count at once), then prints
// each image-loaded event's map with the sprite's frames and width, and the
// background's size after the third event, where it ends.
WrittenGame UrlGame(const std::string& base) {
    // Looks a key up in the event's map, so the code it builds is useful only inside the
    // image-loaded event.
    auto key = [](const char* name) {
        return Call("ds_map_find_value", {"self.async_load", std::string("\"") + name + "\""});
    };
    std::string create = Set("global.a", "sprite_add", {"\"" + base + "/pic.png\"", "2", "0", "0", "0", "0"});
    create += Set("global.b", "sprite_add", {"\"" + base + "/none.png\"", "1", "0", "0", "0", "0"});
    create += Set("global.bg", "background_add", {"\"" + base + "/pic.png\"", "0", "0"});
    // Must print 0: the add returns an index at once, and the frames come only with a later event.
    create += Print("at_once", "global.a", {"sprite_get_number"});
    create += "push.d 0\npop.v.d global events\npush.d 0\npop.v.d self steps\n";
    std::string loaded = PrintLine("loaded", {key("id"), key("http_status"), key("status")});
    // The id is looked up as a sprite even when the event belongs to the background, so this row
    // has a firm meaning only for the sprite that fails.
    loaded += PrintLine("sprite", {Call("sprite_get_number", {key("id")}), Call("sprite_get_width", {key("id")})});
    // Counts the events and jumps to the waiting label until the third one, so the final sizes are
    // printed after all three answers, whatever their order.
    loaded += "push.v global events\npush.d 1\nadd.d.v\npop.v.v global events\n"
              "push.v global events\npush.d 3\nset.d.v ge\nbf waiting\n" +
              PrintLine("at_end", {Call("sprite_get_number", {"global.a"}), Call("sprite_get_width", {"global.a"}),
                                   Call("background_get_width", {"global.bg"}),
                                   Call("background_get_height", {"global.bg"})}) +
              "call.i game_end 0\npopz.v\nwaiting:\n";
    WrittenGame game;
    game.builtinVariables = {"async_load"};
    WrittenObject waiter;
    waiter.record.name = "oWaiter";
    // Other event 60: an image loaded; the step ends a run that waits too long.
    waiter.events = {{0, 0, create}, {7, 60, loaded}, {3, 0, CountStepsAndEndAt(3000)}};
    game.objects = {waiter};
    RoomRecord room;
    room.name = "rmWait";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

}  // namespace

TEST(SpriteFiles, URLsDeliverTheirMapsAndA404LeavesTheSpriteEmpty) {
    // Declared before the run so that it serves for the whole of the game's life. Two frames cut
    // from this picture are 16 x 16 each.
    LocalHttpServer server(script::Png(32, 16, [](int x, int) { return x < 16 ? 0xFF0000FFu : 0x0000FFFFu; }));
    GameFolder folder;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const GameFolder::Result run = folder.Run(UrlGame(base).Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedRows(run.output, "at_once"), (std::vector<std::vector<std::string>>{{"0"}})) << run.output;
    // Three events in any order: the picture for the sprite and for the
    // background (both id 0), and the 404, whose map still comes with its
    // status and a body (status 0), its sprite left empty.
    const auto loaded = PrintedRows(run.output, "loaded");
    const auto sprites = PrintedRows(run.output, "sprite");
    ASSERT_EQ(loaded.size(), 3u) << run.output;
    ASSERT_EQ(sprites.size(), 3u) << run.output;
    int found = 0, notFound = 0;
    // Each event prints its loaded row and then its sprite row, so equal indexes belong to the
    // same event.
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i][1] == "404") {
            ++notFound;
            EXPECT_EQ(loaded[i], (std::vector<std::string>{"1", "404", "0"}));
            // The failed sprite keeps its index, with no frames and a width of 1.
            EXPECT_EQ(sprites[i], (std::vector<std::string>{"0", "1"}));
        } else {
            ++found;
            EXPECT_EQ(loaded[i], (std::vector<std::string>{"0", "200", "0"}));
        }
    }
    EXPECT_EQ(found, 2);
    EXPECT_EQ(notFound, 1);
    // The sprite was cut into 2 frames of 16, while the background keeps the whole 32 x 16
    // picture.
    EXPECT_EQ(PrintedRows(run.output, "at_end"), (std::vector<std::vector<std::string>>{{"2", "16", "32", "16"}}));
    // One request for each add: the picture is fetched twice, once for the sprite and once for the
    // background, and the 404 is not retried.
    EXPECT_EQ(server.Requests(), 3);
}
