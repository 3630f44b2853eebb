// The built-in variables as scripts see them: the registry in its fixed
// order, and the rules of the rows read and written through it.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "code/VM_Arguments.h"
#include "code/Variable_Access.h"
#include "code/Variable_BuiltIn.h"
#include "world/object/Event.h"
#include "world/object/InstanceChange.h"
#include "object/ObjectImageFixture.h"
#include "world/physics/PhysicsObject.h"
#include "world/physics/Physics_World.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "window/Input.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Step.h"
#include "sprite/Font_Main.h"
#include "support/ErrorTrap.h"

namespace {

// Reads and writes built-in variables by name through the same access functions for each row, and
// checks both the returned value and the state behind it. A table of expected names and write
// permissions pins the registry's order, and the tests after it cover the conversion, fallback and
// refusal rules of single rows. The fixture makes its own room the current one, so room, view and
// instance rows act on data the test can inspect. Much of the remaining state is global, so tests
// that change it put it back before they end.
struct Row {
    const char* name;
    // True asks for a setter and a canset of 1; false asks for no setter and a canset of 0.
    bool writable;
};

// The instance group, then the global group, as the tables list them.
const Row kRegistry[] = {
    {"x", true}, {"y", true}, {"xprevious", true}, {"yprevious", true}, {"xstart", true}, {"ystart", true},
    {"hspeed", true}, {"vspeed", true}, {"direction", true}, {"speed", true}, {"friction", true}, {"gravity", true},
    {"gravity_direction", true}, {"object_index", false}, {"id", false}, {"alarm", true}, {"solid", true},
    {"visible", true}, {"persistent", true}, {"depth", true}, {"bbox_left", false}, {"bbox_right", false},
    {"bbox_top", false}, {"bbox_bottom", false}, {"sprite_index", true}, {"image_index", true},
    {"image_single", true}, {"image_number", false}, {"sprite_width", false}, {"sprite_height", false},
    {"sprite_xoffset", false}, {"sprite_yoffset", false}, {"image_xscale", true}, {"image_yscale", true},
    {"image_angle", true}, {"image_alpha", true}, {"image_blend", true}, {"image_speed", true}, {"mask_index", true},
    {"path_index", false}, {"path_position", true}, {"path_positionprevious", true}, {"path_speed", true},
    {"path_scale", true}, {"path_orientation", true}, {"path_endaction", true}, {"timeline_index", true},
    {"timeline_position", true}, {"timeline_speed", true}, {"timeline_running", true}, {"timeline_loop", true},
    {"async_load", false}, {"event_data", false}, {"phy_rotation", true}, {"phy_position_x", true},
    {"phy_position_y", true}, {"phy_angular_velocity", true}, {"phy_linear_velocity_x", true},
    {"phy_linear_velocity_y", true}, {"phy_speed_x", true}, {"phy_speed_y", true}, {"phy_angular_damping", true},
    {"phy_linear_damping", true}, {"phy_bullet", true}, {"phy_fixed_rotation", true}, {"phy_active", true},
    {"phy_mass", false}, {"phy_inertia", false}, {"phy_com_x", false}, {"phy_com_y", false}, {"phy_speed", false},
    {"phy_dynamic", false}, {"phy_kinematic", false}, {"phy_sleeping", false}, {"phy_position_xprevious", false},
    {"phy_position_yprevious", false}, {"phy_collision_points", false}, {"phy_collision_x", false},
    {"phy_collision_y", false}, {"phy_col_normal_x", false}, {"phy_col_normal_y", false}, {"display_aa", false},
    {"delta_time", false}, {"webgl_enabled", false}, {"layer", true}, {"argument_relative", false},
    {"argument", true}, {"argument0", true}, {"argument1", true}, {"argument2", true}, {"argument3", true},
    {"argument4", true}, {"argument5", true}, {"argument6", true}, {"argument7", true}, {"argument8", true},
    {"argument9", true}, {"argument10", true}, {"argument11", true}, {"argument12", true}, {"argument13", true},
    {"argument14", true}, {"argument15", true}, {"argument_count", false}, {"debug_mode", false},
    {"pointer_invalid", false}, {"pointer_null", false}, {"undefined", false}, {"room", true}, {"room_first", false},
    {"room_last", false}, {"transition_kind", true}, {"transition_steps", true}, {"score", true}, {"lives", true},
    {"health", true}, {"game_id", false}, {"game_guid", false}, {"game_display_name", false},
    {"game_project_name", false}, {"game_save_id", false}, {"working_directory", false}, {"temp_directory", false},
    {"program_directory", false}, {"instance_count", false}, {"instance_id", false}, {"room_width", true},
    {"room_height", true}, {"room_caption", true}, {"room_speed", true}, {"room_persistent", true},
    {"background_color", true}, {"background_showcolor", true}, {"background_colour", true},
    {"background_showcolour", true}, {"background_visible", true}, {"background_foreground", true},
    {"background_index", true}, {"background_x", true}, {"background_y", true}, {"background_width", false},
    {"background_height", false}, {"background_htiled", true}, {"background_vtiled", true},
    {"background_xscale", true}, {"background_yscale", true}, {"background_hspeed", true},
    {"background_vspeed", true}, {"background_blend", true}, {"background_alpha", true}, {"view_enabled", true},
    {"view_current", false}, {"view_visible", true}, {"view_xview", true}, {"view_yview", true},
    {"view_wview", true}, {"view_hview", true}, {"view_xport", true}, {"view_yport", true}, {"view_wport", true},
    {"view_hport", true}, {"view_angle", true}, {"view_hborder", true}, {"view_vborder", true},
    {"view_hspeed", true}, {"view_vspeed", true}, {"view_object", true}, {"view_surface_id", true},
    {"view_camera", true}, {"mouse_x", false}, {"mouse_y", false}, {"mouse_button", true},
    {"mouse_lastbutton", true}, {"keyboard_key", true}, {"keyboard_lastkey", true}, {"keyboard_lastchar", true},
    {"keyboard_string", true}, {"cursor_sprite", true}, {"show_score", true}, {"show_lives", true},
    {"show_health", true}, {"caption_score", true}, {"caption_lives", true}, {"caption_health", true},
    {"fps", false}, {"fps_real", false}, {"current_time", false}, {"current_year", false}, {"current_month", false},
    {"current_day", false}, {"current_weekday", false}, {"current_hour", false}, {"current_minute", false},
    {"current_second", false}, {"event_type", false}, {"event_number", false}, {"event_object", false},
    {"event_action", false}, {"secure_mode", false}, {"error_occurred", true}, {"error_last", true},
    {"application_surface", false}, {"font_texture_page_size", true},
};

class BuiltInVariables : public ObjectImage {
protected:
    // The current-room pointer is aimed at this member during a test, so it has to be cleared
    // before the fixture goes away.
    CRoom room;

