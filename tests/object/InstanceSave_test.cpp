/*
 * Writes instances into a buffer as saved-game records and reads them back into blank ones,
 * checking that fields and variables survive and that damaged records are refused. A record ends
 * with a variable count followed by that many values, and the count is compared with
 * g_LoadedImage.instanceVariableCount on reading. The fixture sets that count to 3 and swaps in a
 * console that keeps its lines, so a test can count the mismatch warnings.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/IBuffer.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "run/LoadGame.h"

namespace {

// Keeps every line written to the release console during a test.
struct CapturingConsole : tagIConsole {
    std::vector<std::string> lines;

protected:
    void OutputV(const char* format, va_list args) override {
        char text[1024];
        // Lines longer than 1023 characters are cut, which vsnprintf does without overrunning the
        // array.
        vsnprintf(text, sizeof text, format, args);
        lines.emplace_back(text);
    }
};

struct InstanceDeleter {
    void operator()(CInstance* i) const { delete i; }
};
using InstancePtr = std::unique_ptr<CInstance, InstanceDeleter>;

class InstanceRecord : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_ReleaseConsole;
        g_ReleaseConsole = &console;
        Object_Init();
        // Set before a test creates its instances, so their records hold three variables.
        g_LoadedImage.instanceVariableCount = 3;
    }
    void TearDown() override {
        // The console member dies with the fixture, so the global must stop pointing at it here.
        g_ReleaseConsole = saved;
        Object_Free();
        g_LoadedImage.instanceVariableCount = 0;
        FreeObjectBasePool();
    }
    int Warnings() const {
        int n = 0;
        for (const std::string& line : console.lines)
            if (line.find("WARNING! game_load variable mismatch - unpredictable results!") != std::string::npos) ++n;
        return n;
    }
    CapturingConsole console;
    tagIConsole* saved = nullptr;
};

TEST_F(InstanceRecord, WriteThenReadRoundTrips) {
    ObjectDef* def = Object_Data(Object_Add());
    def->flags = OBJECT_SOLID;
    InstancePtr source(new CInstance(10, 20, 100005, def->index, true));
    source->image_speed = 0.5f;
    source->image_blend = 0x123456;
    source->hspeed = -3;
    source->alarm[4] = 17;
    source->path_start_x = 8;
    source->timeline_loop = 1;
    source->layer = 42;
    source->visible = 1;
    *source->GetVarSlot(0) = RValue::String("saved");
    *source->GetVarSlot(2) = RValue::Real(2.5);

    // Starts at 16 bytes, less than a record needs, so writing also makes the buffer grow.
    Buffer_Standard buffer(16, buffer_grow, 1);
    source->WriteToBuffer(&buffer);
    EXPECT_EQ(source->bbox_dirty, 0) << "the box is computed before it is written";
    int written = buffer.position;

    buffer.Seek(0, 0);
    // Starts with id 0 and no object, so whatever matches the source afterwards came from the
    // record.
    InstancePtr loaded(new CInstance(0, 0, 0, -1, false));
    ASSERT_TRUE(loaded->ReadFromBuffer(&buffer, true));
    // Reading must use up exactly what was written, or a record that follows in the same buffer
    // would start at the wrong byte.
    EXPECT_EQ(buffer.position, written);
    EXPECT_EQ(Warnings(), 0);

    EXPECT_EQ(loaded->id, 100005);
    EXPECT_EQ(loaded->object, def);
    // Reading also joins the instance to its object, which now counts both source and loaded.
    EXPECT_EQ(def->instances.count, 2);
    EXPECT_EQ(loaded->x, 10);
    EXPECT_EQ(loaded->ystart, 20);
    EXPECT_EQ(loaded->image_speed, 0.5f);
    EXPECT_EQ(loaded->image_blend, 0x123456u);
    EXPECT_EQ(loaded->hspeed, -3);
    EXPECT_EQ(loaded->alarm[4], 17);
    EXPECT_EQ(loaded->alarm[5], -1);
    EXPECT_EQ(loaded->path_start_x, 8);
    EXPECT_EQ(loaded->timeline_loop, 1);
    EXPECT_EQ(loaded->layer, 42);
    EXPECT_EQ(loaded->solid, 1);
    EXPECT_EQ(loaded->visible, 1);
    EXPECT_EQ(loaded->bbox_left, source->bbox_left);
    EXPECT_STREQ(ValueStringText(*loaded->GetVarSlot(0)), "saved");
    // Slot 1 was never assigned, and it has to come back unset without shifting slot 2.
    EXPECT_EQ(loaded->GetVarSlot(1)->Kind(), (uint32_t)VALUE_UNSET);
    EXPECT_EQ(loaded->GetVarSlot(2)->val, 2.5);
}

TEST_F(InstanceRecord, MismatchedCountWarnsOnce) {
    InstancePtr source(new CInstance(0, 0, 100006, -1, false));
    Buffer_Standard buffer(16, buffer_grow, 1);
    g_LoadedImage.instanceVariableCount = 5;  // the game the record came from had more
    // The source must claim five slots as well, so that the record carries five values. The global
    // count then drops back to 3 and the reader meets two more than it expects.
    source->slot_count = 5;
    source->WriteToBuffer(&buffer);
    g_LoadedImage.instanceVariableCount = 3;

    buffer.Seek(0, 0);
    InstancePtr loaded(new CInstance(0, 0, 0, -1, false));
    EXPECT_TRUE(loaded->ReadFromBuffer(&buffer, false));
    // A mismatch gives one warning for the record, not one for each extra value.
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(loaded->GetVarSlot(4)->Kind(), (uint32_t)VALUE_UNSET) << "all five values were read";
}

TEST_F(InstanceRecord, CountsBeyondTheBytesFailCleanly) {
    InstancePtr source(new CInstance(0, 0, 100007, -1, false));
    Buffer_Standard full(16, buffer_grow, 1);
    source->WriteToBuffer(&full);
    int recordBytes = full.position;

    struct Case {
        const char* what;
        int keep;      // bytes of the record kept
        int32_t count; // variable count patched in (-1: leave)
    };
    // The three unset values take 4 bytes each, so the second case keeps a count of 3 with no
    // values behind it. In the third, 0x7fffffff values of 4 bytes would wrap to -4 in 32-bit
    // arithmetic, so a size check has to allow for that.
    const std::vector<Case> cases = {
        {"cut inside the fields", 40, -1},
        {"cut before the values", recordBytes - 3 * 4, -1},
        {"count far beyond the bytes", recordBytes, 0x7fffffff},
        {"negative count", recordBytes, -5},
    };
    for (const Case& c : cases) {
        // A fixed buffer of exactly the kept size, so reading past the cut cannot succeed by
        // growing it.
        Buffer_Standard cut(c.keep, buffer_fixed, 1);
        memcpy(cut.data, full.data, (size_t)c.keep);
        if (c.count != -1) {
            // The count sits just before the values: 12 bytes of values and 4 of its own, so 16
            // bytes from the end.
            int countAt = recordBytes - 3 * 4 - 4;
            memcpy(cut.data + countAt, &c.count, 4);
        }
        InstancePtr loaded(new CInstance(0, 0, 0, -1, false));
        EXPECT_FALSE(loaded->ReadFromBuffer(&cut, false)) << c.what;
    }
}

}  // namespace
