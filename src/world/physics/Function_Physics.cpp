// Physics built-ins. Each works on the current room's world; positions,
// lengths and radii cross in pixels (times the world's scale inward), angles
// in degrees, forces, impulses, torques and masses unscaled.

#include <box2d/box2d.h>

#include "base/Error.h"
#include "base/GameSpeed.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "base/Timing.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/physics/BuiltinTables.h"
#include "world/physics/PhysicsDebugRender.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/Function_PhysicsJoint.h"
#include "world/physics/Function_PhysicsParticle.h"
#include "world/physics/PhysicsObject.h"
#include "world/physics/Physics_BuiltinSupport.h"
#include "world/physics/Physics_World.h"

namespace {

// Implements the script functions that create a room's physics world, describe fixtures, bind them
// to instances and act on the resulting bodies. A handler first resolves what it needs, a world, a
// fixture by id or the body of the calling instance, through helpers that report a missing one and
// return null, and then it ends without effect. Otherwise it converts its arguments and forwards
// them to the physics classes. A script creates the world first, then a fixture with its shape and
// properties, and binds it, after which the body functions have something to work on.
// PhysicsBuiltinRows at the end ties the script names to the handlers.
constexpr float PI_SINGLE = 3.1415927410125732f;
constexpr const char* NO_ROOM = "No room is available to create a physics world for";
constexpr const char* NO_WORLD = PHYSICS_NO_WORLD;
constexpr const char* NO_FIXTURE = "The physics fixture does not exist";
// Shared by binding and by removing a fixture, the two operations that use this text for a missing
// world.
constexpr const char* NO_BIND_WORLD = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* NO_BODY = "The instance does not have an associated physics representation";
// Reported whenever AddPoint refuses a point, so one text covers several possible reasons.
constexpr const char* BAD_POINT =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// The world, or null after reporting which of room and world is missing.
CPhysicsWorld* WorldOrReport() {
    // The room is tested before its world is read, since the world pointer lives in the room.
    if (!g_pCurrentRoom) {
        PhysicsReport(NO_ROOM);
        return nullptr;
    }
    // There is no return here on purpose of the flow: a missing world is reported and the null
    // pointer is then returned by the line below.
    if (!g_pCurrentRoom->physicsWorld) PhysicsReport(NO_WORLD);
    return g_pCurrentRoom->physicsWorld;
}

// Only with a current room.
int32_t RoomUpdateSpeed() { return TruncToInt32(GameSpeed_FramesPerSecond(0)); }

// ---- World ----

void F_PhysicsWorldCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The room must exist before anything else, both to hold the world and because RoomUpdateSpeed
    // relies on it.
    if (!g_pCurrentRoom) {
        PhysicsReport(NO_ROOM);
        return;
    }
    const float scale = ArgFloat(argc, args, 0);
    // A second call in the same room keeps the existing world and adjusts it. Its gravity,
    // iterations and pause state are left alone, and nothing here rescales what it already
    // contains.
    if (CPhysicsWorld* world = g_pCurrentRoom->physicsWorld) {
        world->scale = scale;
        // This overwrites a speed set earlier through physics_world_update_speed with the one
        // derived from the game speed.
        world->updateSpeed = RoomUpdateSpeed();
        return;
    }
    // The new world is stored in the room, which is where the other functions look for it.
    g_pCurrentRoom->physicsWorld = new CPhysicsWorld(scale, RoomUpdateSpeed());
}

// Both gravity components are passed on without the pixel scale.
void F_PhysicsWorldGravity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsWorld* world = WorldOrReport()) world->SetGravity(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1));
}

// Replaces the speed that physics_world_create took from the game speed, so it has to be called
// after it.
void F_PhysicsWorldUpdateSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsWorld* world = WorldOrReport()) world->updateSpeed = ArgInt32(argc, args, 0);
}

// Needs an existing world. Unlike the update speed, this value survives a repeated
// physics_world_create.
void F_PhysicsWorldUpdateIterations(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsWorld* world = WorldOrReport()) world->iterations = ArgInt32(argc, args, 0);
}

