#include <gtest/gtest.h>

#include <SDL.h>

#include "base/RunFlags.h"
#include "run/Builtin_Order.h"
#include "window/Function_Joystick.h"
#include "window/Function_Interaction.h"
#include "run/Run_Event.h"
#include "support/BuiltinCall.h"

namespace {

void RegisterOlderInteraction() {
    const bool saved = g_IsVersion2;
    g_IsVersion2 = false;
    RegisterBuiltinGroup("Interaction..");
    g_IsVersion2 = saved;
}

// A virtual joystick stands in for the player's: the built-ins read it
// through SDL's joystick API like a real one.
class JoystickBuiltins : public BuiltinTable {
protected:
    JoystickBuiltins() : BuiltinTable(RegisterOlderInteraction) {}
    void SetUp() override {
        BuiltinTable::SetUp();
        // Joysticks another test opened are closed: the built-ins keep the
        // host's handles, which would still name a device gone since.
        Joystick_Reset();
        // SDL drops joystick input while it has windows and none has the
        // keyboard focus, as when another suite keeps a hidden GL window
        // open; the player's game has its window focused.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        m_device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
        ASSERT_GE(m_device, 0) << SDL_GetError();
        m_stick = SDL_JoystickOpen(m_device);
        ASSERT_NE(m_stick, nullptr);
    }
    void TearDown() override {
        Joystick_Reset();
        SDL_JoystickClose(m_stick);
        SDL_JoystickDetachVirtual(m_device);
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        BuiltinTable::TearDown();
    }
    // Axis positions in the 0-65535 range the joystick calls report.
    void Position(int32_t x, int32_t y) {
        SDL_JoystickSetVirtualAxis(m_stick, 0, (Sint16)(x - 32768));
        SDL_JoystickSetVirtualAxis(m_stick, 1, (Sint16)(y - 32768));
        SDL_JoystickUpdate();
    }

    int m_device = -1;
    SDL_Joystick* m_stick = nullptr;
};

TEST_F(JoystickBuiltins, DirectionsFollowTheKeypadLayout) {
    struct Case {
        int32_t x, y, want;
    };
    const Case cases[] = {{44000, 44000, 101}, {44001, 10000, 105}, {0, 65535, 97}, {65535, 30000, 102}};
    for (const Case& c : cases) {
        Position(c.x, c.y);
        EXPECT_EQ(Joystick_Direction(1), c.want) << c.x << "," << c.y;
        EXPECT_EQ(CallReals("joystick_direction", {1}).val, c.want);
    }
    EXPECT_EQ(Joystick_Direction(2), 101);  // no second joystick
}

TEST_F(JoystickBuiltins, PositionsButtonsAndPointOfView) {
    Position(0, 65535);
    EXPECT_EQ(CallReals("joystick_xpos", {1}).val, -1.0);
    EXPECT_NEAR(CallReals("joystick_ypos", {1}).val, 1.0, 1e-4);
    SDL_JoystickSetVirtualButton(m_stick, 2, SDL_PRESSED);
    SDL_JoystickUpdate();
    EXPECT_EQ(CallReals("joystick_check_button", {1, 3}).val, 1);
    EXPECT_EQ(CallReals("joystick_check_button", {1, 1}).val, 0);
    EXPECT_EQ(CallReals("joystick_check_button", {1, 33}).val, 0);
    EXPECT_EQ(CallReals("joystick_pov", {1}).val, -1);  // centred hat
    SDL_JoystickSetVirtualHat(m_stick, 0, SDL_HAT_LEFT);
    SDL_JoystickUpdate();
    EXPECT_EQ(CallReals("joystick_pov", {1}).val, 270);
    EXPECT_EQ(CallReals("joystick_exists", {1}).val, 1);
    EXPECT_EQ(CallReals("joystick_exists", {2}).val, 0);
    EXPECT_EQ(CallReals("joystick_axes", {1}).val, 2);
    EXPECT_EQ(CallReals("joystick_buttons", {1}).val, 4);
    EXPECT_EQ(CallReals("joystick_has_pov", {1}).val, 1);
}

}  // namespace
