// A current room with objects loaded from an image, the physics built-ins
// registered and the built-in variables entered, for driving a physics world
// the way a running game does.
#pragma once
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <vector>

#include "base/LayerHooks.h"
#include "code/Code_Function.h"
#include "code/Variable_Access.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_List.h"
#include "object/ObjectImageFixture.h"
#include "world/physics/BuiltinTables.h"
#include "world/physics/PhysicsFixture_Class.h"
#include "world/physics/PhysicsObject.h"
#include "world/physics/Physics_World.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

class PhysicsRoom : public ObjectImage {
protected:
    CRoom room;
    ErrorTrap errors;
    bool (*m_roomSpeed)(int32_t*) = nullptr;

    void SetUp() override {
        ObjectImage::SetUp();
        Function_Free();
        RegisterTables({PhysicsBuiltinRows, PhysicsJointBuiltinRows, PhysicsParticleBuiltinRows});
        Variable_BuiltIn_Init();
        g_pCurrentRoom = &room;
        room.speed = 60;
        // The room's speed reaches the game speed as the application has it.
        m_roomSpeed = g_BaseHooks.currentRoomSpeed;
        g_BaseHooks.currentRoomSpeed = Room_CurrentSpeed;
    }
    void TearDown() override {
        delete room.physicsWorld;  // instances lose their bodies with it
        room.physicsWorld = nullptr;
        room.activeInstances = InstanceList{};  // the fixture deletes the instances
        g_pCurrentRoom = nullptr;
        g_BaseHooks.currentRoomSpeed = m_roomSpeed;
        CPhysicsFixture::FreeAll();
        Function_Free();
        Variable_Free();
        ObjectImage::TearDown();
    }

    // Objects that all use physics, so the collision pairs are kept.
    void LoadPhysicsObjects(std::vector<ObjectRecord> objects) {
        for (ObjectRecord& o : objects) o.usesPhysics = true;
        ASSERT_TRUE(LoadObjects(objects));
        ObjectLists_Build();
    }
    CPhysicsWorld* MakeWorld(float scale = 0.1f, int32_t updateSpeed = 60) {
        Call("physics_world_create", {R(scale)});
        room.physicsWorld->updateSpeed = updateSpeed;
        return room.physicsWorld;
    }
    // An instance of the object at (x, y) in the room's list.
    CInstance* Place(int32_t object, float x, float y) {
        CInstance* instance = Spawn(object);
        instance->x = x;
        instance->y = y;
        room.activeInstances.Append(instance);
        return instance;
    }
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        return CallBuiltin(name, std::move(args), self);
    }
    // A fixture id from the built-ins: a box of the half extents (pixels).
    int32_t Box(float halfWidth, float halfHeight, float density) {
        const int32_t id = (int32_t)Call("physics_fixture_create", {}).val;
        Call("physics_fixture_set_box_shape", {R(id), R(halfWidth), R(halfHeight)});
        Call("physics_fixture_set_density", {R(id), R(density)});
        return id;
    }
    int32_t Circle(float radius, float density) {
        const int32_t id = (int32_t)Call("physics_fixture_create", {}).val;
        Call("physics_fixture_set_circle_shape", {R(id), R(radius)});
        Call("physics_fixture_set_density", {R(id), R(density)});
        return id;
    }
    // An instance of the object at (x, y) with a square body.
    CInstance* PlaceBox(int32_t object, float x, float y, float halfSize, float density) {
        CInstance* instance = Place(object, x, y);
        Bind(Box(halfSize, halfSize, density), instance);
        return instance;
    }
    double Bind(int32_t fixture, CInstance* target, float ox = 0, float oy = 0) {
        return Call("physics_fixture_bind_ext", {R(fixture), R(-1), R(ox), R(oy)}, target).val;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) room.physicsWorld->Update(room.speed, false);
    }
    static bool Variable(const char* name, CInstance* self, int32_t index, double& value) {
        RValue out;
        if (!Variable_GetValue(self, Variable_BuiltIn_Find(name), index, out)) return false;
        value = out.val;
        return true;
    }
};