void F_PhysicsPauseEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* world = PhysicsCurrentWorld();
    // A missing world is reported here with a text that names the function, instead of through
    // WorldOrReport.
    if (!world) {
        PhysicsReport("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    world->paused = ArgBool(argc, args, 0);
}

// ---- Fixture definitions ----

CPhysicsFixture* FixtureOrReport(int argc, RValue* args) {
    // The fixture id is taken from the first argument, so functions that use this helper find
    // their own values from argument 1 onward.
    CPhysicsFixture* fixture = CPhysicsFixture::Find(ArgInt32(argc, args, 0));
    if (!fixture) PhysicsReport(NO_FIXTURE);
    return fixture;
}

// The fixture and the scale of the room's world, both reported when missing.
CPhysicsFixture* FixtureAndScale(int argc, RValue* args, float& scale) {
    // The fixture is checked before the world, so a call that lacks both gives one report. The
    // scale is written only on success, and callers must not use it when null comes back.
    CPhysicsFixture* fixture = FixtureOrReport(argc, args);
    if (!fixture) return nullptr;
    CPhysicsWorld* world = PhysicsWorldOrReport(NO_WORLD);
    if (!world) return nullptr;
    scale = world->scale;
    return fixture;
}

void F_PhysicsFixtureCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Scripts hold a fixture by this id, which the later calls turn back into the object with
    // CPhysicsFixture::Find.
    SetReal(result, CPhysicsFixture::Create()->id);
}

// Takes no value besides the id: calling it switches the flag on, and no function in this table
// switches it off.
void F_PhysicsFixtureSetKinematic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->kinematic = 1;
}
// Box2D keeps the awake state, the kinematic type and the damping on bodies, not on fixtures. That
// is why these values sit beside the Box2D definition in the fixture object and not inside it.
void F_PhysicsFixtureSetAwake(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->awake = ArgBool(argc, args, 1);
}
// Changes the fixture's definition. physics_set_density is the function that addresses a fixture
// on a body, by its index.
void F_PhysicsFixtureSetDensity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->definition.density = ArgFloat(argc, args, 1);
}
void F_PhysicsFixtureSetRestitution(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->definition.restitution = ArgFloat(argc, args, 1);
}
void F_PhysicsFixtureSetFriction(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->definition.friction = ArgFloat(argc, args, 1);
}
// Box2D stores the group in 16 bits, so useful values run from -32768 to 32767. Fixtures sharing a
// positive group always collide and those sharing a negative group never do, so the sign matters.
void F_PhysicsFixtureSetCollisionGroup(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args))
        f->definition.filter.groupIndex = (int16_t)ArgInt32(argc, args, 1);
}
// In Box2D a sensor detects overlaps but produces no collision response.
void F_PhysicsFixtureSetSensor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->definition.isSensor = ArgBool(argc, args, 1);
}
void F_PhysicsFixtureSetLinearDamping(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->linearDamping = ArgFloat(argc, args, 1);
}
void F_PhysicsFixtureSetAngularDamping(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->angularDamping = ArgFloat(argc, args, 1);
}

void F_PhysicsFixtureSetCircleShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    float scale = 0;
    if (CPhysicsFixture* f = FixtureAndScale(argc, args, scale)) f->SetCircleShape(ArgFloat(argc, args, 1) * scale);
}
void F_PhysicsFixtureSetBoxShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    float scale = 0;
    if (CPhysicsFixture* f = FixtureAndScale(argc, args, scale))
        f->SetBoxShape(ArgFloat(argc, args, 1) * scale, ArgFloat(argc, args, 2) * scale);
}
// The four numbers are the coordinates of the edge, and each is scaled in the same way.
void F_PhysicsFixtureSetEdgeShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    float scale = 0;
    if (CPhysicsFixture* f = FixtureAndScale(argc, args, scale))
        f->SetEdgeShape(ArgFloat(argc, args, 1) * scale, ArgFloat(argc, args, 2) * scale,
                        ArgFloat(argc, args, 3) * scale, ArgFloat(argc, args, 4) * scale);
}
// No lengths are involved yet, so no world is needed. The corners follow through
// physics_fixture_add_point, which does need one.
void F_PhysicsFixtureSetPolygonShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->SetPolygonShape();
}
void F_PhysicsFixtureSetChainShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsFixture* f = FixtureOrReport(argc, args)) f->SetChainShape(ArgBool(argc, args, 1));
}
// The point is scaled with the world's current scale at the time of the call, so a later change of
// scale does not affect it here.
void F_PhysicsFixtureAddPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    float scale = 0;
    CPhysicsFixture* f = FixtureAndScale(argc, args, scale);
    // The null test comes first, so a missing fixture or world gives just its own report and not
    // the one about a bad point.
    if (f && !f->AddPoint(ArgFloat(argc, args, 1) * scale, ArgFloat(argc, args, 2) * scale)) PhysicsReport(BAD_POINT);
}

