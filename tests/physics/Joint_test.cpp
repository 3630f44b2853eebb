// Joints made, read, changed and removed through the built-ins: the fields in
// room units, the refusals and their messages, and joints going with their
// bodies and worlds.
#include <cmath>

#include "PhysicsRoomFixture.h"
#include "world/object/InstanceList.h"
#include "world/physics/PhysicsJoint.h"

namespace {

// Expected wherever a joint id finds nothing, including ids whose joint went with a body.
// physics_joint_delete is the exception: in a room with a world it passes over such an id in
// silence.
constexpr const char* NO_JOINT = "A joint does not exist";

// The joint built-ins take instances by id, so the boxes placed here are also entered in
// g_InstanceMap. Get and Set go through the built-ins and speak room units, while Engine gives the
// Box2D joint in metres and radians; comparing the two checks the conversion.
class Joints : public PhysicsRoom {
protected:
    CInstance* a = nullptr;
    CInstance* b = nullptr;

    // Two boxes 100 pixels apart in a world of scale 0.1: a static one
    // and a dynamic one.
    void SetUp() override {
        PhysicsRoom::SetUp();
        LoadPhysicsObjects({Obj("anchor", -100), Obj("weight", -100)});
        MakeWorld(0.1f);
        // Density 0 makes this one the static anchor, and density 1 below makes the other the
        // dynamic weight. Their 100 pixels are 10 metres in the world.
        a = PlaceBox(0, 100, 100, 8, 0);
        b = PlaceBox(1, 200, 100, 8, 1);
    }
    void TearDown() override {
        // Emptied before the base class tears the room down, so the map is not left pointing at
        // instances that have ended.
        g_InstanceMap.Clear(INSTANCE_KEEP);
        PhysicsRoom::TearDown();
    }
    // Found by id, as the room's instances are.
    CInstance* PlaceBox(int32_t object, float x, float y, float halfSize, float density) {
        // The qualified name is needed: this method hides the base one, and a plain call would
        // recurse without end.
        CInstance* instance = PhysicsRoom::PlaceBox(object, x, y, halfSize, density);
        g_InstanceMap.Insert(instance->id, instance);
        return instance;
    }
    RValue Id(const CInstance* instance) { return R(instance->id); }
    // The anchors are the instances' own positions, so the joint's starting length is the distance
    // between them, 100 pixels for a and b.
    int32_t Distance(CInstance* first, CInstance* second) {
        return (int32_t)Call("physics_joint_distance_create",
                             {Id(first), Id(second), R(first->x), R(first->y), R(second->x), R(second->y), R(0)})
            .val;
    }
    // The anchor is the position of a, so the weight swings around it like a pendulum.
    int32_t Revolute(float lower, float upper, bool limit) {
        return (int32_t)Call("physics_joint_revolute_create", {Id(a), Id(b), R(100), R(100), R(lower), R(upper),
                                                                R(limit), R(0), R(0), R(0), R(0)})
            .val;
    }
    double Get(int32_t joint, int32_t field) { return Call("physics_joint_get_value", {R(joint), R(field)}).val; }
    void Set(int32_t joint, int32_t field, double value) {
        Call("physics_joint_set_value", {R(joint), R(field), R(value)});
    }
    // Does not check the result of Find, so it may be used just with the id of a joint that still
    // exists.
    static b2Joint* Engine(int32_t id) { return CPhysicsJoint::Find(id)->joint; }
};

TEST_F(Joints, ADistanceJointsLengthCrossesInPixels) {
    const int32_t id = Distance(a, b);
    ASSERT_GT(id, 0);
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_LENGTH_1), 100);
    Set(id, JOINT_FIELD_LENGTH_1, 50);
    // 50 pixels at 0.1 metres per pixel are 5 metres in the engine, and the next line reads them
    // back as 50.
    EXPECT_FLOAT_EQ(static_cast<b2DistanceJoint*>(Engine(id))->GetLength(), 5);
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_LENGTH_1), 50);
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_ANCHOR_2_X), 200);
    // Fields the kind lacks, and numbers beyond the fields, read 0.
    for (int32_t field : {(int32_t)JOINT_FIELD_LENGTH_2, (int32_t)JOINT_FIELD_ANGLE, (int32_t)JOINT_FIELD_MAX_LENGTH, 25, -1, 1000})
        EXPECT_EQ(Get(id, field), 0) << field;
    EXPECT_FALSE(errors.Raised());
    // Held at the new length once the weight has swung in.
    Frames(180);
    const b2Vec2 apart = b->physics_object->body->GetPosition() - a->physics_object->body->GetPosition();
    // The anchors lie at the bodies' positions, so the distance between the bodies is the joint's
    // length, 5 metres after the change to 50 pixels.
    EXPECT_NEAR(apart.Length(), 5, 0.01);
}

