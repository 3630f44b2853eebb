// The gamepad table and its built-ins, fed by a fake device source, and one
// virtual SDL game controller read through the system's source.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "base/DS_Map.h"
#include "base/Support_Data_Structures.h"
#include "code/GameHeader.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "run/Builtin_Order.h"
#include "run/Korvane_CommandLine.h"
#include "support/WrittenGame.h"
#include "window/Gamepad_Class.h"
#include "support/InProcessGame.h"

namespace {

// Button and axis numbers as a game passes them to the built-ins. The games assembled further down
// spell out 32769 and 32785 themselves, so a change to GP_FACE1 or GP_AXISLH has to be made there
// too.
constexpr double GP_FACE1 = 32769, GP_SHOULDERLB = 32775, GP_PADU = 32781, GP_PADL = 32783, GP_AXISLH = 32785,
                 GP_AXISLV = 32786, GP_AXISRV = 32788;

// A device source under the test's control. The list says what is plugged in, and the two maps
// hold the readings the next poll picks up; tests write into them between calls of Gamepad_Update.
// A read succeeds only when the id has a reading and is still in the list, so unplugging a device
// needs no change to the maps.
class FakeSource final : public GamepadSource {
public:
    bool controllersUp = true, joysticksUp = true;
    std::vector<HostPadDevice> devices;
    std::map<int32_t, HostControllerState> controllers;
    std::map<int32_t, HostRawPadState> raws;

    bool StartControllers() override { return controllersUp; }
    bool StartJoysticks() override { return joysticksUp; }
    std::vector<HostPadDevice> List() override { return devices; }
    bool ReadController(int32_t id, HostControllerState* state) override {
        auto found = controllers.find(id);
        if (found == controllers.end() || !Attached(id)) return false;
        *state = found->second;
        return true;
    }
    bool ReadRaw(int32_t id, HostRawPadState* state) override {
        auto found = raws.find(id);
        if (found == raws.end() || !Attached(id)) return false;
        *state = found->second;
        return true;
    }
    void Rumble(int32_t, uint16_t, uint16_t) override {}
    void CloseAll() override {}

    void PlugController(int32_t id) {
        devices.push_back({id, true, 1, "virtual pad"});
        controllers[id] = HostControllerState{};
    }
    void PlugJoystick(int32_t id, const char* name) {
        devices.push_back({id, false, 0, name});
        HostRawPadState raw{};
        raw.buttonCount = 12;
        // A hat of 0 is a direction, not rest, so the zeroed reading needs each hat set to
        // centred.
        for (uint32_t& hat : raw.hats) hat = HOST_PAD_HAT_CENTERED;
        raws[id] = raw;
    }
    void Unplug(int32_t id) { std::erase_if(devices, [&](const HostPadDevice& d) { return d.id == id; }); }

private:
    bool Attached(int32_t id) const {
        for (const HostPadDevice& d : devices)
            if (d.id == id) return true;
        return false;
    }
};

// {"event_type", "pad_index"} of every posted gamepad event, in order; the queue is emptied.
std::vector<std::pair<std::string, int>> TakePostedEvents() {
    std::vector<std::pair<std::string, int>> events;
    {
        DsMutexLock lock;
        for (HTTP_REQ_CONTEXT* r = g_AsyncRequests.pending; r; r = r->next) {
            const auto* data = static_cast<const AsyncEventData*>(r->user_data);
            EXPECT_EQ(data->subtype, GAMEPAD_SYSTEM_EVENT);
            CDS_Map* map = DsMap_Get(data->map);
            EXPECT_EQ(map->Size(), 2);
            events.emplace_back(ValueStringText(map->Find(RValue::String("event_type"))->value),
                                (int)map->Find(RValue::String("pad_index"))->value.val);
        }
    }
    Async_FreePending();
    return events;
}

// Gives each test the registered gamepad group, a fake source and an empty event queue. SetUp does
// not build the pool: a test first plugs in what should be present from the beginning and then
// calls Start.
class Gamepads : public BuiltinTable {
protected:
    Gamepads() : BuiltinTable([] { RegisterBuiltinGroup("Gamepad.."); }) {}
    void SetUp() override {
        BuiltinTable::SetUp();
        Gamepad_UseSource(&source);
        Async_FreePending();
    }
    void TearDown() override {
        // The pads go first, while their source is still installed. The pointer is then cleared,
        // because the source is a member that dies with this fixture.
        Gamepad_Shutdown();
        Gamepad_UseSource(nullptr);
        Async_FreePending();
        BuiltinTable::TearDown();
    }
    void Start(bool withJoysticks = true) {
        Gamepad_CreatePool();
        Gamepad_InitBackends(withJoysticks);
    }

