// Objects marked as using physics get their bodies from their own settings:
// boxes placed in the room, one made by instance_create and one an
// instance_change made a box fall, land on a static floor and on each other,
// and come to rest.
#include <gtest/gtest.h>

#include <map>

#include "support/WrittenGame.h"

namespace {

constexpr int kSteps = 300;  // five seconds at 60 steps a second
constexpr float kFloorTop = 300;
constexpr float kHalfBox = 8;

std::vector<std::pair<float, float>> Rectangle(float left, float top, float right, float bottom) {
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

WrittenGame FallingBoxes() {
    WrittenGame game;
    game.header.lastInstanceId = 100004;  // the placed instances' ids are taken
    game.builtinVariables = {"id", "y", "phy_position_y", "phy_linear_velocity_y"};
    game.sprites.push_back({.name = "sBlock", .width = 16, .height = 16});

    WrittenObject controller;
    controller.record.name = "oController";
    controller.events = {{0, 0, "push.d 0\npop.v.d self steps\n"},
                         {3, 0,
                          // The first step adds a box and a plain instance by script.
                          OnFirstStep("push.i 2\nconv.i.v\npush.d 100\nconv.d.v\npush.d 200\nconv.d.v\n"
                                      "call.i instance_create 3\npopz.v\n"
                                      "push.i 3\nconv.i.v\npush.d 100\nconv.d.v\npush.d 300\nconv.d.v\n"
                                      "call.i instance_create 3\npopz.v\n") +
                              CountStepsAndEndAt(kSteps)}};
    WrittenObject floor;
    floor.record.name = "oFloor";
    floor.record.spriteWord = 0;
    floor.record.usesPhysics = true;
    floor.record.shape = 1;
    floor.record.points = Rectangle(0, 0, 400, 16);
    floor.record.density = 0;  // static
    WrittenObject box;
    box.record.name = "oBox";
    box.record.spriteWord = 0;
    box.record.usesPhysics = true;
    box.record.shape = 1;
    box.record.points = Rectangle(-kHalfBox, -kHalfBox, kHalfBox, kHalfBox);
    box.record.density = 1;
    box.record.friction = 0.5f;
    box.record.restitution = 0;
    // Bodies of two objects touch only when one has a collision event with
    // the other.
    const std::string nothing = "push.d 0\npopz.d\n";
    box.events = {{4, 1, nothing},
                  {4, 2, nothing},
                  {3, 0,
                   PrintLine("box", {"push.v self id", Precise("push.v self y"),
                                     Precise("push.v self phy_position_y"),
                                     Precise("push.v self phy_linear_velocity_y")})}};
    // A plain object that turns itself into a box when it is made.
    WrittenObject plain;
    plain.record.name = "oPlain";
    plain.record.spriteWord = 0;
    plain.events = {{0, 0, "push.d 0\nconv.d.v\npush.i 2\nconv.i.v\ncall.i instance_change 2\npopz.v\n"}};
    game.objects = {controller, floor, box, plain};

    RoomRecord room;
    room.name = "rmBoxes";
    room.speed = 60;
    room.physics = true;
    room.gravityY = 10;
    room.pixelsToMetres = 0.1f;
    room.instances = {{0, 0, 0, 100001}, {0, (int32_t)kFloorTop, 1, 100002}, {100, 100, 2, 100003},
                      {100, 60, 2, 100004}};
    game.rooms = {room};
    return game;
}

struct BoxRow {
    double y, physicsY, speedY;
};

TEST(PhysicsBodies, BoxesOfPhysicsObjectsFallCollideAndRest) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(FallingBoxes().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    std::map<int, std::vector<BoxRow>> boxes;
    for (const auto& row : PrintedRows(run.output, "box")) {
        ASSERT_EQ(row.size(), 4u);
        boxes[std::stoi(row[0])].push_back({std::stod(row[1]), std::stod(row[2]), std::stod(row[3])});
    }
    ASSERT_EQ(boxes.size(), 4u) << run.output;
    const std::vector<BoxRow>& lower = boxes[100003];
    const std::vector<BoxRow>& upper = boxes[100004];
    const std::vector<BoxRow>& made = boxes[100005];
    const std::vector<BoxRow>& changed = boxes[100006];

    // The bodies answer from the first step, where the instances stand.
    ASSERT_FALSE(lower.empty());
    EXPECT_NEAR(lower.front().physicsY, 100, 0.5);
    EXPECT_NEAR(upper.front().physicsY, 60, 0.5);
    EXPECT_NEAR(made.front().physicsY, 100, 0.5);
    EXPECT_NEAR(changed.front().physicsY, 100, 0.5);

    // At the end each rests: on the floor, or on the box below it.
    const double skin = 0.5;  // the engine keeps shapes a hair apart
    EXPECT_NEAR(lower.back().y, kFloorTop - kHalfBox, skin);
    EXPECT_NEAR(upper.back().y, kFloorTop - 3 * kHalfBox, 2 * skin);
    EXPECT_NEAR(made.back().y, kFloorTop - kHalfBox, skin);
    EXPECT_NEAR(changed.back().y, kFloorTop - kHalfBox, skin);
    for (const auto* rows : {&lower, &upper, &made, &changed}) {
        EXPECT_NEAR(rows->back().speedY, 0, 0.5);
        EXPECT_NEAR(rows->back().y, rows->back().physicsY, 0.01);
    }
}

}  // namespace