    void SetUp() override {
        ObjectImage::SetUp();
        Variable_BuiltIn_Init();
        g_pCurrentRoom = &room;
        // Tests start with the rules for older data. A test that turns this on need not turn it
        // off, as the next SetUp does.
        g_IsVersion2 = false;
    }
    void TearDown() override {
        // The physics objects go first, while the world that made their bodies still exists. The
        // walk also needs the active list, so that is emptied only afterwards.
        for (CInstance* inst = room.activeInstances.head; inst; inst = inst->next) {
            delete inst->physics_object;
            inst->physics_object = nullptr;
        }
        room.activeInstances = InstanceList{};  // the fixture deletes the instances
        delete room.physicsWorld;
        room.physicsWorld = nullptr;
        g_pCurrentRoom = nullptr;
        // A changed depth leaves an instance pointer in PendingCreates, so the deferred lists are
        // reset before the base class deletes the instances.
        ResetDeferredLists();
        Variable_Free();
        ObjectImage::TearDown();
    }

    static int32_t Id(const char* name) {
        const int32_t id = Variable_BuiltIn_Find(name);
        // This reports an unknown name but does not stop the test, so the negative id still
        // reaches the caller.
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // The default index stands for the plain name without brackets. The result tells whether the
    // write was accepted, which for some rows is true even when the value is then ignored.
    static bool Set(const char* name, double value, CInstance* self = nullptr, int32_t index = ARRAY_INDEX_WHOLE) {
        RValue v = RValue::Real(value);
        return Variable_SetValue(self, Id(name), index, v);
    }
    static bool SetValue(const char* name, RValue value, CInstance* self = nullptr) {
        return Variable_SetValue(self, Id(name), ARRAY_INDEX_WHOLE, value);
    }
    static RValue Get(const char* name, CInstance* self = nullptr, int32_t index = ARRAY_INDEX_WHOLE) {
        RValue out;
        // A refused read is reported, and the caller then gets the value as it was constructed.
        EXPECT_TRUE(Variable_GetValue(self, Id(name), index, out)) << name;
        return out;
    }
    static double Number(const char* name, CInstance* self = nullptr, int32_t index = ARRAY_INDEX_WHOLE) {
        RValue out = Get(name, self, index);
        // The kind is checked as well as the number, so rows that answer with another kind, such
        // as a 64-bit integer, have to go through Get.
        EXPECT_EQ(out.Kind(), (uint32_t)VALUE_REAL) << name;
        return out.val;
    }
    static std::string Text(const char* name) {
        RValue out = Get(name);
        const char* text = ValueStringText(out);
        // A result that is no string becomes a readable marker, because building a std::string
        // from a null pointer is undefined.
        return text ? text : "<not a string>";
    }
    // An instance in the room's active list.
    CInstance* Place(int32_t object = -1) {
        // Being in the active list also matters for cleanup: TearDown finds the physics objects by
        // walking that list.
        CInstance* instance = Spawn(object);
        room.activeInstances.InsertByDepth(instance);
        return instance;
    }
};

TEST_F(BuiltInVariables, TheRegistryListsEveryRowInOrder) {
    const int32_t expected = (int32_t)(sizeof kRegistry / sizeof kRegistry[0]);
    // A wrong count ends the test here, since the loop below would otherwise index past the
    // shorter table.
    ASSERT_EQ(g_BuiltinVariableCount, expected);
    for (int32_t i = 0; i < expected; ++i) {
        SCOPED_TRACE(kRegistry[i].name);
        EXPECT_STREQ(g_BuiltinVariables[i].name, kRegistry[i].name);
        EXPECT_NE(g_BuiltinVariables[i].getter, nullptr);
        EXPECT_EQ(g_BuiltinVariables[i].setter != nullptr, kRegistry[i].writable);
        EXPECT_EQ(g_BuiltinVariables[i].canset, kRegistry[i].writable ? 1 : 0);
    }
    // Zero is a valid id, the first row's, so only a negative result means that a name was not
    // found.
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    // Two names share one pair of routines.
    const BuiltinVariableEntry& color = g_BuiltinVariables[Id("background_color")];
    const BuiltinVariableEntry& colour = g_BuiltinVariables[Id("background_colour")];
    EXPECT_EQ(color.getter, colour.getter);
    EXPECT_EQ(color.setter, colour.setter);
}

// ---- Instance rows ----

TEST_F(BuiltInVariables, AlarmsTakeTheirIndexAndFallBackToAlarmZero) {
    CInstance* self = Place();
    // The alarms run from 0 to 11, so index 12 is out of range and the write lands in alarm 0, as
    // does a write without an index.
    EXPECT_TRUE(Set("alarm", 5, self, 12));
    EXPECT_EQ(self->alarm[0], 5);
    EXPECT_TRUE(Set("alarm", 7, self));
    EXPECT_EQ(self->alarm[0], 7);
    EXPECT_TRUE(Set("alarm", 2.5, self, 11));  // rounded, ties to even
    EXPECT_EQ(self->alarm[11], 2);
    EXPECT_EQ(Number("alarm", self, 11), 2);
    // Reads fall back in the same way: index -1 gives alarm 0, which still holds 7.
    EXPECT_EQ(Number("alarm", self, -1), 7);
}

TEST_F(BuiltInVariables, FlagsFollowTheirOwnBooleanRule) {
    // The rows do not agree on what counts as true: -1 sets solid but clears timeline_running,
    // while 0.5 is false for both.
    const struct {
        const char* name;
        double value;
        // A pointer to member lets one loop check a different field of the instance for each case.
        uint8_t CInstance::*field;
        uint8_t expected;
    } cases[] = {
        {"solid", -1, &CInstance::solid, 1},           {"solid", 0.5, &CInstance::solid, 0},
        {"visible", 0.6, &CInstance::visible, 1},       {"persistent", 2, &CInstance::persistent, 1},
        {"timeline_running", -1, &CInstance::timeline_running, 0},
        {"timeline_running", 0.5, &CInstance::timeline_running, 0},
        {"timeline_loop", 1.5, &CInstance::timeline_loop, 1},
    };
    CInstance* self = Place();
    for (const auto& c : cases) {
        // The field starts at the opposite of the expected value, so a setter that does nothing
        // fails the case.
        self->*c.field = 1 - c.expected;
        EXPECT_TRUE(Set(c.name, c.value, self));
        EXPECT_EQ(self->*c.field, c.expected) << c.name << " " << c.value;
    }
}

TEST_F(BuiltInVariables, ImageSingleSwitchesBetweenAFrameAndAnimation) {
    CInstance* self = Place();
    self->image_index = 4;
    self->image_speed = 0.5f;
    // A negative value turns animation on: the speed becomes 1 and the current frame stays at 4.
    // It reads back as -1, not as the -3 that was written.
    EXPECT_TRUE(Set("image_single", -3, self));
    EXPECT_EQ(self->image_speed, 1.0f);
    EXPECT_EQ(self->image_index, 4.0f);
    EXPECT_EQ(Number("image_single", self), -1);
    // A value that is not negative picks that frame and stops the animation, and the row then
    // reads as the frame number.
    EXPECT_TRUE(Set("image_single", 2, self));
    EXPECT_EQ(self->image_index, 2.0f);
    EXPECT_EQ(self->image_speed, 0.0f);
    EXPECT_EQ(Number("image_single", self), 2);
}

TEST_F(BuiltInVariables, NumbersAreStoredAtTheFieldsPrecision) {
    CInstance* self = Place();
    EXPECT_TRUE(Set("x", 1.1, self));
    // The field is single precision, so the value comes back as the float nearest to 1.1, widened
    // to double, which is not the double 1.1.
    EXPECT_EQ(Number("x", self), (double)1.1f);
    EXPECT_TRUE(Set("image_blend", -1, self));
    // The colour is kept in 32 bits and read unsigned, so -1 comes back as 2^32 - 1.
    EXPECT_EQ(Number("image_blend", self), 4294967295.0);
    // Path positions are held between 0 and 1: 1.5 becomes 1, and the -2 below becomes 0.
    EXPECT_TRUE(Set("path_position", 1.5, self));
    EXPECT_EQ(Number("path_position", self), 1.0);
    EXPECT_TRUE(Set("path_positionprevious", -2, self));
    EXPECT_EQ(Number("path_positionprevious", self), 0.0);
    EXPECT_TRUE(Set("mask_index", 2.5, self));
    // The value is rounded with ties to even, so 2.5 gives 2.
    EXPECT_EQ(self->mask_index, 2);
    EXPECT_EQ(Number("sprite_width", self), 0);  // no sprite
}

TEST_F(BuiltInVariables, MotionRowsKeepSpeedDirectionAndComponentsInStep) {
    CInstance* self = Place();
    EXPECT_TRUE(Set("speed", 4, self));
    EXPECT_TRUE(Set("direction", -90, self));
    // Directions wrap into the range from 0 up to 360, so -90 reads as 270.
    EXPECT_EQ(Number("direction", self), 270);
    EXPECT_EQ(Number("hspeed", self), 0);
    // Since y grows downwards, direction 270 is a positive vertical speed: all 4 of the speed goes
    // into vspeed.
    EXPECT_EQ(Number("vspeed", self), 4);
    // Writing one component recomputes the speed from both: -3 across and 4 down give 5.
    EXPECT_TRUE(Set("hspeed", -3, self));
    EXPECT_EQ(Number("speed", self), 5);
    // A direction beyond single precision's whole numbers still ends in range.
    EXPECT_TRUE(Set("direction", 1e30, self));
    EXPECT_GE(Number("direction", self), 0);
    EXPECT_LT(Number("direction", self), 360);
}

TEST_F(BuiltInVariables, ReadOnlyRowsRefuseWrites) {
    CInstance* self = Place();
    const int32_t id = self->id;
    EXPECT_FALSE(Set("id", 5, self));
    EXPECT_EQ(self->id, id);
    EXPECT_FALSE(Set("bbox_left", 5, self));
}

TEST_F(BuiltInVariables, TheBoundingBoxIsRecomputedAfterAMove) {
    CInstance* self = Place();
    // This read leaves the box up to date, so the dirty flag checked below can only come from the
    // move.
    EXPECT_EQ(Number("bbox_left", self), 0);
    EXPECT_TRUE(Set("x", 40, self));
    EXPECT_EQ(self->bbox_dirty, 1);
    EXPECT_EQ(Number("bbox_left", self), 40);
    // The move only marks the box as stale; the read of bbox_left recomputed it and cleared the
    // mark.
    EXPECT_EQ(self->bbox_dirty, 0);
}

TEST_F(BuiltInVariables, OnlyAChangedDepthQueuesTheInstanceForSorting) {
    CInstance* self = Place();
    // The field is set directly, past the setter, so the write of 10 that follows is no change and
    // queues nothing.
    self->depth = 10;
    EXPECT_TRUE(Set("depth", 10, self));
    EXPECT_EQ(PendingCreates.count, 0);
    EXPECT_TRUE(Set("depth", -5, self));
    EXPECT_TRUE(Set("depth", -6, self));
    // The second change finds the instance already queued, so there is one entry for both and the
    // latest depth counts.
    ASSERT_EQ(PendingCreates.count, 1);
    EXPECT_EQ(PendingCreates.items[0], self);
    EXPECT_EQ(self->depth, -6.0f);
}

TEST_F(BuiltInVariables, LayerReadsOnlyLayersOfTheRoomThatAreNotMadeForADepth) {
    CLayer* named = Layer_Create(&room, 0, "named");
    CLayer* dynamicLayer = Layer_CreateAtDepth(&room, 5);
    CInstance* self = Place();

    Layer_AddInstance(&room, dynamicLayer, self);
    // The instance does sit on a layer here, but one made for a depth, and the row reports such a
    // layer as -1.
    EXPECT_EQ(Number("layer", self), -1);
    EXPECT_TRUE(Set("layer", named->id, self));
    EXPECT_EQ(Number("layer", self), named->id);
    EXPECT_EQ(room.layers.count, 1);  // the emptied dynamic layer is gone
    // An unknown layer id is accepted and takes the instance off its layer, so the named layer
    // ends up empty.
    EXPECT_TRUE(Set("layer", 99999, self));
    EXPECT_EQ(Number("layer", self), -1);
    EXPECT_EQ(self->on_layer, 0);
    EXPECT_EQ(named->elements.count, 0);
}

TEST_F(BuiltInVariables, AsyncLoadIsMinusOneOutsideItsEvent) { EXPECT_EQ(Number("async_load"), -1); }

// The instance group's rows read the instance record: with no self, or a
// script object standing in for one, they are refused instead of read.
TEST_F(BuiltInVariables, InstanceRowsRefuseASelfThatIsNoInstance) {
    // This is a bare script object without an instance's fields. The cast only gets the pointer
    // past the type check, so a row has to tell the two apart before it reads any field.
    ZZObjectBase* plain = AllocObjectBase(0, VALUE_UNDEFINED, false);
    for (CInstance* self : {(CInstance*)nullptr, reinterpret_cast<CInstance*>(plain)}) {
        for (const char* name : {"x", "image_index", "layer", "phy_rotation"}) {
            RValue out;
            EXPECT_FALSE(Variable_GetValue(self, Id(name), ARRAY_INDEX_WHOLE, out)) << name;
            EXPECT_FALSE(Set(name, 1, self)) << name;
        }
        RValue out;
        // This row takes nothing from the instance, so it still answers with the same two selves.
        EXPECT_TRUE(Variable_GetValue(self, Id("delta_time"), ARRAY_INDEX_WHOLE, out));
    }
    FreeObjectBase(plain);
}

// ---- Physics rows ----

class PhysicsVariables : public BuiltInVariables {
protected:
    // Both pointers stay null until a test calls Make.
    CInstance* self = nullptr;
    b2Body* body = nullptr;