    FakeSource source;
};

TEST_F(Gamepads, PluggingAndUnpluggingPostsDiscoveredAndLostWithTheSlot) {
    // The ids 7 and 20 are the host's, while a game sees slots: controllers fill them from 0 and
    // joysticks from 4.
    source.PlugController(7);
    source.PlugJoystick(20, "stick");
    Start();
    Gamepad_Update();  // a joystick announces itself at its first poll
    EXPECT_EQ(TakePostedEvents(), (std::vector<std::pair<std::string, int>>{{"gamepad discovered", 0},
                                                                          {"gamepad discovered", 4}}));
    // A controller gets a fixed description whatever name the source lists, here "virtual pad",
    // while a joystick keeps its own name.
    EXPECT_EQ(Text("gamepad_get_description", {R(0)}), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
    EXPECT_EQ(Text("gamepad_get_description", {R(4)}), "stick");

    source.PlugController(8);
    source.PlugJoystick(21, "second");
    Gamepad_Update();
    EXPECT_EQ(TakePostedEvents(), (std::vector<std::pair<std::string, int>>{{"gamepad discovered", 1},
                                                                          {"gamepad discovered", 5}}));
    source.Unplug(7);
    source.Unplug(20);
    Gamepad_Update();
    EXPECT_EQ(TakePostedEvents(), (std::vector<std::pair<std::string, int>>{{"gamepad lost", 0}, {"gamepad lost", 4}}));
    EXPECT_EQ(Number("gamepad_is_connected", {R(0)}), 0);
    EXPECT_EQ(Text("gamepad_get_description", {R(4)}), "");
    // The freed joystick pad is on top of the pool again: the next device takes slot 4.
    source.PlugJoystick(22, "third");
    Gamepad_Update();
    EXPECT_EQ(TakePostedEvents(), (std::vector<std::pair<std::string, int>>{{"gamepad discovered", 4}}));

    // Announces again the pads connected now, in slot order: controller 8 in slot 1, joystick 22
    // in slot 4 and joystick 21 in slot 5.
    Gamepad_AnnounceConnected();
    EXPECT_EQ(TakePostedEvents(), (std::vector<std::pair<std::string, int>>{
                                      {"gamepad discovered", 1}, {"gamepad discovered", 4}, {"gamepad discovered", 5}}));
}

TEST_F(Gamepads, TheTableHasTwelveSlotsOrFourWithoutJoysticksAndOneFamilyFailingKeepsTheOther) {
    struct Case {
        bool withJoysticks, controllersUp, joysticksUp;
        int count, supported;
    };
    // The count follows the first flag alone, so a family that fails to start still leaves its
    // slots in the table. Support follows the controllers: the third row expects 0 although its
    // joystick is connected in slot 4.
    for (const Case c : {Case{true, true, true, 12, 1}, Case{false, true, true, 4, 1}, Case{true, false, true, 12, 0},
                         Case{true, true, false, 12, 1}}) {
        source.controllersUp = c.controllersUp;
        source.joysticksUp = c.joysticksUp;
        source.devices.clear();
        source.PlugController(1);
        source.PlugJoystick(2, "stick");
        Start(c.withJoysticks);
        Gamepad_Update();
        EXPECT_EQ(Number("gamepad_get_device_count"), c.count);
        EXPECT_EQ(Number("gamepad_is_supported"), c.supported);
        EXPECT_EQ(Number("gamepad_is_connected", {R(0)}), c.controllersUp ? 1 : 0);
        EXPECT_EQ(Number("gamepad_is_connected", {R(4)}), c.withJoysticks && c.joysticksUp ? 1 : 0);
        // The pool is taken down so that the next Start can build one of another size, and this
        // row's events are dropped.
        Gamepad_Shutdown();
        Async_FreePending();
    }
}

TEST_F(Gamepads, ControllerButtonsTriggersAndSticksFollowTheMapping) {
    source.PlugController(1);
    Start();
    // A reference into a std::map stays valid while other entries come and go, so later writes
    // through it reach the next poll.
    HostControllerState& pad = source.controllers[1];
    pad.buttons = 1u << 12 | 1u << 0;  // A and up
    // The exact values checked below show the scales: 128 / 256 is 0.5 for the trigger and 16384 /
    // 32768 is 0.5 for the stick. Up is positive in the host's reading and negative for the game,
    // so 8192 becomes -0.25 and -32768 becomes 1.
    pad.leftTrigger = 128;
    pad.leftX = 16384;
    pad.leftY = 8192;  // up
    pad.rightY = -32768;
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_button_check", {R(0), R(GP_FACE1)}), 1);
    EXPECT_EQ(Number("gamepad_button_check_pressed", {R(0), R(GP_FACE1)}), 1);
    EXPECT_EQ(Number("gamepad_button_check", {R(0), R(GP_PADU)}), 1);
    EXPECT_EQ(Number("gamepad_button_check", {R(0), R(12)}), 1);  // raw index
    // The left trigger pulled halfway is down at the default threshold.
    EXPECT_EQ(Number("gamepad_button_value", {R(0), R(GP_SHOULDERLB)}), 0.5);
    EXPECT_EQ(Number("gamepad_button_check", {R(0), R(GP_SHOULDERLB)}), 1);
    EXPECT_EQ(Number("gamepad_axis_value", {R(0), R(GP_AXISLH)}), 0.5);
    EXPECT_EQ(Number("gamepad_axis_value", {R(0), R(GP_AXISLV)}), -0.25);  // down is positive
    EXPECT_EQ(Number("gamepad_axis_value", {R(0), R(GP_AXISRV)}), 1);
    EXPECT_EQ(Number("gamepad_button_count", {R(0)}), 16);
    EXPECT_EQ(Number("gamepad_axis_count", {R(0)}), 4);
    EXPECT_EQ(Number("gamepad_button_check", {R(0), R(40000)}), 1);  // an unknown constant is button 0: up
    // A release is a button that was down at the last poll and is up at this one, so it takes a
    // second update to be seen.
    pad.buttons = 0;
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_button_check_released", {R(0), R(GP_FACE1)}), 1);
    EXPECT_EQ(Number("gamepad_button_check", {R(0), R(GP_FACE1)}), 0);
    EXPECT_EQ(Number("gamepad_button_check", {R(0), R(99)}), 0);
}

TEST_F(Gamepads, JoystickHatIsTheDpadThroughTheDeadZone) {
    source.PlugJoystick(3, "stick");
    Start();
    // Hundredths of a degree clockwise from up: 270 degrees is fully left, with no vertical part
    // to press up or down.
    source.raws[3].hats[0] = 27000;  // left
    source.raws[3].buttons[0] = 1;
    // Raw axes are scaled by 1000, so 500 reads as 0.5.
    source.raws[3].axes[5] = 500;
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_button_check", {R(4), R(GP_FACE1)}), 1);
    EXPECT_NEAR(Number("gamepad_button_value", {R(4), R(GP_PADL)}), 1.0, 1e-5);
    EXPECT_EQ(Number("gamepad_button_check", {R(4), R(GP_PADU)}), 0);
    EXPECT_EQ(Number("gamepad_axis_value", {R(4), R(GP_AXISRV)}), 0.5);  // rotation z
    // Both counts describe the fixed joystick layout and not the device, whose reading reports 12
    // buttons.
    EXPECT_EQ(Number("gamepad_button_count", {R(4)}), 128);
    EXPECT_EQ(Number("gamepad_axis_count", {R(4)}), 40);
}

TEST_F(Gamepads, TheDeadZoneScalesWhatLiesBeyondIt) {
    source.PlugController(1);
    Start();
    struct Case {
        double deadZone, stick, want;
    };
    // What passes the zone is stretched back over the full reach and keeps its sign: (0.6 - 0.2) /
    // (1 - 0.2) is 0.5, and -(0.75 - 0.5) / (1 - 0.5) is -0.5. Inside the zone the result is 0.
    // With a zone of 1 that division would be by zero, yet a stick at its end must still give -1.
    for (const Case c : {Case{0.2, 0.6, 0.5}, Case{0.1, 0.05, 0}, Case{0, -0.25, -0.25}, Case{1, -0.25, 0},
                         Case{1, -1, -1}, Case{0.5, -0.75, -0.5}}) {
        Call("gamepad_set_axis_deadzone", {R(0), R(c.deadZone)});
        // A stick of 1 would be 32768, one more than an int16_t holds, so it is capped. The cast
        // cuts 0.6 * 32768 to 19660, which the tolerance of the check has to allow for.
        source.controllers[1].leftX = (int16_t)(c.stick * 32768 > 32767 ? 32767 : c.stick * 32768);
        Gamepad_Update();
        EXPECT_NEAR(Number("gamepad_axis_value", {R(0), R(GP_AXISLH)}), c.want, 1e-4) << c.deadZone << " " << c.stick;
    }
}

TEST_F(Gamepads, SettingsOutsideTheRangeAreReportedAndKept) {
    source.PlugController(1);
    Start();
    ErrorTrap errors;
    Call("gamepad_set_button_threshold", {R(0), R(1.5)});
    EXPECT_TRUE(errors.Says("Button threshold is outside the accepted range"));
    EXPECT_EQ(Number("gamepad_get_button_threshold", {R(0)}), 0.5);
    errors.Reset();
    Call("gamepad_set_axis_deadzone", {R(0), R(-0.1)});
    EXPECT_TRUE(errors.Says("Axis dead zone is outside the accepted range"));
    Call("gamepad_set_axis_deadzone", {R(0), R(0.25)});
    EXPECT_EQ(Number("gamepad_get_axis_deadzone", {R(0)}), 0.25);
    // Out of range pads give the neutral answers.
    EXPECT_EQ(Number("gamepad_is_connected", {R(12)}), 0);
    EXPECT_EQ(Text("gamepad_get_description", {R(-1)}), "");
    EXPECT_EQ(Number("gamepad_axis_value", {R(40), R(GP_AXISLH)}), 0);

    ReleaseConsoleCapture console;
    Call("gamepad_set_colour", {R(0), R(0x0000FF)});  // red in the game's order
    // Red and blue change places, 0x0000FF becoming 0xFF0000, and bit 24 is set above them.
    EXPECT_EQ(console.Text(), "setting pad color to 0x1ff0000\n");
}

// A virtual SDL game controller read through the system's source.
TEST(SystemGamepad, AVirtualControllerIsSlotZeroAndItsButtonsAndSticksRead) {
    Function_Free();
    RegisterBuiltinGroup("Gamepad..");
    Async_FreePending();
    // Earlier tests may leave SDL's video up with no window focused, when SDL
    // drops joystick input unless asked to read it in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);

    // No fake is installed, so the backends look at SDL itself. The device is already attached, so
    // it takes slot 0 and is announced here, before the first Gamepad_Update.
    Gamepad_CreatePool();
    Gamepad_InitBackends(true);
    EXPECT_EQ(TakePostedEvents(), (std::vector<std::pair<std::string, int>>{{"gamepad discovered", 0}}));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    // SDL counts down as positive while the host reading counts up as positive, so the sign is
    // turned on the way in and again on the way out, and the game gets +0.5.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 16384);  // down
    Gamepad_Update();
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {R(0), R(GP_FACE1)}).val, 1);
    EXPECT_NEAR(CallBuiltin("gamepad_axis_value", {R(0), R(GP_AXISLH)}).val, 0.5, 1e-3);
    EXPECT_NEAR(CallBuiltin("gamepad_axis_value", {R(0), R(GP_AXISLV)}).val, 0.5, 1e-3);

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    Gamepad_Update();
    EXPECT_EQ(TakePostedEvents(), (std::vector<std::pair<std::string, int>>{{"gamepad lost", 0}}));
    Gamepad_Shutdown();
    Function_Free();
}

}  // namespace

