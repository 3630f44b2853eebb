// The options chunk in both forms, the named options, the language chunk,
// and the runner and game settings of "options.ini".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/Timing.h"
#include "code/Option.h"
#include "debug/DebugOverlay.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "imagewriter/ImageWriter.h"
#include "io/IniFile.h"
#include "code/VM_Exec.h"
#include "run/Chunks.h"
#include "run/Korvane_CommandLine.h"
#include "run/Language.h"
#include "run/LoadGame.h"
#include "run/OptionsIni.h"
#include "window/GameWindow.h"

namespace {

// One chunk written into an image that is made the game image while the
// chunk's loader reads it.
class ChunkImage {
public:
    // Write fills the image through the writer it is handed, so one class serves any chunk. The
    // tag must name a chunk that the callback writes, because the payload is looked up by it
    // afterwards.
    template <typename Write>
    ChunkImage(const char* tag, Write write) {
        ImageWriter w;
        write(w);
        // Only an offset and a length are taken here. The bytes get their final home in m_bytes on
        // the next line, and Payload() adds the offset to that buffer.
        w.ChunkPayload(tag, &m_offset, &m_length);
        m_bytes = w.Finish();
        // The global borrows m_bytes, so the vector must not be resized or moved while this object
        // lives.
        g_LoadedImage.data = m_bytes.data();
        g_LoadedImage.size = m_bytes.size();
    }
    // Clears the global without checking whose image it holds. Two of these objects must therefore
    // not overlap: the first to go would unset the image of the other.
    ~ChunkImage() {
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
    }
    uint8_t* Payload() { return m_bytes.data() + m_offset; }
    uint32_t Length() const { return m_length; }
    // The payload without its last n bytes.
    uint32_t LengthLess(uint32_t n) const { return m_length - n; }
    uint8_t* Image() { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_offset = 0, m_length = 0;
};

// The image lives only for this call. When it returns, g_LoadedImage is empty again and a pointer
// into the image is dangling, so callers may test such a pointer for null but not read through it.
bool LoadOptions(const OptionsRecord& record) {
    ChunkImage image("OPTN", [&](ImageWriter& w) { WriteChunk_OPTN(w, record); });
    return OPTN_Load(image.Payload(), image.Length(), image.Image());
}

// Ties one option to its place in both forms of the chunk. The tests walk the table to write a
// single flag and then look at the whole set.
struct FlagCase {
    const char* name;
    // Points at the live global, so a test can read the loaded value or change it through the
    // table.
    bool* option;
    // Bit number in the flags word of the current form, used as 1u << bit.
    int bit;
    // Index of the flag's own word in the older form. It runs ahead of the bit number because
    // value words lie between the flags: word 5 holds the scale, so bit 5 is found in word 6.
    int oldWord;  // -1: not in the older form
};
// The order of the rows matters, since onByDefault further down is matched to them by index. Bit
// 19 has no row, so from flag 20 on a row's index is one less than its bit.
const FlagCase kFlags[] = {
    {"full screen", &g_Options.fullScreen, 0, 0},
    {"flag 1", &g_Options.unreadFlags[1], 1, 1},
    {"new audio", &g_Options.newAudio, 2, 2},
    {"flag 3", &g_Options.unreadFlags[3], 3, 3},
    {"show cursor", &g_Options.showCursor, 4, 4},
    {"flag 5", &g_Options.unreadFlags[5], 5, 6},
    {"flag 6", &g_Options.unreadFlags[6], 6, 7},
    {"change display mode", &g_Options.setDisplayMode, 7, 9},
    {"flag 8", &g_Options.unreadFlags[8], 8, 13},
    {"alt enter", &g_Options.altEnterTogglesFullScreen, 9, 15},
    {"flag 10", &g_Options.unreadFlags[10], 10, 16},
    {"flag 11", &g_Options.unreadFlags[11], 11, 17},
    {"flag 12", &g_Options.unreadFlags[12], 12, 18},
    {"flag 13", &g_Options.unreadFlags[13], 13, 19},
    {"flag 14", &g_Options.unreadFlags[14], 14, 20},
    {"freeze", &g_Options.freezeWhileInactive, 15, 22},
    {"flag 16", &g_Options.unreadFlags[16], 16, 23},
    {"flag 17", &g_Options.unreadFlags[17], 17, 27},
    {"flag 18", &g_Options.unreadFlags[18], 18, 29},
    {"flag 20", &g_Options.unreadFlags[20], 20, 31},
    {"every error aborts", &g_OptionAbortOnAllErrors, 21, 32},
    {"unset variables fail", &g_Options.missingVariablesFail, 22, 33},
    {"flag 23", &g_Options.unreadFlags[23], 23, 34},
    {"flag 24", &g_Options.unreadFlags[24], 24, -1},
    {"flag 25", &g_Options.unreadFlags[25], 25, -1},
    {"fast collisions", &g_Options.fastCollisions, 26, -1},
    {"collision compatibility", &g_Options.collisionCompatibility, 27, -1},
};

class OptionsTest : public ::testing::Test {
protected:
    // Messages go to m_release so that a test can search them. Bytecode 15 is above the limit of 5
    // below which flag 23 is not read, so the tests of all flags can include it.
    void SetUp() override {
        m_savedRelease = g_ReleaseConsole;
        g_ReleaseConsole = &m_release;
        g_LoadedImage.bytecodeVersion = 15;
        Option_Init();
    }
    // The console pointer has to be put back before the fixture, and m_release with it, is
    // destroyed. The window switch and the sleep margin lie outside g_Options and are set back by
    // hand, so that the next test starts from known values.
    void TearDown() override {
        Option_Init();
        g_ReleaseConsole = m_savedRelease;
        g_LoadedImage.bytecodeVersion = 0;
        g_InAWindow = false;
        g_FrameTiming.sleepMargin = 10;
    }
    // Every flag reads `on` except the one named (which reads the opposite).
    void ExpectFlagsAllBut(const FlagCase* except, bool on) {
        // The exception is recognised by its address, so it must point into kFlags itself and not
        // at a copy. With nullptr no row matches and all of them must read `on`.
        for (const FlagCase& flag : kFlags) {
            EXPECT_EQ(*flag.option, &flag == except ? !on : on) << flag.name;
        }
    }

