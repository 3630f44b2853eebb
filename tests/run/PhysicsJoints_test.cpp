// A written game joins bodies with the joint built-ins: a pendulum on a
// revolute joint and a chain of distance joints swing under gravity for 300
// steps where the engine alone, stepping the same bodies, puts them; in a
// window the world's debug drawing shows the joints.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <map>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;
using script::Do;
using script::Set;

constexpr int kSteps = 300;
constexpr float kScale = 0.1f;
constexpr int32_t kFirstId = 100001;

// Bodies in the order they are made, at pixels; the first of each pair of
// statics holds the pendulum, the second the chain.
struct PlacedBody {
    int32_t object;  // 0 anchor (static box), 1 bob, 2 link (dynamic circles)
    float x, y;
};
constexpr PlacedBody kBodies[] = {{0, 160, 20}, {1, 240, 60}, {0, 40, 20}, {2, 65, 20}, {2, 90, 20}, {2, 115, 20}};
constexpr float kAnchorHalf = 10, kBobRadius = 8, kLinkRadius = 5;
constexpr float kPivotX = 160, kPivotY = 60;
constexpr uint32_t kJointColour = 0x80CCCC;  // (0.5, 0.8, 0.8) in 256 steps

std::string Id(int index) { return std::to_string(kFirstId + index); }

std::string MakeBodiesAndJoints() {
    std::string code = "push.d 0\npop.v.d self steps\n";
    auto fixture = [&](const std::string& name, const std::string& shape, const std::vector<std::string>& size,
                       const char* density) {
        code += Set("self." + name, "physics_fixture_create", {});
        std::vector<std::string> args = {"self." + name};
        args.insert(args.end(), size.begin(), size.end());
        code += Do(shape, args) + Do("physics_fixture_set_density", {"self." + name, density});
    };
    fixture("solid", "physics_fixture_set_box_shape", {std::to_string(kAnchorHalf), std::to_string(kAnchorHalf)}, "0");
    fixture("ball", "physics_fixture_set_circle_shape", {std::to_string(kBobRadius)}, "1");
    fixture("link", "physics_fixture_set_circle_shape", {std::to_string(kLinkRadius)}, "1");
    const char* fixtures[] = {"self.solid", "self.ball", "self.link"};
    for (int i = 0; i < 6; ++i) code += Do("physics_fixture_bind", {fixtures[kBodies[i].object], Id(i)});
    auto at = [](float v) { return std::to_string(v); };
    code += Set("self.j1", "physics_joint_revolute_create",
                {Id(0), Id(1), at(kPivotX), at(kPivotY), "0", "0", "0", "0", "0", "0", "0"});
    const char* names[] = {"self.j2", "self.j3", "self.j4"};
    for (int i = 2; i < 5; ++i)
        code += Set(names[i - 2], "physics_joint_distance_create",
                    {Id(i), Id(i + 1), at(kBodies[i].x), at(kBodies[i].y), at(kBodies[i + 1].x),
                     at(kBodies[i + 1].y), "0"});
    return code + PrintLine("joints", {"push.v self j1", "push.v self j2", "push.v self j3", "push.v self j4"});
}

// Each body prints its place (pixels) after the last step.
std::string PrintAtLastStep() {
    return "push.v self steps\npush.d 1\nadd.d.v\npop.v.v self steps\n"
           "push.v self steps\npush.d " +
           std::to_string(kSteps) + "\nset.d.v eq\nbf notLast\n" +
           PrintLine("body", {"push.v self id", Precise("push.v self phy_position_x"),
                              Precise("push.v self phy_position_y")}) +
           "notLast:\n";
}

std::vector<uint8_t> SwingingGame() {
    WrittenGame game;
    game.header.lastInstanceId = kFirstId + 6;
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    game.builtinVariables = {"id", "phy_position_x", "phy_position_y"};
    WrittenObject controller;
    controller.record.name = "oController";
    controller.events = {{0, 0, MakeBodiesAndJoints()},
                         {3, 2, CountStepsAndEndAt(kSteps + 1)},
                         {8, 0, Do("physics_world_draw_debug", {"3"})}};  // shapes and joints
    WrittenObject anchor, moving;
    anchor.record.name = "oAnchor";
    moving.events = {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 2, PrintAtLastStep()}};
    game.objects = {controller, anchor, moving, moving};
    game.objects[2].record.name = "oBob";
    game.objects[3].record.name = "oLink";

    RoomRecord room;
    room.name = "rmSwing";
    room.width = 320;
    room.height = 240;
    room.speed = 60;
    room.physics = true;
    room.gravityY = 10;
    room.pixelsToMetres = kScale;
    for (int i = 0; i < 6; ++i)
        room.instances.push_back({(int32_t)kBodies[i].x, (int32_t)kBodies[i].y, kBodies[i].object + 1, kFirstId + i});
    room.instances.push_back({0, 0, 0, kFirstId + 6});  // the controller comes last, after the bodies
    game.rooms = {room};
    return game.Write();
}

