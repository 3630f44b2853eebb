/*
 * Ties each Box2D joint to a record that scripts reach by id, and turns numbered field reads and
 * writes into calls on the matching Box2D joint class. Creation links both ways: the record holds
 * the engine joint, and the joint's user data points back to the record. Removal can therefore
 * start from an id, a body or a whole world and still free both halves. The record's kind selects
 * the cast, so it has to agree with the real type of the joint. Lengths pass through the world's
 * scale, and spring settings are kept in the record because the engine stores only the stiffness
 * and damping derived from them.
 */
#include "world/physics/PhysicsJoint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/PhysicsIdTable.h"
#include "world/physics/Physics_World.h"

namespace {

constexpr float PI_SINGLE = 3.1415927410125732f;

using JointRecord = PhysicsIdTable<CPhysicsJoint, 512>;
// The registry is built on the first call and shared by all worlds, so an id alone finds a joint
// whichever world holds it.
JointRecord& Joints() { return JointRecord::Get(); }
Hash<CPhysicsJoint>& Table() { return Joints().table; }

float Degrees(float radians) { return radians * 180.0f / PI_SINGLE; }
float Radians(float degrees) { return degrees * PI_SINGLE / 180.0f; }

// A distance joint with a spring is free to stretch (the spring pulls it to
// its length); without one it holds exactly its length.
void ShapeDistance(b2DistanceJoint* distance, bool spring) {
    // The maximum is opened first because Box2D clamps a new minimum to the current maximum. Going
    // from a rigid 1 m to a rigid 3 m, the old maximum of 1 would otherwise hold the minimum at 1.
    distance->SetMaxLength(b2_maxFloat);
    distance->SetMinLength(spring ? 0.0f : distance->GetLength());
    // Minimum and maximum now both equal the length, which leaves the joint no room to move.
    if (!spring) distance->SetMaxLength(distance->GetLength());
}

// Gear joints that turn with the joint, which must go before it does.
std::vector<b2Joint*> GearsTurning(const b2Joint* joint, b2World* engine) {
    // The gears are gathered before any is destroyed, since destroying a joint during the walk
    // would free the node the loop steps from.
    std::vector<b2Joint*> gears;
    for (b2Joint* j = engine->GetJointList(); j; j = j->GetNext()) {
        if (j->GetType() != e_gearJoint) continue;
        auto* gear = static_cast<b2GearJoint*>(j);
        // A gear joint refers to two other joints, and losing either one is enough to make it
        // invalid.
        if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) gears.push_back(j);
    }
    return gears;
}

// Removes an engine joint through its record when it has one.
void DeleteJoint(b2World* engine, b2Joint* joint) {
    // Going through the record frees it and its table entry as well; destroying only the engine
    // joint would leave an id that leads to a freed joint.
    if (CPhysicsJoint* record = CPhysicsJoint::FindByJoint(joint)) CPhysicsJoint::Delete(record->id);
    else engine->DestroyJoint(joint);
}

}  // namespace

// ---- The registry ----

CPhysicsJoint* CPhysicsJoint::Create(CPhysicsWorld* world, const b2JointDef& definition, int32_t kind) {
    definition.bodyA->SetAwake(true);
    definition.bodyB->SetAwake(true);
    b2Joint* joint = world->world->CreateJoint(&definition);
    // The counter is raised before use, so the first id is 1 and 0 never names a joint made here.
    auto* record = new CPhysicsJoint(world, joint, ++Joints().lastId, kind);
    // This back pointer is what FindByJoint reads. It is set after CreateJoint because the record
    // needs the finished joint first.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    Table().Insert(record->id, record);
    return record;
}

CPhysicsJoint* CPhysicsJoint::Find(int32_t id) { return Table().Find(id); }

CPhysicsJoint* CPhysicsJoint::FindByJoint(const b2Joint* joint) {
    // The user data is taken as a record only if that record points back to the same joint; empty
    // user data gives null. The const_cast is there because GetUserData is not a const method, and
    // nothing is changed through it.
    auto* record = reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
    return record && record->joint == joint ? record : nullptr;
}