    TErrStreamConsole m_release;
    tagIConsole* m_savedRelease = nullptr;
};

// There is no reset between the passes, so the loader must also turn flags off: show cursor starts
// on by default, and the flag of one pass has to be gone in the next.
TEST_F(OptionsTest, CurrentFormTakesEachFlagFromItsBitAndNothingFromBit19) {
    for (const FlagCase& flag : kFlags) {
        OptionsRecord record;
        record.flags = 1u << flag.bit;
        ASSERT_TRUE(LoadOptions(record)) << flag.name;
        ExpectFlagsAllBut(&flag, false);
    }
    // Bit 19 alone must leave all the flags in the table off.
    OptionsRecord record;
    record.flags = 1u << 19;
    ASSERT_TRUE(LoadOptions(record));
    ExpectFlagsAllBut(nullptr, false);
}

TEST_F(OptionsTest, OlderFormTakesEachFlagFromItsWordAndKeepsTheCollisionPair) {
    for (const FlagCase& flag : kFlags) {
        // Flags 24 and 25 and the collision pair have no word to write. They are still checked in
        // the other passes, where they must read off.
        if (flag.oldWord < 0) continue;
        OptionsRecord record;
        record.currentForm = false;
        record.words[flag.oldWord] = 7;  // any non-zero word is on
        ASSERT_TRUE(LoadOptions(record)) << flag.name;
        ExpectFlagsAllBut(&flag, false);
    }
    // The older form has no collision words: the game before decides them.
    g_Options.fastCollisions = g_Options.collisionCompatibility = true;
    // Set along with the collision pair to show the difference: a load of the older form clears
    // these two but leaves the pair as it was.
    g_Options.unreadFlags[24] = g_Options.unreadFlags[25] = true;
    OptionsRecord record;
    record.currentForm = false;
    ASSERT_TRUE(LoadOptions(record));
    EXPECT_TRUE(g_Options.fastCollisions);
    EXPECT_TRUE(g_Options.collisionCompatibility);
    EXPECT_FALSE(g_Options.unreadFlags[24]);
    EXPECT_FALSE(g_Options.unreadFlags[25]);
}

// The limit holds in both forms: bytecode 4 leaves the flag off though it is written, and bytecode
// 5 reads it.
TEST_F(OptionsTest, Flag23IsReadOnlyFromBytecode5) {
    struct Case {
        int bytecode;
        bool currentForm;
        bool expected;
    } cases[] = {{4, true, false}, {5, true, true}, {4, false, false}, {5, false, true}};
    for (const Case& c : cases) {
        // The second case turns flag 23 on and the third expects it off, so the cases must not
        // inherit from each other.
        Option_Init();
        g_LoadedImage.bytecodeVersion = c.bytecode;
        OptionsRecord record;
        record.currentForm = c.currentForm;
        // The flag is put in the bit and in the older word, so the same record serves whichever
        // form the case asks for.
        record.flags = 1u << 23;
        record.words[34] = 1;
        ASSERT_TRUE(LoadOptions(record));
        EXPECT_EQ(g_Options.unreadFlags[23], c.expected) << c.bytecode << " " << c.currentForm;
    }
}

TEST_F(OptionsTest, ValuesComeFromTheirWordsInBothForms) {
    struct Value {
        // The same value sits at a different index in the two forms: the scale of 150 is written
        // to word 4 of the current form and to word 5 of the older one.
        int newWord, oldWord;
        uint32_t written;
        // Reads the option when called, after the load. The lambdas capture nothing, which is what
        // lets them convert to a plain function pointer.
        uint32_t (*read)();
    } values[] = {
        {4, 5, 150, [] { return (uint32_t)g_Options.scale; }},
        {5, 8, 0x123456, [] { return g_Options.windowColour; }},
        {6, 10, 2, [] { return (uint32_t)g_Options.colourDepthCode; }},
        {7, 11, 4, [] { return (uint32_t)g_Options.resolutionCode; }},
        {8, 12, 3, [] { return (uint32_t)g_Options.refreshRateCode; }},
        {9, 14, 91, [] { return (uint32_t)g_Options.unreadWords[9]; }},
        {10, 21, 101, [] { return (uint32_t)g_Options.unreadWords[10]; }},
        {14, 28, 0, [] { return g_Options.unreadWords[14]; }},
    };
    for (bool currentForm : {true, false}) {
        OptionsRecord record;
        record.currentForm = currentForm;
        record.string = "thirteen";
        for (const Value& v : values) record.words[currentForm ? v.newWord : v.oldWord] = v.written;
        ASSERT_TRUE(LoadOptions(record));
        for (const Value& v : values) EXPECT_EQ(v.read(), v.written) << currentForm << " word " << v.newWord;
        ASSERT_NE(g_Options.unreadText, nullptr);
        // The texts live in the image, which is gone by now; only its
        // presence is checked.
        // The window keeps the colour with an opaque top byte and answers its
        // 24 colour bits.
        EXPECT_EQ(g_Window.colour, 0xFF123456u);
        EXPECT_EQ(Window_GetColour(), 0x123456u);
    }
}

// Refusal has to come before anything is stored. With all flag bits written, full screen being off
// shows that the flags were not taken, and a count of 0 shows the same for the named option.
TEST_F(OptionsTest, AnotherVersionOrAShortChunkSetsNothing) {
    OptionsRecord record;
    record.version = 3;
    record.flags = ~0u;
    record.named = {{"Name", "1"}};
    EXPECT_FALSE(LoadOptions(record));
    EXPECT_TRUE(g_Options.showCursor);
    EXPECT_FALSE(g_Options.fullScreen);
    EXPECT_EQ(g_Options.constantCount, 0);

    // Version 2 takes away the first reason for refusal, so that the missing last four bytes are
    // the only thing wrong with the second chunk.
    record.version = 2;
    ChunkImage image("OPTN", [&](ImageWriter& w) { WriteChunk_OPTN(w, record); });
    EXPECT_FALSE(Option_Load(image.Payload(), image.LengthLess(4), image.Image()));
    EXPECT_FALSE(g_Options.fullScreen);
    EXPECT_EQ(g_Options.constantCount, 0);
    EXPECT_NE(std::string(m_release.Text()).find("OPTN"), std::string::npos);
}

// The flags value 1 is bit 0, full screen. The switch must be set before the load, because the
// loader is what lets it override the chunk.
TEST_F(OptionsTest, InAWindowClearsFullScreen) {
    g_InAWindow = true;
    OptionsRecord record;
    record.flags = 1;
    ASSERT_TRUE(LoadOptions(record));
    EXPECT_FALSE(g_Options.fullScreen);
}

TEST_F(OptionsTest, RunnerNamedOptionsAreActedOnAndLeftOutOfTheTable) {
    OptionsRecord record;
    record.named = {{"First", "a"},
                    {"@@SleepMargin", "5"},
                    {"@@DrawColour", "4294967295"},
                    {"VersionMajor", "2"},
                    {"VersionMinor", "7"}};
    // 4294967295 is 0xFFFFFFFF, which does not fit a signed 32-bit number, so the colour has to be
    // read as unsigned or wider.
    ASSERT_TRUE(LoadOptions(record));
    EXPECT_EQ(g_FrameTiming.sleepMargin, 5);
    EXPECT_EQ(g_DrawColour, 0xFFFFFFFFu);
    EXPECT_EQ(g_GameStartDrawColour, 0xFFFFFFFFu);
    EXPECT_EQ(g_Options.versionMajor, 2);
    EXPECT_EQ(g_Options.versionMinor, 7);
    // Five options are written and the two that start with @@ are left out, which leaves three.
    // The version numbers are both acted on and kept, and the rest stay in written order without
    // gaps.
    ASSERT_EQ(g_Options.constantCount, 3);
    std::vector<std::string> names, values;
    for (int i = 0; i < g_Options.constantCount; ++i) {
        names.push_back(g_Options.constantNames[i]);
        values.push_back(g_Options.constantValues[i]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"First", "VersionMajor", "VersionMinor"}));
    EXPECT_EQ(values, (std::vector<std::string>{"a", "2", "7"}));
}

// The prefix picks the base, as with strtoul and base 0: "010" is octal and gives 8, while
// "0xFF00" gives 65280.
TEST_F(OptionsTest, DrawColourReadsDecimalHexAndOctal) {
    struct Case {
        const char* text;
        uint32_t colour;
    } cases[] = {{"255", 255}, {"0xFF00", 0xFF00}, {"010", 8}, {"0", 0}};
    for (const Case& c : cases) {
        OptionsRecord record;
        record.named = {{"@@DrawColour", c.text}};
        ASSERT_TRUE(LoadOptions(record));
        EXPECT_EQ(g_DrawColour, c.colour) << c.text;
    }
}

TEST_F(OptionsTest, DefaultsResetEveryOptionForTheNextGame) {
    // SetUp has just loaded the defaults, so flipping leaves every flag at the wrong value, and
    // one that Option_Init forgot would show up.
    for (const FlagCase& flag : kFlags) *flag.option = !*flag.option;
    Option_Init();
    const bool onByDefault[] = {false, false, false, false, true,  false, false, false, false, true,
                                true,  true,  true,  true,  true,  false, true,  false, true,  false,
                                false, false, false, false, false, false, false};
    // Catches a row added to kFlags without its default. It cannot notice rows that change places,
    // so the two lists must be edited together.
    static_assert(std::size(onByDefault) == std::size(kFlags));
    for (size_t i = 0; i < std::size(kFlags); ++i) EXPECT_EQ(*kFlags[i].option, onByDefault[i]) << kFlags[i].name;
    EXPECT_EQ(g_Options.scale, 100);
    EXPECT_EQ(g_Options.windowColour, 0xFFFFFFu);
    EXPECT_EQ(g_Options.unreadWords[14], 255u);
}

// --- Languages ---

class LanguageTest : public OptionsTest {
protected:
    // The ChunkImage of the test body is already destroyed when this runs, so the language table
    // is freed with no image loaded.
    void TearDown() override {
        Language_Free();
        OptionsTest::TearDown();
    }
};

TEST_F(LanguageTest, TwoLanguagesWithThreeEntriesAreReadInPlace) {
    std::vector<LanguageRecord> languages = {{"English", "GB", {"Yes", "No", "Maybe"}},
                                             {"French", "FR", {"Oui", "Non", "Peut-etre"}}};
    // The image is kept in a local, not made inside a helper like LoadOptions, so that it outlives
    // the checks of the loaded strings below.
    ChunkImage image("LANG", [&](ImageWriter& w) { WriteChunk_LANG(w, {"yes", "no", "maybe"}, languages); });
    // Three fixed words, three entry names, and five words for each of the two languages (name,
    // region, three texts) make 16 words or 64 bytes. The strings themselves lie outside the
    // payload.
    EXPECT_EQ(image.Length(), 4u * (3 + 3 + 2 * 5));
    ASSERT_TRUE(Language_Load(image.Payload(), image.Length(), image.Image()));
    ASSERT_EQ(g_Language.count, 2);
    ASSERT_EQ(g_Language.entryCount, 3);
    EXPECT_EQ(g_Language.current, 0);
    EXPECT_STREQ(g_Language.entryNames[2], "maybe");
    EXPECT_STREQ(g_Language.languages[1].name, "French");
    EXPECT_STREQ(g_Language.languages[1].region, "FR");
    EXPECT_STREQ(g_Language.languages[1].texts[2], "Peut-etre");
    EXPECT_STREQ(g_Language.languages[0].texts[0], "Yes");
}

// An empty table is valid: the load succeeds but leaves no current language. A language without
// entries is not counted either, so the second case also ends with a count of 0.
TEST_F(LanguageTest, NoLanguagesOrNoEntriesLeaveNone) {
    struct Case {
        std::vector<const char*> entries;
        std::vector<LanguageRecord> languages;
    } cases[] = {{{"a"}, {}}, {{}, {{"English", "GB", {}}}}};
    for (const Case& c : cases) {
        ChunkImage image("LANG", [&](ImageWriter& w) { WriteChunk_LANG(w, c.entries, c.languages); });
        EXPECT_TRUE(Language_Load(image.Payload(), image.Length(), image.Image()));
        EXPECT_EQ(g_Language.current, -1);
        EXPECT_EQ(g_Language.count, 0);
    }
}

TEST_F(LanguageTest, ATableShorterThanItsCountsIsRefused) {
    std::vector<LanguageRecord> languages = {{"English", "GB", {"Yes"}}};
    ChunkImage image("LANG", [&](ImageWriter& w) { WriteChunk_LANG(w, {"yes"}, languages); });
    // The full table is 3 + 1 + 3 words, 28 bytes. With 24 the last word, needed for the one text,
    // is outside the chunk, and the load fails instead of counting as empty.
    EXPECT_FALSE(Language_Load(image.Payload(), image.LengthLess(4), image.Image()));
    EXPECT_EQ(g_Language.current, -1);
    EXPECT_NE(std::string(m_release.Text()).find("LANG"), std::string::npos);
}

// --- options.ini ---

class RunnerOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Sets the starting values that the expectations below rely on, such as a margin of 10 and a
    // single vertex buffer. It is static and also called between cases, so that a setting from one
    // text cannot pass for the result of the next.
    static void Reset() {
        g_FrameTiming.sleepMargin = 10;
        g_RunSwitches.sleepMarginFromCommandLine = false;
        g_RunSwitches.vertexBufferMethodFixed = false;
        g_RunSwitches.singleVertexBuffer = true;
        g_RunSwitches.noVertexBuffers = false;
        g_RunSwitches.manualVSync = false;
        g_CreateTexturesOnDemand = false;
        OptionsIni_Free();
        g_DebugOverlayFlags = 0;
        g_TraceExecution = false;
    }
};

