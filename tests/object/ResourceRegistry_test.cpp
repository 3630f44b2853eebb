// The resource built-ins through the registry, as scripts call them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/object/BuiltinTables.h"
#include "world/object/Function_ResourceObject.h"
#include "base/Console.h"
#include "base/RValue.h"
#include "code/Code_Constant.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/GameImageFixture.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Class.h"
#include "code/TimeLine_Main.h"
#include "code/VM_Arguments.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Main.h"
#include "world/room/BuiltinTables.h"
#include "sprite/BuiltinTables.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"

namespace {

// Looks a script name up in two steps: Function_Find turns it into an index, and
// Function_GetByIndex fills the out-parameters for that index, of which the routine is returned. A
// name that is not registered gives null, so two missing names would compare equal; callers have
// to rule out null first.
TRoutine RoutineOf(const char* name) {
    int id = -1;
    const char* found = nullptr;
    TRoutine routine = nullptr;
    int argc = 0;
    uint8_t flag = 0;
    if (Function_Find(name, &id)) Function_GetByIndex(id, &found, &routine, &argc, &flag);
    return routine;
}

// Saves the two version globals and puts them back, since a test here overwrites them and other
// tests in the same process read the same globals.
class ResourceRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        m_marker = g_LoadedImage.formatMarker;
        m_major = g_GameHeader.majorVersion;
    }
    void TearDown() override {
        // The registered rows outlive the test body, so the function table is emptied here before
        // the next test registers its own.
        Function_Free();
        g_LoadedImage.formatMarker = m_marker;
        g_GameHeader.majorVersion = m_major;
    }
    int32_t m_marker = 0;
    uint32_t m_major = 0;
};

TEST_F(ResourceRegistry, TwinNamesShareOneRoutine) {
    // Both globals are set before the tables are registered, so whatever registration reads from
    // them is already the test's value.
    g_LoadedImage.formatMarker = 800;
    g_GameHeader.majorVersion = 2;
    RegisterTables({SpriteResourceBuiltinRows, ResourceBuiltinRows, ResourceAssetsBuiltinRows, PathBuiltinRows, ResourceObjectBuiltinRows, RoomResourceBuiltinRows});
    const char* twins[][2] = {
        {"background_flush", "background_prefetch"},
        {"background_flush_multi", "background_prefetch_multi"}, {"sound_delete", "audio_delete"},
        {"font_name", "font_get_name"},              {"script_name", "script_get_name"},
        {"path_name", "path_get_name"},              {"timeline_name", "timeline_get_name"},
        {"object_name", "object_get_name"},          {"room_name", "room_get_name"},
        {"room_set_background_color", "room_set_background_colour"},
    };
    for (auto& pair : twins) {
        // Stops the test on a missing name, since null on both sides would pass the comparison
        // below.
        ASSERT_NE(RoutineOf(pair[0]), nullptr) << pair[0];
        EXPECT_EQ(RoutineOf(pair[0]), RoutineOf(pair[1])) << pair[0];
    }
    // Guards against the trivial pass: if every name led to one routine, the loop above would
    // succeed too.
    EXPECT_NE(RoutineOf("sprite_prefetch"), RoutineOf("sprite_flush"));
}

}  // namespace
