// The built-in game's link tables: the variable slots its routines use, and
// the built-in variables and functions they reach through link ids that the
// loader fills in.
#pragma once
#include <cstdint>

#include "code/LinkRecord.h"

namespace game {

// Globals and instance variables are numbered in one sequence, globals
// first; a variable's slot is its place in that sequence in both scopes.
enum GlobalSlot : int32_t { GLOBAL_playSFX = 0, GLOBAL_playMusic = 1 };

enum Slot : int32_t {
    tongueTarget = 2,
    playMusic,
    playSFX,
    isFullScreen,
    state,
    chewTimer,
    playerHunger,
    playerHungerMod,
    canTongue,
    fxs,
    offsetX,
    offsetY,
    targetToEat,
    eyeAngle,
    clickFunction,
    clickTarget,
    clickValue,
    clickFunction2,
    buttonText,
    leftEyeAngle,
    rightEyeAngle,
    leftAndRight,
    aAndD,
    aButtonSprite,
    dButtonSprite,
    leftButtonSprite,
    rightButtonSprite,
    focusedOn,
    loSCone,
    plusLoSX,
    plusLoSY,
    minusLoSX,
    minusLoSY,
    targetX,
    targetY,
    edibleOpacity,
    isEaten,
    playerHealthMod,
    focusTimer,
    tongueAngle,
    originX,
    originY,
    range,
    bugSprite,
    LoSOverlay,
    imgSpd,
    testVar,
    opacity,
    sway,
    swayDir,
    SLOT_COUNT  // 52: both variable counts
};
static_assert(SLOT_COUNT == 52);

// Built-in variables the routines read or write (ids set by the loader).
namespace var {
extern VariableLink id, mouse_x, mouse_y, x, y, image_speed, image_index, alarm, sprite_index, image_angle,
    room_speed, direction, speed;
}

// Built-in functions called through the registry (ids set by the loader).
namespace fn {
extern FunctionLink room_goto, mouse_check_button_pressed, instance_position, event_user, audio_play_sound,
    event_inherited, draw_set_colour, draw_text, audio_stop_sound, audio_is_playing, string, window_set_fullscreen,
    collision_line, point_in_triangle, point_distance, surface_exists, surface_create, draw_clear_alpha, draw_clear,
    draw_surface_ext, keyboard_check_pressed, surface_free;
}

constexpr int32_t CODE_COUNT = 78;
extern NativeEntry g_CodeTable[CODE_COUNT];
extern VariableLink* g_VariableLinks[];
extern FunctionLink* g_FunctionLinks[];

}  // namespace game
