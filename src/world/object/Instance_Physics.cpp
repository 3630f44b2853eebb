// Bodies for instances of objects that use physics, made from the object's
// physics settings when the instance enters a room with a world.
#include <cmath>
#include <cstdio>

#include "base/Error.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/PhysicsObject.h"
#include "world/physics/Physics_World.h"
#include "world/room/Room_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr int32_t SHAPE_CIRCLE = 0;
constexpr float CIRCLE_SCALE_TOLERANCE = 0.0001f;

void ReportShapeProblem(const char* format, const ObjectDef* object) {
    char message[512];
    snprintf(message, sizeof message, format, object->name ? object->name : "");
    ShowError(message, false);
}

// A circle: the second point's x is the radius, the first point the centre.
// Returns false for a shape without its two points.
bool ShapeCircle(CPhysicsFixture* fixture, const ObjectDef* object, const CInstance* instance, float scale,
                 float* ox, float* oy) {
    if (object->pointCount < 2 || !object->points) {
        ReportShapeProblem("Corrupt shape data for %s\n", object);
        return false;
    }
    float xscale = instance->image_xscale;
    if (std::fabs(instance->image_xscale - instance->image_yscale) >= CIRCLE_SCALE_TOLERANCE) {
        ReportShapeProblem("Image scale for physics object using circle collision should not vary across axes: %s\n",
                           object);
        xscale = 1;
    }
    fixture->SetCircleShape(object->points[2] * scale * xscale);
    *ox = -object->points[0] * xscale;
    *oy = -object->points[1] * xscale;
    return true;
}

// A box or polygon: the points scaled into metres, turned round when the
// scales mirror the shape so it keeps its winding.
void ShapePolygon(CPhysicsFixture* fixture, const ObjectDef* object, const CInstance* instance, float scale) {
    fixture->SetPolygonShape();
    const float sx = scale * instance->image_xscale, sy = scale * instance->image_yscale;
    const bool mirrored = instance->image_xscale * instance->image_yscale < 0;
    for (int32_t i = 0; i < object->pointCount; ++i) {
        const int32_t k = mirrored ? object->pointCount - 1 - i : i;
        fixture->AddPoint(object->points[2 * k] * sx, object->points[2 * k + 1] * sy);
    }
}

void ApplyMaterial(CPhysicsFixture* fixture, const ObjectDef* object) {
    fixture->definition.density = object->density;
    fixture->definition.restitution = object->restitution;
    fixture->definition.filter.groupIndex = (int16_t)object->group;
    fixture->definition.friction = object->friction;
    fixture->definition.isSensor = object->sensor != 0;
    fixture->linearDamping = object->linearDamping;
    fixture->angularDamping = object->angularDamping;
    fixture->awake = object->awake;
    fixture->kinematic = object->kinematic;
}

}  // namespace

void CInstance::CreatePhysicsBody(CRoom* room) {
    if (!object || !object->usesPhysics || !room || !room->physicsWorld || !Sprite_Data(sprite_index)) return;
    CPhysicsWorld* world = room->physicsWorld;
    CPhysicsFixture* fixture = CPhysicsFixture::Create();
    float ox = 0, oy = 0;
    bool shaped = true;
    if (object->shape == SHAPE_CIRCLE) shaped = ShapeCircle(fixture, object, this, world->scale, &ox, &oy);
    else ShapePolygon(fixture, object, this, world->scale);
    if (shaped) {
        ApplyMaterial(fixture, object);
        world->BindFixture(fixture, this, ox, oy);
    }
    CPhysicsFixture::Delete(fixture->id);
}

void CInstance::RecreatePhysicsBody(CRoom* room) {
    delete physics_object;  // takes its body out of the world
    physics_object = nullptr;
    CreatePhysicsBody(room);
}
