// The built-in game, run in this process the way the program runs it:
// headless, the frame clock stepping instead of sleeping, the player's input
// pushed through the window system's event queue.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/FrameClock.h"
#include "code/GameHeader.h"
#include "code/Code_Function.h"
#include "code/LinkRecord.h"
#include "code/Variable_BuiltIn.h"
#include "code/LoadedImage.h"
#include "game/CompiledBody.h"
#include "io/LoadSave.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "world/object/Function_Game.h"
#include "world/object/Instance.h"
#include "world/object/InstanceList.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Korvane_Main.h"
#include "run/Run_Step.h"
#include "GameRun.h"

namespace {

// ---- The link tables ----

TEST(BuiltinGameLinks, TablesListTheNamesInTheirPlaces) {
    GameLinkRecord record{};
    FillGameLinkRecord(&record);
    EXPECT_NE(record.image, nullptr);
    EXPECT_GT(record.imageSize, 0u);
    EXPECT_EQ(record.globalVariableCount, 52);
    EXPECT_EQ(record.instanceVariableCount, 52);
    EXPECT_EQ(record.codeCount, 78);
    EXPECT_EQ(record.stackTraceHead, &g_StackTraceHead);

    const std::vector<std::string> variables = {
        "playSFX", "playMusic", "tongueTarget", "playMusic", "playSFX", "isFullScreen", "state", "chewTimer",
        "playerHunger", "playerHungerMod", "canTongue", "fxs", "offsetX", "offsetY", "targetToEat", "eyeAngle",
        "clickFunction", "clickTarget", "clickValue", "clickFunction2", "buttonText", "leftEyeAngle",
        "rightEyeAngle", "leftAndRight", "aAndD", "aButtonSprite", "dButtonSprite", "leftButtonSprite",
        "rightButtonSprite", "focusedOn", "loSCone", "plusLoSX", "plusLoSY", "minusLoSX", "minusLoSY", "targetX",
        "targetY", "edibleOpacity", "isEaten", "playerHealthMod", "focusTimer", "tongueAngle", "originX", "originY",
        "range", "bugSprite", "LoSOverlay", "imgSpd", "testVar", "opacity", "sway", "swayDir", "id", "mouse_x",
        "mouse_y", "x", "y", "image_speed", "image_index", "alarm", "sprite_index", "image_angle", "room_speed",
        "direction", "speed"};
    size_t n = 0;
    for (; record.variableLinks[n]; ++n) {
        ASSERT_LT(n, variables.size());
        EXPECT_EQ(record.variableLinks[n]->name, variables[n]) << "variable link " << n;
    }
    EXPECT_EQ(n, variables.size());
    // A name that is both a global and an instance variable has one link.
    EXPECT_EQ(record.variableLinks[0], record.variableLinks[4]);
    EXPECT_EQ(record.variableLinks[1], record.variableLinks[3]);
    EXPECT_EQ(record.variableLinks[game::playMusic]->name, std::string("playMusic"));

    const std::vector<std::string> functions = {
        "room_goto", "mouse_check_button_pressed", "instance_position", "event_user", "audio_play_sound",
        "event_inherited", "draw_set_colour", "draw_text", "audio_stop_sound", "audio_is_playing", "string",
        "window_set_fullscreen", "collision_line", "point_in_triangle", "point_distance", "surface_exists",
        "surface_create", "draw_clear_alpha", "draw_clear", "draw_surface_ext", "keyboard_check_pressed",
        "surface_free"};
    for (n = 0; record.functionLinks[n]; ++n) {
        ASSERT_LT(n, functions.size());
        EXPECT_EQ(record.functionLinks[n]->name, functions[n]) << "function link " << n;
    }
    EXPECT_EQ(n, functions.size());

    const std::vector<std::pair<int, std::string>> someCodes = {
        {0, "kvl_Script_room_go_to_next"},      {3, "kvl_Script_fire_logo_tongue"},
        {6, "kvl_Object_oMasterControl_Other_2"}, {16, "kvl_Object_oButton_Other_10"},
        {17, "kvl_Object_oButton_Draw_73"},     {29, "kvl_Object_oLeftEye_Step_1"},
        {55, "kvl_Object_oYum_Draw_64"},        {71, "kvl_Object_oTitleMouth_Other_7"},
        {75, "kvl_Object_oTitleTongue_Draw_0"}, {76, "kvl_Object_oLoSOverlay_CleanUp_0"},
        {77, "kvl_Object_oLoSOverlay_Other_5"}};
    for (const auto& [index, name] : someCodes) EXPECT_EQ(record.codeTable[index].name, name);
    for (int i = 0; i < record.codeCount; ++i) {
        const std::string name = record.codeTable[i].name;
        EXPECT_TRUE(name.rfind(i < 4 ? "kvl_Script_" : "kvl_Object_", 0) == 0) << name;
        EXPECT_NE(record.codeTable[i].routine, nullptr) << name;
    }
}

// ---- Running the game ----

TEST(BuiltinGameRun, LinksAreBoundAndTheMasterControlComesFirstAndStays) {
    GameRun run;
    std::vector<int32_t> titleObjects;
    int masterCount = -1;
    bool linksBound = true;
    run.atFrameEnd = [&](int frame) {
        if (frame == 1) {
            for (CInstance* inst = g_pCurrentRoom->activeInstances.head; inst; inst = inst->next)
                titleObjects.push_back(inst->object_index);
            for (FunctionLink** link = game::g_FunctionLinks; *link; ++link)
                linksBound &= (*link)->id >= 0;
            const VariableLink* builtins[] = {&game::var::mouse_x, &game::var::alarm, &game::var::speed};
            for (const VariableLink* link : builtins) linksBound &= link->id == Variable_BuiltIn_Find(link->name);
            room_goto_next();  // titleScreen -> game
        }
        if (frame == 3) masterCount = (int)InstancesOf(game::oMasterControl).size();
        if (frame == 4) game_end();
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(linksBound);
    ASSERT_GE(titleObjects.size(), 2u);
    // Both at depth 0, so the room keeps them in creation order: the master
    // control first.
    auto master = std::find(titleObjects.begin(), titleObjects.end(), game::oMasterControl);
    auto title = std::find(titleObjects.begin(), titleObjects.end(), game::oTitleControl);
    ASSERT_TRUE(master != titleObjects.end() && title != titleObjects.end());
    EXPECT_LT(master - titleObjects.begin(), title - titleObjects.begin());
    EXPECT_EQ(run.roomsVisited, (std::vector<int32_t>{game::titleScreen, game::gameRoom}));
    EXPECT_EQ(masterCount, 1);  // persistent: carried into the game room
}

// Sets the round's state on the game control at the end of a frame; the
// next frame's step leaves for the ending room.
void PlayToEnding(const char* ending, int32_t expectedRoom) {
    GameRun run;
    run.atFrameEnd = [&](int frame) {
        if (frame == 1) room_goto_next();
        if (frame == 3) {
            for (CInstance* control : InstancesOf(game::oGameControl)) {
                // Both states are tested in one frame for "lost": it wins over "win".
                kvl::SetString(kvl::Slot(control, game::state), ending);
            }
        }
        if (frame == 6) game_end();
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.roomsVisited, (std::vector<int32_t>{game::titleScreen, game::gameRoom, expectedRoom})) << ending;
}

TEST(BuiltinGameRun, TheRoundStateLeadsToItsEnding) {
    PlayToEnding("lost", game::lostRoom);
    PlayToEnding("win", game::winRoom);
}

TEST(BuiltinGameRun, AStateThatIsNoStringLeadsNowhere) {
    GameRun run;
    int32_t roomAfter = -1;
    run.atFrameEnd = [&](int frame) {
        if (frame == 1) room_goto_next();
        if (frame == 3) {
            for (CInstance* control : InstancesOf(game::oGameControl)) {
                kvl::SetReal(kvl::Slot(control, game::state), 1);  // not a string: neither ending
            }
        }
        if (frame == 6) {
            roomAfter = g_CurrentRoomIndex;
            game_end();
        }
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(roomAfter, game::gameRoom);
}

void GoToRoom(int32_t room) {
    RValue target = kvl::Real(room), result;
    RValue* args[] = {&target};
    int id = -1;
    Function_Find("room_goto", &id);
    Function_CallByIndex(nullptr, nullptr, result, 1, id, args);
}

// Who receives event_user calls: the registry row is wrapped so each call
// notes its instance, then runs the real built-in.
std::vector<int32_t> g_userEventTargets;
TRoutine g_realEventUser = nullptr;

void F_RecordingEventUser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_userEventTargets.push_back(self ? self->id : -1);
    g_realEventUser(result, self, other, argc, args);
}

void WatchUserEvents() {
    g_userEventTargets.clear();
    int id = -1;
    ASSERT_TRUE(Function_Find("event_user", &id));
    const char* name;
    int argc;
    uint8_t flag;
    Function_GetByIndex(id, &name, &g_realEventUser, &argc, &flag);
    Function_Replace("event_user", F_RecordingEventUser);
}

// In winRoom: the figure sways +1/12 degree a step, flips after 10 steps;
// a click on a button reaches only that button's user event; a click beside
// the buttons does nothing.
TEST(BuiltinGameRun, EndingScreenSwaysAndRoutesClicksToTheButtonUnderTheMouse) {
    GameRun run;
    std::vector<double> sways;
    int32_t roomAtEnd = -1;
    int32_t quitButton = -1;
    run.atFrameEnd = [&](int frame) {
        if (frame == 1) {
            GoToRoom(game::winRoom);
            WatchUserEvents();
        }
        std::vector<CInstance*> controls = InstancesOf(game::oWinControl);
        if (!controls.empty()) sways.push_back(kvl::Number(kvl::Slot(controls[0], game::sway)));
        if (frame == 30) PushMouse(480, 300, true);  // beside both buttons
        if (frame == 31) PushMouse(480, 300, false);
        if (frame == 32) {
            for (CInstance* button : InstancesOf(game::oButton))
                if (kvl::EqualsText(kvl::Slot(button, game::buttonText), "Quit")) quitButton = button->id;
            EXPECT_TRUE(g_userEventTargets.empty());  // the click beside the buttons reached none
            PushMouse(842, 480, true);  // the Quit button
        }
        if (frame == 33) PushMouse(842, 480, false);
        if (frame == 40) {
            roomAtEnd = g_CurrentRoomIndex;
            game_end();
        }
    };
    EXPECT_EQ(run.Run(), 0);
    ASSERT_GE(sways.size(), 14u);
    // Created at -5, then +1/12 a step until the alarm flips the direction
    // ten steps after creation.
    EXPECT_NEAR(sways[0], -5 + 1.0 / 12, 1e-9);
    EXPECT_NEAR(sways[8], -5 + 9.0 / 12, 1e-9);
    EXPECT_NEAR(sways[9], -5 + 8.0 / 12, 1e-9);
    EXPECT_EQ(g_userEventTargets, std::vector<int32_t>{quitButton});
    EXPECT_EQ(roomAtEnd, game::winRoom);
    Function_Replace("event_user", g_realEventUser);
}

// A cycle driven by the test: an open mouth and the player set to "eating"
// chew three strokes, then the player takes the catch's change by its sign
// and shows its marker 280 pixels above itself; the tongue may fire again.
TEST(BuiltinGameRun, AnEatingCycleChewsThreeStrokesAndReactsByTheSignOfTheCatch) {
    for (const auto& [change, marker] : {std::pair{10.0, game::oYum}, std::pair{-20.0, game::oYuk}}) {
        GameRun run;
        double hungerBefore = 0, hungerAfter = 0, markerY = 0, playerY = 0, mayTongue = 0;
        int reactedAt = 0, startedAt = 0;
        run.atFrameEnd = [&](int frame) {
            if (frame == 1) room_goto_next();
            std::vector<CInstance*> players = InstancesOf(game::oPlayer);
            if (players.empty()) return;
            CInstance* player = players[0];
            if (frame == 5) {
                const int32_t mouth = Instance_CreateDirect(player->x, player->y, game::oMouth);
                kvl::SetString(kvl::Slot(Instance_FindById(mouth), game::state), "open");
                kvl::SetString(kvl::Slot(player, game::state), "eating");
                kvl::SetReal(kvl::Slot(player, game::playerHungerMod), change);
                kvl::SetReal(kvl::Slot(player, game::canTongue), 0);
                hungerBefore = kvl::Number(kvl::Slot(player, game::playerHunger));
                startedAt = frame;
            }
            std::vector<CInstance*> markers = InstancesOf(marker);
            if (reactedAt == 0 && !markers.empty()) {
                reactedAt = frame;
                hungerAfter = kvl::Number(kvl::Slot(player, game::playerHunger));
                markerY = markers[0]->ystart;
                playerY = player->y;
                mayTongue = kvl::Number(kvl::Slot(player, game::canTongue));
            }
            if (frame == 80) game_end();
        };
        EXPECT_EQ(run.Run(), 0);
        ASSERT_GT(reactedAt, 0) << change;
        EXPECT_LT(reactedAt - startedAt, 60) << change;
        EXPECT_NEAR(hungerAfter - hungerBefore, change, 0.5) << change;
        EXPECT_EQ(markerY, playerY - 280) << change;
        EXPECT_EQ(mayTongue, 1) << change;
    }
}

// In the game room: a yum marker lives 20 steps; a bug out of both eyes'
// sight fades from 1.2 to 0 in 24 steps and stays there; the spawn points
// never let the creatures pass nine.
TEST(BuiltinGameRun, MarkersLiveTwentyStepsUnseenCreaturesFadeAndSpawnsStopAtNine) {
    GameRun run;
    int32_t marker = -1, bug = -1;
    int markerFrames = 0;
    std::vector<double> fade;
    size_t mostCreatures = 0;
    run.atFrameEnd = [&](int frame) {
        if (frame == 1) room_goto_next();
        if (g_CurrentRoomIndex != game::gameRoom) return;
        if (marker < 0) {
            marker = Instance_CreateDirect(100, 100, game::oYum);
            bug = Instance_CreateDirect(20, 20, game::oBug);
            return;
        }
        if (Instance_FindById(marker)) ++markerFrames;
        if (CInstance* creature = Instance_FindById(bug); creature && fade.size() < 30)
            fade.push_back(kvl::Number(kvl::Slot(creature, game::edibleOpacity)));
        mostCreatures = std::max(mostCreatures, InstancesOf(game::oBug).size() + InstancesOf(game::oWasp).size());
        if (frame == 600) game_end();
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(markerFrames, 19);  // its 20th step destroys it
    ASSERT_EQ(fade.size(), 30u);
    EXPECT_NEAR(fade[0], 1.15, 1e-9);
    EXPECT_GT(fade[22], 0.01);
    for (size_t k = 23; k < fade.size(); ++k) EXPECT_NEAR(fade[k], 0, 1e-9) << k;
    EXPECT_LE(mostCreatures, 9u);
    EXPECT_GT(mostCreatures, 1u);  // the spawn points did spawn
}

// A toggle pressed (its user event 0) flips its setting on the master
// control: exactly 1 becomes 0, anything else (0, a string) becomes 1.
TEST(BuiltinGameRun, TogglesFlipTheMasterControlsSettings) {
    struct Case {
        int32_t toggle;
        int32_t setting;
    };
    const Case cases[] = {{game::oSFXButton, game::playSFX}, {game::oFullScreenButton, game::isFullScreen}};
    GameRun run;
    std::vector<std::string> seen;
    run.atFrameEnd = [&](int frame) {
        if (frame != 3) return;
        std::vector<CInstance*> masters = InstancesOf(game::oMasterControl);
        ASSERT_EQ(masters.size(), 1u);
        int eventUser = -1;
        ASSERT_TRUE(Function_Find("event_user", &eventUser));
        for (const Case& c : cases) {
            std::vector<CInstance*> toggles = InstancesOf(c.toggle);
            ASSERT_EQ(toggles.size(), 1u);
            auto press = [&]() {
                RValue zero = kvl::Real(0), result;
                RValue* args[] = {&zero};
                Function_CallByIndex(toggles[0], toggles[0], result, 1, eventUser, args);
                RValue& value = kvl::Slot(masters[0], c.setting);
                seen.push_back(kvl::IsNumber(value) ? std::to_string((int)kvl::Number(value)) : "?");
            };
            kvl::SetString(kvl::Slot(masters[0], c.setting), "on");
            press();  // a string: becomes 1
            press();  // 1: becomes 0
            press();  // 0: becomes 1
        }
        game_end();
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "0", "1", "1", "0", "1"}));
}

TEST(BuiltinGameRun, QuitGameEndsTheProgramWithExitCodeZero) {
    GameRun run;
    run.atFrameEnd = [&](int frame) {
        if (frame == 2) {
            RValue result;
            kvl::CallScript(nullptr, nullptr, result, game::quit_game, {});
        }
    };
    EXPECT_EQ(run.Run(100), 0);
}

// A fatal script error in the middle of a step ends the process inside the
// failing call, after its report, with the error exit code: nothing the game
// would do after it runs. A fresh start of this program runs the game.
TEST(BuiltinGameRun, AFatalErrorInTheMiddleOfAStepEndsTheProcessThere) {
    EXPECT_EXIT(
        {
            GameRun run;
            run.afterStep = [] { ZZError("%s", "stop"); };
            run.Run(100);  // returning fails the test: the process did not end
        },
        ::testing::ExitedWithCode(ERROR_EXIT_CODE), "korvane: the game ended with an error:\n#+\nFATAL ERROR");
}

// The game's header names it, and with that the folder its files go to:
// a file the game writes lands in the user's data folder under that name.
TEST(BuiltinGameRun, WrittenFilesLandInTheGamesDataFolder) {
    char pattern[] = "/tmp/korvane-data-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dataHome = pattern;
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // The save folder is found once per process: a game run before this one
    // in the same process found it under the real data home.
    ReplaceText(g_SavePrePend, "");
    std::string area, written;
    GameRun run;
    run.atFrameEnd = [&](int frame) {
        if (frame != 2) return;
        area = LoadSave_GetSaveArea();
        char path[1024];
        if (LoadSave_WriteSaveFile("notes/a.txt", "x", 1) && LoadSave_SavePath(path, sizeof path, "notes/a.txt"))
            written = path;
        game_end();
    };
    EXPECT_EQ(run.Run(10), 0);
    unsetenv("XDG_DATA_HOME");
    ReplaceText(g_SavePrePend, "");
    ASSERT_NE(g_GameHeader.gameName, nullptr);
    const std::string folder = dataHome + "/" + g_GameHeader.gameName;
    EXPECT_EQ(area, folder);
    EXPECT_EQ(written, folder + "/notes/a.txt");
    EXPECT_TRUE(std::filesystem::exists(folder + "/notes/a.txt"));
    std::filesystem::remove_all(dataHome);
}

}  // namespace