bool CPhysicsJoint::Delete(int32_t id) {
    CPhysicsJoint* record = Find(id);
    if (!record) return false;
    b2World* engine = record->world->world;
    // Deleting a gear comes back into this method, but the recursion ends there: Box2D gears join
    // only revolute and prismatic joints, so no gear turns with another gear.
    for (b2Joint* gear : GearsTurning(record->joint, engine)) DeleteJoint(engine, gear);
    // The table lets go of the entry but keeps the record alive, because the next line still needs
    // its joint pointer. The record is freed last.
    Table().Delete(id, HASH_KEEP_VALUE);
    engine->DestroyJoint(record->joint);
    delete record;
    return true;
}

// Takes the head of the body's joint list afresh each time. One deletion can also remove gear
// joints from the same list, so a saved next pointer could already be freed.
void CPhysicsJoint::DeleteAttached(b2Body* body) {
    while (b2JointEdge* edge = body->GetJointList()) DeleteJoint(body->GetWorld(), edge->joint);
}

// Restarts from the head of the world's list for the same reason, and also destroys joints that
// have no record.
void CPhysicsJoint::DeleteAll(CPhysicsWorld* world) {
    while (b2Joint* joint = world->world->GetJointList()) DeleteJoint(world->world, joint);
}

// Deletes the records without touching their engine joints, which went with their worlds, and sets
// the id counter back to 0.
void CPhysicsJoint::FreeAll() { Joints().FreeAll(); }

// ---- Fields ----

