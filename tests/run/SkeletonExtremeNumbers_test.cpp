// Skeleton files beside a written game with numbers at the edges of their
// types, added with sprite_add and drawn by the program: an atlas region at
// x 2147483647 and animation keys at 2^31 s and 1e308 s. The sanitized build
// reports any overflow; the frame counts are held to 2^30.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/SkeletonFixture.h"
#include "support/WrittenGame.h"

namespace skeleton_extreme_numbers {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Case {
    const char* name;
    std::string json;
    std::string atlas;
    const char* walkFrames;  // skeleton_animation_get_frames("walk") at room speed 30
};

std::vector<Case> Cases() {
    const std::string json = fixture::kSkeletonJson, atlas = fixture::kSkeletonAtlas;
    const std::string lastKey = R"({"time": 1, "x": 10, "y": 0})";
    return {
        {"regionAtTheEdge", json, Replaced(atlas, "xy: 32, 0", "xy: 2147483647, 0"), "30"},
        {"regionBeyondIt", json, Replaced(atlas, "xy: 32, 0", "xy: 99999999999, -99999999999"), "30"},
        {"keyAt2To31", Replaced(json, lastKey, R"({"time": 2147483648, "x": 10, "y": 0})"), atlas, "1073741824"},
        {"keyAt1e308", Replaced(json, lastKey, R"({"time": 1e308, "x": 10, "y": 0})"), atlas, "1073741824"},
    };
}

// The skeleton is added, becomes the instance's sprite (drawn by the room)
// and is drawn by draw_skeleton at frames near 2^31 too; after 5 steps the
// game ends.
std::vector<uint8_t> ExtremeSkeletonGame() {
    WrittenGame game;
    game.builtinVariables = {"sprite_index"};
    WrittenObject hero;
    hero.record.name = "oHero";
    const std::string create =
        script::Set("self.s", "sprite_add", {"\"./hero.json\"", "0", "0", "0", "0", "0"}) + "push.v self s\npop.v.v self sprite_index\n" +
        PrintLine("frames", {script::Call("skeleton_animation_get_frames", {"\"walk\""}),
                             script::Call("skeleton_animation_get_frames", {"\"wave\""})}) +
        "push.d 0\npop.v.d self steps\n";
    auto drawAt = [](const std::string& frame) {
        return script::Do("draw_skeleton", {"self.s", "\"walk\"", "\"default\"", frame, "40", "40", "1", "1", "0", "16777215", "1"});
    };
    const std::string draw = "call.i draw_self 0\npopz.v\n" + drawAt("0") + drawAt("2147483647") + drawAt("-2147483648") +
                             drawAt("1e300") +
                             script::Do("draw_skeleton_time", {"self.s", "\"walk\"", "\"default\"", "1e30", "40", "40", "1", "1",
                                                       "0", "16777215", "1"}) +
                             script::Do("skeleton_animation_set_frame", {"0", "2147483647"}) +
                             PrintLine("frame", {script::Call("skeleton_animation_get_frame", {"0"})});
    hero.events = {{0, 0, create}, {3, 0, CountStepsAndEndAt(5)}, {8, 0, draw}};
    game.objects = {hero};
    RoomRecord room;
    room.name = "rmSkeleton";
    room.instances = {{48, 48, 0, 100001}};
    game.rooms = {room};
    return game.Write();
}

TEST(SkeletonExtremeNumbers, AtlasAndKeyNumbersAtTheEdgesLoadAndDrawWithoutOverflow) {
    const std::vector<uint8_t> image = ExtremeSkeletonGame();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        folder.Write("hero.json", std::vector<uint8_t>(c.json.begin(), c.json.end()));
        folder.Write("hero.atlas", std::vector<uint8_t>(c.atlas.begin(), c.atlas.end()));
        folder.Write("page.png", fixture::SkeletonPagePng());
        const GameFolder::Result run = folder.Run(image);
        EXPECT_EQ(run.exitCode, 0) << run.errors.substr(0, 4000);
        EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors.substr(0, 4000);
        EXPECT_EQ(PrintedRows(run.output, "frames"), (std::vector<std::vector<std::string>>{{c.walkFrames, "30"}}))
            << run.output;
        EXPECT_FALSE(PrintedRows(run.output, "frame").empty()) << "the room drew the skeleton\n" << run.output;
    }
}

}  // namespace skeleton_extreme_numbers
