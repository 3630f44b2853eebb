// The drag-and-drop actions. They sit with the application because they keep
// its score, lives and health and reach every subsystem: instances, rooms,
// sound, drawing, particles, dialogs and saved games.
#include "run/Function_Action.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue_Getters.h"
#include "base/Random.h"
#include "base/RunFlags.h"
#include "base/Support_Data_Structures.h"
#include "base/Timing.h"
#include "code/Code_Function.h"
#include "code/EventState.h"
#include "code/Function_String.h"
#include "code/InstanceTargets.h"
#include "code/Option.h"
#include "code/Script_Main.h"
#include "graphics/Function_Graphic.h"
#include "io/Launch.h"
#include "io/LoadSave.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Primitive.h"
#include "world/object/Collision_Query.h"
#include "world/object/Event.h"
#include "world/object/Function_Game.h"
#include "world/object/Function_Misc.h"
#include "world/object/Instance.h"
#include "world/object/Instance_Command.h"
#include "world/object/Motion_Move.h"
#include "world/object/Motion_Plan.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Command.h"
#include "world/room/Room_Draw.h"
#include "world/room/Room_Main.h"
#include "run/BuiltinTables.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_SaveGame.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Draw.h"
#include "sprite/LocalFile.h"
#include "sprite/Particle_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "window/Function_Dialog.h"
#include "window/Function_Interaction.h"
#include "window/GameWindow.h"
#include "window/HighScore.h"
#include "window/Input.h"

