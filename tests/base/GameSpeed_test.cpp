/*
 * Checks where the frame rate comes from: the room speed for older data, the game speed timer for
 * newer data. GameSpeedScope sets up each situation before the readers are asked.
 */
#include <gtest/gtest.h>

#include "base/GameSpeed.h"
#include "support/GameSpeedScope.h"

namespace {

TEST(GameSpeed, OlderDataRunAtTheRoomSpeedAndEachReaderKeepsItsAnswerWithoutOne) {
    GameSpeedScope speed;
    for (int32_t roomSpeed : {45, 1, 0, -1, -7}) {
        speed.OlderRoom(roomSpeed);
        EXPECT_EQ(GameSpeed_FramesPerSecond(0), roomSpeed);
        EXPECT_EQ(GameSpeed_FramesPerSecond(-1), roomSpeed);
        EXPECT_EQ(GameSpeed_OfRoom(roomSpeed), roomSpeed);
        // Only this reader replaces speeds of zero or less: 45 and 1 come back unchanged, while 0,
        // -1 and -7 give the fallback.
        EXPECT_EQ(GameSpeed_FramesPerSecondOrFallback(), roomSpeed > 0 ? roomSpeed : GAME_SPEED_FALLBACK) << roomSpeed;
    }
    speed.NoRoom();
    // Without a room the argument itself is the answer.
    EXPECT_EQ(GameSpeed_FramesPerSecond(0), 0);
    EXPECT_EQ(GameSpeed_FramesPerSecond(-1), -1);
    EXPECT_EQ(GameSpeed_FramesPerSecond(60), 60);
    EXPECT_EQ(GameSpeed_FramesPerSecondOrFallback(), 30);
}

TEST(GameSpeed, NewerDataRunAtTheGameSpeedTimerWithOrWithoutARoom) {
    GameSpeedScope speed;
    speed.Newer(0);
    EXPECT_EQ(GameSpeed_FramesPerSecond(0), 30);  // measured, before any frame
    speed.Newer(0.5);
    EXPECT_EQ(GameSpeed_FramesPerSecond(-1), 0.5);
    EXPECT_EQ(GameSpeed_OfRoom(45), 0.5);
    EXPECT_EQ(GameSpeed_FramesPerSecondOrFallback(), 0.5);
}

TEST(GameSpeed, FrameLengthAndRateConvertBothWays) {
    EXPECT_EQ(GameSpeed_MicrosecondsPerFrame(50), 20000);
    EXPECT_EQ(GameSpeed_FramesPerSecondOf(20000), 50);
    // 0.5 frames per second is 2000000 microseconds per frame, and back.
    EXPECT_EQ(GameSpeed_FramesPerSecondOf(GameSpeed_MicrosecondsPerFrame(0.5)), 0.5);
}

}  // namespace
