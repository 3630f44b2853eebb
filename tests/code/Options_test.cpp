/*
 * Checks that Option_Init returns the global options to their defaults and empties the list of
 * constants. A table of flags drives both halves of the first test: every flag is first set to the
 * opposite of its default, then compared after the reset, so a flag that Option_Init forgets is
 * noticed. The options are global, so each test brings them to a known state first.
 */
#include <gtest/gtest.h>

#include "base/RunFlags.h"
#include "code/Option.h"

namespace {

struct FlagDefault {
    bool* option;
    bool value;
    const char* name;
};

// An index into unreadFlags is the bit position of the mask beside it: index 5 goes with 0x20, as
// 1 << 5 is 32. Keep the two in step when adding a row.
const FlagDefault kFlagDefaults[] = {
    {&g_Options.fullScreen, false, "0x1"},          {&g_Options.unreadFlags[1], false, "0x2"},
    {&g_Options.unreadFlags[3], false, "0x8"},               {&g_Options.showCursor, true, "0x10"},
    {&g_Options.unreadFlags[5], false, "0x20"},             {&g_Options.unreadFlags[6], false, "0x40"},
    {&g_Options.setDisplayMode, false, "0x80"},     {&g_Options.unreadFlags[8], false, "0x100"},
    {&g_Options.altEnterTogglesFullScreen, true, "0x200"}, {&g_Options.unreadFlags[10], true, "0x400"},
    {&g_Options.unreadFlags[11], true, "0x800"},            {&g_Options.unreadFlags[12], true, "0x1000"},
    {&g_Options.unreadFlags[13], true, "0x2000"},          {&g_Options.unreadFlags[14], true, "0x4000"},
    {&g_Options.freezeWhileInactive, false, "0x8000"}, {&g_Options.unreadFlags[16], true, "0x10000"},
    {&g_Options.unreadFlags[17], false, "0x20000"},       {&g_Options.unreadFlags[18], true, "0x40000"},
    {&g_Options.unreadFlags[20], false, "0x100000"},     {&g_OptionAbortOnAllErrors, false, "0x200000"},
    {&g_Options.missingVariablesFail, false, "0x400000"},
};

// Sets every option away from its default, as an earlier options chunk could.
void ScrambleOptions() {
    for (const FlagDefault& f : kFlagDefaults) *f.option = !f.value;
    g_Options.scale = 7;
    g_Options.windowColour = 0x123456;
    g_Options.colourDepthCode = 2;
    g_Options.resolutionCode = 4;
    g_Options.refreshRateCode = 3;
    g_Options.unreadWords[9] = 9;
    g_Options.unreadWords[10] = 9;
    g_Options.unreadWords[14] = 1;
    // Lives outside g_Options, but Option_Init must set it back to true as well.
    g_ShowErrorMessages = false;  // "-noerrors"
    Option_AddConstant("first_pass_only", "1");
}

}  // namespace

TEST(GameOptions, InitRestoresEveryDefault) {
    ScrambleOptions();
    Option_Init();
    for (const FlagDefault& f : kFlagDefaults) EXPECT_EQ(*f.option, f.value) << "flag " << f.name;
    EXPECT_EQ(g_Options.scale, 100);
    EXPECT_EQ(g_Options.windowColour, 0xFFFFFFu);
    EXPECT_EQ(g_Options.colourDepthCode, 0);
    EXPECT_EQ(g_Options.resolutionCode, 0);
    EXPECT_EQ(g_Options.refreshRateCode, 0);
    EXPECT_EQ(g_Options.unreadWords[9], 0);
    EXPECT_EQ(g_Options.unreadWords[10], 0);
    EXPECT_EQ(g_Options.unreadWords[14], 255u);
    EXPECT_TRUE(g_ShowErrorMessages);
}

TEST(GameOptions, InitEmptiesTheConstantList) {
    Option_Init();
    Option_AddConstant("speed", "4");
    Option_AddConstant("name", "x");
    // Stops the test before the arrays are indexed, since they are null while the list is empty.
    ASSERT_EQ(g_Options.constantCount, 2);
    EXPECT_STREQ(g_Options.constantNames[1], "name");
    EXPECT_STREQ(g_Options.constantValues[0], "4");
    Option_Init();
    EXPECT_EQ(g_Options.constantCount, 0);
    EXPECT_EQ(g_Options.constantNames, nullptr);
    EXPECT_EQ(g_Options.constantValues, nullptr);
}
