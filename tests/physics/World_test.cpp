// The room's world: its creation, the sub-steps of one frame, the write-back
// to instances and the pause.
#include <cmath>

#include "PhysicsRoomFixture.h"

namespace {

// Checks how a world advances in one frame and what it writes back to its instances. A test places
// an instance and binds a fixture to give it a body, then updates the world and reads the body in
// metres or the instance in pixels. Expected values come from a small hand integration, from a
// plain Box2D world given the same numbers, or from simple geometry. Other tests cover pausing,
// creating a world again and the errors raised when the room or the world is absent.
class World : public PhysicsRoom {};

// The height a body falls from rest under gravity 10 over the steps given.
double FallOver(std::initializer_list<double> steps) {
    // Velocity is advanced before position, as Box2D does it. Two steps of 1/60 give v = 1/6 and y
    // = 1/360, then v = 1/3 and y = 1/120.
    double v = 0, y = 0;
    for (double dt : steps) {
        v += 10 * dt;
        y += v * dt;
    }
    return y;
}

struct SubStepCase {
    int32_t updateSpeed;
    int32_t frameSpeed;
    double expectedFall;
};

TEST_F(World, OneFrameRunsTheSubStepsOfTheSpeedsRatio) {
    // At 60 updates in a room of 45, a frame owes 1 1/3 steps: one of 1/60 and a remainder of
    // 1/180. At 30 in a room of 60 it still takes one whole step of 1/60, and an update speed of 0
    // takes none.
    const SubStepCase cases[] = {
        {60, 30, FallOver({1.0 / 60, 1.0 / 60})},
        {60, 45, FallOver({1.0 / 60, 1.0 / 180})},
        {30, 60, FallOver({1.0 / 60})},
        {60, 60, FallOver({1.0 / 60})},
        {0, 60, 0},
    };
    LoadPhysicsObjects({Obj("box", -100)});
    for (const SubStepCase& c : cases) {
        CPhysicsWorld* world = MakeWorld(0.1f, c.updateSpeed);
        CInstance* box = Place(0, 0, 0);
        Bind(Box(8, 8, 1), box);
        world->Update(c.frameSpeed, false);
        EXPECT_NEAR(box->physics_object->body->GetPosition().y, c.expectedFall, 1e-6)
            << c.updateSpeed << " in a room of " << c.frameSpeed;
        delete room.physicsWorld;
        room.physicsWorld = nullptr;
        // Deleting the world must clear the instance's link to its body, which would otherwise
        // point to freed memory.
        EXPECT_EQ(box->physics_object, nullptr);
    }
}

TEST_F(World, ABoxLandsOnAFloorWhereTheEngineAloneLandsIt) {
    LoadPhysicsObjects({Obj("box", -100, {On(4, 1, 0)}), Obj("floor", -100, {On(4, 0, 1)})});
    CPhysicsWorld* world = MakeWorld(0.1f, 60);
    CInstance* box = Place(0, 100, 0);
    CInstance* floor = Place(1, 100, 200);
    Bind(Box(10, 10, 1), box);
    Bind(Box(100, 10, 0), floor);
    Frames(120);

    // The same scene in metres: 10 pixels x 0.1 = 1 for the half size, and (100, 200) becomes (10,
    // 20) for the floor.
    b2World engine(b2Vec2(0, 10));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(10, 0);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(1, 1);
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &boxShape;
    fixtureDef.density = 1;
    engine.CreateBody(&def)->CreateFixture(&fixtureDef);
    // Box2D puts new bodies at the head of its list, so this has to be read before the floor is
    // created.
    b2Body* expected = engine.GetBodyList();
    b2BodyDef floorDef;
    floorDef.position.Set(10, 20);
    b2PolygonShape floorShape;
    floorShape.SetAsBox(10, 1);
    // The definition can be reused because CreateFixture clones the shape it is given.
    fixtureDef.shape = &floorShape;
    fixtureDef.density = 0;
    engine.CreateBody(&floorDef)->CreateFixture(&fixtureDef);
    for (int i = 0; i < 120; ++i) engine.Step(1.0f / 60, 10, 10);

    // Compared exactly, so the step length, the iterations and the order in which the bodies are
    // created must all match the room's world.
    EXPECT_EQ(box->physics_object->body->GetPosition().y, expected->GetPosition().y);
    // The floor's top is at 20 - 1 = 19, and the box's half height of 1 puts its centre at 18.
    EXPECT_NEAR(expected->GetPosition().y, 18.0, 0.02);  // resting on the floor's top
    EXPECT_FLOAT_EQ(box->y, expected->GetPosition().y / world->scale);
    EXPECT_FLOAT_EQ(floor->y, 200);
}

TEST_F(World, WriteBackTurnsTheOffsetWithTheBodyAndNegatesTheAngle) {
    LoadPhysicsObjects({Obj("thing", -100)});
    CPhysicsWorld* world = MakeWorld(0.1f, 60);
    // With gravity off, only the SetTransform calls below can move the bodies.
    world->SetGravity(0, 0);
    CInstance* offset = Place(0, 100, 100);
    Bind(Box(4, 4, 0), offset, 16, 0);
    // The body sits at the instance's place less the offset: (100 - 16) x 0.1 = 8.4. The
    // write-back adds the offset again, so an undisturbed instance stays at 100.
    EXPECT_FLOAT_EQ(offset->physics_object->body->GetPosition().x, 8.4f);
    EXPECT_FLOAT_EQ(offset->physics_object->body->GetPosition().y, 10.0f);
    CInstance* centred = Place(0, 50, 50);
    Bind(Box(4, 4, 0), centred);
    Frames(1);
    EXPECT_FLOAT_EQ(offset->x, 100);
    EXPECT_FLOAT_EQ(offset->y, 100);

    const float quarter = 3.1415927410125732f / 2;
    offset->physics_object->body->SetTransform(b2Vec2(10, 10), quarter);
    centred->physics_object->body->SetTransform(b2Vec2(5, 5), quarter);
    Frames(1);
    // The body turns by plus 90 degrees, and the instance's angle has the opposite sign.
    EXPECT_FLOAT_EQ(offset->image_angle, -90);
    EXPECT_NEAR(offset->x, 100, 1e-4);  // (16, 0) turned a quarter: (0, 16)
    EXPECT_NEAR(offset->y, 116, 1e-4);
    // With no offset there is nothing to rotate, so the position comes back exactly.
    EXPECT_EQ(centred->x, 50);
    EXPECT_EQ(centred->y, 50);
    EXPECT_EQ(centred->bbox_dirty, 1);
}

TEST_F(World, APausedWorldNeitherMovesNorReports) {
    LoadPhysicsObjects({Obj("box", -100, {On(4, 1, 0)}), Obj("floor", -100, {On(4, 0, 1)})});
    MakeWorld();
    CInstance* box = Place(0, 100, 150);
    Bind(Box(10, 10, 1), box);
    Bind(Box(100, 10, 0), Place(1, 100, 200));
    Call("physics_pause_enable", {R(1)});
    Frames(60);
    EXPECT_EQ(box->y, 150);
    EXPECT_TRUE(g_runs.empty());
    Call("physics_pause_enable", {R(0)});
    Frames(60);
    // The floor's top is at 190, so the box rests at 180. Falling 3 metres takes about 0.77
    // seconds, which the 60 frames allow.
    EXPECT_NEAR(box->y, 180, 0.5);
    EXPECT_FALSE(g_runs.empty());
}

TEST_F(World, CreatingAgainKeepsTheWorldAndTakesTheNewScaleAndSpeed) {
    // MakeWorld overrides the update speed with 60, so the 30 found later can only come from the
    // second creation reading the room's speed.
    room.speed = 30;
    CPhysicsWorld* world = MakeWorld(0.1f, 60);
    Call("physics_world_gravity", {R(0), R(9.8)});
    Call("physics_world_update_iterations", {R(4)});
    Call("physics_world_create", {R(0.5)});
    EXPECT_EQ(room.physicsWorld, world);
    EXPECT_EQ(world->scale, 0.5f);
    EXPECT_EQ(world->updateSpeed, 30);
    // Iterations and gravity survive the second creation; only the scale and the update speed are
    // taken anew.
    EXPECT_EQ(world->iterations, 4);
    EXPECT_FLOAT_EQ(world->world->GetGravity().y, 9.8f);

    // A room started from a template gets a copy of the settings only.
    std::unique_ptr<CPhysicsWorld> copy(CPhysicsWorld::CopyOf(*world));
    EXPECT_EQ(copy->scale, 0.5f);
    EXPECT_EQ(copy->iterations, 4);
    EXPECT_FLOAT_EQ(copy->world->GetGravity().y, 9.8f);
}

TEST_F(World, BuiltInsWithoutRoomOrWorldReportWhichIsMissing) {
    // No world has been made in this test, so the room exists without one.
    Call("physics_world_gravity", {R(0), R(1)});
    EXPECT_TRUE(errors.Says("The current room does not have a physics world representation"));
    // Clears the recorded error, so that the next check cannot be met by the previous message.
    errors.Reset();
    g_pCurrentRoom = nullptr;
    Call("physics_world_update_speed", {R(30)});
    EXPECT_TRUE(errors.Says("No room is available to create a physics world for"));
    errors.Reset();
    Call("physics_pause_enable", {R(1)});
    EXPECT_TRUE(errors.Says("physics_pause_enable() The current room does not have a physics world representation"));
    g_pCurrentRoom = &room;
}

TEST_F(World, TheRegistryHoldsTheGroupInOrder) {
    ASSERT_EQ(g_Functions.count, 98);
    EXPECT_STREQ(g_Functions.entries[0].name, "physics_world_create");
    EXPECT_STREQ(g_Functions.entries[6].name, "physics_fixture_create");
    EXPECT_STREQ(g_Functions.entries[25].name, "physics_apply_force");
    int flagZero = 0;
    for (int i = 0; i < g_Functions.count; ++i) flagZero += g_Functions.entries[i].flag == 0;
    EXPECT_EQ(flagZero, 28);
    EXPECT_STREQ(g_Functions.entries[g_Functions.count - 1].name, "physics_particle_set_gravity_scale");
}

}  // namespace
