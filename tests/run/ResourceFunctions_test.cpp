// The resource built-ins' edge cases, called by name as compiled code calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "world/object/Function_ResourceObject.h"
#include "base/RunFlags.h"
#include "base/Console.h"
#include "base/RValue.h"
#include "code/Code_Constant.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/GameImageFixture.h"
#include "code/LoadedImage.h"
#include "code/Option.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "code/VM_Arguments.h"
#include "run/Builtin_Order.h"
#include "sprite/Function_Texture.h"
#include "world/object/Object_Lists.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Class.h"
#include "world/object/Path_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Font_Class.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"

namespace {

// The messages among `candidates` in the order the errors printed them.
std::vector<std::string> MessagesInOrder(const std::string& printed, const std::vector<std::string>& candidates) {
    // Pairs each hit with its offset in the text, so sorting puts the messages in printed order.
    // The search resumes one character after each hit, so a message printed twice is listed twice,
    // and one never printed is left out.
    std::vector<std::pair<size_t, std::string>> found;
    for (const std::string& c : candidates)
        for (size_t at = printed.find(c); at != std::string::npos; at = printed.find(c, at + 1))
            found.push_back({at, c});
    std::sort(found.begin(), found.end());
    std::vector<std::string> order;
    for (auto& f : found) order.push_back(f.second);
    return order;
}

// What the script routine saw.
struct ScriptSeen {
    // The -1 values tell a script that never ran from one that ran with no arguments.
    int argc = -1;
    int32_t installedCount = -1;
    std::vector<double> args;
} g_seen;

// Keeps what it was called with in g_seen and returns its argument count, so a test can check the
// call from both sides.
RValue& RecordingScript(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    g_seen.argc = argc;
    // Read during the call, because script_execute puts the caller's count back before the test
    // regains control.
    g_seen.installedCount = g_VMArgumentCount;
    g_seen.args.clear();
    for (int i = 0; i < argc; ++i) g_seen.args.push_back(args[i]->val);
    result = RValue::Real(argc);
    return result;
}

// The static value keeps its own reference to the text, so every result handed out shares it and
// the text outlives each call.
RValue& TextScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    static RValue kept = RValue::String("from the script");
    result = kept;
    return result;
}

// Goes through void (*)(), the generic function pointer type, which avoids compiler warnings about
// unlike signatures. The entry may only be called after a cast back to its real signature.
TNativeRoutine AsTableEntry(TNativeScriptRoutine r) {
    return reinterpret_cast<TNativeRoutine>(reinterpret_cast<void (*)()>(r));
}

// The order matters: LoadScripts refers to these entries by position, 0 and 1, and each name is
// the script's name behind the kvl_Script_ prefix.
NativeEntry g_scriptTable[] = {
    {"kvl_Script_scr_record", AsTableEntry(RecordingScript)},
    {"kvl_Script_scr_text", AsTableEntry(TextScript)},
};

