// The physics group's registration: 98 built-ins in their order, each with
// a routine, the argument counts the registry checks and the flag-0 set.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/Builtin.h"
#include "code/Code_Function.h"
#include "world/physics/BuiltinTables.h"
#include "support/BuiltinCall.h"

namespace {

// Reads the physics built-ins back out of the function registry and checks their order, names,
// routines, argument counts and flags. The registry is global, so it is emptied, filled from the
// three tables in turn, copied into entries of this type and emptied again. The test then works on
// the copies alone. Adding or moving a built-in changes the totals and positions expected here.
struct Entry {
    std::string name;
    int argc;
    uint8_t flag;
    TRoutine routine;
};

std::vector<Entry> Registered() {
    // Rows left by another test would otherwise shift the positions and raise the count.
    Function_Free();
    RegisterTables({PhysicsBuiltinRows, PhysicsJointBuiltinRows, PhysicsParticleBuiltinRows});
    std::vector<Entry> entries;
    for (int i = 0; i < g_Functions.count; ++i) {
        const char* name = nullptr;
        Entry e;
        Function_GetByIndex(i, &name, &e.routine, &e.argc, &e.flag);
        // The name is copied into a string, so the entry does not depend on the registry after it
        // is freed.
        e.name = name;
        entries.push_back(e);
    }
    Function_Free();
    return entries;
}

TEST(PhysicsRegistration, NinetyEightBuiltInsWithTheFlagZeroSetExact) {
    const std::vector<Entry> entries = Registered();
    // Stops the test on a wrong size, since the fixed positions below would otherwise read past
    // the end.
    ASSERT_EQ(entries.size(), 98u);
    EXPECT_EQ(entries.front().name, "physics_world_create");
    // Positions 41 and 54 are where the joint and the particle names begin, so a row added to an
    // earlier table moves them.
    EXPECT_EQ(entries[41].name, "physics_joint_distance_create");
    EXPECT_EQ(entries[54].name, "physics_particle_create");
    EXPECT_EQ(entries.back().name, "physics_particle_set_gravity_scale");
    const std::set<std::string> flagZero = {
        "physics_joint_friction_create", "physics_particle_delete_region_circle",
        "physics_particle_delete_region_box", "physics_particle_delete_region_poly", "physics_particle_set_flags",
        "physics_particle_set_category_flags", "physics_particle_group_get_mass", "physics_particle_group_get_inertia",
        "physics_particle_group_get_centre_x", "physics_particle_group_get_centre_y",
        "physics_particle_group_get_vel_x", "physics_particle_group_get_vel_y", "physics_particle_group_get_ang_vel",
        "physics_particle_group_get_x", "physics_particle_group_get_y", "physics_particle_group_get_angle",
        "physics_particle_set_group_flags", "physics_particle_get_group_flags", "physics_particle_get_max_count",
        "physics_particle_get_radius", "physics_particle_get_density", "physics_particle_get_damping",
        "physics_particle_get_gravity_scale", "physics_particle_set_max_count", "physics_particle_set_radius",
        "physics_particle_set_density", "physics_particle_set_damping", "physics_particle_set_gravity_scale"};
    // A set drops repeats, so a name listed twice above would make this fall short of 28.
    ASSERT_EQ(flagZero.size(), 28u);
    std::set<std::string> names;
    for (const Entry& e : entries) {
        // Checks both directions: a listed name must have flag 0, and every other name must have
        // exactly 1.
        EXPECT_EQ(e.flag, flagZero.count(e.name) ? 0 : 1) << e.name;
        EXPECT_NE(e.routine, nullptr) << e.name;
        names.insert(e.name);
    }
    // As many distinct names as entries means that no name is registered twice.
    EXPECT_EQ(names.size(), 98u);
    // Entered with one argument more than they read, or as many as the
    // group export takes.
    const std::pair<const char*, int> counts[] = {
        {"physics_particle_group_circle", 2}, {"physics_particle_group_box", 3},
        {"physics_particle_group_polygon", 1}, {"physics_particle_group_add_point", 3},
        {"physics_particle_get_data_particle", 3}, {"physics_joint_prismatic_create", 13}};
    for (auto [name, argc] : counts)
        for (const Entry& e : entries)
            if (e.name == name) { EXPECT_EQ(e.argc, argc) << name; }
}

}  // namespace