TEST_F(Joints, RevoluteLimitsReadInDegreesAndTheAngleInRadians) {
    const int32_t id = Revolute(-45, 45, true);
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_LOWER_ANGLE), -45);
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_UPPER_ANGLE), 45);
    EXPECT_EQ(Get(id, JOINT_FIELD_LIMIT_ENABLED), 1);
    EXPECT_EQ(Get(Revolute(0, 0, false), JOINT_FIELD_LIMIT_ENABLED), 0);
    // Turns the weight by hand while the anchor stays at 0, so the joint's angle is 0.5 - 0. It is
    // read without conversion, unlike the limits, which are in degrees.
    b->physics_object->body->SetTransform(b->physics_object->body->GetPosition(), 0.5f);
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_ANGLE), 0.5f);
    Set(id, JOINT_FIELD_UPPER_ANGLE, 30);
    // 30 degrees are about 0.524 radians, the unit the engine keeps its limits in.
    EXPECT_FLOAT_EQ(static_cast<b2RevoluteJoint*>(Engine(id))->GetUpperLimit(), 30 * 3.1415927f / 180);
    // A lower limit raised past the upper one takes the upper along.
    Set(id, JOINT_FIELD_LOWER_ANGLE, 60);
    // The upper limit was 30, so raising the lower to 60 would cross them, and Box2D requires
    // lower <= upper. Both end at 60.
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_LOWER_ANGLE), 60);
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_UPPER_ANGLE), 60);
    // A fraction such as 0.4 counts as off, so the field is not switched on by just anything other
    // than 0.
    Set(id, JOINT_FIELD_LIMIT_ENABLED, 0.4);
    EXPECT_EQ(Get(id, JOINT_FIELD_LIMIT_ENABLED), 0);
}

TEST_F(Joints, SpringsReadBackAsWritten) {
    const int32_t distance = Distance(a, b);
    const int32_t weld = (int32_t)Call("physics_joint_weld_create",
                                       {Id(a), Id(b), R(150), R(100), R(30), R(4), R(0.5), R(0)})
                             .val;
    const int32_t wheel = (int32_t)Call("physics_joint_wheel_create", {Id(a), Id(b), R(200), R(100), R(0), R(1), R(0),
                                                                        R(0), R(0), R(2), R(0.7), R(0)})
                              .val;
    EXPECT_FLOAT_EQ(Get(weld, JOINT_FIELD_FREQUENCY), 4);
    EXPECT_FLOAT_EQ(Get(weld, JOINT_FIELD_DAMPING_RATIO), 0.5);
    // The angle is measured as the second body's less the first's less the reference. Both bodies
    // stand at 0, so a reference of 30 degrees reads as -30 degrees in radians, about -0.524.
    EXPECT_FLOAT_EQ(Get(weld, JOINT_FIELD_ANGLE), -30 * 3.1415927f / 180);  // the reference, negated
    EXPECT_FLOAT_EQ(Get(wheel, JOINT_FIELD_FREQUENCY), 2);
    EXPECT_FLOAT_EQ(Get(wheel, JOINT_FIELD_DAMPING_RATIO), 0.7f);
    // Both values are written before either is read, so setting the damping ratio must not disturb
    // the frequency set just before it.
    for (int32_t id : {distance, weld, wheel}) {
        Set(id, JOINT_FIELD_FREQUENCY, 3.5);
        Set(id, JOINT_FIELD_DAMPING_RATIO, 0.25);
        EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_FREQUENCY), 3.5) << id;
        EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_DAMPING_RATIO), 0.25) << id;
    }
    // A sprung distance joint stretches under the weight; a rigid one holds.
    auto* spring = static_cast<b2DistanceJoint*>(Engine(distance));
    EXPECT_GT(spring->GetStiffness(), 0);
    EXPECT_LT(spring->GetMinLength(), spring->GetLength());
    // A frequency of 0 turns the spring off. The stiffness becomes 0 and the minimum and maximum
    // length close up on the length, which makes the joint rigid again.
    Set(distance, JOINT_FIELD_FREQUENCY, 0);
    EXPECT_EQ(spring->GetStiffness(), 0);
    EXPECT_EQ(spring->GetMinLength(), spring->GetLength());
    EXPECT_EQ(spring->GetMaxLength(), spring->GetLength());
}