namespace {

using Args = RValue*;

// Gives each action the one signature that the table at the end of the file stores. All bodies can
// use result, self, other, argc and args, and a body that sets no result leaves it as the caller
// passed it.
#define ACTION(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, Args args)

// ---- Arguments and the relative convention ----

float F(int argc, Args args, int i) { return ArgFloat(argc, args, i); }
// These one-letter readers take the argument's position, so the numbers in the actions below are
// the order in which the game passes its arguments.
int32_t I(int argc, Args args, int i) { return ArgInt32(argc, args, i); }
double R(int argc, Args args, int i) { return ArgReal(argc, args, i); }
// Colours go through a signed integer, so -1 becomes 0xFFFFFFFF.
uint32_t C(int argc, Args args, int i) { return uint32_t(ArgInt32(argc, args, i)); }
// A missing argument counts as false and args is not read past its end.
bool B(int argc, Args args, int i) { return i < argc && ZZGetBool(args, i); }

// The question actions answer with a real 1 or 0, not with a boolean value.
void SetTruth(RValue& result, bool yes) { SetReal(result, yes ? 1.0 : 0.0); }

// The flag is part of the current event's state rather than an argument. F_ActionSetRelative must
// run before the action it is meant for, and the flag stays set for later ones until it is
// changed.
bool Relative() { return g_CurrentEvent.relative; }

// The value itself, or added to the current one when the action is relative.
template <typename T>
T Added(T current, T value) {
    // With a current value of 4 and an argument of -1, a relative action gives 3 and an absolute
    // one -1. The cast brings the sum back to T.
    return Relative() ? T(current + value) : value;
}

struct Point {
    float x, y;
};

// Arguments i and i + 1 as a position, offset by self's when relative.
Point ArgPoint(CInstance* self, int argc, Args args, int i) {
    // With self at (100, 50), the arguments 10 and -5 give (110, 45) when relative. Without a self
    // the position is taken as absolute, so callers may use this before they test self.
    Point p{F(argc, args, i), F(argc, args, i + 1)};
    if (Relative() && self) {
        p.x += self->x;
        p.y += self->y;
    }
    return p;
}

// ---- Motion ----

ACTION(F_ActionNothing) {}

// A call without an argument switches the flag off.
ACTION(F_ActionSetRelative) { g_CurrentEvent.relative = B(argc, args, 0); }

// The compass grid of action_move's text, bottom row first; the centre stops.
constexpr int32_t kMoveTextLength = 9;
// Index of the centre square in the grid. Its entry in kMoveDirections is only a filler, because
// choosing it sets the speed to 0.
constexpr int32_t kMoveStop = 4;
constexpr float kMoveDirections[kMoveTextLength] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

// Picks one of the marked squares at random. The text "000001000" marks only index 5, the right
// end of the middle row, so the instance moves in direction 0.
ACTION(F_ActionMove) {
    const char* text = ArgString(argc, args, 0);
    if (!text || std::strlen(text) != kMoveTextLength) {
        ShowRuntimeError("Wrong argument to action_move().", false);
        return;
    }
    // The loop below draws until it hits a '1', so a text without one must stop here or it would
    // never end. Such a text changes neither speed nor direction.
    if (!self || !std::strchr(text, '1')) return;
    // Set before the square is drawn, so that the stop square can still override it at the end.
    self->SetSpeed(Added(self->speed, F(argc, args, 1)));
    uint32_t k;
    // Squares that are not marked are drawn again, which may take several random numbers per call.
    do k = RandomInt(kMoveTextLength);
    while (text[k] != '1');
    self->SetDirection(kMoveDirections[k]);
    if (k == kMoveStop) self->SetSpeed(0);
}

// A relative motion is added as a vector through AddMotion, so it can change both direction and
// speed; an absolute one replaces the two.
ACTION(F_ActionSetMotion) {
    if (!self) return;
    const float direction = F(argc, args, 0), speed = F(argc, args, 1);
    if (Relative()) {
        self->AddMotion(direction, speed);
        return;
    }
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

ACTION(F_ActionSetHSpeed) {
    if (self) self->SetHSpeed(Added(self->hspeed, F(argc, args, 0)));
}
ACTION(F_ActionSetVSpeed) {
    if (self) self->SetVSpeed(Added(self->vspeed, F(argc, args, 0)));
}
// The flag applies to both values. The direction is a plain sum: 350 plus 20 is stored as 370.
ACTION(F_ActionSetGravity) {
    if (!self) return;
    self->gravity_direction = Added(self->gravity_direction, F(argc, args, 0));
    self->gravity = Added(self->gravity, F(argc, args, 1));
}
ACTION(F_ActionSetFriction) {
    if (self) self->friction = Added(self->friction, F(argc, args, 0));
}
// Only the target point follows the relative flag; the speed in argument 2 is always taken as
// given.
ACTION(F_ActionMovePoint) {
    const Point p = ArgPoint(self, argc, args, 0);
    if (self) Command_MoveTowardsPoint(self, p.x, p.y, F(argc, args, 2));
}
ACTION(F_ActionMoveTo) {
    const Point p = ArgPoint(self, argc, args, 0);
    if (self) self->SetPosition(p.x, p.y);
}
// Goes back to the creation position whatever the relative flag says.
ACTION(F_ActionMoveStart) {
    if (self) self->SetPosition(self->xstart, self->ystart);
}

// One try fewer than move_random.
constexpr int32_t kActionMoveRandomTries = 99;
ACTION(F_ActionMoveRandom) {
    if (self) MoveRandom(self, I(argc, args, 0), I(argc, args, 1), kActionMoveRandomTries);
}
ACTION(F_ActionSnap) {
    if (self) Command_Snap(self, F(argc, args, 0), F(argc, args, 1));
}
// 0 horizontal, 1 vertical, 2 both, anything else neither.
ACTION(F_ActionWrap) {
    // Read before the test of self, but used only with one. Way 2 makes both conditions true, and
    // a value such as 3 makes neither true.
    const int32_t way = I(argc, args, 0);
    if (self) Command_Wrap(self, way == 0 || way == 2, way == 1 || way == 2);
}
ACTION(F_ActionReverseXDir) {
    if (self) self->SetHSpeed(-self->hspeed);
}
ACTION(F_ActionReverseYDir) {
    if (self) self->SetVSpeed(-self->vspeed);
}
ACTION(F_ActionMoveContact) {
    if (self) MoveContact(self, F(argc, args, 0), F(argc, args, 1), B(argc, args, 2));
}
ACTION(F_ActionBounce) {
    if (self) MoveBounce(self, B(argc, args, 0), B(argc, args, 1));
}
// The order differs from StartPath's: argument 2 goes last, and argument 3 is passed negated, so
// true arrives as false. Scale 1 and angle 0 are fixed.
ACTION(F_ActionPath) {
    if (self) self->StartPath(I(argc, args, 0), F(argc, args, 1), 1, 0, !B(argc, args, 3), I(argc, args, 2));
}
// There is no separate call to leave a path: starting path -1 with speed 0 ends the current one.
ACTION(F_ActionPathEnd) {
    if (self) self->StartPath(-1, 0, 1, 0, false, 0);
}
// Relative moves along the path by a fraction: 0.25 with an argument of 0.5 becomes 0.75.
ACTION(F_ActionPathPosition) {
    if (self) self->SetPathPosition(Added(self->path_position, F(argc, args, 0)));
}
ACTION(F_ActionPathSpeed) {
    if (self) self->SetPathSpeed(Added(self->path_speed, F(argc, args, 0)));
}
// All instances are the target of the collision test; argument 3 is handed on as the last flag.
// The step size in argument 2 ignores the relative flag.
ACTION(F_ActionLinearStep) {
    const Point p = ArgPoint(self, argc, args, 0);
    if (self) MP_LinearStep(self, p.x, p.y, F(argc, args, 2), INSTANCE_TARGET_ALL, B(argc, args, 3));
}
ACTION(F_ActionPotentialStep) {
    const Point p = ArgPoint(self, argc, args, 0);
    // Argument 3 is compared as a real here, so 0.3 switches the flag on and a negative value
    // leaves it off, whereas the linear step reads a boolean.
    if (self) MP_PotentialStep(self, p.x, p.y, F(argc, args, 2), INSTANCE_TARGET_ALL, R(argc, args, 3) > 0);
}

// ---- Instances ----

ACTION(F_ActionKillObject) { Command_Destroy(self); }

// The object comes first and the position starts at argument 1. A relative position is measured
// from self, the instance that runs the action.
ACTION(F_ActionCreateObject) {
    const Point p = ArgPoint(self, argc, args, 1);
    Command_Create(I(argc, args, 0), p.x, p.y);
}
// Speed and direction are arguments 3 and 4 in the order given; only the position follows the
// relative flag.
ACTION(F_ActionCreateObjectMotion) {
    const Point p = ArgPoint(self, argc, args, 1);
    Command_CreateMoving(I(argc, args, 0), p.x, p.y, F(argc, args, 3), F(argc, args, 4));
}
// One of four objects, drawn until an existing one comes up.
ACTION(F_ActionCreateObjectRandom) {
    constexpr int32_t kChoices = 4;
    int32_t objects[kChoices];
    bool any = false;
    for (int32_t i = 0; i < kChoices; ++i) {
        // All four are read before any draw, so that `any` tells whether the loop below can end.
        objects[i] = I(argc, args, i);
        any = any || Object_Exists(objects[i]);
    }
    // With no existing object among the four, the redraw would go on for ever, so nothing is
    // created.
    if (!any) return;
    uint32_t k;
    // For the objects {5, -1, -1, -1}, where only 5 exists, the draw repeats until index 0 comes
    // up.
    do k = RandomInt(kChoices);
    while (!Object_Exists(objects[k]));
    // The position follows the four objects, in arguments 4 and 5.
    const Point p = ArgPoint(self, argc, args, kChoices);
    Command_Create(objects[k], p.x, p.y);
}
// Argument 1 is handed on as the flag of Command_ChangeInstance; self is the instance that
// changes.
ACTION(F_ActionChangeObject) { Command_ChangeInstance(self, I(argc, args, 0), B(argc, args, 1)); }
ACTION(F_ActionKillPosition) {
    const Point p = ArgPoint(self, argc, args, 0);
    Position_Destroy(p.x, p.y);
}

// ---- Sprite of self ----

ACTION(F_ActionSetSprite) {
    if (!self) return;
    Command_SetSprite(self, I(argc, args, 0));
    // One factor serves both axes. Zero or a negative value changes the sprite but keeps the scale
    // the instance already has.
    const float scale = F(argc, args, 1);
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}
ACTION(F_ActionSpriteSet) {
    if (!self) return;
    Command_SetSprite(self, I(argc, args, 0));
    const float subimage = F(argc, args, 1);
    // A negative subimage keeps the current frame, which lets a sprite change go on with the same
    // animation position. The speed is set in either case.
    if (subimage >= 0) self->image_index = subimage;
    self->image_speed = F(argc, args, 2);
}
// Mirror 1 flips horizontally, 2 vertically, 3 both.
ACTION(F_ActionSpriteTransform) {
    if (!self) return;
    const float xscale = F(argc, args, 0), yscale = F(argc, args, 1);
    // The mirror is argument 3, after the angle in argument 2. Scales 2 and 1.5 with mirror 3
    // become -2 and -1.5; a scale that is already negative turns positive when mirrored.
    const int32_t mirror = I(argc, args, 3);
    self->SetImageXScale(mirror == 1 || mirror == 3 ? -xscale : xscale);
    self->SetImageYScale(mirror == 2 || mirror == 3 ? -yscale : yscale);
    self->SetImageAngle(F(argc, args, 2));
}
ACTION(F_ActionSpriteColour) {
    if (!self) return;
    // Written to the fields directly: the blend colour as 32 bits, the alpha without any clamping.
    self->image_blend = C(argc, args, 0);
    self->image_alpha = F(argc, args, 1);
}

// ---- Sound ----
// The audio engine when the game's options choose it; the older layer
// otherwise, whose sounds play nothing.

bool AudioEngineUp() { return g_Options.newAudio && !g_SoundOff; }

ACTION(F_ActionSound) {
    const int32_t sound = I(argc, args, 0);
    // The two tests stay nested on purpose. If they were joined, a muted game on the new engine
    // would fall through to the older layer and report its sounds as missing.
    if (g_Options.newAudio) {
        // The second argument selects looping and is passed on as 1 or 0.
        if (!g_SoundOff) Audio_PlaySimpleSound(sound, 1, B(argc, args, 1) ? 1 : 0);
    } else if (!Sound_Exists(sound)) {
        ShowRuntimeError("Trying to play non-existing sound.", false);
    }
}
ACTION(F_ActionEndSound) {
    const int32_t sound = I(argc, args, 0);
    // Same nesting as in F_ActionSound: muted sound on the new engine is silently accepted, and
    // only the older layer reports an unknown index.
    if (g_Options.newAudio) {
        if (!g_SoundOff) Audio_StopSound(sound);
    } else if (!Sound_Exists(sound)) {
        ShowRuntimeError("Trying to stop non-existing sound.", false);
    }
}
// The engine is asked only when it is in use; otherwise the answer is 0 without a call.
ACTION(F_ActionIfSound) { SetTruth(result, AudioEngineUp() && Audio_IsPlaying(I(argc, args, 0))); }

// ---- Rooms and game ----

ACTION(F_ActionAnotherRoom) { Command_GotoRoom(I(argc, args, 0)); }
ACTION(F_ActionCurrentRoom) { Command_RestartRoom(); }
ACTION(F_ActionPreviousRoom) { Command_GotoPreviousRoom(); }
ACTION(F_ActionNextRoom) { Command_GotoNextRoom(); }
// Compares with the first room of the order, so the answer is 0 only there. F_ActionIfNextRoom
// does the same with the last room.
ACTION(F_ActionIfPreviousRoom) { SetTruth(result, g_CurrentRoomIndex != Room_First()); }
ACTION(F_ActionIfNextRoom) { SetTruth(result, g_CurrentRoomIndex != Room_Last()); }
ACTION(F_ActionEndGame) { Command_EndGame(); }
ACTION(F_ActionRestartGame) { Command_RestartGame(); }

// Turns a missing name into an empty string, so saving and loading never receive null.
const char* FileArgument(int argc, Args args) {
    const char* name = ArgString(argc, args, 0);
    return name ? name : "";
}
ACTION(F_ActionSaveGame) { Game_Save(FileArgument(argc, args)); }
ACTION(F_ActionLoadGame) { Game_Load(FileArgument(argc, args)); }

// ---- Alarms and timelines ----

ACTION(F_ActionSetAlarm) {
    if (!self) return;
    // The value comes first and the alarm's number second.
    const int32_t index = I(argc, args, 1), value = I(argc, args, 0);
    const int32_t current = self->GetAlarm(index);
    // Relative adds only to an alarm that is set. An alarm at 10 with a value of 5 becomes 15,
    // while one at -1 becomes 5 and not 4.
    self->SetAlarm(index, Relative() && current >= 0 ? current + value : value);
}
ACTION(F_ActionSleep) {
    // Argument 1 asks for a redraw first. The room is drawn and the frame ended before the pause,
    // so the player sees the current state while the game stands still; a new frame is then opened
    // for the rest of the step.
    if (B(argc, args, 1)) {
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    // The argument is in milliseconds and may have a fraction: 1.5 gives 1500 microseconds. Zero
    // and negative times do not sleep.
    const int64_t microseconds = std::llround(R(argc, args, 0) * 1000.0);
    if (microseconds > 0) Timing_Sleep(microseconds);
}
// Always starts the timeline and leaves its loop setting alone; F_ActionTimelineSet is the form
// that chooses both.
ACTION(F_ActionSetTimeline) {
    if (!self) return;
    self->timeline_index = I(argc, args, 0);
    self->timeline_position = F(argc, args, 1);
    self->timeline_running = 1;
}
ACTION(F_ActionSetTimelinePosition) {
    if (self) self->timeline_position = Added(self->timeline_position, F(argc, args, 0));
}
ACTION(F_ActionSetTimelineSpeed) {
    if (self) self->timeline_speed = Added(self->timeline_speed, F(argc, args, 0));
}
// Start option 0 runs at once; loop option 1 loops.
ACTION(F_ActionTimelineSet) {
    if (!self) return;
    self->timeline_index = I(argc, args, 0);
    self->timeline_position = F(argc, args, 1);
    // The two options read opposite ways: 0 means running, but 1 means looping. Any other value
    // means not running or not looping.
    self->timeline_running = I(argc, args, 2) == 0;
    self->timeline_loop = I(argc, args, 3) == 1;
}
// Resumes from the current position, because neither starting nor pausing touches it.
ACTION(F_ActionTimelineStart) {
    if (self) self->timeline_running = 1;
}
ACTION(F_ActionTimelinePause) {
    if (self) self->timeline_running = 0;
}
// Rewinds as well, which is the difference from a pause; the timeline itself stays assigned.
ACTION(F_ActionTimelineStop) {
    if (!self) return;
    self->timeline_position = 0;
    self->timeline_running = 0;
}

// ---- Messages, files and resources ----

ACTION(F_ActionShowInfo) { IO_Clear(); }
ACTION(F_ActionShowVideo) { Splash_ShowVideo(argc, args); }

// A replacement needs the resource and a file the game may read (its save
// area or its own files).
bool MayReplace(bool exists, const char* file) {
    // The resource is tested before the file, so when both are missing only the first message
    // appears. Callers must stop on false, because they then go on to read the resource's fields.
    if (!exists) {
        ShowRuntimeError("Trying to replace non-existing resource.", false);
        return false;
    }
    if (!Resource_FileResolves(file)) {
        ShowRuntimeError("File does not exist.", false);
        return false;
    }
    return true;
}

// Each keeps the settings the resource was loaded with.
ACTION(F_ActionReplaceSprite) {
    const int32_t index = I(argc, args, 0);
    const char* file = ArgString(argc, args, 1);
    const CSprite* sprite = Sprite_Data(index);
    // The sprite pointer may be null up to this point; the settings below are read only after the
    // test has passed.
    if (!MayReplace(sprite != nullptr, file)) return;
    // Only the file and the frame count in argument 2 are new. The collision, transparency,
    // loading and origin settings are those of the old sprite.
    Sprite_Replace(index, file, I(argc, args, 2), sprite->precise, sprite->transparent, sprite->smooth,
                   sprite->preload, sprite->xorigin, sprite->yorigin);
}
ACTION(F_ActionReplaceSound) {
    const int32_t index = I(argc, args, 0);
    const char* file = ArgString(argc, args, 1);
    const CSound* sound = Sound_Data(index);
    // As with sprites, a null pointer ends here, before its kind and preload setting are read.
    if (!MayReplace(sound != nullptr, file)) return;
    Sound_Replace(index, file, sound->kind, sound->preload);
}
ACTION(F_ActionReplaceBackground) {
    const int32_t index = I(argc, args, 0);
    const char* file = ArgString(argc, args, 1);
    const CBackground* background = Background_Data(index);
    // The same guard for backgrounds, whose settings are read through getters.
    if (!MayReplace(background != nullptr, file)) return;
    Background_Replace(index, file, background->GetTransparent(), background->GetSmooth(),
                       background->GetPreload());
}
// No shell service opens addresses in this program, so every request is
// reported as failed rather than silently dropped.
ACTION(F_ActionWebpage) {
    // A missing address and a failed open end in the same message, and the game goes on.
    const char* address = argc > 0 ? ZZGetString(args, 0) : nullptr;
    if (!address || !ShellOpen(address, "", LoadSave_GetWorkingDirectory()))
        ShowRuntimeError("Failed to open the webpage.", false);
}
ACTION(F_ActionSnapshot) { Command_SaveScreen(ArgString(argc, args, 0)); }

constexpr int kCursorDefault = 0, kCursorNone = -1;
ACTION(F_ActionSetCursor) {
    // The cursor sprite is set whether or not the window's own cursor is shown, so a game can use
    // either, both or neither.
    g_CursorSprite = I(argc, args, 0);
    const bool show = I(argc, args, 1) >= 1;
    // Kept in the options too, so that they agree with the cursor the window is given below.
    g_Options.showCursor = show;
    Window_SetCursor(show ? kCursorDefault : kCursorNone);
}
// 1 windowed, 2 full screen, anything else toggles.
ACTION(F_ActionFullscreen) {
    const int32_t mode = I(argc, args, 0);
    Window_SetFullscreen(mode == 1 ? false : mode == 2 ? true : !Window_GetFullscreen());
}

// The six arguments are three pairs of a show flag and a caption, for score, lives and health in
// that order.
ACTION(F_ActionSetCaption) {
    // Records that the game has made its own choice about showing the score; only the score has
    // such a mark.
    g_ScoreBoard.showScoreSet = true;
    g_ScoreBoard.showScore = B(argc, args, 0);
    ReplaceCaption(g_ScoreBoard.captionScore, ArgString(argc, args, 1));
    g_ScoreBoard.showLives = B(argc, args, 2);
    ReplaceCaption(g_ScoreBoard.captionLives, ArgString(argc, args, 3));
    g_ScoreBoard.showHealth = B(argc, args, 4);
    ReplaceCaption(g_ScoreBoard.captionHealth, ArgString(argc, args, 5));
}

// ---- Tests ----

// Operation 1 asks "below", 2 "above", anything else "equal".
template <typename T>
bool Compared(T current, T value, int32_t operation) {
    // The current value stands on the left: 3 against 5 is true for operation 1. Equality is
    // exact, which matters for health, the one value compared as a double.
    if (operation == 1) return current < value;
    if (operation == 2) return current > value;
    return current == value;
}

// Argument 2 chooses the test: nonzero asks Place_Empty and zero asks Place_Free. Both question
// actions below use it, so they are always exact opposites.
bool PlaceIsEmpty(CInstance* self, int argc, Args args) {
    const Point p = ArgPoint(self, argc, args, 0);
    return I(argc, args, 2) != 0 ? Place_Empty(self, p.x, p.y) : Place_Free(self, p.x, p.y);
}
ACTION(F_ActionIfEmpty) { SetTruth(result, PlaceIsEmpty(self, argc, args)); }
ACTION(F_ActionIfCollision) { SetTruth(result, !PlaceIsEmpty(self, argc, args)); }
// Hands the value on unchanged, without reducing it to 1 or 0. Without an argument the result is
// left untouched.
ACTION(F_ActionIf) {
    if (argc > 0) result = args[0];
}
// Operation 1 asks for fewer than the number, 2 for more, else exactly it.
ACTION(F_ActionIfNumber) {
    // `other` is passed too, so that the object argument can be resolved against both instances of
    // the event.
    const int32_t n = Instance_NumberDirect(self, other, I(argc, args, 0));
    SetTruth(result, Compared(n, I(argc, args, 1), I(argc, args, 2)));
}
// The object is argument 0 and the position follows it, relative to self when the flag is set.
ACTION(F_ActionIfObject) {
    const Point p = ArgPoint(self, argc, args, 1);
    SetTruth(result, Place_Meeting(self, other, p.x, p.y, I(argc, args, 0)));
}
// One in `sides`, drawn from a thousand times as many outcomes.
ACTION(F_ActionIfDice) {
    // One side or fewer answers yes at once and uses no random number. Scaling by 1000 lets
    // fractions count: 2.5 sides draw from 2500 instead of being cut to 2.
    const double sides = R(argc, args, 0);
    SetTruth(result, sides <= 1 || RandomInt(int32_t(std::lround(sides * 1000.0))) <= 1000);
}
// Buttons 1-3 (left, right, middle): held or released this step; any
// other value: no button down.
ACTION(F_ActionIfMouse) {
    constexpr int32_t kDevice = 0;
    const int32_t button = I(argc, args, 0);
    // A button let go during this step still counts, so a short click is not missed.
    if (button >= 1 && button <= 3)
        SetTruth(result, IO_ButtonDown(button, kDevice) || IO_ButtonReleased(button, kDevice));
    else
        SetTruth(result, IO_GetCurrentButton(kDevice) == 0);
}
// Without a self the answer is 0, and PlaceSnapped is not called.
ACTION(F_ActionIfAligned) { SetTruth(result, self && PlaceSnapped(self, R(argc, args, 0), R(argc, args, 1))); }
// Operations 1 <, 2 >, 3 <=, 4 >=, anything else equal.
ACTION(F_ActionIfVariable) {
    // With fewer than two values there is nothing to compare, and the result is left untouched.
    if (argc < 2) return;
    // Uses the game's comparison tolerance, so two reals that differ by less than g_MathEpsilon
    // should count as equal in each of the cases below.
    const int c = CompareRValues(&args[0], &args[1], g_MathEpsilon);
    bool answer;
    switch (I(argc, args, 2)) {
    case 1: answer = c < 0; break;
    case 2: answer = c > 0; break;
    case 3: answer = c <= 0; break;
    case 4: answer = c >= 0; break;
    default: answer = c == 0; break;
    }
    SetTruth(result, answer);
}
// Score and lives are read as integers, so the fraction of the argument is lost; health below
// keeps its fraction.
ACTION(F_ActionIfScore) { SetTruth(result, Compared(g_ScoreBoard.score, I(argc, args, 0), I(argc, args, 1))); }
ACTION(F_ActionIfLife) { SetTruth(result, Compared(g_ScoreBoard.lives, I(argc, args, 0), I(argc, args, 1))); }
ACTION(F_ActionIfHealth) { SetTruth(result, Compared(g_ScoreBoard.health, R(argc, args, 0), I(argc, args, 1))); }

// ---- Code ----

constexpr int kScriptArguments = 5;
// The script runs on copies of the five values, which it consumes.
ACTION(F_ActionExecuteScript) {
    RValue block[kScriptArguments];
    // Argument 0 is the script, so value i comes from argument i + 1. With argc 3 only the first
    // two are filled, and the others stay default values.
    for (int i = 0; i < kScriptArguments && i + 1 < argc; ++i) block[i] = args[i + 1];
    RefArrayRow row{kScriptArguments, block};
    // The script is always given five arguments, however many the action received, and writes its
    // return value straight into the action's result.
    Script_Run(I(argc, args, 0), self, other, kScriptArguments, &result, &row);
}

// ---- Score, lives and health ----

void DrawCaptioned(CInstance* self, int argc, Args args, int32_t number) {
    // Shared by score and lives: position in arguments 0 and 1, caption in argument 2. "Score: "
    // with 250 draws "Score: 250".
    const Point p = ArgPoint(self, argc, args, 0);
    const char* caption = ArgString(argc, args, 2);
    // The longest number, -2147483648, takes 11 characters and a terminator, so 16 are enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    // A missing caption draws the number alone.
    const std::string text = std::string(caption ? caption : "") + digits;
    GR_Text_Draw(p.x, p.y, text.c_str(), -1, -1);
}

// Added as a double and cut only at the end: a score of 10 with a relative 2.7 gives 12.7 and is
// stored as 12.
ACTION(F_ActionSetScore) { g_ScoreBoard.score = int32_t(Added(double(g_ScoreBoard.score), R(argc, args, 0))); }
ACTION(F_ActionDrawScore) { DrawCaptioned(self, argc, args, g_ScoreBoard.score); }

// The table in the 200 x 200 box at the centre of the room.
ACTION(F_ActionHighscoreShow) {
    if (!g_pCurrentRoom) return;
    constexpr int32_t kHalfBox = 100;
    // A 640 x 480 room gives a box from (220, 140) to (420, 340). In a room smaller than the box
    // the corner becomes negative.
    const int32_t x1 = g_pCurrentRoom->width / 2 - kHalfBox, y1 = g_pCurrentRoom->height / 2 - kHalfBox;
    // The table is drawn by the built-in function, so the corners are wrapped as game values and
    // its return value is dropped.
    RValue box[4] = {RValue::Real(x1), RValue::Real(y1), RValue::Real(x1 + 2 * kHalfBox),
                     RValue::Real(y1 + 2 * kHalfBox)};
    RValue ignored;
    F_DrawHighscore(ignored, self, other, 4, box);
}
ACTION(F_ActionHighscoreClear) { HighScore_Clear(); }

// Numbers of the EVENT_OTHER events that are sent when lives or health run out.
constexpr int32_t kNoMoreLives = 6, kNoMoreHealth = 9;

ACTION(F_ActionSetLife) {
    const int32_t before = g_ScoreBoard.lives;
    g_ScoreBoard.lives = int32_t(Added(double(before), R(argc, args, 0)));
    // Sent only on the step from at least 1 to below 1: going from 1 to 0 triggers it, from 0 to
    // -1 does not. The new value is stored first, so the event's code can read it or set it again.
    if (before >= 1 && g_ScoreBoard.lives < 1) PerformEventAll(EVENT_OTHER, kNoMoreLives);
}
ACTION(F_ActionDrawLife) { DrawCaptioned(self, argc, args, g_ScoreBoard.lives); }
ACTION(F_ActionDrawLifeImages) {
    const CSprite* sprite = Sprite_Data(I(argc, args, 2));
    if (!sprite) return;
    const Point p = ArgPoint(self, argc, args, 0);
    // One image per life, a sprite width apart: with width 32 and 3 lives they stand at offsets 0,
    // 32 and 64. Zero or negative lives draw nothing.
    for (int32_t i = 0; i < g_ScoreBoard.lives; ++i)
        sprite->SpriteDraw(0, p.x + float(i * sprite->width), p.y, 1, 1, 0, 0xFFFFFF, 1);
}
ACTION(F_ActionSetHealth) {
    const double before = g_ScoreBoard.health;
    // Kept as a double and not limited at either end, so health can go above 100 or below 0.
    g_ScoreBoard.health = Added(before, R(argc, args, 0));
    // Like the lives event, this is sent only when the value crosses from above 0 to 0 or less,
    // and after the new value is stored.
    if (before > 0 && g_ScoreBoard.health <= 0) PerformEventAll(EVENT_OTHER, kNoMoreHealth);
}

// Back colours by index (0xBBGGRR); index 0 also means "no back".
constexpr uint32_t kHealthBackColours[] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                           0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                           0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
// There are 17 colours, so the valid indices are 0 to 16.
constexpr int32_t kHealthBackCount = int32_t(std::size(kHealthBackColours));

// An index outside the table gives black instead of reading past its end.
uint32_t HealthBackColour(int32_t index) {
    return index >= 0 && index < kHealthBackCount ? kHealthBackColours[index] : 0x000000;
}

// The colours of the bar at its low end, in its middle and at its full end; three equal values
// give a bar of one colour.
struct HealthShades {
    uint32_t minimum, middle, maximum;
};
// Bar 0 shades red, yellow, green; 1 black, grey, white; 2-17 one colour,
// that of back index - 1.
HealthShades HealthBarShades(int32_t index) {
    if (index == 0) return {0x0000FF, 0x00FFFF, 0x00FF00};
    if (index == 1) return {0x000000, 0x808080, 0xFFFFFF};
    // Bar 12 takes back colour 11, 0x0000FF, which is red in this byte order. The bar numbers
    // reach 17, one past the last back index, because of the shift by one.
    const uint32_t colour = index >= 2 && index <= kHealthBackCount ? HealthBackColour(index - 1) : 0x000000;
    return {colour, colour, colour};
}

ACTION(F_ActionDrawHealth) {
    // Each corner is offset on its own, so a relative bar moves with self and keeps its size.
    const Point a = ArgPoint(self, argc, args, 0), b = ArgPoint(self, argc, args, 2);
    const int32_t back = I(argc, args, 4);
    const HealthShades shades = HealthBarShades(I(argc, args, 5));
    // The back index is used twice, for the colour and, when it is not 0, to ask for the back to
    // be drawn. Index 1 therefore gives a black back and 0 none.
    GR_Draw_Healthbar(a.x, a.y, b.x, b.y, float(g_ScoreBoard.health), HealthBackColour(back), shades.minimum, shades.middle,
                      shades.maximum, 0, back != 0, true);
}

// ---- Particles ----
// One system of the actions' own, made on first use, with slots 0-15 of
// particle types and emitters (-1 empty).

struct ActionParticles {
    // Only the system starts at -1. The slot arrays have no initial value of their own and are
    // zero in this static object, which does not mean empty, so ClearSlots must run before they
    // are used.
    int32_t system = -1;
    int32_t types[ACTION_PARTICLE_SLOTS];
    int32_t emitters[ACTION_PARTICLE_SLOTS];

    // Forgets the ids without destroying what they name.
    void ClearSlots() {
        std::fill(std::begin(types), std::end(types), -1);
        std::fill(std::begin(emitters), std::end(emitters), -1);
    }
};
ActionParticles s_particles;

// Made again when it is gone (a game restart frees every system); the
// emitters of the old one went with it.
int32_t ActionSystem() {
    // Tests that the system still exists rather than comparing with -1, because a stored id can
    // outlive its system. The type slots are kept here: types do not belong to a system.
    if (ParticleSystem_Exists(s_particles.system)) return s_particles.system;
    std::fill(std::begin(s_particles.emitters), std::end(s_particles.emitters), -1);
    s_particles.system = ParticleSystem_Create(-1, true);
    return s_particles.system;
}

// A slot number outside the tables is refused with a message.
int32_t* Slot(int32_t (&slots)[ACTION_PARTICLE_SLOTS], int32_t number, const char* refusal) {
    // Returns the slot itself and not its value, so that callers can store a new id in it.
    if (number >= 0 && number < ACTION_PARTICLE_SLOTS) return &slots[number];
    ShowRuntimeError(refusal, false);
    return nullptr;
}
// Only finds the slot; it may hold -1. Use ActionType when the type has to exist.
int32_t* TypeSlot(int32_t number) {
    return Slot(s_particles.types, number, "The particle type slot must be between 0 and 15.");
}
int32_t* EmitterSlot(int32_t number) {
    return Slot(s_particles.emitters, number, "The particle emitter slot must be between 0 and 15.");
}

// The type in the slot named by argument 0, made when the slot is empty (or
// names a type that is gone); -1 when the slot is refused.
int32_t ActionType(int argc, Args args) {
    // Makes sure the system exists even though its id is not needed here, so defining a type is
    // enough to set the particles up.
    ActionSystem();
    int32_t* slot = TypeSlot(I(argc, args, 0));
    if (!slot) return -1;
    // Asking whether the type exists covers both an empty slot and one whose type has been freed,
    // and the new id is stored for later actions.
    if (!ParticleType_Exists(*slot)) *slot = ParticleType_Create();
    return *slot;
}

// Creates or resets the system, sets its depth and then empties the slots, so types and emitters
// must be defined after this action and not before it.
ACTION(F_ActionPartSystCreate) {
    const int32_t system = ActionSystem();
    ParticleSystem_Clear(system);
    ParticleSystem_Depth(system, F(argc, args, 0));
    s_particles.ClearSlots();
}
// The emitter slots are not cleared at this point; ActionSystem does so when it makes the next
// system. The type slots keep their ids.
ACTION(F_ActionPartSystDestroy) {
    if (s_particles.system != -1) ParticleSystem_Destroy(s_particles.system);
    s_particles.system = -1;
}
// Does not go through ActionSystem, so clearing before anything was created makes no system just
// to empty it.
ACTION(F_ActionPartSystClear) {
    if (s_particles.system != -1) ParticleSystem_ClearParticles(s_particles.system);
}
// Changes the type in the slot named by argument 0 (made when empty).
template <typename Change>
void ChangeActionType(int argc, Args args, Change change) {
    // The change is skipped when the slot number was refused, after the message has been shown.
    const int32_t type = ActionType(argc, args);
    if (type >= 0) change(type);
}

ACTION(F_ActionPartTypeCreateOld) {
    ChangeActionType(argc, args, [&](int32_t type) {
        ParticleType_Shape(type, I(argc, args, 1));
        // The last two values are zero, so this older form has no size change;
        // F_ActionPartTypeCreate takes one from argument 5.
        ParticleType_Size(type, F(argc, args, 2), F(argc, args, 3), 0, 0);
        ParticleType_Color2(type, C(argc, args, 4), C(argc, args, 5));
    });
}
ACTION(F_ActionPartTypeCreate) {
    ChangeActionType(argc, args, [&](int32_t type) {
        // Shape and sprite are both handed over, shape first; argument 2 is passed on even when it
        // names no sprite.
        ParticleType_Shape(type, I(argc, args, 1));
        ParticleType_Sprite(type, I(argc, args, 2), true, false, false);
        ParticleType_Size(type, F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), 0);
    });
}
ACTION(F_ActionPartTypeColour) {
    ChangeActionType(argc, args, [&](int32_t type) {
        // Argument 1 chooses how the two colours are used: nonzero passes them to
        // ParticleType_Color2, zero to ParticleType_ColorMix. The alpha values apply in both
        // cases.
        if (I(argc, args, 1) != 0) ParticleType_Color2(type, C(argc, args, 2), C(argc, args, 3));
        else ParticleType_ColorMix(type, C(argc, args, 2), C(argc, args, 3));
        ParticleType_Alpha2(type, F(argc, args, 4), F(argc, args, 5));
    });
}
ACTION(F_ActionPartTypeLife) {
    ChangeActionType(argc, args, [&](int32_t type) { ParticleType_Life(type, I(argc, args, 1), I(argc, args, 2)); });
}
ACTION(F_ActionPartTypeSpeed) {
    ChangeActionType(argc, args, [&](int32_t type) {
        // Argument 5 is passed with its sign turned, as the change of speed: 0.1 becomes -0.1, so
        // a positive value slows the particles down.
        ParticleType_Speed(type, F(argc, args, 1), F(argc, args, 2), -F(argc, args, 5), 0);
        ParticleType_Direction(type, F(argc, args, 3), F(argc, args, 4), 0, 0);
    });
}
ACTION(F_ActionPartTypeGravity) {
    ChangeActionType(argc, args,
                     [&](int32_t type) { ParticleType_Gravity(type, F(argc, args, 1), F(argc, args, 2)); });
}
// Step and death types are the types in the slots named by arguments 1 and 3.
ACTION(F_ActionPartTypeSecondary) {
    ChangeActionType(argc, args, [&](int32_t type) {
        // These slots are only looked up, so a type named here should have been made earlier; an
        // empty slot passes -1 on. If either number is refused, neither setting changes.
        const int32_t* step = TypeSlot(I(argc, args, 1));
        const int32_t* death = TypeSlot(I(argc, args, 3));
        if (!step || !death) return;
        // The count comes after its slot in the arguments but before the type in the call; the
        // same holds for the death type.
        ParticleType_Step(type, I(argc, args, 2), *step);
        ParticleType_Death(type, I(argc, args, 4), *death);
    });
}
ACTION(F_ActionPartEmitCreate) {
    // Has to come before the slot is read: if the system is made again, the emitter slots are
    // reset to -1, and an id read earlier would belong to the old system.
    const int32_t system = ActionSystem();
    int32_t* emitter = EmitterSlot(I(argc, args, 0));
    if (!emitter) return;
    // A slot in use keeps its emitter, and only its region is set anew, so the action can be
    // repeated to move an emitter.
    if (*emitter == -1) *emitter = ParticleEmitter_Create(system);
    // Arguments 2 to 5 are the bounds, and argument 1 is the shape, which the call takes after
    // them.
    ParticleEmitter_Region(system, *emitter, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                           I(argc, args, 1), 0);
}
// The slot keeps its number: a later create of the slot reuses it.
ACTION(F_ActionPartEmitDestroy) {
    const int32_t system = ActionSystem();
    const int32_t* emitter = EmitterSlot(I(argc, args, 0));
    // An empty slot is passed over without a message.
    if (emitter && *emitter != -1) ParticleEmitter_Destroy(system, *emitter);
}

using EmitRoutine = void (*)(int32_t system, int32_t emitter, int32_t type, int32_t number);
// The common part of burst and stream, which differ only in the routine passed in. The system is
// fetched before the slots for the same reason as in F_ActionPartEmitCreate.
void Emit(int argc, Args args, EmitRoutine emit) {
    const int32_t system = ActionSystem();
    const int32_t* emitter = EmitterSlot(I(argc, args, 0));
    const int32_t* type = TypeSlot(I(argc, args, 1));
    if (!emitter || !type) return;
    // An emitter is not made on demand, since it would have no region; the game is told to create
    // it first.
    if (*emitter == -1) {
        ShowRuntimeError("The particle emitter must first be created.", false);
        return;
    }
    emit(system, *emitter, *type, I(argc, args, 2));
}
ACTION(F_ActionPartEmitBurst) { Emit(argc, args, ParticleEmitter_Burst); }
ACTION(F_ActionPartEmitStream) { Emit(argc, args, ParticleEmitter_Stream); }

// ---- CD audio: there is no CD device, so no disc and nothing playing ----

ACTION(F_ActionCdAnswerNo) { SetTruth(result, false); }

// ---- Drawing ----

ACTION(F_ActionDrawSprite) {
    const CSprite* sprite = Sprite_Data(I(argc, args, 0));
    if (!sprite) {
        ShowRuntimeError("Trying to draw a non-existing sprite.", false);
        return;
    }
    const Point p = ArgPoint(self, argc, args, 1);
    int32_t frame = I(argc, args, 3);
    // A negative frame asks for the instance's current one, with the fraction cut: an image_index
    // of 2.7 draws frame 2. Without a self it is frame 0.
    if (frame < 0) frame = self ? int32_t(self->image_index) : 0;
    sprite->SpriteDraw(frame, p.x, p.y, 1, 1, 0, 0xFFFFFF, 1);
}
ACTION(F_ActionDrawBackground) {
    const CBackground* background = Background_Data(I(argc, args, 0));
    if (!background) {
        ShowRuntimeError("Trying to draw a non-existing background.", false);
        return;
    }
    const Point p = ArgPoint(self, argc, args, 1);
    // One argument controls tiling in both directions; zero and negative values draw a single
    // copy.
    const bool tiled = I(argc, args, 3) > 0;
    // The room's size is the area to tile. Without a room both sides are 0.
    const float width = g_pCurrentRoom ? float(g_pCurrentRoom->width) : 0;
    const float height = g_pCurrentRoom ? float(g_pCurrentRoom->height) : 0;
    background->DrawTiled(p.x, p.y, 1, 1, tiled, tiled, 0, 0, width, height, 0xFFFFFF, 1);
}

// The first argument's text at the position of arguments 1 and 2.
template <typename Draw>
void DrawValueText(CInstance* self, int argc, Args args, Draw draw) {
    if (argc < 1) return;
    // Works for a value of any type, which is why action_draw_variable shares this code. The
    // string belongs to this function and is freed after the draw, so a draw callback must not
    // keep the pointer.
    char* text = ValueToNewString(args[0]);
    const Point p = ArgPoint(self, argc, args, 1);
    draw(p, text);
    MEM_FREE(text);
}
ACTION(F_ActionDrawText) {
    DrawValueText(self, argc, args, [](Point p, const char* text) { GR_Text_Draw(p.x, p.y, text, -1, -1); });
}
ACTION(F_ActionDrawTextTransformed) {
    // Scales and angle are read here, because the callback is given only the position and the
    // text.
    const float xscale = F(argc, args, 3), yscale = F(argc, args, 4), angle = F(argc, args, 5);
    DrawValueText(self, argc, args, [&](Point p, const char* text) {
        GR_Text_DrawTransformed(p.x, p.y, text, -1, -1, xscale, yscale, angle);
    });
}
ACTION(F_ActionDrawRectangle) {
    // Both corners follow the relative flag separately, so the second one is also an offset from
    // self and not a width and height. The other two-point shapes below work the same way.
    const Point a = ArgPoint(self, argc, args, 0), b = ArgPoint(self, argc, args, 2);
    GR_Draw_Rectangle(a.x, a.y, b.x, b.y, I(argc, args, 4) > 0);
}
ACTION(F_ActionDrawGradientHor) {
    const Point a = ArgPoint(self, argc, args, 0), b = ArgPoint(self, argc, args, 2);
    const uint32_t left = C(argc, args, 4), right = C(argc, args, 5);
    // The four colours go round the corners from the top left: left, right, right, left makes the
    // colour change from side to side.
    GR_Draw_RectangleColor(a.x, a.y, b.x, b.y, left, right, right, left, false);
}
ACTION(F_ActionDrawGradientVert) {
    const Point a = ArgPoint(self, argc, args, 0), b = ArgPoint(self, argc, args, 2);
    const uint32_t top = C(argc, args, 4), bottom = C(argc, args, 5);
    // Same corner order as above; equal colours along each horizontal edge make the change run
    // from top to bottom.
    GR_Draw_RectangleColor(a.x, a.y, b.x, b.y, top, top, bottom, bottom, false);
}
ACTION(F_ActionDrawEllipse) {
    const Point a = ArgPoint(self, argc, args, 0), b = ArgPoint(self, argc, args, 2);
    GR_Draw_Ellipse(a.x, a.y, b.x, b.y, B(argc, args, 4));
}
ACTION(F_ActionDrawEllipseGradient) {
    const Point a = ArgPoint(self, argc, args, 0), b = ArgPoint(self, argc, args, 2);
    // The two colours are arguments 4 and 5, and the shape is always filled, unlike the plain
    // ellipse, which takes a flag.
    GR_Draw_EllipseColor(a.x, a.y, b.x, b.y, C(argc, args, 4), C(argc, args, 5), false);
}
ACTION(F_ActionDrawLine) {
    const Point a = ArgPoint(self, argc, args, 0), b = ArgPoint(self, argc, args, 2);
    GR_Draw_Line(a.x, a.y, b.x, b.y);
}
ACTION(F_ActionDrawArrow) {
    const Point a = ArgPoint(self, argc, args, 0), b = ArgPoint(self, argc, args, 2);
    GR_Draw_Arrow(a.x, a.y, b.x, b.y, F(argc, args, 4));
}
// Sets the drawing colour for whatever is drawn afterwards, not only for the next action.
ACTION(F_ActionColour) { GR_SetColor(C(argc, args, 0)); }
ACTION(F_ActionFont) {
    // Changes the text state that the text, score and lives actions draw with, so it has to come
    // before them.
    GR_Text_SetFont(I(argc, args, 0));
    GR_Text_SetHalign(I(argc, args, 1));
}
// The effect goes below the instances unless `above` is set.
ACTION(F_ActionEffect) {
    const Point p = ArgPoint(self, argc, args, 1);
    // Argument 5 is turned round, because the call's first flag asks for "below": a missing or
    // false argument gives true.
    Effect_Create(!B(argc, args, 5), I(argc, args, 0), p.x, p.y, I(argc, args, 3), C(argc, args, 4));
}

#undef ACTION

}  // namespace

// Must run before a game's first particle action, as it is what marks the slots empty. It only
// forgets the old system and destroys nothing.
void Action_PrepareForGame() {
    s_particles.system = -1;
    s_particles.ClearSlots();
}

// Names under which games call the actions, with the argument count in the third column. Several
// names may share a function, such as the two spellings of colour, and names that have no effect
// here map to F_ActionNothing so that they still resolve.
std::span<const BuiltinRow> ActionBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"action_path_old", F_ActionNothing, 3, 0},
        {"action_draw_font", F_ActionNothing, 1, 0},
        {"action_draw_font_old", F_ActionNothing, 6, 0},
        {"action_fill_color", F_ActionNothing, 1, 0},
        {"action_fill_colour", F_ActionNothing, 1, 0},
        {"action_line_color", F_ActionNothing, 1, 0},
        {"action_line_colour", F_ActionNothing, 1, 0},
        {"action_highscore", F_ActionNothing, 0, 0},
        {"action_set_relative", F_ActionSetRelative, 1, 0},
        {"action_move", F_ActionMove, 2, 0},
        {"action_set_motion", F_ActionSetMotion, 2, 0},
        {"action_set_hspeed", F_ActionSetHSpeed, 1, 0},
        {"action_set_vspeed", F_ActionSetVSpeed, 1, 0},
        {"action_set_gravity", F_ActionSetGravity, 2, 0},
        {"action_set_friction", F_ActionSetFriction, 1, 0},
        {"action_move_point", F_ActionMovePoint, 3, 0},
        {"action_move_to", F_ActionMoveTo, 2, 0},
        {"action_move_start", F_ActionMoveStart, 0, 0},
        {"action_move_random", F_ActionMoveRandom, 2, 0},
        {"action_snap", F_ActionSnap, 2, 0},
        {"action_wrap", F_ActionWrap, 1, 0},
        {"action_reverse_xdir", F_ActionReverseXDir, 0, 0},
        {"action_reverse_ydir", F_ActionReverseYDir, 0, 0},
        {"action_move_contact", F_ActionMoveContact, 3, 0},
        {"action_bounce", F_ActionBounce, 2, 0},
        {"action_path", F_ActionPath, 4, 0},
        {"action_path_end", F_ActionPathEnd, 0, 0},
        {"action_path_position", F_ActionPathPosition, 1, 0},
        {"action_path_speed", F_ActionPathSpeed, 1, 0},
        {"action_linear_step", F_ActionLinearStep, 4, 0},
        {"action_potential_step", F_ActionPotentialStep, 4, 0},
        {"action_kill_object", F_ActionKillObject, 0, 0},
        {"action_create_object", F_ActionCreateObject, 3, 0},
        {"action_create_object_motion", F_ActionCreateObjectMotion, 5, 0},
        {"action_create_object_random", F_ActionCreateObjectRandom, 6, 0},
        {"action_change_object", F_ActionChangeObject, 2, 0},
        {"action_kill_position", F_ActionKillPosition, 2, 0},
        {"action_set_sprite", F_ActionSetSprite, 2, 0},
        {"action_sprite_set", F_ActionSpriteSet, 3, 0},
        {"action_sprite_transform", F_ActionSpriteTransform, 4, 1},
        {"action_sprite_color", F_ActionSpriteColour, 2, 1},
        {"action_sprite_colour", F_ActionSpriteColour, 2, 1},
        {"action_sound", F_ActionSound, 2, 0},
        {"action_end_sound", F_ActionEndSound, 1, 0},
        {"action_if_sound", F_ActionIfSound, 1, 0},
        {"action_another_room", F_ActionAnotherRoom, 1, 0},
        {"action_current_room", F_ActionCurrentRoom, 0, 0},
        {"action_previous_room", F_ActionPreviousRoom, 0, 0},
        {"action_next_room", F_ActionNextRoom, 0, 0},
        {"action_if_previous_room", F_ActionIfPreviousRoom, 0, 0},
        {"action_if_next_room", F_ActionIfNextRoom, 0, 0},
        {"action_end_game", F_ActionEndGame, 0, 0},
        {"action_restart_game", F_ActionRestartGame, 0, 0},
        {"action_save_game", F_ActionSaveGame, 1, 0},
        {"action_load_game", F_ActionLoadGame, 1, 0},
        {"action_set_alarm", F_ActionSetAlarm, 2, 0},
        {"action_sleep", F_ActionSleep, 2, 0},
        {"action_set_timeline", F_ActionSetTimeline, 2, 0},
        {"action_set_timeline_position", F_ActionSetTimelinePosition, 1, 0},
        {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1, 0},
        {"action_timeline_set", F_ActionTimelineSet, 4, 0},
        {"action_timeline_start", F_ActionTimelineStart, 0, 0},
        {"action_timeline_pause", F_ActionTimelinePause, 0, 0},
        {"action_timeline_stop", F_ActionTimelineStop, 0, 0},
        {"action_show_info", F_ActionShowInfo, 0, 0},
        {"action_show_video", F_ActionShowVideo, 3, 1},
        {"action_replace_sprite", F_ActionReplaceSprite, 3, 1},
        {"action_replace_sound", F_ActionReplaceSound, 2, 1},
        {"action_replace_background", F_ActionReplaceBackground, 2, 1},
        {"action_webpage", F_ActionWebpage, 1, 1},
        {"action_snapshot", F_ActionSnapshot, 1, 1},
        {"action_set_cursor", F_ActionSetCursor, 2, 1},
        {"action_fullscreen", F_ActionFullscreen, 1, 0},
        {"action_set_caption", F_ActionSetCaption, 6, 0},
        {"action_if_empty", F_ActionIfEmpty, 3, 0},
        {"action_if_collision", F_ActionIfCollision, 3, 0},
        {"action_if", F_ActionIf, 1, 0},
        {"action_if_number", F_ActionIfNumber, 3, 0},
        {"action_if_object", F_ActionIfObject, 3, 0},
        {"action_if_dice", F_ActionIfDice, 1, 0},
        {"action_if_mouse", F_ActionIfMouse, 1, 0},
        {"action_if_aligned", F_ActionIfAligned, 2, 0},
        {"action_if_variable", F_ActionIfVariable, 3, 0},
        {"action_if_score", F_ActionIfScore, 2, 0},
        {"action_if_life", F_ActionIfLife, 2, 0},
        {"action_if_health", F_ActionIfHealth, 2, 0},
        {"action_execute_script", F_ActionExecuteScript, 6, 0},
        {"action_set_score", F_ActionSetScore, 1, 0},
        {"action_draw_score", F_ActionDrawScore, 3, 0},
        {"action_highscore_show", F_ActionHighscoreShow, 11, 0},
        {"action_highscore_clear", F_ActionHighscoreClear, 0, 0},
        {"action_set_life", F_ActionSetLife, 1, 0},
        {"action_draw_life", F_ActionDrawLife, 3, 0},
        {"action_draw_life_images", F_ActionDrawLifeImages, 3, 0},
        {"action_set_health", F_ActionSetHealth, 1, 0},
        {"action_draw_health", F_ActionDrawHealth, 6, 0},
        {"action_partsyst_create", F_ActionPartSystCreate, 1, 1},
        {"action_partsyst_destroy", F_ActionPartSystDestroy, 0, 1},
        {"action_partsyst_clear", F_ActionPartSystClear, 0, 1},
        {"action_parttype_create_old", F_ActionPartTypeCreateOld, 6, 1},
        {"action_parttype_create", F_ActionPartTypeCreate, 6, 1},
        {"action_parttype_color", F_ActionPartTypeColour, 6, 1},
        {"action_parttype_colour", F_ActionPartTypeColour, 6, 1},
        {"action_parttype_life", F_ActionPartTypeLife, 3, 1},
        {"action_parttype_speed", F_ActionPartTypeSpeed, 6, 1},
        {"action_parttype_gravity", F_ActionPartTypeGravity, 3, 1},
        {"action_parttype_secondary", F_ActionPartTypeSecondary, 5, 1},
        {"action_partemit_create", F_ActionPartEmitCreate, 6, 1},
        {"action_partemit_destroy", F_ActionPartEmitDestroy, 1, 1},
        {"action_partemit_burst", F_ActionPartEmitBurst, 3, 1},
        {"action_partemit_stream", F_ActionPartEmitStream, 3, 1},
        {"action_cd_play", F_ActionNothing, 2, 1},
        {"action_cd_stop", F_ActionNothing, 0, 1},
        {"action_cd_pause", F_ActionNothing, 0, 1},
        {"action_cd_resume", F_ActionNothing, 0, 1},
        {"action_cd_present", F_ActionCdAnswerNo, 0, 1},
        {"action_cd_playing", F_ActionCdAnswerNo, 0, 1},
        {"action_draw_sprite", F_ActionDrawSprite, 4, 0},
        {"action_draw_background", F_ActionDrawBackground, 4, 0},
        {"action_draw_text", F_ActionDrawText, 3, 0},
        {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6, 1},
        {"action_draw_variable", F_ActionDrawText, 3, 0},
        {"action_draw_rectangle", F_ActionDrawRectangle, 5, 0},
        {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6, 1},
        {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6, 1},
        {"action_draw_ellipse", F_ActionDrawEllipse, 5, 0},
        {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6, 1},
        {"action_draw_line", F_ActionDrawLine, 4, 0},
        {"action_draw_arrow", F_ActionDrawArrow, 5, 0},
        {"action_color", F_ActionColour, 1, 0},
        {"action_colour", F_ActionColour, 1, 0},
        {"action_font", F_ActionFont, 2, 0},
        {"action_effect", F_ActionEffect, 6, 1},
    };
    // The array is static, so the returned span stays valid after the call.
    return rows;
}
