// Paths read from the PATH chunk of a written image, followed by an instance
// through the motion stage, and refused when an entry runs past the image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GameImageFixture.h"
#include "world/object/Instance.h"
#include "world/object/Path_Class.h"
#include "world/object/Path_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Run_Step.h"
#include "support/BuiltinCall.h"

namespace {

HeaderRecord Header() {
    HeaderRecord h;
    h.bytecodeVersion = 15;
    return h;
}

// The missing path sits in the middle, so the table gets a hole at index 1 and path_smooth must
// keep index 2. Later code relies on these places: 0 for the square, 2 for the smooth path.
std::vector<PathRecord> ThreePaths() {
    PathRecord square;
    square.name = "path_square";
    square.points = {{0, 0, 100}, {40, 0, 50}, {40, 40, 100}, {0, 40, 100}};
    PathRecord smooth;
    smooth.name = "path_smooth";
    smooth.kind = 1;
    smooth.closed = false;
    smooth.precision = 3;
    smooth.points = {{10, 10, 100}, {110, 10, 100}, {110, 110, 100}};
    PathRecord missing;
    missing.present = false;
    return {square, missing, smooth};
}

class PathImage : public ImageLoadTest {
protected:
    // The order matters: the room gives up its instances first, then the global pointer to the
    // member m_room is dropped before the fixture is destroyed, and the base teardown runs last.
    void TearDown() override {
        m_room.Clear();  // also takes the instances out of the id map
        g_pCurrentRoom = nullptr;
        Path_Free();
        ImageLoadTest::TearDown();
    }
    std::vector<uint8_t> Image(const std::vector<PathRecord>& paths) {
        ImageWriter w;
        WriteChunk_GEN8(w, Header());
        WriteChunk_PATH(w, paths);
        return w.Finish();
    }
    CRoom m_room;
};

TEST_F(PathImage, TheChunkFillsTheTable) {
    ASSERT_TRUE(Load(Image(ThreePaths()))) << Released();
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    EXPECT_EQ(Path_Find("path_smooth"), 2);
    const CPath* square = Path_Data(Path_Find("path_square"));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->PointCount(), 4);
    // Four points give five computed ones because the closed path returns to its start. The three
    // drawn sides make 120 pixels and the closing side brings the length to 160.
    EXPECT_EQ(square->Computed().size(), 5u);
    EXPECT_FLOAT_EQ(square->Length(), 160);
    EXPECT_FLOAT_EQ(square->GetPoint(1).speed, 50);
    const CPath* smooth = Path_Data(2);
    EXPECT_EQ(smooth->Kind(), 1);
    EXPECT_FALSE(smooth->Closed());
    EXPECT_EQ(smooth->Precision(), 3);
    // The empty place at index 1 is not reused; a new path goes after the highest loaded index.
    EXPECT_EQ(Path_Add(), 3) << "new paths follow the loaded ones";
}

TEST_F(PathImage, AnInstanceOnAPathPassesItsPositionsStepByStep) {
    ASSERT_TRUE(Load(Image(ThreePaths()))) << Released();
    // HandleInstanceMovement takes no room, so the current room must be set before any step is
    // made.
    g_pCurrentRoom = &m_room;
    // The instance starts far from every point of the path, so arriving at (10, 10) can only come
    // from path_start.
    CInstance* mover = m_room.CreateInstance(500, 500, -1);
    const CPath* smooth = Path_Data(2);
    // Absolute: the instance jumps to the path's start.
    CallBuiltin("path_start", {R(2), R(6), R(0), R(1)}, mover);
    EXPECT_EQ(mover->path_index, 2);
    EXPECT_EQ(mover->x, 10);
    EXPECT_EQ(mover->y, 10);
    int steps = 0;
    float previous = 0;
    // The loop ends when the instance leaves path 2. The limit of 1000 turns a path that never
    // ends into a failed step count instead of a hang.
    while (mover->path_index == 2 && steps < 1000) {
        HandleInstanceMovement(true);
        ++steps;
        // The check also runs after the step that finishes the path, so path_position must still
        // describe the end point then and not fall back to 0.
        const PathPoint at = smooth->GetPosition(mover->path_position);
        ASSERT_FLOAT_EQ(mover->x, at.x) << steps;
        ASSERT_FLOAT_EQ(mover->y, at.y) << steps;
        EXPECT_GE(mover->path_position, previous);
        previous = mover->path_position;
    }
    // At 6 pixels a step the last step is usually a partial one, hence the rounding up: a length
    // of 160 would take 27 steps, not 26.
    EXPECT_EQ(steps, (int)std::ceil(smooth->Length() / 6));
    EXPECT_EQ(mover->x, 110);
    EXPECT_EQ(mover->y, 110);

    // Relative: the path is laid from where the instance stands; path_end
    // takes it off again.
    CInstance* other = m_room.CreateInstance(300, 300, -1);
    // The fourth argument is now 0, so the square's first side runs right from (300, 300) and one
    // step of 4 pixels gives x 304.
    CallBuiltin("path_start", {R(0), R(4), R(1), R(0)}, other);
    HandleInstanceMovement(true);
    EXPECT_FLOAT_EQ(other->x, 304);
    EXPECT_FLOAT_EQ(other->y, 300);
    CallBuiltin("path_end", {}, other);
    EXPECT_EQ(other->path_index, -1);
    // A further step must leave x alone, which shows that path_end left no motion behind.
    HandleInstanceMovement(true);
    EXPECT_FLOAT_EQ(other->x, 304);
}

TEST_F(PathImage, DamagedEntriesAreRefusedNamingTheChunk) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<PathRecord>&);
    };
    // The second count is so large that its size in bytes does not fit in 32 bits; a bounds check
    // done in 32-bit arithmetic could wrap round and accept it.
    const Case cases[] = {
        {"point count past the image", [](std::vector<PathRecord>& p) { p[2].pointCount = 1000000; }},
        {"point count near the u32 end", [](std::vector<PathRecord>& p) { p[0].pointCount = 0xFFFFFFFFu; }},
    };
    for (const Case& c : cases) {
        std::vector<PathRecord> paths = ThreePaths();
        c.damage(paths);
        // Emptied before each load, so a message from the previous case cannot satisfy the search
        // below.
        m_release.text[0] = '\0';
        EXPECT_FALSE(Load(Image(paths))) << c.what;
        EXPECT_NE(Released().find("Failed to load chunk PATH"), std::string::npos) << c.what << Released();
        LoadGame_Free();
    }
    // An entry offset outside the image.
    ImageWriter w;
    WriteChunk_GEN8(w, Header());
    WriteChunk_PATH(w, ThreePaths());
    std::vector<uint8_t> image = w.Finish();
    uint32_t payload = 0, length = 0;
    ASSERT_TRUE(w.ChunkPayload("PATH", &payload, &length));
    const uint32_t outside = (uint32_t)image.size() + 100;
    // The first word of the payload is the number of entries, so the offset of the first entry
    // lies 4 bytes in.
    std::memcpy(&image[payload + 4], &outside, 4);
    m_release.text[0] = '\0';
    EXPECT_FALSE(Load(image));
    EXPECT_NE(Released().find("Failed to load chunk PATH"), std::string::npos) << Released();
}

}  // namespace
