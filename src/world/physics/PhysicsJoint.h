// Joints between the bodies of two instances, each known to scripts by an id
// from one program-wide registry (ids count on across rooms and are never
// reused). Scripts read and change a joint through numbered fields in room
// units: pixels for lengths, degrees for the revolute limits.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// The kinds as scripts know them, numbered as the engine numbers its joint
// types. The engine has no rope joint: a rope is made as a distance joint
// that is free between nothing and its maximum length.
enum PhysicsJointKind : int32_t {
    JOINT_REVOLUTE = 1,
    JOINT_PRISMATIC = 2,
    JOINT_DISTANCE = 3,
    JOINT_PULLEY = 4,
    JOINT_GEAR = 6,
    JOINT_WHEEL = 7,
    JOINT_WELD = 8,
    JOINT_FRICTION = 9,
    JOINT_ROPE = 10,
};

// The field numbers scripts read and write (0 to 18 have named constants).
enum PhysicsJointField : int32_t {
    JOINT_FIELD_ANCHOR_1_X = 0,
    JOINT_FIELD_ANCHOR_1_Y = 1,
    JOINT_FIELD_ANCHOR_2_X = 2,
    JOINT_FIELD_ANCHOR_2_Y = 3,
    JOINT_FIELD_REACTION_FORCE_X = 4,
    JOINT_FIELD_REACTION_FORCE_Y = 5,
    JOINT_FIELD_REACTION_TORQUE = 6,
    JOINT_FIELD_MOTOR_SPEED = 7,
    JOINT_FIELD_ANGLE = 8,
    JOINT_FIELD_MOTOR_TORQUE = 9,
    JOINT_FIELD_MAX_MOTOR_TORQUE = 10,
    JOINT_FIELD_TRANSLATION = 11,
    JOINT_FIELD_SPEED = 12,
    JOINT_FIELD_MOTOR_FORCE = 13,
    JOINT_FIELD_MAX_MOTOR_FORCE = 14,
    JOINT_FIELD_LENGTH_1 = 15,
    JOINT_FIELD_LENGTH_2 = 16,
    JOINT_FIELD_DAMPING_RATIO = 17,
    JOINT_FIELD_FREQUENCY = 18,
    JOINT_FIELD_LOWER_ANGLE = 19,
    JOINT_FIELD_UPPER_ANGLE = 20,
    JOINT_FIELD_LIMIT_ENABLED = 21,
    JOINT_FIELD_MAX_LENGTH = 22,
    JOINT_FIELD_MAX_TORQUE = 23,
    JOINT_FIELD_MAX_FORCE = 24,
};

class CPhysicsJoint {
public:
    // Wakes both bodies, makes the engine joint in the world and enters it
    // under the next id. A rope is given as a distance definition whose
    // maximum length is the rope's.
    static CPhysicsJoint* Create(CPhysicsWorld* world, const b2JointDef& definition, int32_t kind);
    static CPhysicsJoint* Find(int32_t id);
    // The record of an engine joint; null for a joint made elsewhere.
    static CPhysicsJoint* FindByJoint(const b2Joint* joint);
    // Destroys the joint in its world and forgets it, gear joints that turn
    // with it first (the engine would leave them pointing at it). False for
    // an id that names no joint.
    static bool Delete(int32_t id);
    // Every joint attached to the body, before the body goes.
    static void DeleteAttached(b2Body* body);
    // Every joint of the world, before the world goes.
    static void DeleteAll(CPhysicsWorld* world);
    // Program exit: the records still held (their worlds are gone).
    static void FreeAll();

    // A field's value in room units; 0 for a field the kind does not have.
    double GetValue(int32_t field) const;
    // Changes a field the kind can change; others are ignored.
    void SetValue(int32_t field, float value);
    // Revolute, prismatic and wheel joints: wakes the bodies and switches
    // the motor.
    void EnableMotor(bool enable);
    // Springs of distance, wheel and weld joints, as a frequency in hertz and
    // a damping ratio (the engine takes the stiffness and damping they give
    // for the bodies' masses); a frequency of 0 makes a distance or weld
    // joint rigid.
    void SetSpring(float frequencyHz, float ratio);

    CPhysicsWorld* world;
    b2Joint* joint;
    int32_t id;
    int32_t kind;
    float frequency = 0;
    float dampingRatio = 0;

private:
    CPhysicsJoint(CPhysicsWorld* owner, b2Joint* made, int32_t madeId, int32_t madeKind)
        : world(owner), joint(made), id(madeId), kind(madeKind) {}
    void WakeBodies();
    void SetRevoluteLimit(bool lower, float degrees);
};
