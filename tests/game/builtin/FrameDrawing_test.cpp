// The built-in game's rooms drawn as the runtime draws them (large pictures
// by the parts that show: clear parts left out, opaque parts unblended) and
// drawn whole give the same picture, pixel for pixel: the title room with
// its backdrop, and the game room with its sky, foreground, creatures and
// sight overlay.
#include <gtest/gtest.h>

#include <vector>

#include "GameRun.h"
#include "game/Game_Resources.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/VertexBatch.h"
#include "world/room/Room_Draw.h"

namespace {

constexpr int kRoomWidth = 960, kRoomHeight = 540;

struct TwoPictures {
    std::vector<uint32_t> byParts, whole;
    int32_t byPartsDraws = 0, wholeDraws = 0;  // device draws of each
};

// The room drawn again both ways at the end of this frame.
TwoPictures DrawBothWays() {
    TwoPictures pictures;
    for (bool parts : {true, false}) {
        GR_SetDrawOnlyWhatShows(parts);
        const int32_t drawsBefore = g_DrawCallCount;
        DrawRoom();
        GraphicsFlush();
        (parts ? pictures.byPartsDraws : pictures.wholeDraws) = g_DrawCallCount - drawsBefore;
        (parts ? pictures.byParts : pictures.whole) = FramePixels(0, 0, kRoomWidth, kRoomHeight);
    }
    GR_SetDrawOnlyWhatShows(true);
    return pictures;
}

size_t Differing(const TwoPictures& p) {
    size_t count = 0;
    for (size_t k = 0; k < p.byParts.size() && k < p.whole.size(); ++k) count += p.byParts[k] != p.whole[k];
    return count;
}

TEST(FrameDrawing, DrawingOnlyWhatShowsLeavesThePictureAsItWas) {
    GameRun run;
    TwoPictures title, gameRoom;
    int roomFrames = 0;
    run.atFrameEnd = [&](int frame) {
        if (frame == 5) {
            title = DrawBothWays();
            room_goto_next();
        }
        if (g_CurrentRoomIndex != game::gameRoom || ++roomFrames < 30) return;
        gameRoom = DrawBothWays();
        game_end();
    };
    EXPECT_EQ(run.Run(2000), 0);
    for (const TwoPictures* p : {&title, &gameRoom}) {
        const char* which = p == &title ? "title room" : "game room";
        ASSERT_EQ(p->byParts.size(), size_t(kRoomWidth) * kRoomHeight) << which << ": no frame read back";
        ASSERT_EQ(p->whole.size(), p->byParts.size()) << which;
        EXPECT_EQ(Differing(*p), 0u) << which;
        // The opaque parts go apart from the rest: the parts were drawn.
        EXPECT_GT(p->byPartsDraws, p->wholeDraws) << which;
        EXPECT_TRUE(p->byParts != std::vector<uint32_t>(p->byParts.size(), p->byParts[0])) << which << ": a blank frame";
    }
}

}  // namespace