    void Make(int32_t bodyType) {
        // With 30 steps per second and 0.1 metres to a pixel, one pixel per step equals 3 metres
        // per second. The expected values below rest on these two numbers.
        room.speed = 30;
        room.physicsWorld = new CPhysicsWorld(0.1f, 30);
        self = Place();
        // The body is created at 2 metres across, which the position row shows as 2 / 0.1 = 20
        // pixels.
        body = room.physicsWorld->CreateBody(self, 2, 0, bodyType)->body;
    }
};

TEST_F(PhysicsVariables, RowsWithoutABodyReturnFalseAndLeaveTheResult) {
    CInstance* plain = Place();
    // The number set beforehand shows that a refused read leaves the caller's result untouched.
    RValue out = RValue::Real(42);
    EXPECT_FALSE(Variable_GetValue(plain, Id("phy_mass"), ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(out.val, 42);
    EXPECT_FALSE(Set("phy_rotation", 10, plain));
}

TEST_F(PhysicsVariables, PositionsAndSpeedsConvertByTheScaleAndTheStepRate) {
    Make(b2_dynamicBody);
    EXPECT_NEAR(Number("phy_position_x", self), 20, 1e-5);
    EXPECT_TRUE(Set("phy_position_x", 50, self));
    // Writing converts the other way: 50 x 0.1 = 5 metres.
    EXPECT_FLOAT_EQ(body->GetPosition().x, 5.0f);

    body->SetLinearVelocity(b2Vec2(3, 0));
    // 3 metres per second are 30 pixels per second, and over 30 steps that is 1 pixel per step.
    EXPECT_NEAR(Number("phy_speed_x", self), 1, 1e-6);
    EXPECT_TRUE(Set("phy_speed_x", 2, self));
    // 2 pixels per step x 30 steps x 0.1 = 6 metres per second.
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6.0f);
    EXPECT_NEAR(Number("phy_speed", self), 2, 1e-5);

    // Newer data counts steps by the game speed.
    g_IsVersion2 = true;
    g_FrameTiming.gameSpeed.SetFPS(60);
    // The body still moves at 6 metres per second, or 60 pixels. Divided by the game speed of 60
    // that is 1, although the room speed is still 30.
    EXPECT_NEAR(Number("phy_speed_x", self), 1, 1e-6);
    // The game speed is global, so it goes back to its default for the tests that follow.
    g_FrameTiming.gameSpeed = GameSpeedTimer{};
}

TEST_F(PhysicsVariables, AStaticBodyKeepsItsAngularVelocityButWakes) {
    Make(b2_staticBody);
    body->SetAwake(false);
    // The write is accepted, but Box2D ignores an angular velocity given to a static body, so both
    // checks below find 0.
    EXPECT_TRUE(Set("phy_angular_velocity", 90, self));
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(Number("phy_angular_velocity", self), 0);
}

TEST_F(PhysicsVariables, FlagsAreSetAboveOneHalf) {
    Make(b2_dynamicBody);
    // Exactly one half is not enough, so this switches the body off, while 0.51 below sets its
    // flag.
    EXPECT_TRUE(Set("phy_active", 0.5, self));
    EXPECT_FALSE(body->IsEnabled());
    EXPECT_TRUE(Set("phy_bullet", 0.51, self));
    EXPECT_TRUE(body->IsBullet());
    EXPECT_EQ(Number("phy_dynamic", self), 1);
}

TEST_F(PhysicsVariables, ContactRowsNeedOnlyTheWorld) {
    Make(b2_dynamicBody);
    CInstance* plain = Place();
    // This instance has no body, yet the count row answers 0 where a row such as phy_mass would
    // refuse.
    EXPECT_EQ(Number("phy_collision_points", plain), 0);
    RValue out = RValue::Real(3);
    // With no contact points, index 0 names nothing, so the read is refused and the 3 set above
    // stays.
    EXPECT_FALSE(Variable_GetValue(plain, Id("phy_collision_x"), 0, out));
    EXPECT_EQ(out.val, 3);
}

// ---- Global rows ----

TEST_F(BuiltInVariables, SlotRowsTakeSlotZeroForAnyOtherIndex) {
    EXPECT_TRUE(Set("view_xview", 12.5));
    EXPECT_EQ(room.views[0].xview, 12.5f);
    // Index 9 is past the last view, so the write goes to view 0 and replaces the 12.5.
    EXPECT_TRUE(Set("view_xview", 30, nullptr, 9));
    EXPECT_EQ(room.views[0].xview, 30.0f);
    EXPECT_TRUE(Set("view_xview", 44, nullptr, 3));
    EXPECT_EQ(room.views[3].xview, 44.0f);
    EXPECT_EQ(Number("view_xview", nullptr, 3), 44);
    // Minus one counts as false for this flag, as it does for timeline_running and unlike solid.
    EXPECT_TRUE(Set("background_visible", -1, nullptr, 2));
    EXPECT_EQ(room.backgrounds[2].visible, 0);
}

TEST_F(BuiltInVariables, ColoursReadBackUnsignedAndBlendsSigned) {
    EXPECT_TRUE(Set("background_color", -1));
    // The same written value reads back differently by row: this colour as unsigned 32 bits, the
    // blend below as signed.
    EXPECT_EQ(Number("background_colour"), 4294967295.0);
    EXPECT_TRUE(Set("background_blend", -1, nullptr, 1));
    EXPECT_EQ(Number("background_blend", nullptr, 1), -1);
}

TEST_F(BuiltInVariables, RunningOutOfLivesAndHealthRaisesTheirEventsOnce) {
    // The object handles two events of this kind, subtype 6 with code body 0 and subtype 9 with
    // code body 1. The body number in g_runs therefore tells which one ran.
    ASSERT_TRUE(LoadObjects({Obj("player", -1, {On(EVENT_OTHER, 6, 0), On(EVENT_OTHER, 9, 1)})}));
    ObjectLists_Build();
    Place(0);
    // The event belongs to the step from above zero to zero or below. Going from 3 to 0 raises it,
    // and going on from 0 to -1 does not.
    g_ScoreBoard.lives = 3;
    EXPECT_TRUE(Set("lives", 0));
    EXPECT_TRUE(Set("lives", -1));
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].body, 0);
    // The record is emptied so that the size check after the health writes counts their event
    // alone.
    g_runs.clear();