// Gives each test newly set up resource tables and the resource built-ins registered for version 2
// data. The header values it overwrites are globals, so they are saved first and put back at the
// end.
class ResourceFunctions : public GameImageFixture {
protected:
    void SetUp() override {
        // The three values have to be saved before Register replaces them.
        m_marker = g_LoadedImage.formatMarker;
        m_major = g_GameHeader.majorVersion;
        m_version2 = g_IsVersion2;
        Register(800, 2);
        Sprite_Init();
        Font_Init();
        Path_Init();
        TimeLine_Init();
        Object_Init();
    }
    void TearDown() override {
        Function_Free();
        Script_Free();
        TimeLine_Free();
        Path_Free();
        Font_Init();
        Sprite_Free();
        Object_Free();
        // Comes after Object_Free, so the lists are built from the emptied object table.
        ObjectLists_Build();
        Room_Free();
        g_LoadedImage.formatMarker = m_marker;
        g_GameHeader.majorVersion = m_major;
        g_IsVersion2 = m_version2;
        // The override replaces the base class's TearDown, so its cleanup has to be called
        // explicitly.
        GameImageFixture::TearDown();
    }
    // Starts the function table afresh for the given data version. The marker and version are set
    // before the group is registered because the set of rows depends on them, as with
    // object_get_depth. A test may call it again midway; created resources are left alone.
    static void Register(int32_t marker, uint32_t major) {
        Function_Free();
        g_LoadedImage.formatMarker = marker;
        g_GameHeader.majorVersion = major;
        g_IsVersion2 = major >= 2;
        RegisterBuiltinGroup("Resource..");
    }
    // Installs two scripts, scr_record as index 0 and scr_text as index 1. An ASSERT that fails in
    // here only leaves this helper, so the calling test carries on.
    void LoadScripts() {
        UseCodeTable(g_scriptTable, 2);
        ImageWriter w;
        // The last field of each script is its position in g_scriptTable, so the two lists have to
        // change together.
        WriteChunk_SCPT(w, {{true, "scr_record", 0}, {true, "scr_text", 1}});
        Install(w);
        uint32_t length = 0;
        const uint8_t* payload = Payload("SCPT", &length);
        ASSERT_TRUE(Script_Load(payload, length));
        ASSERT_TRUE(Script_Prepare());
    }
    // Calls a built-in that must give a real number. A result of another kind fails the test under
    // the built-in's name, but the value is still returned and the test goes on.
    static double Number(const char* name, std::vector<RValue> args) {
        RValue result = CallBuiltin(name, std::move(args));
        EXPECT_EQ(result.Kind(), (uint32_t)VALUE_REAL) << name;
        return result.val;
    }
    static double Numbers(const char* name, const std::vector<double>& numbers) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        return Number(name, values);
    }
    // Calls a routine that gives no result.
    static void Run(const char* name, const std::vector<double>& numbers) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        CallBuiltin(name, values);
    }
    // Calls with a result that already holds a marker; true when the
    // routine left it untouched.
    static bool LeavesResult(const char* name, std::vector<RValue> args) {
        // Looks the routine up and calls it directly, because the result has to hold the marker
        // before the routine starts.
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        TRoutine routine = nullptr;
        const char* found = nullptr;
        int argc = 0;
        uint8_t flag = 0;
        Function_GetByIndex(id, &found, &routine, &argc, &flag);
        // Both kind and value are checked afterwards, so a routine that sets undefined is caught
        // as well as one that sets 0.
        RValue result = RValue::Real(-12345);
        routine(result, nullptr, nullptr, (int)args.size(), args.data());
        return result.Kind() == VALUE_REAL && result.val == -12345;
    }

    // Collects the errors raised during a test. Tests that expect silence after an earlier error
    // reset it in between.
    ErrorTrap m_errors;

private:
    int32_t m_marker = 0;
    uint32_t m_major = 0;
    bool m_version2 = false;
};

}  // namespace

TEST_F(ResourceFunctions, FontReplaceSpriteReportsInOrderAndStillReplaces) {
    int sprite = Sprite_CreateEmpty();
    // The first font takes slot 0, which the deletion then empties without removing it. That gives
    // the cases a slot that is in range but holds no font.
    ASSERT_EQ(Font_AddSpriteExt(sprite, "ab", true, 0), 0);
    ASSERT_TRUE(Font_Delete(0));  // slot 0 stays, without a font
    const std::vector<std::string> messages = {"Trying to replace non-existing font.",
                                               "Trying to replace font from non-existing sprite."};
    // The cases build on each other. The first fills slot 0, so the third reports only the missing
    // sprite, while the last, with neither font nor sprite, reports both in that order.
    struct Case {
        double font, sprite;
        double result;
        std::vector<std::string> reported;
    } cases[] = {
        {0, double(sprite), 1, {messages[0]}},             // the empty slot is filled
        {5, double(sprite), 0, {messages[0]}},             // out of range: nothing to fill
        {0, 99, 0, {messages[1]}},                         // the font exists now
        {7, 99, 0, {messages[0], messages[1]}},
    };
    for (const Case& c : cases) {
        ErrorConsoleCapture printed;
        EXPECT_EQ(Numbers("font_replace_sprite", {c.font, c.sprite, 65, 1, 2}), c.result) << c.font << " " << c.sprite;
        EXPECT_EQ(MessagesInOrder(printed.Text(), messages), c.reported) << c.font << " " << c.sprite;
    }
    EXPECT_TRUE(Font_Exists(0));
    // The refilled slot gets a default name made from its index.
    EXPECT_STREQ(Font_Name(0), "__newfont0");
    EXPECT_EQ(Font_Data(0)->GetSprite(), sprite);
}