TEST_F(RunnerOptionsTest, WindowsSectionSetsTheRunnerOptions) {
    struct Case {
        // The texts cover the edges: -4 is raised to 0, an empty value keeps the 10, method 3
        // changes nothing, any section but Windows is ignored, and CreateTexturesOnDemand=5 counts
        // as on because it is not zero.
        const char* text;
        int sleepMargin;
        bool single, none, manualVSync, onDemand;
    } cases[] = {
        {"[Windows]\nSleepMargin=3\n", 3, true, false, false, false},
        {"[Windows]\nSleepMargin=-4\n", 0, true, false, false, false},
        {"[Windows]\nSleepMargin=\n", 10, true, false, false, false},
        {"[Windows]\nVertexBufferMethod=1\n", 10, false, false, false, false},
        {"[Windows]\nVertexBufferMethod=2\n", 10, true, true, false, false},
        {"[Windows]\nVertexBufferMethod=3\n", 10, true, false, false, false},
        {"[Windows]\nAlternateSyncMethod=1\nCreateTexturesOnDemand=5\n", 10, true, false, true, true},
        {"[Other]\nSleepMargin=3\n", 10, true, false, false, false},
    };
    for (const Case& c : cases) {
        Reset();
        IniFile ini;
        ini.LoadFromString(c.text);
        RunnerOptions_Read(&ini);
        EXPECT_EQ(g_FrameTiming.sleepMargin, c.sleepMargin) << c.text;
        EXPECT_EQ(g_RunSwitches.singleVertexBuffer, c.single) << c.text;
        EXPECT_EQ(g_RunSwitches.noVertexBuffers, c.none) << c.text;
        EXPECT_EQ(g_RunSwitches.manualVSync, c.manualVSync) << c.text;
        EXPECT_EQ(g_CreateTexturesOnDemand, c.onDemand) << c.text;
    }
    Reset();
    // No file at all is allowed and leaves the margin as it was.
    RunnerOptions_Read(nullptr);
    EXPECT_EQ(g_FrameTiming.sleepMargin, 10);
}