void CPhysicsJoint::WakeBodies() {
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

double CPhysicsJoint::GetValue(int32_t field) const {
    // The scale is metres per pixel, so dividing by it gives pixels: at 0.1, a length of 2 m reads
    // as 20.
    const float s = world->scale;
    // The engine keeps impulses per step and multiplies them by steps per second to give a force:
    // an impulse of 0.5 at 60 updates a second reads as 30.
    const float inverseStep = (float)world->updateSpeed;
    // These fields exist on the b2Joint base class, so they are answered for every kind before any
    // cast is chosen.
    switch (field) {
        case JOINT_FIELD_ANCHOR_1_X: return joint->GetAnchorA().x / s;
        case JOINT_FIELD_ANCHOR_1_Y: return joint->GetAnchorA().y / s;
        case JOINT_FIELD_ANCHOR_2_X: return joint->GetAnchorB().x / s;
        case JOINT_FIELD_ANCHOR_2_Y: return joint->GetAnchorB().y / s;
        case JOINT_FIELD_REACTION_FORCE_X: return joint->GetReactionForce(inverseStep).x;
        case JOINT_FIELD_REACTION_FORCE_Y: return joint->GetReactionForce(inverseStep).y;
        case JOINT_FIELD_REACTION_TORQUE: return joint->GetReactionTorque(inverseStep);
        default: break;
    }
    switch (kind) {
        case JOINT_REVOLUTE: {
            const auto* r = static_cast<const b2RevoluteJoint*>(joint);
            switch (field) {
                case JOINT_FIELD_MOTOR_SPEED: return r->GetMotorSpeed();
                case JOINT_FIELD_ANGLE: return r->GetJointAngle();
                case JOINT_FIELD_MOTOR_TORQUE: return r->GetMotorTorque(inverseStep);
                case JOINT_FIELD_MAX_MOTOR_TORQUE: return r->GetMaxMotorTorque();
                case JOINT_FIELD_LOWER_ANGLE: return Degrees(r->GetLowerLimit());
                case JOINT_FIELD_UPPER_ANGLE: return Degrees(r->GetUpperLimit());
                case JOINT_FIELD_LIMIT_ENABLED: return r->IsLimitEnabled() ? 1 : 0;
                default: return 0;
            }
        }
        case JOINT_PRISMATIC: {
            const auto* p = static_cast<const b2PrismaticJoint*>(joint);
            switch (field) {
                case JOINT_FIELD_MOTOR_SPEED: return p->GetMotorSpeed();
                case JOINT_FIELD_TRANSLATION: return p->GetJointTranslation() / s;
                case JOINT_FIELD_SPEED: return p->GetJointSpeed();
                case JOINT_FIELD_MOTOR_FORCE: return p->GetMotorForce(inverseStep);
                case JOINT_FIELD_MAX_MOTOR_FORCE: return p->GetMaxMotorForce();
                default: return 0;
            }
        }
        case JOINT_WHEEL: {
            const auto* w = static_cast<const b2WheelJoint*>(joint);
            switch (field) {
                case JOINT_FIELD_MOTOR_SPEED: return w->GetMotorSpeed();
                case JOINT_FIELD_MOTOR_TORQUE: return w->GetMotorTorque(inverseStep);
                case JOINT_FIELD_MAX_MOTOR_TORQUE: return w->GetMaxMotorTorque();
                case JOINT_FIELD_TRANSLATION: return w->GetJointTranslation() / s;
                // A wheel's speed is its turning speed against the body it hangs on.
                case JOINT_FIELD_SPEED: return w->GetJointAngularSpeed();
                // Damping ratio and frequency come from the record, so scripts read back the
                // numbers they set and not the stiffness made from them.
                case JOINT_FIELD_DAMPING_RATIO: return dampingRatio;
                case JOINT_FIELD_FREQUENCY: return frequency;
                default: return 0;
            }
        }
        case JOINT_DISTANCE:
            switch (field) {
                case JOINT_FIELD_LENGTH_1: return static_cast<const b2DistanceJoint*>(joint)->GetLength() / s;
                case JOINT_FIELD_DAMPING_RATIO: return dampingRatio;
                case JOINT_FIELD_FREQUENCY: return frequency;
                default: return 0;
            }
        case JOINT_PULLEY:
            if (field == JOINT_FIELD_LENGTH_1) return static_cast<const b2PulleyJoint*>(joint)->GetLengthA() / s;
            if (field == JOINT_FIELD_LENGTH_2) return static_cast<const b2PulleyJoint*>(joint)->GetLengthB() / s;
            return 0;
        case JOINT_WELD:
            // For a weld this is the reference angle fixed in the joint, not the angle the bodies
            // have at the moment.
            if (field == JOINT_FIELD_ANGLE) return static_cast<const b2WeldJoint*>(joint)->GetReferenceAngle();
            if (field == JOINT_FIELD_DAMPING_RATIO) return dampingRatio;
            if (field == JOINT_FIELD_FREQUENCY) return frequency;
            return 0;
        case JOINT_ROPE:
            // A rope is a b2DistanceJoint underneath, hence the cast.
            if (field == JOINT_FIELD_MAX_LENGTH) return static_cast<const b2DistanceJoint*>(joint)->GetMaxLength() / s;
            return 0;
        case JOINT_FRICTION:
            if (field == JOINT_FIELD_MAX_TORQUE) return static_cast<const b2FrictionJoint*>(joint)->GetMaxTorque();
            if (field == JOINT_FIELD_MAX_FORCE) return static_cast<const b2FrictionJoint*>(joint)->GetMaxForce();
            return 0;
        default: return 0;
    }
}

void CPhysicsJoint::SetValue(int32_t field, float value) {
    const float s = world->scale;
    if (field == JOINT_FIELD_MOTOR_SPEED && (kind == JOINT_REVOLUTE || kind == JOINT_PRISMATIC || kind == JOINT_WHEEL)) {
        // Both bodies are woken even when the new speed equals the old one.
        WakeBodies();
        if (kind == JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(joint)->SetMotorSpeed(value);
        else if (kind == JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value);
        else static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value);
        return;
    }
    if (kind == JOINT_DISTANCE || kind == JOINT_WHEEL || kind == JOINT_WELD) {
        // Stiffness and damping depend on both settings together, so changing one passes the
        // stored value of the other along with it.
        if (field == JOINT_FIELD_DAMPING_RATIO) return SetSpring(frequency, value);
        if (field == JOINT_FIELD_FREQUENCY) return SetSpring(value, dampingRatio);
    }
    switch (kind) {
        case JOINT_REVOLUTE: {
            auto* r = static_cast<b2RevoluteJoint*>(joint);
            if (field == JOINT_FIELD_MAX_MOTOR_TORQUE) r->SetMaxMotorTorque(value);
            else if (field == JOINT_FIELD_LOWER_ANGLE) SetRevoluteLimit(true, value);
            else if (field == JOINT_FIELD_UPPER_ANGLE) SetRevoluteLimit(false, value);
            else if (field == JOINT_FIELD_LIMIT_ENABLED) r->EnableLimit(value > 0.5f);
            return;
        }
        case JOINT_PRISMATIC:
            if (field == JOINT_FIELD_MAX_MOTOR_FORCE) static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
            return;
        case JOINT_WHEEL:
            if (field == JOINT_FIELD_MAX_MOTOR_TORQUE) static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
            return;
        case JOINT_DISTANCE:
            if (field == JOINT_FIELD_LENGTH_1) {
                auto* distance = static_cast<b2DistanceJoint*>(joint);
                distance->SetLength(value * s);
                // The limits still describe the old length and must be set again. A stiffness
                // above 0 tells that the joint has a spring and should stay free to stretch.
                ShapeDistance(distance, distance->GetStiffness() > 0);
            }
            return;
        case JOINT_ROPE:
            if (field == JOINT_FIELD_MAX_LENGTH) static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value * s);
            return;
        case JOINT_FRICTION:
            // The engine ends the process on a negative or undefined limit.
            if (field == JOINT_FIELD_MAX_TORQUE)
                static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(PhysicsFixture_NonNegative(value));
            else if (field == JOINT_FIELD_MAX_FORCE)
                static_cast<b2FrictionJoint*>(joint)->SetMaxForce(PhysicsFixture_NonNegative(value));
            return;
        default: return;
    }
}