TEST_F(ResourceFunctions, FontAddSpriteNeedsTheSprite) {
    int sprite = Sprite_CreateEmpty();
    EXPECT_EQ(Numbers("font_add_sprite", {99, 32, 1, 0}), -1);
    EXPECT_TRUE(m_errors.Says("Trying to create font from non-existing sprite."));
    // The result 0 shows that the refused call before it used up no slot.
    EXPECT_EQ(Numbers("font_add_sprite", {double(sprite), 32, 1, 0}), 0);
    EXPECT_EQ(Numbers("font_exists", {0}), 1);
    EXPECT_EQ(Numbers("font_get_size", {3}), 0);
    EXPECT_EQ(Numbers("font_get_first", {3}), -1);
    EXPECT_EQ(Numbers("font_get_dynamic_texture_size", {}), 1024);
    EXPECT_TRUE(LeavesResult("font_set_dynamic_texture_size", {RValue::Real(512)}));
    EXPECT_EQ(Numbers("font_get_dynamic_texture_size", {}), 512);
    // The page size is a global that outlives the test, so the 1024 seen at the start is put back.
    Font_SetTexturePageSize(1024);
}

TEST_F(ResourceFunctions, PathQueriesGiveTheirDefaults) {
    int path = Path_Add();
    Path_Data(path)->AddPoint(10, 20, 50);
    // A missing point on an existing path gives position 0 and speed 1. A missing path gives -1,
    // except that path_get_closed gives 0. Path 9 does not exist, and the path under test has one
    // point.
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"path_get_point_x", {double(path), -1}, 0},  {"path_get_point_y", {double(path), -1}, 0},
        {"path_get_point_speed", {double(path), -1}, 1}, {"path_get_point_x", {double(path), 0}, 10},
        {"path_get_point_speed", {double(path), 0}, 50}, {"path_get_point_x", {9, 0}, -1},
        {"path_get_length", {9}, -1},                  {"path_get_kind", {9}, -1},
        {"path_get_closed", {9}, 0},                   {"path_get_number", {double(path)}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Numbers(c.name, c.args), c.expected) << c.name << " " << c.args[0];
}

TEST_F(ResourceFunctions, PathDuplicateOfAMissingPathReportsAndGivesZero) {
    int path = Path_Add();
    // 0 is also the index of the existing path, so the result alone does not show the failure. The
    // report and the unchanged path count do.
    EXPECT_EQ(Numbers("path_duplicate", {7}), 0);
    EXPECT_TRUE(m_errors.Says("Trying to duplicate non-existing path."));
    EXPECT_EQ(Path_Count(), 1);
    EXPECT_EQ(Numbers("path_duplicate", {double(path)}), 1);

    // With one point on the path, the count after the refused append shows that nothing was added
    // or lost.
    Path_Data(path)->AddPoint(1, 1, 100);
    m_errors.Reset();
    EXPECT_TRUE(LeavesResult("path_append", {RValue::Real(path), RValue::Real(8)}));
    EXPECT_TRUE(m_errors.Says("Appending a non-existing path."));
    EXPECT_EQ(Path_Data(path)->PointCount(), 1);

    // A negative kind is not stored: Kind() reads 0 afterwards.
    EXPECT_TRUE(LeavesResult("path_set_kind", {RValue::Real(path), RValue::Real(-1)}));
    EXPECT_EQ(Path_Data(path)->Kind(), 0);
}

