// A written game with a skeleton sprite (the hand-made skeleton, stored
// scrambled in its SPRT entry) run by the program: the thirty skeleton
// built-ins on an instance without a skeleton and their messages, the
// skeleton's own answers, the collision routines against its bounding box,
// the animation's keyed event in event_data and the animation-update event;
// and, in a window on an X server of its own, the region drawn by the room
// and by draw_skeleton.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/SkeletonFixture.h"
#include "support/WrittenGame.h"
#include "support/WrittenGameOnX.h"

namespace {

std::string Num(double v) {
    char text[32];
    snprintf(text, sizeof text, "%.17g", v);
    return std::string("push.d ") + text + "\nconv.d.v";
}
std::string Str(const std::string& s) { return "push.s \"" + s + "\"\nconv.s.v"; }
std::string Var(const std::string& name) { return "push.v self " + name; }
// A call with its arguments given first to last (pushed last first).
std::string Call(const std::string& function, const std::vector<std::string>& args) {
    std::string code;
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += *it + "\n";
    return code + "call.i " + function + " " + std::to_string(args.size());
}
std::string Store(const std::string& variable, const std::string& push) { return push + "\npop.v.v self " + variable + "\n"; }

constexpr int kHeroX = 48, kHeroY = 48, kRoomSide = 96, kPainterX = 16, kPainterY = 80;

SpriteRecord SkeletonSprite() {
    SpriteRecord s;
    s.name = "sHero";
    s.width = s.height = 32;
    s.newerLayout = true;
    s.type = 2;
    s.skeletonJson = fixture::kSkeletonJson;
    s.skeletonAtlas = fixture::kSkeletonAtlas;
    s.skeletonImage = fixture::SkeletonPagePng();
    s.skeletonImageWidth = s.skeletonImageHeight = 64;
    return s;
}

// One row of the table without a skeleton: a tag, the call whose result is
// printed, and the printed result.
struct Row {
    const char* tag;
    std::string push;
    const char* printed;
};

std::vector<Row> WithoutSkeleton() {
    const std::string nine[] = {Num(5), Str("walk"), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0)};
    std::vector<std::string> eleven(nine, nine + 9);
    eleven.insert(eleven.begin() + 2, Str("default"));
    eleven.push_back(Num(1));
    std::vector<std::string> instance = eleven;
    instance[0] = Num(123);
    return {
        {"set", Call("skeleton_animation_set", {Str("walk")}), "0"},
        {"set_ext", Call("skeleton_animation_set_ext", {Str("walk"), Num(0)}), "-1"},
        {"get", Call("is_string", {Call("skeleton_animation_get", {})}), "1"},
        {"get_ext", Call("is_string", {Call("skeleton_animation_get_ext", {Num(0)})}), "1"},
        {"duration", Call("skeleton_animation_get_duration", {Str("walk")}), "0"},
        {"frames", Call("skeleton_animation_get_frames", {Str("walk")}), "0"},
        {"get_frame", Call("skeleton_animation_get_frame", {Num(0)}), "0"},
        {"set_frame", Call("skeleton_animation_set_frame", {Num(0), Num(3)}), "0"},
        {"clear", Call("skeleton_animation_clear", {Num(0)}), "0"},
        {"mix", Call("skeleton_animation_mix", {Str("walk"), Str("wave"), Num(0.5)}), "-1"},
        {"skin_set", Call("skeleton_skin_set", {Str("default"), Num(0)}), "-1"},
        {"skin_get", Call("is_string", {Call("skeleton_skin_get", {Num(0), Num(0)})}), "1"},
        {"attachment_set", Call("skeleton_attachment_set", {Str("body"), Str("square")}), "-1"},
        {"attachment_get", Call("is_string", {Call("skeleton_attachment_get", {Str("body"), Num(0)})}), "1"},
        {"attachment_create",
         Call("skeleton_attachment_create", {Str("a"), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)}), "-1"},
        {"collision_draw_set", Call("skeleton_collision_draw_set", {Num(1)}), "-1"},
        {"bone_data_get", Call("skeleton_bone_data_get", {Str("root"), Num(0)}), "-1"},
        {"bone_data_set", Call("skeleton_bone_data_set", {Str("root"), Num(0)}), "-1"},
        {"bone_state_get", Call("skeleton_bone_state_get", {Str("root"), Num(0)}), "-1"},
        {"bone_state_set", Call("skeleton_bone_state_set", {Str("root"), Num(0)}), "-1"},
        {"minmax", Call("array_length_1d", {Call("skeleton_get_minmax", {})}), "4"},
        {"num_bounds", Call("skeleton_get_num_bounds", {}), "0"},
        {"bounds", Call("array_length_1d", {Call("skeleton_get_bounds", {Num(0)})}), "2"},
        {"draw_skeleton", Call("draw_skeleton", eleven), "-1"},
        {"draw_skeleton_time", Call("draw_skeleton_time", eleven), "-1"},
        {"draw_skeleton_instance", Call("draw_skeleton_instance", instance), "-1"},
        {"draw_skeleton_collision", Call("draw_skeleton_collision", std::vector<std::string>(nine, nine + 9)), "-1"},
        {"animation_list", Call("skeleton_animation_list", {Num(5), Num(0)}), "-1"},
        {"skin_list", Call("skeleton_skin_list", {Num(5), Num(0)}), "-1"},
        {"slot_data", Call("skeleton_slot_data", {Num(5), Num(0)}), "-1"},
    };
}