// Binds to every live instance of the target; the index for the last one.
void Bind(RValue& result, CInstance* self, int argc, RValue* args, float ox, float oy) {
    // Set before the checks, so that each early return leaves -1 as the result.
    SetReal(result, -1);
    CPhysicsFixture* fixture = FixtureOrReport(argc, args);
    if (!fixture) return;
    CPhysicsWorld* world = PhysicsWorldOrReport(NO_BIND_WORLD);
    if (!world) return;
    InstanceIterator it;
    // Self is passed in both instance places here, while the overlap test and the fixture removal
    // pass other in the second.
    it.Init(ArgInt32(argc, args, 1), self, self);
    int32_t index = -1;
    for (CInstance* inst = it.Current(); inst; it.Next(), inst = it.Current()) {
        // Destroyed and deactivated instances are passed over and do not affect the result.
        if (inst->destroyed || inst->deactivated) continue;
        // Each bind replaces the previous index. If three instances yield 0, 0 and 2, the script
        // gets 2, which need not be valid for the first two.
        index = world->BindFixture(fixture, inst, ox, oy);
    }
    // Still -1 if no live instance matched the target.
    SetReal(result, index);
}

void F_PhysicsFixtureBind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Bind(result, self, argc, args, 0, 0);
}
// The two offsets go to BindFixture as the script gave them, without the multiplication by the
// scale that point coordinates get elsewhere here.
void F_PhysicsFixtureBindExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Bind(result, self, argc, args, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3));
}
// Hands the id straight to CPhysicsFixture, without the lookup and report that the other fixture
// functions use.
void F_PhysicsFixtureDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsFixture::Delete(ArgInt32(argc, args, 0));
}

// ---- Bodies ----

CPhysicsObject* BodyOrReport(CInstance* self) {
    CPhysicsObject* object = self ? self->physics_object : nullptr;
    // A missing instance, an instance without a physics object and an object without a body all
    // end in the same report, so callers get either null or an object whose body exists.
    if (!object || !object->body) {
        PhysicsReport(NO_BODY);
        return nullptr;
    }
    return object;
}

// Self's body and the room world's scale, each reported when missing.
CPhysicsObject* BodyAndScale(CInstance* self, float& scale) {
    // The body is checked first, so a call that lacks both body and world reports the body alone.
    // As in FixtureAndScale, the scale is set only on success.
    CPhysicsObject* object = BodyOrReport(self);
    if (!object) return nullptr;
    CPhysicsWorld* world = PhysicsWorldOrReport(NO_WORLD);
    if (!world) return nullptr;
    scale = world->scale;
    return object;
}

using PointVectorOperation = void (CPhysicsObject::*)(float, float, float, float);
// Shared by the four force and impulse functions, which differ in the member function they pass.
// Only the point is scaled: at a scale of 0.1, point (100, 50) with vector (0, 10) arrives as (10,
// 5) and (0, 10).
void ScaledPointAndVector(CInstance* self, int argc, RValue* args, PointVectorOperation operation) {
    float scale = 0;
    CPhysicsObject* object = BodyAndScale(self, scale);
    if (!object) return;
    (object->*operation)(ArgFloat(argc, args, 0) * scale, ArgFloat(argc, args, 1) * scale, ArgFloat(argc, args, 2),
                         ArgFloat(argc, args, 3));
}

