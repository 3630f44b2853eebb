// Instance bodies: the phy_ variables' conversions, forces on dynamic bodies
// only, per-fixture material and fixture removal.
#include "physics/PhysicsRoomFixture.h"

namespace {

// Drives instance bodies the way a script does, by variable name and by function call, and
// compares the outcome with the Box2D body behind the instance. A test makes the world first, then
// places instances, then binds fixtures to them, since only a bound instance has a body to read or
// push. Frames then steps the world, after which the instance's own position and angle can be
// checked.
class Bodies : public PhysicsRoom {
protected:
    void SetUp() override {
        PhysicsRoom::SetUp();
        LoadPhysicsObjects({Obj("thing", -100)});
    }
    bool Set(const char* name, double value, CInstance* self) {
        RValue v = RValue::Real(value);
        return Variable_SetValue(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_WHOLE, v);
    }
    double Read(const char* name, CInstance* self) {
        // A failed read returns this odd number, so the comparison in the caller fails too.
        double value = -12345;
        EXPECT_TRUE(Variable(name, self, ARRAY_INDEX_WHOLE, value)) << name;
        return value;
    }
};

struct SpeedCase {
    int32_t roomSpeed;
    double pixelsPerSecond;
    double pixelsPerStep;
};

TEST_F(Bodies, SpeedsArePixelsPerRoomStep) {
    // Pixels per step are pixels per second divided by the room speed: 60 / 30 = 2 and -15 / 30 =
    // -0.5.
    const SpeedCase cases[] = {{30, 60, 2}, {60, 60, 1}, {30, -15, -0.5}};
    MakeWorld(0.1f);
    CInstance* inst = Place(0, 0, 0);
    Bind(Box(4, 4, 1), inst);
    for (const SpeedCase& c : cases) {
        room.speed = c.roomSpeed;
        ASSERT_TRUE(Set("phy_linear_velocity_x", c.pixelsPerSecond, inst));
        // The world has 0.1 metres to a pixel, so 60 pixels per second are 6 metres per second on
        // the body.
        EXPECT_NEAR(inst->physics_object->body->GetLinearVelocity().x, c.pixelsPerSecond * 0.1, 1e-5);
        EXPECT_NEAR(Read("phy_speed_x", inst), c.pixelsPerStep, 1e-5) << c.roomSpeed;
        // Written per step and read per second, the value takes the reverse path: 2 x 30 = 60.
        ASSERT_TRUE(Set("phy_speed_y", c.pixelsPerStep, inst));
        EXPECT_NEAR(Read("phy_linear_velocity_y", inst), c.pixelsPerSecond, 1e-4);
    }
}

TEST_F(Bodies, AVelocityMakesAStaticBodyKinematicButZeroDoesNot) {
    MakeWorld();
    CInstance* still = PlaceBox(0, 0, 0, 4, 0);
    CInstance* moved = PlaceBox(0, 0, 0, 4, 0);
    Set("phy_linear_velocity_x", 0, still);
    Set("phy_linear_velocity_x", 30, moved);
    EXPECT_EQ(Read("phy_kinematic", still), 0);
    EXPECT_EQ(Read("phy_kinematic", moved), 1);
    // Sixty frames add up to one second, so 30 pixels per second move the instance by 30.
    Frames(60);
    EXPECT_NEAR(moved->x, 30, 1e-3);
}

TEST_F(Bodies, RotationIsTheBodyAngleAndImageAngleItsNegation) {
    MakeWorld();
    room.physicsWorld->SetGravity(0, 0);
    CInstance* inst = Place(0, 10, 10);
    Bind(Box(4, 4, 1), inst);
    Set("phy_rotation", 90, inst);
    EXPECT_FLOAT_EQ(inst->physics_object->body->GetAngle(), 3.1415927410125732f / 2);
    Frames(1);
    EXPECT_FLOAT_EQ(inst->image_angle, -90);
    EXPECT_FLOAT_EQ(Read("phy_rotation", inst), 90);
}

TEST_F(Bodies, ForcesAndImpulsesMoveOnlyDynamicBodies) {
    MakeWorld();
    room.physicsWorld->SetGravity(0, 0);
    CInstance* dynamic = Place(0, 0, 0);
    CInstance* kinematic = Place(0, 100, 0);
    CInstance* fixed = Place(0, 200, 0);
    Bind(Box(4, 4, 1), dynamic);
    const int32_t k = Box(4, 4, 0);
    // A box of density 0 is static by itself, as the third one below, so this one is marked
    // kinematic before it is bound.
    Call("physics_fixture_set_kinematic", {R(k)});
    Bind(k, kinematic);
    Bind(Box(4, 4, 0), fixed);
    for (CInstance* inst : {dynamic, kinematic, fixed}) {
        // The impulse points along x and the force along y, so each axis shows the effect of one
        // call.
        Call("physics_apply_impulse", {R(inst->x), R(inst->y), R(5), R(0)}, inst);
        Call("physics_apply_force", {R(inst->x), R(inst->y), R(0), R(50)}, inst);
        Call("physics_apply_torque", {R(1)}, inst);
    }
    Frames(1);
    EXPECT_GT(dynamic->x, 0);
    EXPECT_GT(dynamic->y, 0);
    EXPECT_EQ(kinematic->x, 100);
    EXPECT_EQ(kinematic->y, 0);
    EXPECT_EQ(fixed->x, 200);
    EXPECT_EQ(fixed->physics_object->body->GetAngularVelocity(), 0);
    // Pushing a static or kinematic body is ignored without an error; only an instance that has no
    // body raises one.
    EXPECT_FALSE(errors.Raised());

    CInstance* plain = Place(0, 0, 0);
    Call("physics_apply_force", {R(0), R(0), R(1), R(1)}, plain);
    EXPECT_TRUE(errors.Says("The instance does not have an associated physics representation"));
}

TEST_F(Bodies, MaterialsPerFixtureIndex) {
    MakeWorld();
    CInstance* plain = Place(0, 0, 0);
    EXPECT_EQ(Call("physics_get_friction", {R(0)}, plain).val, -1);
    EXPECT_TRUE(errors.Says("The instance does not have an associated physics representation"));
    errors.Reset();

    CInstance* inst = Place(0, 0, 0);
    const int32_t id = Box(4, 4, 1);
    Call("physics_fixture_set_friction", {R(id), R(0.7)});
    EXPECT_EQ(Bind(id, inst), 0);
    EXPECT_FLOAT_EQ(Call("physics_get_friction", {R(0)}, inst).val, 0.7f);
    // A fixture index the body does not have gives 0 without an error, while a missing body gives
    // -1 and an error.
    EXPECT_EQ(Call("physics_get_friction", {R(5)}, inst).val, 0);
    EXPECT_EQ(Call("physics_set_density", {R(0), R(4)}, inst).val, 0);
    EXPECT_FLOAT_EQ(Call("physics_get_density", {R(0)}, inst).val, 4);
    // The mass follows the density: 0.8 m square at 4 kg per square metre.
    EXPECT_NEAR(Read("phy_mass", inst), 0.8 * 0.8 * 4, 1e-4);
    EXPECT_FALSE(errors.Raised());
}

TEST_F(Bodies, RemovingAFixtureAnswersForTheLastInstance) {
    MakeWorld();
    CInstance* two = Place(0, 0, 0);
    CInstance* one = Place(0, 50, 0);
    Bind(Box(4, 4, 1), two);
    Bind(Box(2, 2, 1), two);
    Bind(Box(4, 4, 1), one);
    // Every instance: the one with a single fixture comes last.
    EXPECT_EQ(Call("physics_remove_fixture", {R(-3), R(1)}, two).val, 0);
    // The fixture is gone from this instance although the call answered 0, which was the answer
    // for the other one.
    EXPECT_EQ(two->physics_object->FixtureAt(1), nullptr);
    EXPECT_EQ(Call("physics_remove_fixture", {R(-3), R(0)}, two).val, 1);
    EXPECT_EQ(one->physics_object->body->GetFixtureList(), nullptr);
    // Both calls above have taken this instance's two fixtures, so nothing is left to remove.
    EXPECT_EQ(Call("physics_remove_fixture", {R(-1), R(0)}, two).val, 0);
}

TEST_F(Bodies, OverlapTestPlacesThisBodyAtThePoint) {
    MakeWorld();
    CInstance* self = PlaceBox(0, 0, 0, 5, 0);
    PlaceBox(0, 100, 100, 5, 0);
    // Both boxes reach 5 pixels from their centre. At y 108 this one starts at 103, above the
    // other's lower edge at 105; at 115 it starts at 110 and misses.
    EXPECT_EQ(Call("physics_test_overlap", {R(100), R(108), R(0), R(-3)}, self).val, 1);
    EXPECT_EQ(Call("physics_test_overlap", {R(100), R(115), R(0), R(-3)}, self).val, 0);
    // Turned by 45 degrees its corner reaches down where its side did not.
    EXPECT_EQ(Call("physics_test_overlap", {R(100), R(112), R(0), R(-3)}, self).val, 0);
    // At y 112 the unturned side lies at 107, past 105. The turned corner is 5 x 1.414 = 7.07 away
    // and reaches 104.93.
    EXPECT_EQ(Call("physics_test_overlap", {R(100), R(112), R(45), R(-3)}, self).val, 1);
}

}  // namespace
