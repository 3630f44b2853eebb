// Joint built-ins. Anchors and lengths cross in pixels (times the world's
// scale inward), the revolute limits and the weld's reference angle in
// degrees; motor speeds, forces, torques and ratios pass unscaled.
#include "world/physics/Function_PhysicsJoint.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/physics/BuiltinTables.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/PhysicsJoint.h"
#include "world/physics/PhysicsObject.h"
#include "world/physics/Physics_BuiltinSupport.h"

namespace {

// Lets scripts make, tune and delete physics joints. A create call turns its first two arguments
// into instances and then bodies, fills a Box2D joint definition from the rest and passes it to
// CPhysicsJoint::Create, whose joint id goes back to the script. The result is set to -1 before
// the checks, so a refused create call returns that. The remaining calls take such an id as
// argument 0. Instances and bodies are checked before the world, which decides the message a
// script sees.
constexpr float PI_SINGLE = 3.1415927410125732f;
// Splits the two meanings of a positive argument: 99999 is taken as an object, 100000 as an
// instance id.
constexpr int32_t FIRST_INSTANCE_ID = 100000;
constexpr const char* NO_JOINT = "A joint does not exist";
constexpr const char* SELF_JOINT = "A joint cannot join a body to itself";
constexpr const char* NO_BODY_DISTANCE =
    "physics_joint_distance_create: An instance does not have an associated physics representation";
constexpr const char* NO_BODY_ROPE =
    "physics_rope_distance_create: An instance does not have an associated physics representation";
constexpr const char* NO_BODY_REVOLUTE =
    "physics_joint_revolute_create: An instance does not have an associated physics representation";
constexpr const char* NO_BODY_PRISMATIC =
    "physics_joint_prismatic_create: An instance does not have an associated physics representation";
// Pulley, wheel, weld and friction joints all say so.
constexpr const char* NO_BODY_PULLEY =
    "physics_joint_pulley_create: An instance does not have an associated physics representation";
constexpr const char* NO_BODY_GEAR =
    "physics_joint_gear_create: An instance does not have an associated physics representation";
constexpr const char* BAD_PULLEY_RATIO = "physics_joint_pulley_create: The ratio must be greater than 0";

// -1 the calling instance, -2 the other, below the first instance id an
// object (its first instance), otherwise an instance id.
CInstance* ResolveInstance(int32_t value, CInstance* self, CInstance* other) {
    // The two special values come first because they are also below the limit and would otherwise
    // be looked up as objects.
    if (value == -1) return self;
    if (value == -2) return other;
    if (value < FIRST_INSTANCE_ID) {
        const ObjectDef* object = Object_Data(value);
        // An object without instances gives null, so the caller reports it just like an unknown
        // id.
        return object && object->instances.first ? object->instances.first->instance : nullptr;
    }
    return Instance_FindById(value);
}

// Resolves argument i and reports the number as the script passed it, so a -2 with no other
// instance reads "Unable to find instance: -2".
CInstance* InstanceOrReport(int argc, RValue* args, int i, CInstance* self, CInstance* other) {
    const int32_t value = ArgInt32(argc, args, i);
    CInstance* instance = ResolveInstance(value, self, other);
    if (!instance) {
        // The text takes 25 characters and an int32 at most 11, so 64 leaves room for the
        // terminator.
        char message[64];
        snprintf(message, sizeof message, "Unable to find instance: %d", value);
        PhysicsReport(message);
    }
    return instance;
}

// The instance's body when it lives in the world.
b2Body* BodyIn(const CInstance* instance, const CPhysicsWorld* world) {
    const CPhysicsObject* object = instance->physics_object;
    if (!object || !object->body) return nullptr;
    // With a null world the body counts whatever world it lives in, and the lack of a world is
    // reported by the caller's later check. With a world, a body from another one is treated as
    // missing.
    return !world || object->world == world ? object->body : nullptr;
}

// The two instances of the arguments and their bodies, each failure
// reported: a missing instance, a body missing (the kind's message where
// the room has a world). A body joined to itself is refused as well: the
// engine cannot hold such a joint.
struct JoinedBodies {
    // Stays null through FindBodies and is filled by WorldOrReport, so read it only after that has
    // succeeded.
    CPhysicsWorld* world = nullptr;
    b2Body* a = nullptr;
    b2Body* b = nullptr;
};

bool FindBodies(JoinedBodies& bodies, const char* noBody, int argc, RValue* args, CInstance* self, CInstance* other) {
    // Returning at the first missing instance keeps a call to one message, even when both
    // arguments are bad.
    CInstance* first = InstanceOrReport(argc, args, 0, self, other);
    if (!first) return false;
    CInstance* second = InstanceOrReport(argc, args, 1, self, other);
    if (!second) return false;
    // Serves only to filter the bodies and pick the message below; it is not stored in
    // bodies.world.
    CPhysicsWorld* world = PhysicsCurrentWorld();
    bodies.a = BodyIn(first, world);
    bodies.b = BodyIn(second, world);
    if (!bodies.a || !bodies.b) {
        PhysicsReport(world ? noBody : PHYSICS_NO_WORLD);
        return false;
    }
    // Catches two arguments that lead to one instance, such as -1 and the caller's own id.
    if (bodies.a == bodies.b) {
        PhysicsReport(SELF_JOINT);
        return false;
    }
    return true;
}

bool WorldOrReport(JoinedBodies& bodies) {
    bodies.world = PhysicsWorldOrReport(PHYSICS_NO_WORLD);
    return bodies.world != nullptr;
}

// The bodies and the world every kind but the gear needs.
bool Joinable(JoinedBodies& bodies, const char* noBody, int argc, RValue* args, CInstance* self, CInstance* other) {
    // The && stops at the first failure, so a missing instance is reported without a second
    // message about the world.
    return FindBodies(bodies, noBody, argc, args, self, other) && WorldOrReport(bodies);
}

// Reads the pair at i and i + 1. At scale 0.1, arguments 320 and 64 become the point (32, 6.4).
b2Vec2 ScaledPoint(int argc, RValue* args, int i, float scale) {
    return b2Vec2(ArgFloat(argc, args, i) * scale, ArgFloat(argc, args, i + 1) * scale);
}
// The unscaled pair, used for axes, where the direction is what counts, and for the pulley's body
// anchors.
b2Vec2 Point(int argc, RValue* args, int i) { return b2Vec2(ArgFloat(argc, args, i), ArgFloat(argc, args, i + 1)); }
// 90 degrees gives about 1.5708.
float Radians(float degrees) { return degrees * PI_SINGLE / 180.0f; }

// Reads the id without a check, so joint must not be null.
void Created(RValue& result, CPhysicsJoint* joint) { SetReal(result, joint->id); }

// Looks up the id in argument 0; null means the message is already out and the caller just stops.
CPhysicsJoint* JointOrReport(int argc, RValue* args) {
    CPhysicsJoint* joint = CPhysicsJoint::Find(ArgInt32(argc, args, 0));
    if (!joint) PhysicsReport(NO_JOINT);
    return joint;
}

}  // namespace