void F_PhysicsApplyForce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ScaledPointAndVector(self, argc, args, &CPhysicsObject::ApplyForce);
}
void F_PhysicsApplyImpulse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ScaledPointAndVector(self, argc, args, &CPhysicsObject::ApplyImpulse);
}
void F_PhysicsApplyLocalForce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ScaledPointAndVector(self, argc, args, &CPhysicsObject::ApplyLocalForce);
}
void F_PhysicsApplyLocalImpulse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ScaledPointAndVector(self, argc, args, &CPhysicsObject::ApplyLocalImpulse);
}
// A torque has no point of application, so no scale is needed and the body alone is enough.
void F_PhysicsApplyTorque(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CPhysicsObject* object = BodyOrReport(self)) object->ApplyTorque(ArgFloat(argc, args, 0));
}
// Also requires the room's world, because it goes through BodyAndScale, but the impulse itself is
// passed unscaled.
void F_PhysicsApplyAngularImpulse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    float scale = 0;
    if (CPhysicsObject* object = BodyAndScale(self, scale)) object->ApplyAngularImpulse(ArgFloat(argc, args, 0));
}
void F_PhysicsMassProperties(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    float scale = 0;
    CPhysicsObject* object = BodyAndScale(self, scale);
    if (!object) return;
    // The second and third arguments are the centre of mass and are lengths, so they are scaled.
    // The mass and the last argument, the rotational inertia, are not.
    object->SetMassData(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1) * scale, ArgFloat(argc, args, 2) * scale,
                        ArgFloat(argc, args, 3));
}

void F_PhysicsTestOverlap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The result starts as 0, so a missing body or world reads the same as no overlap.
    SetReal(result, 0);
    CPhysicsObject* object = BodyOrReport(self);
    if (!object) return;
    int32_t target = ArgInt32(argc, args, 3);
    // A target of -1 means the calling instance. Self can be dereferenced here because
    // BodyOrReport has already turned away a null one.
    if (target == -1) target = self->id;
    CPhysicsWorld* world = PhysicsWorldOrReport(NO_WORLD);
    if (!world) return;
    const float x = ArgFloat(argc, args, 0) * world->scale;
    const float y = ArgFloat(argc, args, 1) * world->scale;
    // Degrees become radians: 90 gives about 1.5708. The sign is kept as the script passed it.
    const float angle = ArgFloat(argc, args, 2) * PI_SINGLE / 180.0f;
    InstanceIterator it;
    it.Init(target, self, other);
    for (CInstance* inst = it.Current(); inst; it.Next(), inst = it.Current()) {
        if (inst->destroyed || inst->deactivated) continue;
        // The first overlapping instance settles the answer, so the rest are not tested.
        if (object->TestOverlap(inst, x, y, angle)) {
            SetReal(result, 1);
            return;
        }
    }
}

void F_PhysicsRemoveFixture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    // The world is only checked for existence, as the removal itself goes through the instance's
    // own physics object.
    if (!PhysicsWorldOrReport(NO_BIND_WORLD)) return;
    const int32_t index = ArgInt32(argc, args, 1);
    InstanceIterator it;
    it.Init(ArgInt32(argc, args, 0), self, other);
    for (CInstance* inst = it.Current(); inst; it.Next(), inst = it.Current()) {
        // Instances without a body are skipped without a report, since a target may match some
        // that were never bound.
        if (inst->destroyed || inst->deactivated || !inst->physics_object || !inst->physics_object->body) continue;
        // The result belongs to the last instance handled: if the first removal succeeds and the
        // second fails, the script gets 0. It stays -1 when no matching instance had a body.
        SetReal(result, inst->physics_object->RemoveFixture(index) ? 1 : 0);
    }
}

using FixtureGetter = float (CPhysicsObject::*)(int32_t) const;
// Returns -1 when the instance has no body. The index in argument 0 goes to the getter unchanged.
void GetMaterial(RValue& result, CInstance* self, int argc, RValue* args, FixtureGetter getter) {
    SetReal(result, -1);
    if (CPhysicsObject* object = BodyOrReport(self)) SetReal(result, (object->*getter)(ArgInt32(argc, args, 0)));
}
using FixtureSetter = void (CPhysicsObject::*)(int32_t, float);
// The result is 0 whether or not a body was found, so a script cannot read success from it.
void SetMaterial(RValue& result, CInstance* self, int argc, RValue* args, FixtureSetter setter) {
    SetReal(result, 0);
    if (CPhysicsObject* object = BodyOrReport(self)) (object->*setter)(ArgInt32(argc, args, 0), ArgFloat(argc, args, 1));
}