// The hero's answers at creation, each printed as a tag and values.
std::string HeroCreate() {
    return Store("steps", Num(0)) + Store("updates", Num(0)) + Store("list", Call("ds_list_create", {})) +
           Store("slots", Call("ds_list_create", {})) + Call("skeleton_animation_list", {Num(0), Var("list")}) +
           "\npopz.v\n" + Call("skeleton_slot_data", {Num(0), Var("slots")}) + "\npopz.v\n" +
           PrintLine("hero", {Call("skeleton_animation_get", {}), Call("skeleton_animation_get_frames", {Str("wave")}),
                              Var("image_number"), Call("skeleton_skin_get", {Num(0), Num(0)}),
                              Call("ds_list_size", {Var("list")}), Call("ds_list_find_value", {Var("list"), Num(1)}),
                              Call("ds_list_size", {Var("slots")})});
}

// Each step the collision routines pose the skeleton where the hero stands;
// the first step prints their answers.
std::string HeroStep() {
    const std::string hero = Num(1);
    auto point = [&](int x, int y) { return Call("collision_point", {Num(x), Num(y), hero, Num(1), Num(0)}); };
    auto rectangle = [&](int x1, int y1, int x2, int y2) {
        return Call("collision_rectangle", {Num(x1), Num(y1), Num(x2), Num(y2), hero, Num(1), Num(0)});
    };
    const std::string pose = point(kHeroX, kHeroY) + "\npopz.v\n";
    return pose + OnFirstStep(PrintLine("collide", {point(kHeroX, kHeroY), point(kHeroX + 20, kHeroY),
                                                    rectangle(kHeroX - 10, kHeroY - 10, kHeroX + 10, kHeroY + 10),
                                                    rectangle(kHeroX - 10, kHeroY - 10, kHeroX + 30, kHeroY + 10),
                                                    Call("array_length_1d", {Call("skeleton_get_bounds", {Num(0)})})})) +
           CountStepsAndEndAt(25, PrintLine("updates", {Var("updates")}));
}

std::string EventPrint() {
    auto key = [](const char* k) { return Call("ds_map_find_value", {Var("event_data"), Str(k)}); };
    return PrintLine("event", {key("name"), key("integer"), key("string"), key("track")});
}

// Without the plain object (whose runtime errors a windowed run would show
// in a dialog) only the hero is placed.
WrittenGame SkeletonGame(bool withPlain = true) {
    WrittenGame game;
    game.header.windowWidth = game.header.windowHeight = kRoomSide;
    game.builtinVariables = {"image_number", "event_data"};
    game.sprites = {SkeletonSprite()};

    WrittenObject plain;
    plain.record.name = "oPlain";
    std::string table;
    for (const Row& row : WithoutSkeleton()) table += PrintLine(std::string("plain_") + row.tag, {row.push});
    plain.events = {{0, 0, table}};

    WrittenObject hero;
    hero.record.name = "oHero";
    hero.record.spriteWord = 0;
    hero.events = {{0, 0, HeroCreate()},
                   {3, 0, HeroStep()},
                   {7, 58, Store("updates", Var("updates") + "\n" + Num(1) + "\nadd.v.v")},
                   {7, 59, EventPrint()}};
    // Draws the skeleton through draw_skeleton at the room's lower-left
    // corner (a temporary skeleton: the painter has no sprite).
    WrittenObject painter;
    painter.record.name = "oPainter";
    painter.events = {{8, 0,
                       Call("draw_skeleton", {Num(0), Str("walk"), Str("default"), Num(0), Num(kPainterX), Num(kPainterY),
                                              Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)}) +
                           "\npopz.v\n"}};
    game.objects = {plain, hero, painter};

    RoomRecord room;
    room.name = "rmSkeleton";
    room.width = room.height = kRoomSide;
    room.colour = 0;
    room.instances = {{kHeroX, kHeroY, 1, 100002}, {0, 0, 2, 100003}};
    if (withPlain) room.instances.push_back({0, 0, 0, 100001});
    game.rooms = {room};
    return game;
}