TEST_F(Joints, AGearTurnsOnlyWithRevoluteOrPrismaticJoints) {
    CInstance* c = PlaceBox(1, 300, 100, 8, 1);
    const int32_t distance = Distance(a, b);
    const int32_t revolute = Revolute(0, 0, false);
    // The limits are passed the wrong way round, 10 and then -10, and the joint is still made.
    const int32_t prismatic =
        (int32_t)Call("physics_joint_prismatic_create", {Id(a), Id(c), R(300), R(100), R(1), R(0), R(10), R(-10), R(1),
                                                          R(0), R(0), R(0), R(0)})
            .val;
    ASSERT_GT(prismatic, 0);  // crossed translations are put in order
    // Joins b and c by way of two other joints and returns the new id or -1, so the cases below
    // differ just in the joints they name.
    auto gear = [&](int32_t j1, int32_t j2) {
        return Call("physics_joint_gear_create", {Id(b), Id(c), R(j1), R(j2), R(1)}).val;
    };
    EXPECT_EQ(gear(distance, revolute), -1);
    // A joint of the wrong kind is refused without a message; an id that finds nothing is refused
    // with one.
    EXPECT_FALSE(errors.Raised());
    const double made = gear(revolute, prismatic);
    // Ids are handed out in rising order, so the gear's must lie above that of the joint made
    // before it.
    EXPECT_GT(made, prismatic);
    EXPECT_EQ(gear(revolute, 99999), -1);
    EXPECT_TRUE(errors.Says(NO_JOINT));
    // Removing a joint a gear turns with removes the gear first.
    Call("physics_joint_delete", {R(revolute)});
    EXPECT_EQ(CPhysicsJoint::Find((int32_t)made), nullptr);
    Frames(10);
}

TEST_F(Joints, AJointGoesWithEitherBodyAndWithTheWorld) {
    const int32_t id = Distance(a, b);
    const int32_t second = Distance(a, b);
    EXPECT_EQ(second, id + 1);
    delete b->physics_object;  // as the instance's end does
    // Keeps the instance from releasing the same physics object again when it ends.
    b->physics_object = nullptr;
    EXPECT_EQ(CPhysicsJoint::Find(id), nullptr);
    EXPECT_EQ(CPhysicsJoint::Find(second), nullptr);
    Get(id, 0);
    EXPECT_TRUE(errors.Says(NO_JOINT));
    errors.Reset();
    // Deleting a joint that went with its body raises nothing, while reading a field of it above
    // does.
    Call("physics_joint_delete", {R(id)});  // nothing to do
    EXPECT_FALSE(errors.Raised());

    CInstance* c = PlaceBox(1, 300, 100, 8, 1);
    const int32_t kept = Distance(a, c);
    // Deleting the world takes its joints out of the id table too, so Find no longer returns them.
    delete room.physicsWorld;
    room.physicsWorld = nullptr;
    EXPECT_EQ(CPhysicsJoint::Find(kept), nullptr);
    Call("physics_joint_delete", {R(kept)});
    // The world is checked before the joint id: the same call that was silent above now reports
    // the missing world.
    EXPECT_TRUE(errors.Says("The current room does not have a physics world representation"));
}