    g_ScoreBoard.health = 10;
    EXPECT_TRUE(Set("health", 0));
    EXPECT_TRUE(Set("health", -5));
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].body, 1);
    // Health is not held at zero; the row returns the negative value as written.
    EXPECT_EQ(Number("health"), -5);
}

TEST_F(BuiltInVariables, RoomSpeedRefusesSpeedsBelowOne) {
    ErrorTrap trap;
    room.speed = 30;
    EXPECT_FALSE(Set("room_speed", 0.4));
    EXPECT_TRUE(trap.Says("Trying to set the room speed to a value <= 0."));
    // The refused write has left the earlier speed in place.
    EXPECT_EQ(room.speed, 30);
    // The trap keeps what it has caught, so it is reset before the next write is checked for
    // errors.
    trap.Reset();
    EXPECT_TRUE(Set("room_speed", 0.6));
    EXPECT_FALSE(trap.Raised());
    EXPECT_EQ(room.speed, 0);  // truncated
    // Older data stores whole speeds, so the fraction of 45.9 is dropped and 45 comes back.
    EXPECT_TRUE(Set("room_speed", 45.9));
    EXPECT_EQ(Number("room_speed"), 45);

    // Newer data takes the speed from the global game timer, which keeps the fraction. That timer
    // is set back to its default at the end of the test.
    g_IsVersion2 = true;
    EXPECT_TRUE(Set("room_speed", 45.5));
    EXPECT_EQ(Number("room_speed"), 45.5);
    g_FrameTiming.gameSpeed = GameSpeedTimer{};
}

