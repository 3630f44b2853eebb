#include <gtest/gtest.h>

#include "base/RunFlags.h"
#include "code/Option.h"

namespace {

struct FlagDefault {
    bool* option;
    bool value;
    const char* name;
};

const FlagDefault kFlagDefaults[] = {
    {&g_OptionFullScreen, false, "0x1"},          {&g_OptionFlag2, false, "0x2"},
    {&g_OptionFlag8, false, "0x8"},               {&g_OptionShowCursor, true, "0x10"},
    {&g_OptionFlag20, false, "0x20"},             {&g_OptionFlag40, false, "0x40"},
    {&g_OptionSetDisplayMode, false, "0x80"},     {&g_OptionFlag100, false, "0x100"},
    {&g_OptionAltEnterFullScreen, true, "0x200"}, {&g_OptionFlag400, true, "0x400"},
    {&g_OptionFlag800, true, "0x800"},            {&g_OptionFlag1000, true, "0x1000"},
    {&g_OptionFlag2000, true, "0x2000"},          {&g_OptionFlag4000, true, "0x4000"},
    {&g_OptionFreezeWhileInactive, false, "0x8000"}, {&g_OptionFlag10000, true, "0x10000"},
    {&g_OptionFlag20000, false, "0x20000"},       {&g_OptionFlag40000, true, "0x40000"},
    {&g_OptionFlag100000, false, "0x100000"},     {&g_OptionAbortOnAllErrors, false, "0x200000"},
    {&g_OptionMissingVariableMark, false, "0x400000"},
};

// Sets every option away from its default, as an earlier options chunk could.
void ScrambleOptions() {
    for (const FlagDefault& f : kFlagDefaults) *f.option = !f.value;
    g_OptionValue16 = 7;
    g_OptionWindowColour = 0x123456;
    g_OptionColourDepth = 2;
    g_OptionResolution = 4;
    g_OptionRefreshRate = 3;
    g_OptionValue36 = 9;
    g_OptionValue40 = 9;
    g_OptionValue56 = 1;
    g_ShowErrorMessages = false;  // "-noerrors"
    Option_AddConstant("first_pass_only", "1");
}

}  // namespace

TEST(GameOptions, InitRestoresEveryDefault) {
    ScrambleOptions();
    Option_Init();
    for (const FlagDefault& f : kFlagDefaults) EXPECT_EQ(*f.option, f.value) << "flag " << f.name;
    EXPECT_EQ(g_OptionValue16, 100);
    EXPECT_EQ(g_OptionWindowColour, 0xFFFFFFu);
    EXPECT_EQ(g_OptionColourDepth, 0);
    EXPECT_EQ(g_OptionResolution, 0);
    EXPECT_EQ(g_OptionRefreshRate, 0);
    EXPECT_EQ(g_OptionValue36, 0);
    EXPECT_EQ(g_OptionValue40, 0);
    EXPECT_EQ(g_OptionValue56, 255u);
    EXPECT_TRUE(g_ShowErrorMessages);
}

TEST(GameOptions, InitEmptiesTheConstantList) {
    Option_Init();
    Option_AddConstant("speed", "4");
    Option_AddConstant("name", "x");
    ASSERT_EQ(g_OptionConstantCount, 2);
    EXPECT_STREQ(g_OptionConstantNames[1], "name");
    EXPECT_STREQ(g_OptionConstantValues[0], "4");
    Option_Init();
    EXPECT_EQ(g_OptionConstantCount, 0);
    EXPECT_EQ(g_OptionConstantNames, nullptr);
    EXPECT_EQ(g_OptionConstantValues, nullptr);
}
