// A second game in the process sees none of the first one's world: its
// instances (live, deactivated, persistent) and their ids, objects and rooms
// added at run time, layers, tiles, cameras and views, paths, motion grids,
// physics fixtures and what collides with leftovers.
#include <gtest/gtest.h>

#include "support/ScriptCalls.h"
#include "support/TwoGames.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

// The layers made by the two scripts have different names, so layer_get_id finds "leftover" only
// if a layer outlived its game. Where a call needs a layer, the layer_create is nested in it,
// which spares the script from assuming a layer's number.
TwoGamesProbe WorldState() {
    TwoGamesProbe probe;
    // The only variable read through self; the other values come from function calls.
    probe.builtins = {"instance_count"};
    // Deactivated instances a game left behind would come back here.
    probe.probe = Do("instance_activate_all", {}) +
                  PrintLine("probe", {"push.v self instance_count",
                                      Call("instance_number", {"0"}),
                                      Call("instance_exists", {"100002"}),
                                      Call("instance_create", {"0", "0", "0"}),
                                      Call("object_exists", {"1"}),
                                      Call("object_get_persistent", {"0"}),
                                      Call("room_exists", {"1"}),
                                      Call("room_add", {}),
                                      Call("layer_get_id", {"\"leftover\""}),
                                      Call("layer_create", {"10", "\"probed\""}),
                                      Call("layer_get_name", {Call("layer_create", {"20", "\"named\""})}),
                                      Call("layer_tile_create", {Call("layer_create", {"50", "\"tiles\""}), "0", "0", "-1", "0", "0", "1", "1"}),
                                      Call("tilemap_get_global_mask", {}),
                                      Call("camera_create", {}),
                                      Call("view_get_camera", {"0"}),
                                      Call("view_get_visible", {"1"}),
                                      Call("path_add", {}),
                                      Call("path_get_number", {"0"}),
                                      Call("mp_grid_create", {"0", "0", "4", "4", "16", "16"}),
                                      Call("physics_fixture_create", {}),
                                      Call("collision_point", {"0", "0", "-3", "0", "1"}),
                                      Call("instance_position", {"0", "0", "-3"})});
    // Object 0 is made persistent before the instances are created, so that they take the flag as
    // they are made. The second instance is kept in global.gone because the deactivation needs its
    // id, which leaves one live and one deactivated. The point goes to path 0 by number; if that
    // path survived, path_get_number would print 1 where an empty path gives 0. View 0 is given
    // camera 2, so a leaked view setting would show in view_get_camera.
    probe.change =
        Do("object_set_persistent", {"0", "1"}) + Do("instance_create", {"0", "0", "0"}) +
        Set("global.gone", "instance_create", {"0", "0", "0"}) + Do("instance_deactivate_object", {"global.gone"}) +
        Do("object_add", {}) + Do("room_add", {}) + Do("room_add", {}) +
        Do("layer_create", {"30", "\"leftover\""}) + Do("layer_create", {"40", "\"another\""}) +
        Do("layer_tile_create", {Call("layer_create", {"60", "\"moreTiles\""}), "0", "0", "-1", "0", "0", "1", "1"}) +
        Do("tilemap_set_global_mask", {"255"}) + Do("camera_create", {}) + Do("camera_create", {}) +
        Do("view_set_camera", {"0", "2"}) + Do("view_set_visible", {"1", "1"}) +
        Do("path_add", {}) + Do("path_add_point", {"0", "1", "1", "100"}) +
        Do("mp_grid_create", {"0", "0", "4", "4", "16", "16"}) + Do("physics_fixture_create", {}) +
        Do("physics_fixture_create", {});
    return probe;
}

// The instances of both scripts stand at (0, 0), the point the collision calls test, so a leftover
// one would be in their reach.
TEST(TwoGamesWorld, EachGameSeesOnlyItsOwnWorld) { ExpectEachGameSeesOnlyItsOwn(WorldState()); }

}  // namespace