// One call that must be refused. The ids of a and b are not written into the table but marked by
// -1 and -2, so a row cannot pass those two numbers as themselves.
struct RefusalCase {
    const char* name;
    std::vector<double> args;  // -1 / -2 stand for a and b by id
    const char* message;
};

TEST_F(Joints, RefusalsReturnMinusOneWithTheirMessage) {
    CInstance* plain = Place(0, 0, 0);  // no body
    // Entered in the map so that the lookup succeeds and the refusal comes from the missing body,
    // not from an unknown instance.
    g_InstanceMap.Insert(plain->id, plain);
    const double p = plain->id;
    const RefusalCase cases[] = {
        {"physics_joint_distance_create", {12345, -2, 0, 0, 0, 0, 0}, "Unable to find instance: 12345"},
        {"physics_joint_distance_create", {-1, 77, 0, 0, 0, 0, 0}, "Unable to find instance: 77"},
        {"physics_joint_distance_create", {-1, p, 0, 0, 0, 0, 0},
         "physics_joint_distance_create: An instance does not have an associated physics representation"},
        {"physics_joint_rope_create", {p, -2, 0, 0, 0, 0, 10, 0},
         "physics_rope_distance_create: An instance does not have an associated physics representation"},
        {"physics_joint_friction_create", {-1, p, 0, 0, 1, 1, 0},
         "physics_joint_pulley_create: An instance does not have an associated physics representation"},
        {"physics_joint_weld_create", {-1, -1, 0, 0, 0, 0, 0, 0}, "A joint cannot join a body to itself"},
        {"physics_joint_pulley_create", {-1, -2, 100, 0, 200, 0, 0, 0, 0, 0, 0, 0},
         "physics_joint_pulley_create: The ratio must be greater than 0"},
    };
    for (const RefusalCase& c : cases) {
        // Without the reset, a message left by the previous row could satisfy this one.
        errors.Reset();
        std::vector<RValue> args;
        // Replaces the two marks by the real ids and passes other numbers, the id of the bodiless
        // instance included, as they are.
        for (double v : c.args) args.push_back(R(v == -1 ? a->id : v == -2 ? b->id : v));
        EXPECT_EQ(Call(c.name, args).val, -1) << c.name;
        EXPECT_TRUE(errors.Says(c.message)) << c.name << ": " << errors.Text();
    }
    // Without a world the world is what is missing.
    errors.Reset();
    delete room.physicsWorld;
    room.physicsWorld = nullptr;
    // The second instance has no body, which would be refused on its own, yet the expected message
    // is about the world: that check comes first.
    EXPECT_EQ(Call("physics_joint_distance_create", {Id(a), R(p), R(0), R(0), R(0), R(0), R(0)}).val, -1);
    EXPECT_TRUE(errors.Says("The current room does not have a physics world representation"));
}

TEST_F(Joints, AnObjectNamesItsFirstInstance) {
    // 0 and 1 are object indices here, not instance ids. Each object has one instance, so they
    // must lead to a and b.
    const int32_t id = (int32_t)Call("physics_joint_distance_create",
                                     {R(0), R(1), R(100), R(100), R(200), R(100), R(0)})
                           .val;
    ASSERT_GT(id, 0);
    EXPECT_EQ(Engine(id)->GetBodyA(), a->physics_object->body);
    EXPECT_EQ(Engine(id)->GetBodyB(), b->physics_object->body);
}