std::string Line(const std::string& output, const std::string& tag) {
    const size_t at = output.find(tag + " ");
    if (at == std::string::npos) return "(missing)";
    return output.substr(at + tag.size() + 1, output.find('\n', at) - at - tag.size() - 1);
}

TEST(SkeletonGame, BuiltInsWithoutASkeletonGiveTheirNeutralResults) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(SkeletonGame().Write(), "-debugoutput debug.txt");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const Row& row : WithoutSkeleton())
        EXPECT_EQ(Line(run.output, std::string("plain_") + row.tag), row.printed) << row.tag;
    for (const char* message : {"skeleton_draw_instance: could not find specified instance 123",
                                "skeleton_animation_list: Sprite is not a Skeleton",
                                "skeleton_skin_list: Sprite is not a Skeleton",
                                "skeleton_slot_map: Sprite is not a Skeleton"})
        EXPECT_NE((run.output + folder.Read("debug.txt")).find(message), std::string::npos) << message;
}

TEST(SkeletonGame, TheSkeletonAnswersCollidesAndSendsItsEvents) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(SkeletonGame().Write());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Line(run.output, "hero"), "walk 30 30 default 2 wave 3");
    // Inside the box polygon, beside it, a rectangle wholly inside (no edge
    // crossed), one reaching out of it; the polygon has four points.
    EXPECT_EQ(Line(run.output, "collide"), "100002 -4 -4 100002 10");
    // The walk's event at 0.5 s, once by step 25 (frame 15).
    EXPECT_EQ(Line(run.output, "event"), "step 7 left 0");
    EXPECT_EQ(run.output.find("event ", run.output.find("event ") + 1), std::string::npos) << run.output;
    EXPECT_NE(Line(run.output, "updates"), "0");
}

// sprite_add of a ".json" name reads the skeleton and the atlas beside it;
// a ".json" that is no skeleton goes on as an image and fails.
TEST(SkeletonGame, SpriteAddReadsASkeletonFileAndItsAtlas) {
    GameFolder folder;
    const auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    folder.Write("hero.json", bytes(fixture::kSkeletonJson));
    folder.Write("hero.atlas", bytes(fixture::kSkeletonAtlas));
    folder.Write("page.png", fixture::SkeletonPagePng());
    folder.Write("plain.JSON", bytes("{}"));
    WrittenGame game;
    game.builtinVariables = {"image_number"};
    WrittenObject loader;
    loader.record.name = "oLoader";
    const auto add = [](const char* name) {
        return Call("sprite_add", {Str(name), Num(0), Num(0), Num(0), Num(0), Num(0)});
    };
    loader.events = {{0, 0,
                      Store("hero", add("./hero.json")) + Store("list", Call("ds_list_create", {})) +
                          Call("skeleton_animation_list", {Var("hero"), Var("list")}) + "\npopz.v\n" +
                          PrintLine("added", {Call("sprite_get_number", {Var("hero")}),
                                              Call("ds_list_size", {Var("list")}), add("./plain.JSON")}) +
                          "call.i game_end 0\npopz.v\n"}};
    game.objects = {loader};
    RoomRecord room;
    room.name = "rmLoad";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    const GameFolder::Result run = folder.Run(game.Write());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Line(run.output, "added"), "2147483647 2 -1") << run.output;
}

// ---- In a window ----

TEST(SkeletonGame, TheRoomAndDrawSkeletonDrawTheRegionInAWindow) {
    GameFolder folder;
    const auto sample = [](Display* display, int left, int top) {
        // The square's quarters around the hero, away from the arm's mesh.
        const struct {
            int x, y;
            uint32_t colour;
        } places[] = {{kHeroX - 10, kHeroY - 10, 0xFF0000},
                      {kHeroX - 10, kHeroY + 10, 0x0000FF},
                      {kHeroX + 14, kHeroY + 14, 0xFFFFFF},
                      {kHeroX - 30, kHeroY, 0x000000},
                      {kPainterX - 8, kPainterY - 8, 0xFF0000},
                      {kPainterX - 8, kPainterY + 8, 0x0000FF}};
        for (const auto& p : places)
            if (!xrun::Near(xrun::ScreenPixel(display, left + p.x, top + p.y), p.colour)) return false;
        return true;
    };
    const xrun::RunResult run = xrun::RunOnX(folder, SkeletonGame(false).Write(), sample, kRoomSide, kRoomSide);
    EXPECT_TRUE(run.shown) << run.output;
    EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