// The real program: a game reads the table and the gesture settings by name.
namespace {

WrittenGame ReadsPadsAndGestureSettings() {
    WrittenGame game;
    game.header.majorVersion = 2;  // the gesture settings are newer data's
    WrittenObject reader;
    reader.record.name = "oReader";
    // Everything happens in the create event, which also ends the game. Arguments are pushed last
    // one first: for gamepad_axis_value the axis 32785 goes on before the pad 0. Each popz.v
    // discards a call's result that is not used.
    const std::string code =
        PrintLine("count", {"call.i gamepad_get_device_count 0"}) +
        PrintLine("connected", {"push.d 0\nconv.d.v\ncall.i gamepad_is_connected 1"}) +
        PrintLine("axis", {"push.d 32785\nconv.d.v\npush.d 0\nconv.d.v\ncall.i gamepad_axis_value 2"}) +
        "push.d 0.25\nconv.d.v\ncall.i gesture_double_tap_time 1\npopz.v\n" +
        PrintLine("doubletap", {"call.i gesture_get_double_tap_time 0"}) +
        PrintLine("tapcount", {"call.i gesture_get_tap_count 0"}) + "call.i game_end 0\npopz.v\n";
    reader.events = {{0, 0, code}};
    game.objects = {reader};
    RoomRecord room;
    room.name = "rmRead";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

TEST(GamepadGame, TheProgramOffersTwelveSlotsOrFourWithoutJoysticksAndTheGestureSettings) {
    // The two runs differ by the switch alone, which leaves the four controller slots. The other
    // rows must agree in both: an empty slot reads as 0, and the double-tap time comes back as it
    // was set.
    for (const auto& [arguments, count] : {std::pair<std::string, std::string>{"", "12"}, {"-nodirectinput", "4"}}) {
        GameFolder folder;
        const GameFolder::Result run = folder.Run(ReadsPadsAndGestureSettings().Write(), arguments);
        ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
        EXPECT_EQ(PrintedRows(run.output, "count"), (std::vector<std::vector<std::string>>{{count}})) << arguments;
        EXPECT_EQ(PrintedRows(run.output, "connected"), (std::vector<std::vector<std::string>>{{"0"}}));
        EXPECT_EQ(PrintedRows(run.output, "axis"), (std::vector<std::vector<std::string>>{{"0"}}));
        EXPECT_EQ(PrintedRows(run.output, "doubletap"), (std::vector<std::vector<std::string>>{{"0.25"}}));
        EXPECT_EQ(PrintedRows(run.output, "tapcount"), (std::vector<std::vector<std::string>>{{"1"}}));
    }
}

}  // namespace

// The whole program in this process, so a virtual SDL controller made here is
// a device it finds: a game moves an instance with the held face button and
// the left stick.
namespace {

WrittenGame MovesWithThePad() {
    WrittenGame game;
    game.builtinVariables = {"x"};
    game.header.usageFlags = 4;  // the game uses gamepads
    WrittenObject mover;
    mover.record.name = "oMover";
    const std::string moveWhileHeld =
        "push.d 32769\nconv.d.v\npush.d 0\nconv.d.v\ncall.i gamepad_button_check 2\npush.d 0\nset.d.v ne\n"
        "bf still\n"
        "push.v self x\npush.d 32785\nconv.d.v\npush.d 0\nconv.d.v\ncall.i gamepad_axis_value 2\npush.d 10\n"
        "mul.d.v\nadd.v.v\npop.v.v self x\n"
        "still:\n";
    // The move stands ahead of the step counter, so the x printed at the fourth step already
    // includes that step's move.
    mover.events = {{0, 0, "push.d 0\npop.v.d self steps\n"},
                    {3, 0, moveWhileHeld + CountStepsAndEndAt(4, PrintLine("x", {"push.v self x"}))}};
    game.objects = {mover};
    RoomRecord room;
    room.name = "rmPad";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game;
}

TEST(GamepadGameInProcess, AVirtualControllerMovesAnInstance) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);  // before the device, so it is known as one
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    // The state is set before the game starts and stays unchanged, so the button is down and the
    // stick half over for the whole run.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 16384);  // half right

    GameFolder folder;
    const int exitCode = RunGameInProcess(folder, MovesWithThePad().Write());
    // The run's "-headless" ends with it: a later game in this process
    // would otherwise end after its first room's creation code.
    EXPECT_FALSE(g_Headless);
    EXPECT_FALSE(g_RunSwitches.exitAfterFirstRoomCreation);

    // The device and the subsystem are released before the output is asserted, because a failing
    // ASSERT leaves the test at once.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    const std::string output = folder.Read("out.txt");
    ASSERT_EQ(exitCode, 0) << output;
    const std::vector<double> x = PrintedNumbers(output, "x");
    ASSERT_EQ(x.size(), 1u) << output;
    // The stick reads 16384 / 32768 = 0.5, which times 10 gives 5 a step, so x ends near 20.
    EXPECT_NEAR(x[0], 4 * 5.0, 0.05);  // four steps at half the stick's reach of 10
}

}  // namespace
