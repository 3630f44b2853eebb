// Maps as a game sees them: the order of ds_map_find_first/next and
// ds_map_write, and the maps and lists json_decode makes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/WrittenGame.h"

namespace {

// Runs `body` with the instance variable `counter` from 0 while below the
// value `limit` pushes.
std::string Loop(const std::string& label, const std::string& counter, const std::string& limit,
                 const std::string& body) {
    return "push.d 0\npop.v.d self " + counter + "\n" + label + ":\npush.v self " + counter + "\n" + limit +
           "set.d.v lt\nbf " + label + "Done\n" + body + "push.v self " + counter + "\npush.d 1\nadd.d.v\npop.v.v self " +
           counter + "\nb " + label + "\n" + label + "Done:\n";
}
std::string Loop(const std::string& label, int limit, const std::string& body) {
    return Loop(label, "i", "push.d " + std::to_string(limit) + "\n", body);
}

// Pushes i * factor, as a number or as its text.
std::string Key(int factor, bool text) {
    return "push.v self i\npush.d " + std::to_string(factor) + "\nmul.d.v\n" + (text ? "call.i string 1\n" : "");
}

std::string Add(const std::string& key, const std::string& value) {
    return value + key + "push.v self m\ncall.i ds_map_add 3\npopz.v\n";
}

std::string Delete(const std::string& key) { return key + "push.v self m\ncall.i ds_map_delete 2\npopz.v\n"; }

std::string Print(const std::string& push) { return push + "call.i show_debug_message 1\npopz.v\n"; }

// 700 number keys (7i) and 700 string keys ("13i"); every third number key
// and the first 100 string keys that are multiples of 39 deleted; 50 of the
// deleted number keys added again. Then each key in walk order, and the
// map's written text.
std::string MapWalkCode() {
    const std::string value = "push.v self i\n";
    std::string code = "call.i ds_map_create 0\npop.v.v self m\n";
    code += Loop("fill", 700, Add(Key(7, false), value) + Add(Key(13, true), value));
    code += Loop("thin", 234, Delete(Key(21, false)));
    code += Loop("thinText", 100, Delete(Key(39, true)));
    code += Loop("again", 50, Add(Key(21, false), "push.d -1\n"));
    code += "push.v self m\ncall.i ds_map_find_first 1\npop.v.v self k\n";
    const std::string next = "push.v self k\npush.v self m\ncall.i ds_map_find_next 2\npop.v.v self k\n";
    code += Loop("walk", "j", "push.v self m\ncall.i ds_map_size 1\n", Print("push.v self k\n") + next);
    // Printed lines are cut at 4095 bytes: the text's length and digest.
    const std::string text = "push.v self m\ncall.i ds_map_write 1\n";
    return code + Print(text + "call.i string_length 1\n") + Print(text + "call.i md5_string_utf8 1\n");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// FNV-1a, to hold a long expected output in one number.
uint64_t Fingerprint(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A game of one instance whose create event runs the code, then ends.
std::string RunCreateEvent(const std::string& code) {
    WrittenGame game;
    game.header.lastInstanceId = 100001;
    WrittenObject object;
    object.record.name = "oMaps";
    object.events = {{0, 0, code + "call.i game_end 0\npopz.v\n"}};
    game.objects = {object};
    RoomRecord room;
    room.name = "rmMaps";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    GameFolder folder;
    const GameFolder::Result run = folder.Run(game.Write());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run.output;
}

}  // namespace

// The walk and the text were taken from the map as it filed keys before its
// lookups were made faster; they are what saved games and scripts rely on.
TEST(MapsInGames, AGameWalksAndWritesAMapInTheOrderItAlwaysHad) {
    std::vector<std::string> lines = Lines(RunCreateEvent(MapWalkCode()));
    ASSERT_GE(lines.size(), 3u);
    const std::string digest = lines.back();
    lines.pop_back();
    const std::string length = lines.back();
    lines.pop_back();
    ASSERT_EQ(lines.size(), 700u - 234u + 50u + 700u - 100u);
    std::string walk;
    for (const std::string& line : lines) walk += line + "\n";
    EXPECT_EQ(lines.front() + " " + lines.back(), "3757 4669");
    EXPECT_EQ(Fingerprint(walk), 5512708990661426195u);
    EXPECT_EQ(length + " " + digest, "53472 56a168362d16cc72c4aaf1eba9dee614");
}

// Texts the decoder reads itself and texts it leaves to json-c (a name given
// twice, a lone surrogate, malformed text) decode alike; each line is the
// new map's handle, its first member's handle where nested, and its text.
TEST(MapsInGames, JsonDecodeMakesTheMapsAndListsAGameReads) {
    const std::string texts[] = {
        R"({"items": [{"id": 1, "name": "caf\u00e9", "tags": ["a", null]}, {"id": 2.5e1}], "none": null, "n": -0})",
        R"({"a": {"x": 1}, "b": true, "a": [2]})",
        R"([1, "two", {"three": 3}])",
        R"({"s": "\ud800"})",
        R"({"a": [1, 2})",
    };
    std::string code;
    for (const std::string& text : texts) {
        code += "push.s \"" + text + "\"\nconv.s.v\ncall.i json_decode 1\npop.v.v self m\n";
        code += PrintLine("decoded", {"push.v self m", "push.v self m\ncall.i json_encode 1"});
    }
    EXPECT_EQ(RunCreateEvent(code),
              "decoded 2 { \"n\": 0.000000, \"items\": [ { \"id\": 1.000000, \"tags\": [ \"a\", 0.000000 ], "
              "\"name\": \"caf\xC3\xA9\" }, { \"id\": 25.000000 } ] }\n"
              "decoded 3 { \"b\": 1.000000, \"a\": [ 2.000000 ] }\n"
              "decoded 5 { \"default\": [ 1.000000, \"two\", { \"three\": 3.000000 } ] }\n"
              "decoded 6 { \"s\": \"\xEF\xBF\xBD\" }\n"
              "decoded -1 \n");
}
