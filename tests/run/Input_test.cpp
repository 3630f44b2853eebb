/*
 * Drives the input layer as a window would and checks what a game step sees. The Window_On* calls
 * collect events on the window side, IO_Update latches them into g_GameInput once per step, and
 * the IO_* queries read that latched state. Nothing a test sends is therefore visible before the
 * next IO_Update. The later tests encode the latched state as fixed-size records, write them to a
 * file and play them back in place of live input. The last one lets pointers work virtual keys.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "window/Input.h"
#include "window/Input_Record.h"
#include "run/Korvane_CommandLine.h"
#include "window/VirtualKey.h"

namespace {

// Both input states, the key map and the recording flags are process globals, so they are put back
// around every test.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closed before the update below, so that no recording left open takes part in it.
        IO_CloseRecording();
        g_RecordInput = g_PlaybackInput = false;
        IO_ResetKeyMap();
        IO_Update();  // the process's first latch is spent here, on empty state
        g_GameInput = GameInputState{};
        g_WindowInput = WindowInputState{};
    }
    void TearDown() override {
        IO_CloseRecording();
        g_RecordInput = g_PlaybackInput = false;
        VirtualKey_FreeTable();
    }
    // The returned text belongs to the caller, so it is copied and then freed with MEM_FREE. A
    // null text reads as empty.
    static std::string Text() {
        char* text = IO_GetKeyboardString();
        std::string copy = text ? text : "";
        MEM_FREE(text);
        return copy;
    }
};

TEST_F(InputTest, AKeyHeldAcrossStepsIsPressedOnceAndReleasedAfterItsKeyUp) {
    Window_OnKeyDown('A', false);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyHeld('A'));
    // The second argument marks a repeat, which keeps the key held without counting as a new
    // press.
    Window_OnKeyDown('A', true);  // auto-repeat
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyHeld('A'));
    Window_OnKeyUp('A');
    IO_Update();
    EXPECT_TRUE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyHeld('A'));
    // Released, like pressed, lasts for a single step.
    IO_Update();
    EXPECT_FALSE(IO_KeyReleased('A'));
}

TEST_F(InputTest, PressAndReleaseBetweenTwoStepsShowBothButNotHeld) {
    Window_OnKeyDown('B', false);
    Window_OnKeyUp('B');
    Window_OnMouseDown(2, 5, 6);
    Window_OnMouseUp(2, 5, 6);
    // One latch takes in both edges, while held shows only how things stood at the end, which is
    // up.
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('B'));
    EXPECT_TRUE(IO_KeyReleased('B'));
    EXPECT_FALSE(IO_KeyHeld('B'));
    // A quick click is a press and a release in the same step.
    EXPECT_TRUE(IO_ButtonPressed(2, 0));
    EXPECT_TRUE(IO_ButtonReleased(2, 0));
    EXPECT_FALSE(IO_ButtonDown(2, 0));
}

TEST_F(InputTest, CurrentKeyFallsBackToAnotherHeldKey) {
    struct Case {
        int firstUp, secondUp;
        int afterFirst, afterSecond;
    };
    // Holding A then B: releasing B returns to A; releasing A first leaves B
    // current until it goes too.
    for (const Case& c : {Case{'B', 'A', 'A', 0}, Case{'A', 'B', 'B', 0}}) {
        // Each case starts with no key down on the window side.
        g_WindowInput = WindowInputState{};
        Window_OnKeyDown('A', false);
        Window_OnKeyDown('B', false);
        Window_OnKeyUp(c.firstUp);
        IO_Update();
        EXPECT_EQ(IO_GetCurrentKey(), c.afterFirst) << (char)c.firstUp;
        Window_OnKeyUp(c.secondUp);
        IO_Update();
        EXPECT_EQ(IO_GetCurrentKey(), c.afterSecond);
        // The last key stays B, the latest one pressed, even when no key is current any more.
        EXPECT_EQ(IO_GetLastKey(), 'B');
    }
}

TEST_F(InputTest, TypingEditsTheTextAsTheWindowDeliversCharacters) {
    // The loop also delivers the closing zero of the literal. One backspace must still remove the
    // "!", so that zero may add nothing to the text.
    for (char16_t c : u"hi!") Window_OnChar(c);
    Window_OnChar(8);    // backspace
    Window_OnChar(13);   // Enter only ends the text
    Window_OnChar(0xD83D);  // one character outside the basic plane: two units
    Window_OnChar(0xDE00);
    IO_Update();
    // The two units join into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is
    // the four UTF-8 bytes here. The last character, checked next, is only the second unit.
    EXPECT_EQ(Text(), "hi\xF0\x9F\x98\x80");
    EXPECT_EQ(IO_GetLastChar(), 0xDE00);

    IO_Clear();
    Window_OnChar(8);  // backspace on an empty text
    IO_Update();
    EXPECT_EQ(Text(), "");
    // A backspace with nothing to remove still counts as the last character.
    EXPECT_EQ(IO_GetLastChar(), 8);
}

TEST_F(InputTest, AFullTextKeepsOnlyItsLastCharacterAndTheNewOne) {
    // 1022 letters and the Z make 1023, which still fits. The q would be the 1024th, so the text
    // starts again from the Z followed by the q.
    for (int i = 0; i < 1022; ++i) Window_OnChar('a');
    Window_OnChar('Z');  // the 1023rd
    Window_OnChar('q');
    IO_Update();
    EXPECT_EQ(Text(), "Zq");
}

TEST_F(InputTest, ScriptTextReachesBothSides) {
    IO_SetKeyboardString("abc");
    // The d is added on the window side, so "abcd" comes out only if the script's text was stored
    // there too, not just in the latched state.
    Window_OnChar('d');
    IO_Update();
    EXPECT_EQ(Text(), "abcd");
    // A null text clears the string.
    IO_SetKeyboardString(nullptr);
    IO_Update();
    EXPECT_EQ(Text(), "");
}

TEST_F(InputTest, RemappingAKeyAboveTheTableHidesIt) {
    // The key tables hold 256 entries, so a press sent on to 300 has nowhere to be stored and
    // shows up under no key.
    IO_SetKeyMap(65, 300);
    Window_OnKeyDown(65, false);
    // The map works at the moment of the press: key 66 is stored as 67 and never appears under its
    // own code.
    IO_SetKeyMap(66, 67);
    Window_OnKeyDown(66, false);
    IO_Update();
    EXPECT_FALSE(IO_KeyHeld(65));
    EXPECT_TRUE(IO_KeyHeld(67));
    EXPECT_FALSE(IO_KeyHeld(66));
    EXPECT_EQ(IO_MapKey(65), 300u);
    // A code beyond the map comes back unchanged.
    EXPECT_EQ(IO_MapKey(400), 400u);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_MapKey(65), 65u);
}

TEST_F(InputTest, MouseButtonsWheelAndPointerLatchForDeviceZero) {
    Window_OnMouseMove(30, 40);
    Window_OnMouseDown(1, 30, 40);
    Window_OnWheelDown();
    IO_Update();
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    EXPECT_TRUE(IO_ButtonDown(1, 0));
    EXPECT_EQ(IO_GetCurrentButton(0), 1);
    EXPECT_TRUE(IO_WheelDown(0));
    EXPECT_FALSE(IO_WheelUp(0));
    EXPECT_EQ(g_GameInput.pointerX[0], 30);
    EXPECT_EQ(g_GameInput.mouseY, 40);
    EXPECT_EQ(g_WindowInput.pointers[0].state, 0x80000003u);
    // With no new events, the press and the wheel turn are gone after one step, while the button
    // stays down until its release arrives.
    IO_Update();
    EXPECT_FALSE(IO_ButtonPressed(1, 0));
    EXPECT_TRUE(IO_ButtonDown(1, 0));
    EXPECT_FALSE(IO_WheelDown(0));
    // Out-of-range buttons and devices read as nothing.
    EXPECT_FALSE(IO_ButtonDown(4, 0));
    // Devices run from 0 to 9, so 10 is the first one out of range.
    EXPECT_FALSE(IO_ButtonDown(1, 10));
    EXPECT_EQ(IO_GetCurrentButton(10), 0);
}

TEST_F(InputTest, ClearingForgetsBothSides) {
    Window_OnKeyDown('C', false);
    Window_OnMouseDown(1, 0, 0);
    IO_Update();
    IO_ClearKey('C');
    IO_ClearButton(1, 0);
    EXPECT_FALSE(IO_KeyHeld('C'));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    // Had only the latched side been cleared, this update would bring the held key and button
    // back.
    IO_Update();  // the window side was cleared too: nothing comes back
    EXPECT_FALSE(IO_KeyHeld('C'));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
}

TEST_F(InputTest, ARecordRoundTripsTheGameSide) {
    GameInputState state{};
    state.keyHeld[70] = state.keyPressed[71] = state.keyReleased[72] = 1;
    state.buttonHeld[4] = 1;
    state.wheelUp[3] = 1;
    state.currentKey = 70;
    state.lastKey = 1234;
    state.lastChar = 0xFFFF;
    state.text[0] = u'x';
    state.lastButton[9] = 3;
    state.cursorX = -5;
    state.mouseX = 17;
    state.mouseY = -18;
    uint8_t record[IO_RECORD_SIZE];
    IO_EncodeRecord(state, record);
    // Each key block is 256 bytes long: held starts at 2060, released at 2316 and pressed at 2572.
    EXPECT_EQ(record[2060 + 70], 1);  // key held block
    EXPECT_EQ(record[2316 + 72], 1);  // key released block before pressed
    EXPECT_EQ(record[2572 + 71], 1);
    GameInputState back{};
    ASSERT_TRUE(IO_DecodeRecord(record, back));
    uint8_t again[IO_RECORD_SIZE];
    IO_EncodeRecord(back, again);
    // The states are compared through their encoded bytes, so fields that a record does not carry,
    // and padding, play no part.
    EXPECT_EQ(std::memcmp(record, again, IO_RECORD_SIZE), 0);
    // Only mouseX was set to 17 above. Decoding fills the position of pointer 0 from it.
    EXPECT_EQ(back.pointerX[0], 17);

    record[2060] = 7;  // no recorder writes a flag of 7
    EXPECT_FALSE(IO_DecodeRecord(record, back));
}

// A fresh empty file that names the recording for IO_Init.
std::string UseTempRecordFile() {
    // A writable array, because mkstemp puts the chosen name in place of the X's.
    char path[] = "/tmp/kw_recordXXXXXX";
    const int fd = mkstemp(path);
    // Only the name is needed; IO_Init opens the file by itself.
    if (fd >= 0) close(fd);
    ReplaceText(g_InputRecordFile, path);
    return path;
}

// Scripted input for one step of the recording test.
void ScriptStep(int step) {
    // Each key goes up three steps after it went down, and each button five. Step 7 presses 'A' +
    // 7, and step 10 releases 'A' + (10 - 3) = the same key. Step 11 presses button 1 + 11 % 3 =
    // 3, and step 16 releases 1 + (16 - 5) % 3 = 3.
    if (step % 7 == 0) Window_OnKeyDown('A' + step % 26, false);
    if (step % 7 == 3) Window_OnKeyUp('A' + (step - 3) % 26);
    if (step % 11 == 0) Window_OnMouseDown(1 + step % 3, step, step * 2);
    if (step % 11 == 5) Window_OnMouseUp(1 + (step - 5) % 3, step, step * 2);
    if (step % 13 == 0) Window_OnWheelUp();
    if (step % 17 == 0) Window_OnChar('a' + step % 26);
    // The pointer moves on every step, so a replay that slipped by even one record would show at
    // once.
    Window_OnMouseMove(step * 3, 600 - step);
}

TEST_F(InputTest, ARecordingOfThreeHundredStepsReplaysTheSameStateEveryStep) {
    const std::string path = UseTempRecordFile();

    g_RecordInput = true;
    IO_Init();
    ASSERT_TRUE(IO_Recording());
    std::vector<GameInputState> seen;
    for (int step = 0; step < 300; ++step) {
        ScriptStep(step);
        IO_Update();
        // A copy of the whole latched state, taken after the update, is what the replay must
        // reproduce.
        seen.push_back(g_GameInput);
    }
    // Ends the recording before the same file is opened for playback.
    IO_End();

    g_RecordInput = false;
    g_PlaybackInput = true;
    IO_Init();
    ASSERT_TRUE(IO_PlayingBack());
    for (int step = 0; step < 300; ++step) {
        // The script itself holds Q only around steps 42 and 224, so a live Q leaking through
        // would fail the comparison on the other steps.
        Window_OnKeyDown('Q', false);  // live input no longer reaches the game
        IO_Update();
        const GameInputState& want = seen[(size_t)step];
        ASSERT_EQ(std::memcmp(g_GameInput.keyHeld, want.keyHeld, sizeof want.keyHeld), 0) << step;
        ASSERT_EQ(std::memcmp(g_GameInput.keyPressed, want.keyPressed, sizeof want.keyPressed), 0) << step;
        ASSERT_EQ(std::memcmp(g_GameInput.buttonHeld, want.buttonHeld, sizeof want.buttonHeld), 0) << step;
        ASSERT_EQ(std::memcmp(g_GameInput.buttonReleased, want.buttonReleased, sizeof want.buttonReleased), 0);
        ASSERT_EQ(g_GameInput.wheelUp[0], want.wheelUp[0]) << step;
        ASSERT_EQ(g_GameInput.pointerX[0], want.pointerX[0]) << step;
        ASSERT_EQ(g_GameInput.pointerY[0], want.pointerY[0]) << step;
        ASSERT_EQ(std::memcmp(g_GameInput.text, want.text, sizeof want.text), 0) << step;
    }
    // Past its end the file leaves held states as they were and clears the rest.
    g_GameInput.keyPressed['Z'] = 1;
    // The 301st update finds no record left.
    IO_Update();
    EXPECT_EQ(std::memcmp(g_GameInput.keyHeld, seen.back().keyHeld, sizeof seen.back().keyHeld), 0);
    EXPECT_FALSE(IO_KeyPressed('Z'));
    IO_End();
    remove(path.c_str());
}

TEST_F(InputTest, ADamagedPlaybackFileIsRefusedWithAMessage) {
    const std::string path = UseTempRecordFile();
    // A badByte of 0 means that the size alone is wrong. The second case has two whole records and
    // spoils the first key-held flag of the second one, which the message calls step 1 because
    // steps count from 0.
    struct Case {
        size_t size;
        size_t badByte;
        const char* says;
    };
    for (const Case& c : {Case{IO_RECORD_SIZE * 2 + 5, 0, "not a whole number"},
                          Case{IO_RECORD_SIZE * 2, IO_RECORD_SIZE + 2060, "step 1 holds no valid"}}) {
        std::vector<uint8_t> bytes(c.size, 0);
        // A flag of 9 is refused just as the 7 in the record test is.
        if (c.badByte) bytes[c.badByte] = 9;
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);

        // The refusal is an error line: standard error and the log files.
        TErrStreamConsole capture;
        tagIConsole* saved = g_ErrorConsole;
        g_ErrorConsole = &capture;
        g_PlaybackInput = true;
        IO_Init();
        // Put back before any check can leave the test, since the capture is a local and the
        // global must not go on pointing at it.
        g_ErrorConsole = saved;
        EXPECT_FALSE(IO_PlayingBack());
        ASSERT_NE(capture.Text(), nullptr);
        EXPECT_NE(std::string(capture.Text()).find(c.says), std::string::npos) << capture.Text();
        EXPECT_NE(std::string(capture.Text()).find("damaged"), std::string::npos);
        // Live input goes on reaching the game.
        Window_OnKeyDown('K', false);
        IO_Update();
        EXPECT_TRUE(IO_KeyHeld('K'));
        // Ends this round before the next case rewrites the file.
        IO_End();
    }
    remove(path.c_str());
}

TEST_F(InputTest, RecordAndPlaybackTogetherPlayBackOnly) {
    // The file is empty, which is a whole number of records, namely none, so playback accepts it.
    const std::string path = UseTempRecordFile();
    g_RecordInput = g_PlaybackInput = true;
    IO_Init();
    EXPECT_TRUE(IO_PlayingBack());
    EXPECT_FALSE(IO_Recording());
    IO_End();
    remove(path.c_str());
}

TEST_F(InputTest, VirtualKeysPressHoldAndReleaseThroughTouchingPointers) {
    VirtualKey_CreateTable();
    // The record is overwritten below but keeps the id it was given. Its corners fit its size: 10
    // + 40 = 50 both ways.
    VirtualKey* key = VirtualKey_FindFree();
    *key = VirtualKey{VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_VISIBLE, key->id, 10, 10, 50, 50, 40, 40, 0, 0, 'J', 0};
    VirtualKey* far = &VirtualKey_Table()[40];  // beyond the 32 records a step can touch
    *far = VirtualKey{VIRTUAL_KEY_IN_USE, 40, 0, 0, 100, 100, 100, 100, 0, 0, 'M', 0};

    // Puts one active pointer at a place and hands the pointer state over for the next update. It
    // has to be repeated for every step in which the touch goes on.
    auto touch = [](int x, int y) {
        g_WindowInput.pointers[0] = PointerEntry{IO_POINTER_ACTIVE, x, y, 0, 0};
        IO_CopyPointerState();
    };
    // The point (20, 20) lies inside both rectangles, yet only J may answer.
    touch(20, 20);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('J'));
    EXPECT_FALSE(IO_KeyHeld('J'));  // a press does not also hold
    EXPECT_FALSE(IO_KeyPressed('M'));
    // The same touch in a second step turns the press into a hold.
    touch(20, 20);
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed('J'));
    EXPECT_TRUE(IO_KeyHeld('J'));
    IO_Update();  // no pointer touches any more
    EXPECT_TRUE(IO_KeyReleased('J'));
}

}  // namespace