TEST_F(Joints, ARopeHoldsTheWeightWithinItsLength) {
    const int32_t id = (int32_t)Call("physics_joint_rope_create",
                                     {Id(a), Id(b), R(100), R(100), R(200), R(100), R(120), R(0)})
                           .val;
    EXPECT_FLOAT_EQ(Get(id, JOINT_FIELD_MAX_LENGTH), 120);
    EXPECT_EQ(Get(id, JOINT_FIELD_LENGTH_1), 0);
    // The rope starts slack, 10 metres apart with 12 allowed, so the weight falls until the rope
    // is taut at 120 * 0.1 = 12.
    Frames(120);
    const b2Vec2 apart = b->physics_object->body->GetPosition() - a->physics_object->body->GetPosition();
    EXPECT_NEAR(apart.Length(), 12, 0.05);
    // Shortened, it pulls the weight in and never lets it out past the length.
    Set(id, JOINT_FIELD_MAX_LENGTH, 80);
    for (int frame = 0; frame < 120; ++frame) {
        Frames(1);
        const b2Vec2 now = b->physics_object->body->GetPosition() - a->physics_object->body->GetPosition();
        // The first 30 frames are left out while the weight is drawn in. From then on it may
        // exceed the 8 metres by no more than 0.05.
        if (frame >= 30) { EXPECT_LE(now.Length(), 8.05) << frame; }
    }
}

TEST_F(Joints, MotorsAndLimitsTheEngineWouldRefuse) {
    // Turning the weight about its own centre.
    const int32_t revolute = (int32_t)Call("physics_joint_revolute_create", {Id(a), Id(b), R(200), R(100), R(0), R(0),
                                                                              R(0), R(0), R(0), R(0), R(0)})
                                 .val;
    Call("physics_joint_enable_motor", {R(revolute), R(1)});
    Set(revolute, JOINT_FIELD_MOTOR_SPEED, 2);
    Set(revolute, JOINT_FIELD_MAX_MOTOR_TORQUE, 1000);
    EXPECT_TRUE(static_cast<b2RevoluteJoint*>(Engine(revolute))->IsMotorEnabled());
    EXPECT_FLOAT_EQ(Get(revolute, JOINT_FIELD_MOTOR_SPEED), 2);
    EXPECT_FLOAT_EQ(Get(revolute, JOINT_FIELD_MAX_MOTOR_TORQUE), 1000);
    Frames(30);
    // The joint sits at the weight's own centre, so gravity has no lever arm and the motor alone
    // sets the speed. The 2 is in radians per second.
    EXPECT_NEAR(b->physics_object->body->GetAngularVelocity(), 2, 0.01);

    const int32_t friction = (int32_t)Call("physics_joint_friction_create",
                                           {Id(a), Id(b), R(150), R(100), R(-5), R(3), R(0)})
                                 .val;
    // The -5 passed at creation is taken as 0, while the torque of 3 is kept.
    EXPECT_EQ(Get(friction, JOINT_FIELD_MAX_FORCE), 0);
    EXPECT_FLOAT_EQ(Get(friction, JOINT_FIELD_MAX_TORQUE), 3);
    Set(friction, JOINT_FIELD_MAX_TORQUE, -1);
    // NaN fails every ordered comparison, so a plain test for values below 0 would let it through
    // to the engine.
    Set(friction, JOINT_FIELD_MAX_FORCE, NAN);
    EXPECT_EQ(Get(friction, JOINT_FIELD_MAX_TORQUE), 0);
    Set(revolute, JOINT_FIELD_LOWER_ANGLE, NAN);
    // The limit was set to NaN just before; what is stored must remain a number.
    EXPECT_FALSE(std::isnan(Get(revolute, JOINT_FIELD_LOWER_ANGLE)));
    Call("physics_joint_enable_motor", {R(9999), R(1)});
    EXPECT_TRUE(errors.Says(NO_JOINT));
}

}  // namespace
