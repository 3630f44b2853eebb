/*
 * Checks the table of named constants that game code can refer to: its contents, order, lookup
 * rules, and the ways entries get in. The fixture saves two global flags, empties the table and
 * lets a test register the built-in and platform constants under the flags it picks. Tests then
 * read the table by index, which follows registration order, or by name, where the newest entry
 * wins. The last ones add constants from declared text, directly or through the options list.
 * Table, flags and options are shared global state, so the flags must be set before registering
 * and everything is put back afterwards.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "base/RunFlags.h"
#include "code/Code_Constant.h"
#include "code/Option.h"
#include "support/ErrorTrap.h"

namespace {

// Runs one start-up pass's registration under the given flags and restores them.
class ConstantTable : public ::testing::Test {
protected:
    // The flags are saved before a test can change them. Emptying the table lets tests that never
    // register count their own entries from zero.
    void SetUp() override {
        m_version2 = g_IsVersion2;
        m_steam = g_SteamMode;
        Code_Constant_Free();
    }
    void TearDown() override {
        Code_Constant_Free();
        // Drops the constants a test put in the options list, which would otherwise be defined
        // again by a later prepare.
        Option_Init();
        g_IsVersion2 = m_version2;
        g_SteamMode = m_steam;
    }
    // The order matters: the old entries go first so that counts start at zero, and both flags are
    // set before registration because they decide which names are added.
    void Register(bool version2, bool steam) {
        Code_Constant_Free();
        g_IsVersion2 = version2;
        g_SteamMode = steam;
        RegisterConstants();
    }
    // Compares case-sensitively and returns the first match, so for a name added twice this gives
    // the oldest entry, while Code_Constant_Find gives the newest. A missing name gives -1.
    static int IndexOf(const char* name) {
        for (int32_t i = 0; i < Code_Constant_Count(); ++i) {
            if (std::string(Code_Constant_GetName(i)) == name) return i;
        }
        return -1;
    }
    static double Value(const char* name) {
        RValue* v = Code_Constant_Find(name);
        EXPECT_NE(v, nullptr) << name;
        // The expectation above doesn't stop the test, so a missing name must still return
        // something. NAN equals no number, so the caller's comparison fails too instead of reading
        // through null.
        return v ? v->val : NAN;
    }

private:
    bool m_version2 = false;
    bool m_steam = false;
};

struct Expected {
    const char* name;
    double value;
};

// Family samples: (name, value); each name is looked up by exact name.
const Expected kSamples[] = {
    {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7},
    {"true", 1}, {"false", 0}, {"pr_trianglefan", 6},
    {"c_aqua", 16776960}, {"c_dkgray", 4210752}, {"c_maroon", 128}, {"c_navy", 8388608},
    {"c_olive", 32896}, {"c_purple", 8388736}, {"c_red", 255}, {"c_silver", 12632256},
    {"c_ltgray", 12632256}, {"c_teal", 8421376}, {"c_orange", 4235519}, {"c_yellow", 65535},
    {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11}, {"bm_zero", 1},
    {"se_equalizer", 64}, {"fa_bottom", 2}, {"mb_any", -1},
    {"vk_return", 13}, {"vk_backspace", 8}, {"vk_printscreen", 44}, {"vk_f1", 112}, {"vk_f12", 123},
    {"vk_numpad0", 96}, {"vk_numpad9", 105}, {"vk_lalt", 164}, {"vk_rshift", 161},
    {"gp_face1", 32769}, {"gp_padr", 32784}, {"gp_axisrv", 32788},
    {"ev_pre_create", 14}, {"ev_clean_up", 12}, {"ev_keyrelease", 10},
    {"ev_global_release", 13}, {"ev_joystick1_left", 16}, {"ev_joystick1_button1", 21},
    {"ev_joystick1_button8", 28}, {"ev_joystick2_down", 34}, {"ev_joystick2_button1", 36},
    {"ev_joystick2_button8", 43}, {"ev_global_middle_release", 58}, {"ev_mouse_wheel_down", 61},
    {"ev_no_more_health", 9}, {"ev_user0", 10}, {"ev_user15", 25}, {"ev_close_button", 30},
    {"ev_step_end", 2}, {"ev_async", 62}, {"ev_system_event", 75}, {"ty_string", 1},
    {"fa_archive", 32}, {"cr_none", -1}, {"cr_beam", -4}, {"cr_size_nesw", -6}, {"cr_size_all", -22},
    {"pt_shape_pixel", 0}, {"pt_shape_snow", 13}, {"ps_change_motion", 2}, {"ef_snow", 11},
    {"display_portrait_flipped", 3}, {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7},
    {"phy_joint_frequency", 18}, {"phy_debug_render_collision_pairs", 64},
    {"audio_falloff_exponent_distance_clamped", 6}, {"audio_3d", 2}, {"ov_achievements", 5},
    {"lb_disp_time_ms", 3}, {"ugc_result_success", 1}, {"ugc_visibility_private", 2},
    {"ugc_query_RankedByTextSearch", 11}, {"ugc_sortorder_ForModeration", 6},
    {"ugc_list_Followed", 8}, {"ugc_match_ControllerBindings", 11}, {"timezone_utc", 1},
    // Platform constants follow the built-in ones.
    {"os_unknown", -1}, {"os_windows", 0}, {"os_psp", 2}, {"os_amazon", 19},
    {"os_llvm_winphone", 65543}, {"device_emulator", 256}, {"device_tablet", 2},
    {"browser_ie_mobile", 10}, {"leaderboard_type_time_mins_secs", 1},
    {"achievement_challenge_launched", 1011}, {"achievement_type_achievement_score", 1},
    {"asset_timeline", 8}, {"ds_type_priority", 6}, {"fb_login_forcing_safari", 5},
};

// A sample of the names that exist only with version 2, used to check that they are all present or
// all absent.
const char* const kVersion2Names[] = {
    "tf_point", "tf_linear", "tf_anisotropic", "mip_off", "mip_on", "mip_markedonly", "ev_cleanup",
    "ev_gesture", "ev_gesture_tap", "ev_gesture_rotate_end", "ev_global_gesture_tap",
    "ev_global_gesture_rotate_end",
};

TEST_F(ConstantTable, FirstPassHoldsEveryFamilyWithItsValues) {
    Register(false, false);
    // The total catches an entry added or lost outside the sampled names, so it has to change
    // together with the registered list.
    EXPECT_EQ(Code_Constant_Count(), 520);  // 427 built-in + 93 platform
    for (const Expected& e : kSamples) EXPECT_EQ(Value(e.name), e.value) << e.name;
    // The stored value has passed through single precision, about 3.14159274, so comparing with
    // M_PI itself would fail.
    EXPECT_EQ(Value("pi"), (double)(float)M_PI);
    EXPECT_EQ(Code_Constant_GetValue(0)->Kind(), (uint32_t)VALUE_REAL);
    EXPECT_EQ(Value("cr_size_nwse"), -8);
    // The values jump from -4 to -6 between neighbouring entries. An index distance of 1 shows
    // that nothing is registered in between.
    EXPECT_EQ(IndexOf("cr_size_nesw") - IndexOf("cr_beam"), 1);  // no cursor -5
}

TEST_F(ConstantTable, EntriesComeInRegistrationOrder) {
    Register(false, false);
    const char* const head[] = {"self", "other", "all", "noone", "global", "local", "true", "false", "pi",
                                "pr_pointlist"};
    // The first ten entries must match position by position, while the chain below only needs each
    // name to come somewhere after the one before it.
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(Code_Constant_GetName(i), head[i]);
    // Family order, checked pairwise along the registration.
    const char* const chain[] = {"bm_src_alpha_sat", "se_none", "fa_left", "mb_any", "vk_nokey",
                                 "vk_pagedown", "vk_f1", "vk_f12", "vk_numpad0", "vk_numpad9", "vk_divide",
                                 "vk_ralt", "gp_face1", "gp_axisrv", "ev_pre_create", "ev_keyrelease",
                                 "ev_left_button", "ev_joystick1_down", "ev_joystick1_button1",
                                 "ev_joystick2_left", "ev_global_left_button", "ev_outside", "ev_user0",
                                 "ev_user15", "ev_close_button", "ev_step_normal", "ev_async",
                                 "ty_real", "dll_cdecl", "fa_readonly", "cr_default", "pt_shape_pixel",
                                 "ps_distr_linear", "ef_explosion", "display_landscape",
                                 "phy_joint_anchor_1_x", "phy_joint_angle", "phy_joint_motor_speed",
                                 "phy_debug_render_shapes", "audio_falloff_none", "audio_old_system",
                                 "ov_friends", "lb_sort_none", "ugc_result_success", "ugc_query_RankedByVote",
                                 "ugc_sortorder_CreationOrderDesc", "ugc_list_Published", "ugc_match_Items",
                                 "timezone_local", "timezone_utc", "os_unknown", "os_psp", "os_ios",
                                 "device_ios_unknown", "browser_not_a_browser", "of_challenge_win",
                                 "achievement_our_info", "asset_unknown", "ds_type_map", "fb_login_default"};
    for (size_t i = 1; i < sizeof chain / sizeof *chain; ++i) {
        // A name that is missing has index -1 and fails as the later member of its pair, since no
        // index is below -1.
        EXPECT_LT(IndexOf(chain[i - 1]), IndexOf(chain[i])) << chain[i - 1] << " before " << chain[i];
    }
    EXPECT_STREQ(Code_Constant_GetName(Code_Constant_Count() - 1), "fb_login_forcing_safari");
}

TEST_F(ConstantTable, NamesAreUniqueIgnoringCase) {
    // Uses the version 2 set, so the gesture and texture names are checked for clashes as well.
    // Lookup ignores case, so two names differing only in case would hide one another.
    Register(true, false);
    std::set<std::string> seen;
    for (int32_t i = 0; i < Code_Constant_Count(); ++i) {
        std::string lower = Code_Constant_GetName(i);
        // The cast matters because tolower is undefined for a negative char other than EOF.
        for (char& c : lower) c = (char)tolower((unsigned char)c);
        // The second member of insert's result is false when the name was already in the set,
        // which marks a duplicate.
        EXPECT_TRUE(seen.insert(lower).second) << Code_Constant_GetName(i);
    }
}

TEST_F(ConstantTable, GatingByVersionAndSteamMode) {
    struct Case {
        bool version2, steam;
        int count;
        // Steam mode takes away two entries, so 520 becomes 518. Version 2 brings 34 names and
        // leaves out os_psp, so 520 + 34 - 1 = 553, and with steam mode 551.
        bool hasVersion2, hasDll, hasPsp;
    } cases[] = {
        {false, false, 520, false, true, true},
        {false, true, 518, false, false, true},
        {true, false, 553, true, true, false},
        {true, true, 551, true, false, false},
    };
    for (const Case& c : cases) {
        // Registering starts with an empty table, so no row inherits names from the one before.
        Register(c.version2, c.steam);
        SCOPED_TRACE(testing::Message() << "version2=" << c.version2 << " steam=" << c.steam);
        EXPECT_EQ(Code_Constant_Count(), c.count);
        // Comparing presence with the expected flag tests both directions: the names must be there
        // with version 2 and must be absent without it.
        for (const char* name : kVersion2Names) EXPECT_EQ(Code_Constant_Find(name) != nullptr, c.hasVersion2) << name;
        EXPECT_EQ(Code_Constant_Find("dll_stdcall") != nullptr, c.hasDll);
        EXPECT_EQ(Code_Constant_Find("os_psp") != nullptr, c.hasPsp);
    }
    Register(true, false);
    // Gesture events have their own numbering, and the global ones run from 64 to 76, so values
    // are checked here as well as presence.
    EXPECT_EQ(Value("ev_gesture"), 13);
    EXPECT_EQ(Value("ev_gesture_pinch_out"), 8);
    EXPECT_EQ(Value("ev_global_gesture_tap"), 64);
    EXPECT_EQ(Value("ev_global_gesture_rotate_end"), 76);
    EXPECT_EQ(Value("mip_markedonly"), 2);
    // In place: texture settings follow the blend factors, gestures the step events.
    EXPECT_EQ(IndexOf("tf_point") - IndexOf("bm_src_alpha_sat"), 1);
    EXPECT_EQ(IndexOf("ev_cleanup") - IndexOf("ev_keyrelease"), 1);
    EXPECT_EQ(IndexOf("ev_gesture_tap") - IndexOf("ev_step_end"), 1);
}

// The flag can become true only after the first registration, so the names that depend on it are
// added by a separate call.
TEST_F(ConstantTable, Version2NamesArriveOnceTheHeaderIsKnown) {
    Register(false, false);  // first pass: the header is not read yet
    EXPECT_EQ(Code_Constant_Find("ev_gesture"), nullptr);
    g_IsVersion2 = true;
    RegisterVersion2Constants();
    // This gives 554, not the 553 of a direct version 2 pass, because os_psp was registered in the
    // first pass and stays.
    EXPECT_EQ(Code_Constant_Count(), 520 + 34);
    EXPECT_EQ(Value("ev_global_gesture_rotate_end"), 76);
    // The call can be repeated: it must notice that its names are already in the table, or each
    // start-up step that makes it would append another 34.
    RegisterVersion2Constants();  // a second call adds nothing
    EXPECT_EQ(Code_Constant_Count(), 520 + 34);

    Register(true, false);  // a restart pass already has them
    RegisterVersion2Constants();
    EXPECT_EQ(Code_Constant_Count(), 553);
}

TEST_F(ConstantTable, FindIgnoresCaseResolveDoesNot) {
    Register(false, false);
    EXPECT_EQ(Value("C_RED"), 255);
    // Starting from 5 shows that a failed resolve still writes its result: the output becomes -1
    // rather than keeping the old value.
    RValue out = RValue::Real(5);
    // The same spelling succeeds through Find just above, so the two lookups must not be swapped
    // for one another.
    EXPECT_FALSE(Code_Constant_Resolve("C_RED", out));
    EXPECT_EQ(out.val, -1);
    EXPECT_TRUE(Code_Constant_Resolve("c_red", out));
    EXPECT_EQ(out.val, 255);
    EXPECT_FALSE(Code_Constant_Resolve("no_such_thing", out));
    EXPECT_EQ(out.val, -1);
    EXPECT_EQ(Code_Constant_Find(nullptr), nullptr);
}

TEST_F(ConstantTable, NewestEntryOfANameWins) {
    Register(false, false);
    int32_t before = Code_Constant_Count();
    // Adding never replaces. The new entry goes to the end and hides the older one from lookups by
    // name.
    Code_Constant_Add("c_red", RValue::String("crimson"));
    EXPECT_EQ(Code_Constant_Count(), before + 1);
    EXPECT_STREQ(ValueStringText(*Code_Constant_Find("C_Red")), "crimson");
    RValue out;
    ASSERT_TRUE(Code_Constant_Resolve("c_red", out));
    EXPECT_STREQ(ValueStringText(out), "crimson");
    // Both values point at the same string object, so resolving a text constant makes no second
    // copy of its characters.
    EXPECT_EQ(out.str, Code_Constant_Find("c_red")->str);  // shared, not copied
    // IndexOf finds the first match, which is the original number, so indexes handed out earlier
    // keep their meaning.
    EXPECT_EQ(Code_Constant_GetValue(IndexOf("c_red"))->val, 255);  // old entry stays
}

TEST_F(ConstantTable, FreeEmptiesAndRegisterRefillsFromZero) {
    Register(false, false);
    Code_Constant_Free();
    EXPECT_EQ(Code_Constant_Count(), 0);
    EXPECT_EQ(Code_Constant_Find("self"), nullptr);
    // An index past the end gives null instead of reading outside the table.
    EXPECT_EQ(Code_Constant_GetName(0), nullptr);
    // After a free the numbering starts again, so an index kept from before it may name another
    // constant or none.
    RegisterConstants();
    EXPECT_STREQ(Code_Constant_GetName(0), "self");
}

// Needs no fixture, as the rule depends on the text alone. A name starts with a letter or
// underscore and goes on with letters, digits or underscores. Bytes outside ASCII don't count as
// letters, and null or empty text is refused.
TEST(ConstantNames, ValidityRule) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"speed_max", true}, {"_x", true}, {"A9_", true}, {"z", true},
        {"", false}, {nullptr, false}, {"9lives", false}, {"a-b", false}, {"a b", false},
        {"caf\xc3\xa9", false}, {"\xc3\xa9", false}, {"a.b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Code_Constant_IsValidName(c.name), c.valid) << (c.name ? c.name : "(null)");
}

// Blanks around the name are trimmed, and the text becomes a number only if all of it reads as
// one: 0x1F gives 1 * 16 + 15 = 31, while "12abc" stays text. "inf" stays text as well, though
// strtod would accept it, and a null value gives the number 0.
TEST_F(ConstantTable, DeclaredConstantsTakeTheValueTheirTextGives) {
    struct Case {
        const char* name;
        const char* value;
        const char* storedName;
        bool isNumber;
        double number;
        const char* text;
    } cases[] = {
        {"  speed_max  ", "12", "speed_max", true, 12, nullptr},
        {"ratio", " -0.25 ", "ratio", true, -0.25, nullptr},
        {"mask", "0x1F", "mask", true, 31, nullptr},
        {"greeting", "hello world", "greeting", false, 0, "hello world"},
        {"not_a_number", "12abc", "not_a_number", false, 0, "12abc"},
        {"infinite", "inf", "infinite", false, 0, "inf"},
        {"nothing", nullptr, "nothing", true, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Stops the test on failure, because the last entry would then belong to the row before
        // and the checks below would compare the wrong constant.
        ASSERT_TRUE(Code_Constant_Define(c.name, c.value)) << c.name;
        // The table isn't emptied between rows, so each new constant is read from the end.
        const RValue* v = Code_Constant_GetValue(Code_Constant_Count() - 1);
        EXPECT_STREQ(Code_Constant_GetName(Code_Constant_Count() - 1), c.storedName);
        if (c.isNumber) {
            EXPECT_EQ(v->Kind(), (uint32_t)VALUE_REAL) << c.name;
            EXPECT_EQ(v->val, c.number) << c.name;
        } else {
            EXPECT_STREQ(ValueStringText(*v), c.text) << c.name;
        }
    }
}

TEST_F(ConstantTable, InvalidDeclaredNamesAreRejected) {
    // The name of three blanks trims down to nothing and fails just like the empty one.
    for (const char* bad : {"9lives", "a-b", "   ", ""}) {
        EXPECT_FALSE(Code_Constant_Define(bad, "1")) << bad;
    }
    // A refused definition must leave no entry behind, not even an unnamed one.
    EXPECT_EQ(Code_Constant_Count(), 0);
}

TEST_F(ConstantTable, PrepareDefinesTheOptionsListInOrderAndStopsAtTheFirstBadName) {
    Option_Init();
    // An empty list counts as success, so false always means that a name was refused.
    EXPECT_TRUE(Code_Constant_Prepare());  // an image without options declares nothing
    EXPECT_EQ(Code_Constant_Count(), 0);

    Option_AddConstant("lives_max", "3");
    Option_AddConstant("title", "Korvane");
    EXPECT_TRUE(Code_Constant_Prepare());
    // Stops here if the count is wrong, since the lines below read entries 0 and 1 directly.
    ASSERT_EQ(Code_Constant_Count(), 2);
    EXPECT_STREQ(Code_Constant_GetName(0), "lives_max");
    EXPECT_EQ(Code_Constant_GetValue(0)->val, 3);
    EXPECT_STREQ(ValueStringText(*Code_Constant_GetValue(1)), "Korvane");

    // Only the table is emptied. The options list still holds lives_max and title, so the next
    // prepare meets four constants: it defines those two, stops at "bad name" and never reaches
    // "after".
    Code_Constant_Free();
    Option_AddConstant("bad name", "1");
    Option_AddConstant("after", "2");
    EXPECT_FALSE(Code_Constant_Prepare());
    // The entries made before the failure are not rolled back, so a caller that gets false has a
    // partly filled table.
    EXPECT_EQ(Code_Constant_Count(), 2);  // the two before the bad one
    EXPECT_EQ(Code_Constant_Find("after"), nullptr);
}

}  // namespace