TEST_F(RunnerOptionsTest, TheCommandLineWinsOverTheFile) {
    // "-sleepmargin -4" keeps -4: the command line is not clamped.
    g_FrameTiming.sleepMargin = -4;
    // These two switches mark the margin and the buffer method as already decided, so the 7 and
    // the method 0 in the file must not replace them.
    g_RunSwitches.sleepMarginFromCommandLine = true;
    g_RunSwitches.vertexBufferMethodFixed = true;
    g_RunSwitches.noVertexBuffers = true;
    // Manual sync has no such marker. It survives because a 0 in the file does not switch it off.
    g_RunSwitches.manualVSync = true;
    IniFile ini;
    ini.LoadFromString("[Windows]\nSleepMargin=7\nVertexBufferMethod=0\nAlternateSyncMethod=0\n");
    RunnerOptions_Read(&ini);
    EXPECT_EQ(g_FrameTiming.sleepMargin, -4);
    EXPECT_TRUE(g_RunSwitches.noVertexBuffers);
    EXPECT_TRUE(g_RunSwitches.manualVSync);
}

TEST_F(RunnerOptionsTest, OptionsChunkSleepMarginWinsOverBoth) {
    IniFile ini;
    ini.LoadFromString("[Windows]\nSleepMargin=7\n");
    // The order is the point: the file moves the margin from 10 to 7, and the chunk loaded after
    // it moves it to 5.
    RunnerOptions_Read(&ini);
    OptionsRecord record;
    record.named = {{"@@SleepMargin", "5"}};
    ASSERT_TRUE(LoadOptions(record));
    EXPECT_EQ(g_FrameTiming.sleepMargin, 5);
    // Reset does not touch g_Options, so what the chunk load left there is cleared here.
    Option_Init();
}