// A lower limit raised past the upper one takes the upper along (and the
// other way round): the engine ends the process on crossed limits.
void CPhysicsJoint::SetRevoluteLimit(bool lower, float degrees) {
    const float radians = Radians(degrees);
    // A not-a-number would get through the ordering below, since comparisons with it are false, so
    // the old limits are kept instead.
    if (std::isnan(radians)) return;
    auto* revolute = static_cast<b2RevoluteJoint*>(joint);
    float low = revolute->GetLowerLimit(), high = revolute->GetUpperLimit();
    // With limits of 10 and 45 degrees, a lower limit of 60 gives 60 and 60. With 0 and 90, an
    // upper limit of -30 gives -30 and -30.
    if (lower) {
        low = radians;
        high = std::max(high, low);
    } else {
        high = radians;
        low = std::min(low, high);
    }
    revolute->SetLimits(low, high);
}

void CPhysicsJoint::EnableMotor(bool enable) {
    // Other kinds leave before the casts below, and their bodies are not woken.
    if (kind != JOINT_REVOLUTE && kind != JOINT_PRISMATIC && kind != JOINT_WHEEL) return;
    WakeBodies();
    if (kind == JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(enable);
    else if (kind == JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(enable);
    else static_cast<b2WheelJoint*>(joint)->EnableMotor(enable);
}

void CPhysicsJoint::SetSpring(float frequencyHz, float ratio) {
    // Both settings are recorded before the kind is looked at, and replace the earlier pair
    // together.
    frequency = frequencyHz;
    dampingRatio = ratio;
    float stiffness = 0, damping = 0;
    b2Body* a = joint->GetBodyA();
    b2Body* b = joint->GetBodyB();
    switch (kind) {
        case JOINT_DISTANCE: {
            // Box2D works from the combined mass of the two bodies. Two bodies of 2 kg count as 1
            // kg, so 1 Hz with a ratio of 0.5 gives a stiffness of about 39.5 and a damping of
            // about 6.28. The result is worked out only here, so a later change of mass does not
            // alter the spring until it is set again.
            b2LinearStiffness(stiffness, damping, frequencyHz, ratio, a, b);
            auto* distance = static_cast<b2DistanceJoint*>(joint);
            distance->SetStiffness(stiffness);
            distance->SetDamping(damping);
            // A frequency of 0 gives a stiffness of 0, which fixes the joint at its length; a
            // positive stiffness opens the limits for the spring.
            ShapeDistance(distance, stiffness > 0);
            return;
        }
        case JOINT_WHEEL:
            b2LinearStiffness(stiffness, damping, frequencyHz, ratio, a, b);
            static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
            static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
            return;
        case JOINT_WELD:
            // A weld's spring resists turning, so this form uses the bodies' rotational inertia in
            // place of their mass.
            b2AngularStiffness(stiffness, damping, frequencyHz, ratio, a, b);
            static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
            static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
            return;
        default: return;
    }
}