void F_PhysicsJointDistanceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    if (!Joinable(j, NO_BODY_DISTANCE, argc, args, self, other)) return;
    const float s = j.world->scale;
    b2DistanceJointDef def;
    // Both anchors are room points, which Initialize turns into local ones, taking their distance
    // as the joint's length. At scale 0.1, anchors (0, 0) and (30, 40) become (0, 0) and (3, 4), a
    // length of 5 metres.
    def.Initialize(j.a, j.b, ScaledPoint(argc, args, 2, s), ScaledPoint(argc, args, 4, s));
    def.collideConnected = ArgBool(argc, args, 6);
    Created(result, CPhysicsJoint::Create(j.world, def, JOINT_DISTANCE));
}

void F_PhysicsJointRopeCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    if (!Joinable(j, NO_BODY_ROPE, argc, args, self, other)) return;
    const float s = j.world->scale;
    // A rope is a distance joint with a range instead of a fixed length. Its fields are filled by
    // hand because Initialize would take the length from the present distance of the anchors, not
    // from argument 6.
    b2DistanceJointDef def;
    def.bodyA = j.a;
    def.bodyB = j.b;
    // b2MulT applies the inverse of the body's transform, which brings a world point into the
    // body's own frame, as the definition expects.
    def.localAnchorA = b2MulT(j.a->GetTransform(), ScaledPoint(argc, args, 2, s));
    def.localAnchorB = b2MulT(j.b->GetTransform(), ScaledPoint(argc, args, 4, s));
    def.maxLength = ArgFloat(argc, args, 6) * s;
    // Zero lets the anchors come together freely, so the rope can go slack. A length of 200 pixels
    // at scale 0.1 allows anything up to 20 metres.
    def.minLength = 0;
    def.length = def.maxLength;
    def.collideConnected = ArgBool(argc, args, 7);
    Created(result, CPhysicsJoint::Create(j.world, def, JOINT_ROPE));
}

void F_PhysicsJointRevoluteCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    if (!Joinable(j, NO_BODY_REVOLUTE, argc, args, self, other)) return;
    b2RevoluteJointDef def;
    // Initialize also stores the present angle between the bodies as the reference, so the limits
    // below count from the pose at creation: -45 and 45 degrees allow about 0.785 radians each
    // way.
    def.Initialize(j.a, j.b, ScaledPoint(argc, args, 2, j.world->scale));
    def.lowerAngle = Radians(ArgFloat(argc, args, 4));
    def.upperAngle = Radians(ArgFloat(argc, args, 5));
    def.enableLimit = ArgBool(argc, args, 6);
    def.maxMotorTorque = ArgFloat(argc, args, 7);
    def.motorSpeed = ArgFloat(argc, args, 8);
    def.enableMotor = ArgBool(argc, args, 9);
    def.collideConnected = ArgBool(argc, args, 10);
    Created(result, CPhysicsJoint::Create(j.world, def, JOINT_REVOLUTE));
}

void F_PhysicsJointPrismaticCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    if (!Joinable(j, NO_BODY_PRISMATIC, argc, args, self, other)) return;
    const float s = j.world->scale;
    b2PrismaticJointDef def;
    // The axis is a direction, which the joint normalises, so it is not scaled: (2, 0) acts like
    // (1, 0).
    def.Initialize(j.a, j.b, ScaledPoint(argc, args, 2, s), Point(argc, args, 4));
    // The engine ends the process on crossed (or undefined) translations.
    float lower = ArgFloat(argc, args, 6) * s, upper = ArgFloat(argc, args, 7) * s;
    // Undefined values must go before the min and max, since comparisons with them are false and
    // could let them through.
    if (std::isnan(lower)) lower = 0;
    if (std::isnan(upper)) upper = 0;
    // Sorting accepts limits in either order: 100 and -50 pixels at scale 0.1 become -5 to 10
    // metres.
    def.lowerTranslation = std::min(lower, upper);
    def.upperTranslation = std::max(lower, upper);
    def.enableLimit = ArgBool(argc, args, 8);
    def.maxMotorForce = ArgFloat(argc, args, 9);
    def.motorSpeed = ArgFloat(argc, args, 10);
    def.enableMotor = ArgBool(argc, args, 11);
    def.collideConnected = ArgBool(argc, args, 12);
    Created(result, CPhysicsJoint::Create(j.world, def, JOINT_PRISMATIC));
}

void F_PhysicsJointPulleyCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    if (!Joinable(j, NO_BODY_PULLEY, argc, args, self, other)) return;
    // The test below is written as a negated "greater than", so an undefined ratio fails it too.
    const float ratio = ArgFloat(argc, args, 10);
    // The engine ends the process on a ratio that is not above zero.
    if (!(ratio > b2_epsilon)) {
        PhysicsReport(BAD_PULLEY_RATIO);
        return;
    }
    const float s = j.world->scale;
    // The local anchors are metres in each body's frame.
    b2PulleyJointDef def;
    // Arguments 2 to 5 are the two fixed points in the room. The body anchors are local, but
    // Initialize wants world points, so GetWorldPoint converts them first.
    def.Initialize(j.a, j.b, ScaledPoint(argc, args, 2, s), ScaledPoint(argc, args, 4, s),
                   j.a->GetWorldPoint(Point(argc, args, 6)), j.b->GetWorldPoint(Point(argc, args, 8)), ratio);
    def.collideConnected = ArgBool(argc, args, 11);
    Created(result, CPhysicsJoint::Create(j.world, def, JOINT_PULLEY));
}

void F_PhysicsJointWheelCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    if (!Joinable(j, NO_BODY_PULLEY, argc, args, self, other)) return;
    b2WheelJointDef def;
    // Argument 4 starts the axis the wheel may slide along, a direction and so unscaled.
    def.Initialize(j.a, j.b, ScaledPoint(argc, args, 2, j.world->scale), Point(argc, args, 4));
    def.enableMotor = ArgBool(argc, args, 6);
    def.maxMotorTorque = ArgFloat(argc, args, 7);
    def.motorSpeed = ArgFloat(argc, args, 8);
    def.collideConnected = ArgBool(argc, args, 11);
    CPhysicsJoint* joint = CPhysicsJoint::Create(j.world, def, JOINT_WHEEL);
    // The spring is set through the finished joint rather than the definition, so this has to
    // follow Create.
    joint->SetSpring(ArgFloat(argc, args, 9), ArgFloat(argc, args, 10));
    Created(result, joint);
}

