/*
 * Checks the operating system queries, from locale names and environment variables to machine
 * figures, which are held to bounds where they differ between machines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "platform/Platform_OS.h"

namespace {

TEST(OperatingSystem, LanguageCodesComeFromTheTable) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {
        {"da_DK.UTF-8", "da"}, {"cs_CZ", "cs"}, {"hsb_DE.UTF-8", "dsb"}, {"dsb_DE", "dsb"},
        {"en_GB.UTF-8@euro", "en"}, {"xx_YY", "--"}, {"C", "--"}, {"", "--"}, {"ca_ES", "ca"},
    };
    for (const Case& c : cases) EXPECT_STREQ(LanguageCodeForLocale(c.locale), c.code) << c.locale;
}

TEST(OperatingSystem, LocaleGivesLanguageAndRegion) {
    // LC_ALL and LC_MESSAGES outrank LANG, so both must be unset before LANG can decide the
    // answer.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "da_DK.UTF-8", 1);
    EXPECT_STREQ(GetOSLanguage(), "da");
    char* region = GetOSRegion();
    EXPECT_STREQ(region, "DK");
    // The caller owns the region text and frees it with MemFree, even when it is empty as below.
    MemFree(region);
    // LANG still says da_DK, so "--" and an empty region show that LC_ALL wins.
    setenv("LC_ALL", "C", 1);
    EXPECT_STREQ(GetOSLanguage(), "--");
    region = GetOSRegion();
    EXPECT_STREQ(region, "");
    MemFree(region);
    unsetenv("LC_ALL");
}

TEST(OperatingSystem, MachineFigures) {
    EXPECT_EQ(GetOSType(), 0.0);
    double version = GetOSVersion();
    EXPECT_GT(version, 65536.0);
    // The round trip through an integer shows that the version has no fraction.
    EXPECT_EQ(version, (double)(int64_t)version);
    uint32_t cores = 0, logical = 0;
    GetProcessorCounts(&cores, &logical);
    EXPECT_GE(logical, 1u);
    EXPECT_GE(cores, 1u);
    EXPECT_LE(cores, logical);
    EXPECT_EQ(GetDisplayDPIX(), 96.0f);  // no display is open
    char* guid = nullptr;
    GetMachineGuid(&guid);
    ASSERT_NE(guid, nullptr);
    EXPECT_GT(strlen(guid), 0u);
    MemFree(guid);
}

}  // namespace