void F_PhysicsGetFriction(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GetMaterial(result, self, argc, args, &CPhysicsObject::GetFriction);
}
void F_PhysicsGetDensity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GetMaterial(result, self, argc, args, &CPhysicsObject::GetDensity);
}
void F_PhysicsGetRestitution(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GetMaterial(result, self, argc, args, &CPhysicsObject::GetRestitution);
}
void F_PhysicsSetFriction(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetMaterial(result, self, argc, args, &CPhysicsObject::SetFriction);
}
void F_PhysicsSetDensity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetMaterial(result, self, argc, args, &CPhysicsObject::SetDensity);
}
void F_PhysicsSetRestitution(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetMaterial(result, self, argc, args, &CPhysicsObject::SetRestitution);
}

// ---- Debug drawing ----

void F_PhysicsWorldDrawDebug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The argument is passed on as an unsigned number, so that its bits can act as flags for the
    // renderer.
    if (CPhysicsWorld* world = PhysicsWorldOrReport(NO_WORLD)) world->debugRender->DrawWorld(ArgUint32(argc, args, 0));
}

void F_PhysicsDrawDebug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!PhysicsWorldOrReport(NO_WORLD)) return;
    // An instance without a body draws nothing and gives no report, unlike in the functions that
    // use BodyOrReport.
    const CPhysicsObject* object = self ? self->physics_object : nullptr;
    // The scale comes from the world the object belongs to, not from the room lookup above.
    if (object && object->body) PhysicsDebug_DrawBody(object->body, object->world->scale);
}

}  // namespace

// Each row holds the script name, its handler and the number of arguments, which is one more than
// the highest argument index the handler reads. Keep the two in step when a handler changes.
std::span<const BuiltinRow> PhysicsBuiltinRows() {
    // The array is static because the returned span only points at it, and a local array would be
    // gone once the function returns.
    static const BuiltinRow rows[] = {
        {"physics_world_create", F_PhysicsWorldCreate, 1, 1},
        {"physics_world_gravity", F_PhysicsWorldGravity, 2, 1},
        {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1, 1},
        {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1, 1},
        {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1, 1},
        {"physics_pause_enable", F_PhysicsPauseEnable, 1, 1},
        {"physics_fixture_create", F_PhysicsFixtureCreate, 0, 1},
        {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1, 1},
        {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2, 1},
        {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2, 1},
        {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2, 1},
        {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2, 1},
        {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2, 1},
        {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2, 1},
        {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2, 1},
        {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2, 1},
        {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2, 1},
        {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3, 1},
        {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5, 1},
        {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1, 1},
        {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2, 1},
        {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3, 1},
        {"physics_fixture_bind", F_PhysicsFixtureBind, 2, 1},
        {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4, 1},
        {"physics_fixture_delete", F_PhysicsFixtureDelete, 1, 1},
        {"physics_apply_force", F_PhysicsApplyForce, 4, 1},
        {"physics_apply_impulse", F_PhysicsApplyImpulse, 4, 1},
        {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1, 1},
        {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4, 1},
        {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4, 1},
        {"physics_apply_torque", F_PhysicsApplyTorque, 1, 1},
        {"physics_mass_properties", F_PhysicsMassProperties, 4, 1},
        {"physics_draw_debug", F_PhysicsDrawDebug, 0, 1},
        {"physics_test_overlap", F_PhysicsTestOverlap, 4, 1},
        {"physics_remove_fixture", F_PhysicsRemoveFixture, 2, 1},
        {"physics_get_friction", F_PhysicsGetFriction, 1, 1},
        {"physics_get_density", F_PhysicsGetDensity, 1, 1},
        {"physics_get_restitution", F_PhysicsGetRestitution, 1, 1},
        {"physics_set_friction", F_PhysicsSetFriction, 2, 1},
        {"physics_set_density", F_PhysicsSetDensity, 2, 1},
        {"physics_set_restitution", F_PhysicsSetRestitution, 2, 1},
    };
    return rows;
}