TEST_F(RunnerOptionsTest, DefaultSectionSetsOrientationDebugAndTrace) {
    // Reset leaves g_Orientation alone, so the starting value is set by hand.
    g_Orientation.landscape = 1;  // a missing key keeps the flag
    IniFile ini;
    ini.LoadFromString("[DEFAULT]\nOrientPortrait=2\nOrientPortraitFlipped=false\nOrientLandscapeFlipped=True\n"
                "Debug=0\nTrace=0\n");
    g_TraceExecution = true;  // as "-trace"
    // Orientation keys take numbers and words: 2 is stored as 1, "True" as 1 and "false" as 0.
    // Unlike the sleep margin, Trace=0 turns tracing off even though it was already on.
    OptionsIni_Read(&ini);
    EXPECT_EQ(g_Orientation.landscape, 1);
    EXPECT_EQ(g_Orientation.portrait, 1);
    EXPECT_EQ(g_Orientation.portraitFlipped, 0);
    EXPECT_EQ(g_Orientation.landscapeFlipped, 1);
    EXPECT_EQ(g_DebugOverlayFlags, 0);
    EXPECT_FALSE(g_TraceExecution);

    // A second file turns the settings the other way, which shows that a key that is present
    // overwrites what the first read left.
    IniFile on;
    on.LoadFromString("[DEFAULT]\nOrientPortrait=False\nDebug=3\nTrace=1\n");
    OptionsIni_Read(&on);
    EXPECT_EQ(g_Orientation.portrait, 0);
    // The flags are not a plain copy of the key's number: 3 in the file gives 2 here, while 0 gave
    // 0 above.
    EXPECT_EQ(g_DebugOverlayFlags, 2);
    EXPECT_TRUE(g_TraceExecution);
}

}  // namespace