TEST_F(ResourceFunctions, TimelineMomentsAndTheirLastStep) {
    int timeline = TimeLine_Add();
    EXPECT_EQ(Numbers("timeline_max_moment", {double(timeline)}), 0);  // no moments
    EXPECT_EQ(Numbers("timeline_max_moment", {9}), -1);                 // no timeline
    EXPECT_EQ(Numbers("timeline_size", {9}), -1);
    // The second 30 joins the existing moment, so three calls leave two moments. They arrive out
    // of order, yet the last moment is still 30.
    for (double step : {30.0, 10.0, 30.0}) CallBuiltin("timeline_moment_add_script", {R(timeline), R(step), R(step)});
    EXPECT_EQ(Numbers("timeline_size", {double(timeline)}), 2);
    EXPECT_EQ(Numbers("timeline_max_moment", {double(timeline)}), 30);
    // Clearing removes the moment itself, so the maximum falls back to 10.
    EXPECT_TRUE(LeavesResult("timeline_moment_clear", {RValue::Real(timeline), RValue::Real(30)}));
    EXPECT_EQ(Numbers("timeline_max_moment", {double(timeline)}), 10);

    // Opened only here, so the text compared below holds nothing but the two deprecation notices.
    ReleaseConsoleCapture printed;
    EXPECT_TRUE(LeavesResult("timeline_moment_add", {R(timeline), R(1), R(1)}));
    EXPECT_TRUE(LeavesResult("object_event_add", {R(0), R(0), R(0), R(0)}));
    EXPECT_EQ(printed.Text(), "timeline_moment_add :: deprecated function\nobject_event_add :: deprecated function\n");
}

TEST_F(ResourceFunctions, ParentCycleIsRefusedAndNegativeParentUnlinks) {
    for (int i = 0; i < 3; ++i) Object_Add();
    // 1 has parent 0; 2 has parent 1.
    CallBuiltin("object_set_parent", {R(1), R(0)});
    CallBuiltin("object_set_parent", {R(2), R(1)});
    // Ancestry follows the whole chain, 2 to 1 to 0, but an object does not count as its own
    // ancestor.
    EXPECT_EQ(Numbers("object_is_ancestor", {2, 0}), 1);
    EXPECT_EQ(Numbers("object_is_ancestor", {2, 2}), 0);
    EXPECT_FALSE(m_errors.Raised());

    // Object 0 heads the chain, so taking 2 or 1 as its parent would close a loop. Naming itself
    // is refused too, but without a message.
    struct Case {
        double object, parent;
        const char* message;  // null: silent
    } cases[] = {
        {0, 2, "Creating a cycle in the parent relation."},
        {0, 1, "Creating a cycle in the parent relation."},
        {0, 0, nullptr},
        {0, 9, "Setting a non-existing parent."},
    };
    // Every case must leave object 0 without a parent, so each one starts from the same chain.
    for (const Case& c : cases) {
        m_errors.Reset();
        CallBuiltin("object_set_parent", {R(c.object), R(c.parent)});
        if (c.message) EXPECT_TRUE(m_errors.Says(c.message)) << c.object << " " << c.parent;
        else EXPECT_FALSE(m_errors.Raised()) << c.object << " " << c.parent;
        EXPECT_EQ(Numbers("object_get_parent", {0}), -1);
    }

    // Any link is stored twice, as an index and as a pointer to the parent's definition, and
    // unlinking has to clear both.
    CallBuiltin("object_set_parent", {R(2), R(-5)});
    EXPECT_EQ(Object_Data(2)->parent, -1);
    EXPECT_EQ(Object_Data(2)->parentDef, nullptr);
    EXPECT_EQ(Numbers("object_is_ancestor", {2, 1}), 0);
}