// Made only over two revolute or prismatic joints whose second bodies are
// dynamic (the engine ends the process on any other).
void F_PhysicsJointGearCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    // FindBodies alone is used here, so that unknown joint ids are reported before a missing
    // world.
    if (!FindBodies(j, NO_BODY_GEAR, argc, args, self, other)) return;
    CPhysicsJoint* first = CPhysicsJoint::Find(ArgInt32(argc, args, 2));
    CPhysicsJoint* second = CPhysicsJoint::Find(ArgInt32(argc, args, 3));
    if (!first || !second) {
        PhysicsReport(NO_JOINT);
        return;
    }
    // Must come before the lambda is called, because it compares each joint's world with j.world.
    if (!WorldOrReport(j)) return;
    // Tells whether a joint can drive the gear: the right kind, in the current world, with a
    // dynamic second body.
    auto turns = [&](const CPhysicsJoint* joint) {
        return (joint->kind == JOINT_REVOLUTE || joint->kind == JOINT_PRISMATIC) && joint->world == j.world &&
               joint->joint->GetBodyB()->GetType() == b2_dynamicBody;
    };
    // An unsuitable joint is refused without a message; the script sees just the -1.
    if (!turns(first) || !turns(second)) return;
    b2GearJointDef def;
    def.bodyA = j.a;
    def.bodyB = j.b;
    // The gear keeps pointers to both joints, so Box2D requires it to be destroyed before either
    // of them.
    def.joint1 = first->joint;
    def.joint2 = second->joint;
    def.ratio = ArgFloat(argc, args, 4);
    def.collideConnected = false;
    Created(result, CPhysicsJoint::Create(j.world, def, JOINT_GEAR));
}

void F_PhysicsJointWeldCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    if (!Joinable(j, NO_BODY_PULLEY, argc, args, self, other)) return;
    b2WeldJointDef def;
    def.Initialize(j.a, j.b, ScaledPoint(argc, args, 2, j.world->scale));
    // Must follow Initialize, which sets the reference angle from the present pose. The sign is
    // turned on the way in: 90 degrees becomes about -1.5708 radians.
    def.referenceAngle = -ArgFloat(argc, args, 4) * PI_SINGLE / 180.0f;
    def.collideConnected = ArgBool(argc, args, 7);
    CPhysicsJoint* joint = CPhysicsJoint::Create(j.world, def, JOINT_WELD);
    // Arguments 5 and 6 are the spring and go to the joint once it exists, while argument 7 was
    // already needed for the definition.
    joint->SetSpring(ArgFloat(argc, args, 5), ArgFloat(argc, args, 6));
    Created(result, joint);
}

void F_PhysicsJointFrictionCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    JoinedBodies j;
    if (!Joinable(j, NO_BODY_PULLEY, argc, args, self, other)) return;
    b2FrictionJointDef def;
    // One room point serves as the anchor on both bodies.
    def.Initialize(j.a, j.b, ScaledPoint(argc, args, 2, j.world->scale));
    // The engine ends the process on a negative or undefined limit.
    def.maxForce = PhysicsFixture_NonNegative(ArgFloat(argc, args, 4));
    def.maxTorque = PhysicsFixture_NonNegative(ArgFloat(argc, args, 5));
    def.collideConnected = ArgBool(argc, args, 6);
    Created(result, CPhysicsJoint::Create(j.world, def, JOINT_FRICTION));
}

void F_PhysicsJointEnableMotor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsJoint* joint = JointOrReport(argc, args)) joint->EnableMotor(ArgBool(argc, args, 1));
}

void F_PhysicsJointGetValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // An unknown joint reads as 0 here, not the -1 of the create calls.
    SetReal(result, 0);
    if (CPhysicsJoint* joint = JointOrReport(argc, args)) SetReal(result, joint->GetValue(ArgInt32(argc, args, 1)));
}

void F_PhysicsJointSetValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Argument 1 picks the field and argument 2 is its new value; the choice of field is left to
    // SetValue.
    if (CPhysicsJoint* joint = JointOrReport(argc, args))
        joint->SetValue(ArgInt32(argc, args, 1), ArgFloat(argc, args, 2));
}

void F_PhysicsJointDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The id is not looked up here but handed straight to Delete, and only when the room has a
    // world.
    if (PhysicsWorldOrReport(PHYSICS_NO_WORLD)) CPhysicsJoint::Delete(ArgInt32(argc, args, 0));
}

// The table is static, so the returned span stays valid after the call. The number after each
// function is one more than the highest argument index it reads: the wheel reads up to 11 and has
// 12. Keep it in step when a function gains an argument.
std::span<const BuiltinRow> PhysicsJointBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7, 1},
        {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8, 1},
        {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11, 1},
        {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13, 1},
        {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12, 1},
        {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12, 1},
        {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5, 1},
        {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8, 1},
        {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0},
        {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2, 1},
        {"physics_joint_get_value", F_PhysicsJointGetValue, 2, 1},
        {"physics_joint_set_value", F_PhysicsJointSetValue, 3, 1},
        {"physics_joint_delete", F_PhysicsJointDelete, 1, 1},
    };
    return rows;
}