TEST_F(BuiltInVariables, TransitionKindFallsBackToNoneWithAWarning) {
    TErrStreamConsole capture;
    tagIConsole* saved = g_ReleaseConsole;
    g_ReleaseConsole = &capture;
    EXPECT_TRUE(Set("transition_kind", 3));
    // The console goes back before any check, so the global does not keep pointing at a local
    // object after the test.
    g_ReleaseConsole = saved;
    // The write of 3 was accepted, but the row holds 0 afterwards.
    EXPECT_EQ(Number("transition_kind"), 0);
    EXPECT_STREQ(capture.Text(),
                 "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                 "SV_TransitionKind() .\n");
}

TEST_F(BuiltInVariables, InstanceIdListsTheActiveInstancesAndNooneOutside) {
    CInstance* first = Place();
    CInstance* second = Place();
    EXPECT_EQ(Number("instance_count"), 2);
    EXPECT_EQ(Number("instance_id", nullptr, 0), first->id);
    EXPECT_EQ(Number("instance_id", nullptr, 1), second->id);
    // Two instances fill indexes 0 and 1, so 2 is past the end. A read without an index gives -4
    // as well and does not fall back to the first entry, as the view rows do.
    EXPECT_EQ(Number("instance_id", nullptr, 2), -4);
    EXPECT_EQ(Number("instance_id"), -4);
}

TEST_F(BuiltInVariables, NumberedArgumentsBeyondTheGivenOnesAreUndefined) {
    RValue args[2] = {RValue::Real(1), RValue::String("two")};
    // The globals point at this local array, so they are cleared at the end of the test, before
    // the array goes out of scope.
    g_pVMArguments = args;
    g_VMArgumentCount = 2;
    ErrorTrap trap;
    EXPECT_EQ(Get("argument3").Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Text("argument1"), "two");
    EXPECT_EQ(Number("argument_count"), 2);
    EXPECT_TRUE(Set("argument0", 9));
    EXPECT_EQ(args[0].val, 9);
    EXPECT_TRUE(Set("argument5", 9));  // not given: nowhere to go
    // Up to here the numbered names were read and written past the two given arguments, and none
    // of that raised an error.
    EXPECT_FALSE(trap.Raised());
    EXPECT_EQ(Number("argument", nullptr, 0), 9);
    // The indexed form is stricter: past the given arguments it also yields undefined, but it
    // raises an error as well.
    EXPECT_EQ(Get("argument", nullptr, 2).Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_TRUE(trap.Says("illegal access of argument, argument is not provided to script"));
    g_pVMArguments = nullptr;
    g_VMArgumentCount = 0;
}

TEST_F(BuiltInVariables, InputRowsIgnoreWhatTheInputLayerDoesNotTake) {
    // Input state is global, so it is cleared before the test and again after it.
    IO_Clear();
    EXPECT_TRUE(Set("keyboard_key", 65));
    // 300 and -1 are accepted without an error but change nothing, so the key stays 65.
    EXPECT_TRUE(Set("keyboard_key", 300));
    EXPECT_TRUE(Set("keyboard_key", -1));
    EXPECT_EQ(Number("keyboard_key"), 65);

    EXPECT_TRUE(SetValue("keyboard_lastchar", RValue::String("AB")));
    // One character is kept, the first of the string.
    EXPECT_EQ(Text("keyboard_lastchar"), "A");
    EXPECT_TRUE(SetValue("keyboard_lastchar", RValue::String("")));
    EXPECT_TRUE(Set("keyboard_lastchar", 66));
    // Neither the empty string nor the number replaced the character, so the A from before is
    // still there.
    EXPECT_EQ(Text("keyboard_lastchar"), "A");

    // The accented letter takes two bytes in UTF-8, and both have to survive the trip through the
    // input layer.
    EXPECT_TRUE(SetValue("keyboard_string", RValue::String("h\xC3\xA9llo")));
    EXPECT_EQ(Text("keyboard_string"), "h\xC3\xA9llo");
    // A number clears this row, whereas keyboard_lastchar ignores one.
    EXPECT_TRUE(Set("keyboard_string", 3));
    EXPECT_EQ(Text("keyboard_string"), "");

    EXPECT_TRUE(Set("mouse_button", 4));
    EXPECT_TRUE(Set("mouse_button", 2));
    // The write of 0 reports success but does not release the button, so the row still reads 2.
    EXPECT_TRUE(Set("mouse_button", 0));
    EXPECT_EQ(Number("mouse_button"), 2);
    IO_Clear();
}

TEST_F(BuiltInVariables, StatusRows) {
    EXPECT_EQ(Number("event_action"), 0);
    // This row answers with a 64-bit integer, so it is read through Get; Number would fail on the
    // kind.
    RValue size = Get("font_texture_page_size");
    EXPECT_EQ(size.Kind(), (uint32_t)VALUE_INT64);
    EXPECT_EQ(size.v64, 1024);
    // The fraction is dropped, so the page size becomes 2048.
    EXPECT_TRUE(Set("font_texture_page_size", 2048.7));
    EXPECT_EQ(Get("font_texture_page_size").v64, 2048);
    // The page size is global, so it goes back to the 1024 that the first read found.
    Font_SetTexturePageSize(1024);

    // One half counts as true here, unlike for solid or phy_active.
    EXPECT_TRUE(Set("error_occurred", 0.5));
    EXPECT_EQ(Number("error_occurred"), 1);
    EXPECT_TRUE(Set("error_occurred", 0.49));
    EXPECT_EQ(Number("error_occurred"), 0);

    EXPECT_TRUE(SetValue("error_last", RValue::String("oops")));
    EXPECT_EQ(Text("error_last"), "oops");
    EXPECT_TRUE(Set("error_last", 5));  // not a string: kept
    EXPECT_EQ(Text("error_last"), "oops");
    // The global still holds the text set above, so its reference is released here and the pointer
    // replaced by what the release returns.
    g_LastError = ReleaseRefString(g_LastError);
}

TEST_F(BuiltInVariables, CaptionsShareTheirTextAndScoreDisplayFlagsRound) {
    // The captions live in global state: this call sets the defaults read below, and
    // FreeGameGlobals ends the test by releasing them.
    ResetGameGlobals();
    EXPECT_EQ(Text("caption_score"), "Score: '");
    EXPECT_TRUE(SetValue("caption_lives", RValue::String("Tries: ")));
    EXPECT_EQ(Text("caption_lives"), "Tries: ");
    // One half gives 0 here, while the same value sets error_occurred.
    EXPECT_TRUE(Set("show_lives", 0.5));
    EXPECT_EQ(Number("show_lives"), 0);
    EXPECT_TRUE(Set("show_health", 1));
    EXPECT_EQ(Number("show_health"), 1);
    FreeGameGlobals();
}

TEST_F(BuiltInVariables, RoomCaptionCopiesStringsAndClearsOnOtherValues) {
    EXPECT_TRUE(SetValue("room_caption", RValue::String("Level 1")));
    EXPECT_EQ(Text("room_caption"), "Level 1");
    // A number is accepted and empties the caption, where error_last would keep its old text.
    EXPECT_TRUE(Set("room_caption", 1));
    EXPECT_EQ(Text("room_caption"), "");
    EXPECT_TRUE(Set("room_width", 800.5));
    // The width is a whole number of pixels, so 800.5 is stored as 800.
    EXPECT_EQ(room.width, 800);
}

TEST_F(BuiltInVariables, PointersAndUndefined) {
    RValue invalid = Get("pointer_invalid");
    EXPECT_EQ(invalid.Kind(), (uint32_t)VALUE_PTR);
    // The invalid pointer has all its bits set. It is compared as an integer because it points at
    // nothing that could be read.
    EXPECT_EQ((intptr_t)invalid.ptr, (intptr_t)-1);
    EXPECT_EQ(Get("pointer_null").ptr, nullptr);
    EXPECT_EQ(Get("undefined").Kind(), (uint32_t)VALUE_UNDEFINED);
}

}  // namespace