TEST_F(ResourceFunctions, ObjectQueriesGiveTheirDefaults) {
    Register(800, 1);  // object_get_depth is a row of version-1 data
    int object = Object_Add();
    CallBuiltin("object_set_solid", {R(object), R(1)});
    CallBuiltin("object_set_visible", {R(object), R(0)});
    CallBuiltin("object_set_collisions", {R(object), R(0)});
    // Compares the whole flag word, so the visible and collision bits must really have been
    // cleared, and no other bit set.
    EXPECT_EQ(Object_Data(object)->flags, OBJECT_SOLID);
    // Object 9 does not exist. Index-like properties then give -1 and yes-or-no properties give 0.
    struct Case {
        const char* name;
        double index, expected;
    } cases[] = {
        {"object_get_depth", 9, -1},  {"object_get_solid", 9, 0},   {"object_get_sprite", 9, -1},
        {"object_get_mask", 9, -1},   {"object_get_parent", 9, -1}, {"object_get_physics", 9, 0},
        {"object_get_solid", double(object), 1}, {"object_get_visible", double(object), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Numbers(c.name, {c.index}), c.expected) << c.name << " " << c.index;
}

TEST_F(ResourceFunctions, TileColourTakesAlphaHeldToOne) {
    // Alpha is held to 0 through 1 and becomes the top byte over white. 0.5 x 255 is 127.5, cut to
    // 127, which is 0x7F; 2 counts as 1 and -1 as 0.
    struct Case {
        double alpha;
        uint32_t colour;
    } cases[] = {{2, 0xFFFFFFFFu}, {0.5, 0x7FFFFFFFu}, {-1, 0x00FFFFFFu}, {1, 0xFFFFFFFFu}};
    for (const Case& c : cases) EXPECT_EQ(Room_TileColour(c.alpha), c.colour) << c.alpha;
    // Without the background the tile is refused first.
    EXPECT_EQ(Number("room_tile_add_ext", {R(0), R(0), R(0), R(0), R(8), R(8), R(0), R(0), R(0), R(1), R(1), R(2)}),
              -1);
    EXPECT_TRUE(m_errors.Says("Background does not exist."));
}

TEST_F(ResourceFunctions, AssetLookupsSearchInTheirOwnOrders) {
    // New sprites and objects are named by their index, such as __newsprite0 and __newobject0, and
    // the lookups below rely on those names.
    int sprite = Sprite_CreateEmpty();
    Sprite_CreateEmpty();
    int object = Object_Add();
    Object_Add();
    // Object 1 takes the name of sprite 1.
    Object_Data(1)->SetName("__newsprite1");
    Code_Constant_Add("kvl_test_text", RValue::String("constant text"));
    Code_Constant_AddReal("__newobject0", 77);  // an asset's name wins over a constant

    // Sprite 1 and object 1 share both this name and the index 1, so the index does not show which
    // was found. The type does: 0 stands for the object, while __newsprite0 below gives 1 for a
    // sprite.
    EXPECT_EQ(Number("asset_get_index", {S("__newsprite1")}), 1);
    EXPECT_EQ(Number("asset_get_type", {S("__newsprite1")}), 0);
    EXPECT_EQ(Number("asset_get_index", {S("__newsprite0")}), sprite);
    EXPECT_EQ(Number("asset_get_type", {S("__newsprite0")}), 1);
    EXPECT_EQ(Number("asset_get_index", {S("__newobject0")}), object);
    EXPECT_EQ(Number("asset_get_index", {S("no such name")}), -1);
    // A constant can be found by asset_get_index but has no asset type, so the type lookup gives
    // -1.
    EXPECT_EQ(Number("asset_get_type", {S("kvl_test_text")}), -1);

    // The lookup hands back a constant's value as it is, so the result can be a text and callers
    // cannot assume a number.
    RValue text = CallBuiltin("asset_get_index", {S("kvl_test_text")});
    ASSERT_EQ(text.Kind(), (uint32_t)VALUE_STRING);
    EXPECT_STREQ(text.str->text, "constant text");
    // Shared with the table's own value, not copied.
    int32_t last = Code_Constant_Count() - 1;
    while (last >= 0 && std::string(Code_Constant_GetName(last)) != "kvl_test_text") --last;
    // The search runs backwards and ends at -1 when no constant has the name, which must not be
    // used as an index.
    ASSERT_GE(last, 0);
    EXPECT_EQ(text.str, Code_Constant_GetValue(last)->str);
}

TEST_F(ResourceFunctions, ScriptExecutePassesAtMostFifteenArguments) {
    LoadScripts();
    // An arbitrary nonzero count standing for a calling script, so that the restoring can be seen
    // afterwards.
    g_VMArgumentCount = 3;
    // The first value is the script's index and is not passed on. Of the 19 that follow, values 1
    // to 15 arrive and 16 to 19 are dropped.
    std::vector<RValue> args = {R(0)};
    for (int i = 1; i < 20; ++i) args.push_back(R(i));
    EXPECT_EQ(Number("script_execute", args), 15);
    EXPECT_EQ(g_seen.argc, 15);
    EXPECT_EQ(g_seen.installedCount, 15);
    ASSERT_EQ(g_seen.args.size(), 15u);
    EXPECT_EQ(g_seen.args.front(), 1);
    EXPECT_EQ(g_seen.args.back(), 15);
    EXPECT_EQ(g_VMArgumentCount, 3);  // restored
    g_VMArgumentCount = 0;
}

TEST_F(ResourceFunctions, ScriptExecuteOfTheIndexAloneRunsWithNoArgumentsAndRestoresTheCallers) {
    LoadScripts();
    // Stands for the arguments of a script already running. It is a local array, so g_pVMArguments
    // has to be cleared again before the test ends.
    RValue callerArguments[2] = {R(5), R(6)};
    g_VMArgumentCount = 2;
    g_pVMArguments = callerArguments;
    // The old result is released first, a text included.
    RValue result = RValue::String("old result");
    RValue index = R(0);
    int id = -1;
    ASSERT_TRUE(Function_Find("script_execute", &id));
    TRoutine routine = nullptr;
    const char* found = nullptr;
    int argc = 0;
    uint8_t flag = 0;
    Function_GetByIndex(id, &found, &routine, &argc, &flag);
    // Called directly, so the routine receives a result that already holds a text.
    routine(result, nullptr, nullptr, 1, &index);
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_EQ(g_seen.installedCount, 0);
    ASSERT_EQ(result.Kind(), (uint32_t)VALUE_REAL);
    // RecordingScript returns its argument count, so this 0 is the script's own answer and
    // replaces the old text.
    EXPECT_EQ(result.val, 0);
    EXPECT_EQ(g_VMArgumentCount, 2);
    EXPECT_EQ(g_pVMArguments, callerArguments);
    g_VMArgumentCount = 0;
    g_pVMArguments = nullptr;
    // A fraction names the script of its whole part.
    EXPECT_STREQ(CallBuiltin("script_execute", {R(1.75)}).str->text, "from the script");
}

TEST_F(ResourceFunctions, ScriptExecuteOfNoScriptReportsAndLeavesTheResult) {
    LoadScripts();
    // Covers an index past the two loaded scripts, a negative one with an argument behind it, and
    // a call without even an index. All three must report and write no result.
    std::vector<std::vector<RValue>> calls = {{R(7)}, {R(-1), R(4)}, {}};
    for (auto& args : calls) {
        m_errors.Reset();
        EXPECT_TRUE(LeavesResult("script_execute", args)) << args.size();
        EXPECT_TRUE(m_errors.Says("Trying to execute non-existing script.")) << args.size();
    }
}

TEST_F(ResourceFunctions, ScriptExecuteHandsBackASharedText) {
    LoadScripts();
    RValue result = CallBuiltin("script_execute", {R(1)});
    ASSERT_EQ(result.Kind(), (uint32_t)VALUE_STRING);
    EXPECT_STREQ(result.str->text, "from the script");
    EXPECT_GE(result.str->refcount, 2);  // the script's own copy and ours
}

TEST_F(ResourceFunctions, PrefetchMultiStopsAtAVectorSprite) {
    for (int i = 0; i < 3; ++i) Sprite_CreateEmpty();
    // Sprite 2 alone is a vector sprite; 0 and 1 keep the type they were created with.
    Sprite_Data(2)->type = SPRITE_TYPE_VECTOR;
    // Prefetching stops with -1 at sprite 2, so the 99 after it prints nothing. Flushing prints a
    // line for an unknown sprite but still gives 0.
    struct Case {
        const char* name;
        std::vector<double> entries;
        double result;
        std::string printed;
    } cases[] = {
        {"sprite_prefetch_multi", {0, 1, 2, 99}, -1,
         "sprite_prefetch_multi: not supported for vector sprites (sprite id 2)\n"},
        {"sprite_flush_multi", {99, 0}, 0, "sprite_flush_multi: Sprite id 99 not found\n"},
        {"sprite_prefetch", {2}, -1, "sprite_prefetch: not supported for vector sprites (sprite id 2)\n"},
        {"sprite_flush", {42}, 0, "sprite_flush: Sprite id 42 not found\n"},
        {"background_flush", {3}, 0, "background_prefetch: Background id 3 not found\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the lines of one call out of the next comparison.
        ReleaseConsoleCapture printed;
        std::vector<RValue> args;
        // The multi built-ins take one array holding all the entries, and the others take a plain
        // number. Cases for the latter may list only one entry, as the rest would be ignored.
        if (std::string(c.name).find("multi") != std::string::npos) {
            RValue array;
            // Has room for eight numbers, which limits how many entries a case may list. The
            // longest has four.
            double values[8];
            for (size_t i = 0; i < c.entries.size(); ++i) values[i] = c.entries[i];
            CreateRealArray(array, (int)c.entries.size(), values);
            args.push_back(array);
        } else {
            args.push_back(R(c.entries[0]));
        }
        EXPECT_EQ(Number(c.name, args), c.result) << c.name;
        EXPECT_EQ(printed.Text(), c.printed) << c.name;
    }
    ReleaseConsoleCapture printed;
    // A plain number in place of the array is refused with -1, even though 3 could be an index.
    EXPECT_EQ(Number("sprite_prefetch_multi", {R(3)}), -1);
    EXPECT_EQ(Number("background_prefetch_multi", {R(3)}), -1);
    EXPECT_EQ(printed.Text(),
              "sprite_prefetch_multi: parameter should be array of sprite indices\n"
              "background_prefetch_multi: parameter should be array of sprite indices\n");
}

TEST_F(ResourceFunctions, SpriteSettersReachTheSprite) {
    int sprite = Sprite_CreateEmpty();
    CSprite* s = Sprite_Data(sprite);
    // The same sprite is tried first as a vector sprite without collision masks, where the setting
    // is refused, and then as a bitmap, where it takes effect.
    s->type = SPRITE_TYPE_VECTOR;
    s->precise = false;
    CallBuiltin("sprite_set_precise", {R(sprite), R(1)});
    EXPECT_TRUE(m_errors.Says("sprite_set_precise: can't set precise collision on vector sprite with no collision "
                              "masks generated"));
    EXPECT_FALSE(s->precise);
    s->type = SPRITE_TYPE_BITMAP;
    CallBuiltin("sprite_set_precise", {R(sprite), R(1)});
    EXPECT_TRUE(s->precise);

    CallBuiltin("sprite_set_offset", {R(sprite), R(3), R(4)});
    EXPECT_EQ(s->xorigin, 3);
    EXPECT_EQ(s->yorigin, 4);
    // Speed and speed type are stored by one call and read back through separate built-ins. The
    // fraction in 12.5 must survive.
    CallBuiltin("sprite_set_speed", {R(sprite), R(12.5), R(1)});
    EXPECT_EQ(Numbers("sprite_get_speed", {double(sprite)}), 12.5);
    EXPECT_EQ(Numbers("sprite_get_speed_type", {double(sprite)}), 1);

    // For a missing sprite the getter and the setter print the same line, so it is expected twice.
    ReleaseConsoleCapture printed;
    EXPECT_EQ(Numbers("sprite_get_speed", {9}), -1);
    EXPECT_TRUE(LeavesResult("sprite_set_speed", {R(9), R(1), R(1)}));
    EXPECT_EQ(printed.Text(), "Sprite id 9 not found\nSprite id 9 not found\n");
    EXPECT_EQ(Numbers("sprite_get_tpe", {0, 0}), 0);
}

TEST_F(ResourceFunctions, SoundRowsFollowTheAudioEngineOption) {
    // The option is global and the fixture does not restore it, so the test has to put it back
    // itself.
    const bool saved = g_Options.newAudio;
    // With the new audio engine these built-ins do nothing visible: no result is set and no error
    // is raised, even for a missing file.
    g_Options.newAudio = true;
    EXPECT_TRUE(LeavesResult("sound_add", {S("missing.wav"), R(0), R(1)}));
    EXPECT_TRUE(LeavesResult("audio_delete", {R(0)}));
    EXPECT_FALSE(m_errors.Raised());

    // With the old engine the same built-ins do their work. The file cannot be loaded, so no sound
    // 0 comes into being, and every query after that gives its default for a missing sound.
    g_Options.newAudio = false;
    EXPECT_EQ(Number("sound_add", {S("no such file.wav"), R(0), R(1)}), -1);
    EXPECT_EQ(Number("sound_delete", {R(0)}), 0);
    EXPECT_TRUE(m_errors.Says("Trying to delete non-existing sound."));
    EXPECT_EQ(Number("sound_get_kind", {R(0)}), -1);
    EXPECT_EQ(Number("sound_exists", {R(0)}), 0);
    RValue name = CallBuiltin("sound_get_name", {R(0)});
    EXPECT_STREQ(name.str->text, "<undefined>");
    g_Options.newAudio = saved;
}

TEST_F(ResourceFunctions, ShapeSettersRefreshTheRoomsInstancesOfTheSprite) {
    int shown = Sprite_CreateEmpty();
    int other = Sprite_CreateEmpty();
    CRoom room;
    // The setters find the instances through the current room. Here it is a local, so the pointer
    // is cleared at the end of the test.
    g_pCurrentRoom = &room;
    CInstance active(0, 0, 100001, 0, false), inactive(0, 0, 100002, 0, false), elsewhere(0, 0, 100003, 0, false);
    // Two instances show the sprite that will be changed, one in each of the room's lists. The
    // third shows another sprite and must stay untouched.
    active.sprite_index = inactive.sprite_index = shown;
    elsewhere.sprite_index = other;
    room.activeInstances.InsertByDepth(&active);
    room.activeInstances.InsertByDepth(&elsewhere);
    room.inactiveInstances.Append(&inactive);
    struct Case {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"sprite_set_offset", {double(shown), 1, 2}},
        {"sprite_set_bbox_mode", {double(shown), 1}},
        {"sprite_set_bbox", {double(shown), 0, 0, 3, 3}},
        {"sprite_set_precise", {double(shown), 0}},
    };
    for (const Case& c : cases) {
        // Cleared before every call, so a 1 afterwards can only come from the setter just run.
        active.bbox_dirty = inactive.bbox_dirty = elsewhere.bbox_dirty = 0;
        Run(c.name, c.args);
        EXPECT_EQ(active.bbox_dirty, 1) << c.name;
        EXPECT_EQ(inactive.bbox_dirty, 1) << c.name;
        EXPECT_EQ(elsewhere.bbox_dirty, 0) << c.name;
    }
    // The instances are locals declared after the room and are destroyed before it, so its lists
    // must let go of them first.
    room.activeInstances.Unlink(&active);
    room.activeInstances.Unlink(&elsewhere);
    room.inactiveInstances.Unlink(&inactive);
    g_pCurrentRoom = nullptr;
}

TEST_F(ResourceFunctions, RoomSlotsOutsideZeroToSevenAreIgnored) {
    int room = Room_Add();
    // Slot 8 is the first one past the end. The same values are then sent to slot 0, where they
    // have to arrive.
    std::vector<double> background = {double(room), 8, 1, 0, 3, 5, 6, 1, 1, 0, 0, 0.5};
    Run("room_set_background", background);
    // A scale of 4 is planted so that the 1 found later proves the call writes xscale and does not
    // leave the old value.
    Room_Data(room)->backgrounds[0].xscale = 4;
    EXPECT_TRUE(LeavesResult("room_set_background", {R(room), R(0), R(1), R(0), R(3), R(5), R(6), R(1), R(1), R(0),
                                                     R(0), R(0.5)}));
    const RoomBackground& slot = Room_Data(room)->backgrounds[0];
    EXPECT_EQ(slot.index, 3);
    EXPECT_EQ(slot.xscale, 1);
    EXPECT_FLOAT_EQ(slot.alpha, 0.5f);

    // Room 99 does not exist, yet the result is still an array of five zeros, so a script can
    // index it without checking first.
    RValue viewport = CallBuiltin("room_get_viewport", {R(99), R(0)});
    ASSERT_EQ(viewport.Kind(), (uint32_t)VALUE_ARRAY);
    // Stops the test here on a wrong length, because the loop below reads five items.
    ASSERT_EQ(viewport.arr->rows[0].length, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(viewport.arr->rows[0].items[i].val, 0) << i;
    // The room exists but slot 8 does not, and a camera query answers that with -1.
    EXPECT_EQ(Numbers("room_get_camera", {double(room), 8}), -1);
}