// The same bodies and joints stepped by the engine alone: the places of the
// dynamic bodies in pixels, by instance id.
std::map<int, b2Vec2> EngineAlone() {
    b2World engine(b2Vec2(0, 10));
    std::vector<b2Body*> bodies;
    for (const PlacedBody& placed : kBodies) {
        b2BodyDef def;
        def.type = placed.object == 0 ? b2_staticBody : b2_dynamicBody;
        def.position.Set(placed.x * kScale, placed.y * kScale);
        b2Body* body = engine.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(kAnchorHalf * kScale, kAnchorHalf * kScale);
        box.m_radius = 0.01f;
        b2CircleShape circle;
        circle.m_radius = (placed.object == 1 ? kBobRadius : kLinkRadius) * kScale;
        b2FixtureDef fixture;
        fixture.shape = placed.object == 0 ? static_cast<b2Shape*>(&box) : &circle;
        fixture.density = placed.object == 0 ? 0 : 1;
        fixture.filter.maskBits = 0;  // none of these objects collide
        body->CreateFixture(&fixture);
        bodies.push_back(body);
    }
    b2RevoluteJointDef pin;
    pin.Initialize(bodies[0], bodies[1], b2Vec2(kPivotX * kScale, kPivotY * kScale));
    engine.CreateJoint(&pin);
    for (int i = 2; i < 5; ++i) {
        b2DistanceJointDef link;
        link.Initialize(bodies[i], bodies[i + 1], bodies[i]->GetPosition(), bodies[i + 1]->GetPosition());
        engine.CreateJoint(&link);
    }
    for (int step = 0; step < kSteps; ++step) engine.Step(1.0f / 60, 10, 10);
    std::map<int, b2Vec2> places;
    for (int i = 0; i < 6; ++i)
        if (kBodies[i].object != 0)
            places[kFirstId + i] = b2Vec2(bodies[i]->GetPosition().x / kScale, bodies[i]->GetPosition().y / kScale);
    return places;
}

TEST(PhysicsJoints, APendulumAndAChainSwingWhereTheEngineAlonePutsThem) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(SwingingGame());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const auto joints = PrintedRows(run.output, "joints");
    ASSERT_EQ(joints.size(), 1u) << run.output;
    EXPECT_EQ(joints[0], (std::vector<std::string>{"1", "2", "3", "4"}));  // ids from 1 in a run

    const std::map<int, b2Vec2> expected = EngineAlone();
    const auto rows = PrintedRows(run.output, "body");
    ASSERT_EQ(rows.size(), expected.size()) << run.output;
    for (const auto& row : rows) {
        const b2Vec2 place = expected.at(std::stoi(row[0]));
        // Within 1e-4 metres: 1e-3 pixels at this scale.
        EXPECT_NEAR(std::stod(row[1]), place.x, 1e-3) << row[0];
        EXPECT_NEAR(std::stod(row[2]), place.y, 1e-3) << row[0];
    }
    // The bodies did swing: the bob below its pivot's height, the chain
    // hanging from its anchor.
    EXPECT_GT(expected.at(kFirstId + 1).y, kPivotY + 10);
    EXPECT_GT(expected.at(kFirstId + 5).y, 40);
}

TEST(PhysicsJoints, TheDebugDrawingShowsTheJointsInAWindow) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    // The pendulum's joint runs from the anchor's centre to the pivot below
    // it, a part that never moves; the anchor itself is a static shape.
    auto jointAt = [](Display* display, int left, int top, int y) {
        for (int x = (int)kPivotX - 1; x <= (int)kPivotX + 1; ++x)
            if (Near(ScreenPixel(display, left + x, top + y), kJointColour)) return true;
        return false;
    };
    const RunResult run = RunOnX(folder, SwingingGame(), [&](Display* display, int left, int top) {
        return jointAt(display, left, top, 35) && jointAt(display, left, top, 50) &&
               ShowsAt(display, left, top, {{(int)kPivotX - 5, 15}}, 0x80E680);  // (0.5, 0.9, 0.5)
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the joint did not show";
}

}  // namespace
