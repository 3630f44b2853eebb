// The built-in game's link module: its embedded image, the variable and
// function names its routines link against, and its table of routines.
#include "game/CompiledBody.h"
#include "game/GameImageData.h"
#include "game/Game_Links.h"
#include "game/Game_Routines.h"

namespace game {

namespace var {
// Built-in variables start at id -1, unlike the user variables below, which start at their place
// in the table. The links are not const: GetBuiltin and SetBuiltin read link.id at each call, so
// an id written here later takes effect at the next access. Code that kept its own copy of an id
// would miss that change.
VariableLink id{"id", -1}, mouse_x{"mouse_x", -1}, mouse_y{"mouse_y", -1}, x{"x", -1}, y{"y", -1},
    image_speed{"image_speed", -1}, image_index{"image_index", -1}, alarm{"alarm", -1},
    sprite_index{"sprite_index", -1}, image_angle{"image_angle", -1}, room_speed{"room_speed", -1},
    direction{"direction", -1}, speed{"speed", -1};
}

namespace fn {
// Built-in functions start at id 0 until the loader puts in the registry's id. kvl::Call passes
// function.id on without a check, so a routine run before that would ask for function 0 whatever
// name its link carries. A new function needs an entry here and one in g_FunctionLinks.
FunctionLink room_goto{"room_goto", 0}, mouse_check_button_pressed{"mouse_check_button_pressed", 0},
    instance_position{"instance_position", 0}, event_user{"event_user", 0},
    audio_play_sound{"audio_play_sound", 0}, event_inherited{"event_inherited", 0},
    draw_set_colour{"draw_set_colour", 0}, draw_text{"draw_text", 0}, audio_stop_sound{"audio_stop_sound", 0},
    audio_is_playing{"audio_is_playing", 0}, string{"string", 0}, window_set_fullscreen{"window_set_fullscreen", 0},
    collision_line{"collision_line", 0}, point_in_triangle{"point_in_triangle", 0},
    point_distance{"point_distance", 0}, surface_exists{"surface_exists", 0}, surface_create{"surface_create", 0},
    draw_clear_alpha{"draw_clear_alpha", 0}, draw_clear{"draw_clear", 0}, draw_surface_ext{"draw_surface_ext", 0},
    keyboard_check_pressed{"keyboard_check_pressed", 0}, surface_free{"surface_free", 0};
}

namespace {

// User variables: as compiled, a link's id is the place of the name's first
// appearance. playSFX and playMusic are both globals and instance
// variables; both places lead to one link.
VariableLink v_playSFX{"playSFX", 0}, v_playMusic{"playMusic", 1}, v_tongueTarget{"tongueTarget", 2},
    v_isFullScreen{"isFullScreen", 5}, v_state{"state", 6}, v_chewTimer{"chewTimer", 7},
    v_playerHunger{"playerHunger", 8}, v_playerHungerMod{"playerHungerMod", 9}, v_canTongue{"canTongue", 10},
    v_fxs{"fxs", 11}, v_offsetX{"offsetX", 12}, v_offsetY{"offsetY", 13}, v_targetToEat{"targetToEat", 14},
    v_eyeAngle{"eyeAngle", 15}, v_clickFunction{"clickFunction", 16}, v_clickTarget{"clickTarget", 17},
    v_clickValue{"clickValue", 18}, v_clickFunction2{"clickFunction2", 19}, v_buttonText{"buttonText", 20},
    v_leftEyeAngle{"leftEyeAngle", 21}, v_rightEyeAngle{"rightEyeAngle", 22}, v_leftAndRight{"leftAndRight", 23},
    v_aAndD{"aAndD", 24}, v_aButtonSprite{"aButtonSprite", 25}, v_dButtonSprite{"dButtonSprite", 26},
    v_leftButtonSprite{"leftButtonSprite", 27}, v_rightButtonSprite{"rightButtonSprite", 28},
    v_focusedOn{"focusedOn", 29}, v_loSCone{"loSCone", 30}, v_plusLoSX{"plusLoSX", 31}, v_plusLoSY{"plusLoSY", 32},
    v_minusLoSX{"minusLoSX", 33}, v_minusLoSY{"minusLoSY", 34}, v_targetX{"targetX", 35}, v_targetY{"targetY", 36},
    v_edibleOpacity{"edibleOpacity", 37}, v_isEaten{"isEaten", 38}, v_playerHealthMod{"playerHealthMod", 39},
    v_focusTimer{"focusTimer", 40}, v_tongueAngle{"tongueAngle", 41}, v_originX{"originX", 42},
    v_originY{"originY", 43}, v_range{"range", 44}, v_bugSprite{"bugSprite", 45}, v_LoSOverlay{"LoSOverlay", 46},
    v_imgSpd{"imgSpd", 47}, v_testVar{"testVar", 48}, v_opacity{"opacity", 49}, v_sway{"sway", 50},
    v_swayDir{"swayDir", 51};

// The routines of this game's three empty events.
void EmptyRoutine(CInstance*, CInstance*) {}

// Script routines have a different signature from event routines, but g_CodeTable holds a single
// pointer type, so the four scripts at indexes 0 to 3 pass through here. Whoever runs such an
// entry must cast it back to TNativeScriptRoutine first; calling it as a TNativeRoutine is
// undefined behaviour.
TNativeRoutine ScriptEntry(TNativeScriptRoutine routine) {
    // The step through void (*)() avoids the compiler's warning about casts between unlike
    // function types. The language guarantees that the pointer is unchanged once it is cast back
    // to its first type.
    return reinterpret_cast<TNativeRoutine>(reinterpret_cast<void (*)()>(routine));
}

}  // namespace

// Position matters: inserting or removing an entry shifts the places after it, and the starting
// ids above would no longer match. playSFX stands at places 0 and 4 and playMusic at 1 and 3, so
// 65 places lead to 63 links. A walk over the table meets those two twice, and an id written
// through place 4 also shows at place 0. The null ends the list, since the record is given no
// length for it.
VariableLink* g_VariableLinks[] = {
    &v_playSFX, &v_playMusic,  // globals 0-1
    &v_tongueTarget, &v_playMusic, &v_playSFX, &v_isFullScreen, &v_state, &v_chewTimer, &v_playerHunger,
    &v_playerHungerMod, &v_canTongue, &v_fxs, &v_offsetX, &v_offsetY, &v_targetToEat, &v_eyeAngle,
    &v_clickFunction, &v_clickTarget, &v_clickValue, &v_clickFunction2, &v_buttonText, &v_leftEyeAngle,
    &v_rightEyeAngle, &v_leftAndRight, &v_aAndD, &v_aButtonSprite, &v_dButtonSprite, &v_leftButtonSprite,
    &v_rightButtonSprite, &v_focusedOn, &v_loSCone, &v_plusLoSX, &v_plusLoSY, &v_minusLoSX, &v_minusLoSY,
    &v_targetX, &v_targetY, &v_edibleOpacity, &v_isEaten, &v_playerHealthMod, &v_focusTimer, &v_tongueAngle,
    &v_originX, &v_originY, &v_range, &v_bugSprite, &v_LoSOverlay, &v_imgSpd, &v_testVar, &v_opacity, &v_sway,
    &v_swayDir,  // instance variables 2-51
    &var::id, &var::mouse_x, &var::mouse_y, &var::x, &var::y, &var::image_speed, &var::image_index, &var::alarm,
    &var::sprite_index, &var::image_angle, &var::room_speed, &var::direction, &var::speed,  // built-ins 52-64
    nullptr,
};

// Holds addresses and not copies, so an id written through the table lands in the same fn link
// that kvl::Call takes by reference. The null after the 22 entries is the end mark; the record
// carries no function count.
FunctionLink* g_FunctionLinks[] = {
    &fn::room_goto, &fn::mouse_check_button_pressed, &fn::instance_position, &fn::event_user,
    &fn::audio_play_sound, &fn::event_inherited, &fn::draw_set_colour, &fn::draw_text, &fn::audio_stop_sound,
    &fn::audio_is_playing, &fn::string, &fn::window_set_fullscreen, &fn::collision_line, &fn::point_in_triangle,
    &fn::point_distance, &fn::surface_exists, &fn::surface_create, &fn::draw_clear_alpha, &fn::draw_clear,
    &fn::draw_surface_ext, &fn::keyboard_check_pressed, &fn::surface_free, nullptr,
};

// Entry i runs code index i of the image.
NativeEntry g_CodeTable[CODE_COUNT] = {
    {"kvl_Script_room_go_to_next", ScriptEntry(kvl_Script_room_go_to_next)},  // 0
    {"kvl_Script_retry", ScriptEntry(kvl_Script_retry)},  // 1
    {"kvl_Script_quit_game", ScriptEntry(kvl_Script_quit_game)},  // 2
    {"kvl_Script_fire_logo_tongue", ScriptEntry(kvl_Script_fire_logo_tongue)},  // 3
    {"kvl_Object_oMasterControl_Create_0", kvl_Object_oMasterControl_Create_0},  // 4
    {"kvl_Object_oMasterControl_Step_0", kvl_Object_oMasterControl_Step_0},  // 5
    {"kvl_Object_oMasterControl_Other_2", kvl_Object_oMasterControl_Other_2},  // 6
    {"kvl_Object_oPlayer_Create_0", kvl_Object_oPlayer_Create_0},  // 7
    {"kvl_Object_oPlayer_Alarm_1", kvl_Object_oPlayer_Alarm_1},  // 8
    {"kvl_Object_oPlayer_Alarm_0", kvl_Object_oPlayer_Alarm_0},  // 9
    {"kvl_Object_oPlayer_Step_0", kvl_Object_oPlayer_Step_0},  // 10
    {"kvl_Object_oPlayer_Draw_0", kvl_Object_oPlayer_Draw_0},  // 11
    {"kvl_Object_oGameControl_Create_0", kvl_Object_oGameControl_Create_0},  // 12
    {"kvl_Object_oGameControl_Step_0", kvl_Object_oGameControl_Step_0},  // 13
    {"kvl_Object_oClickable_Create_0", kvl_Object_oClickable_Create_0},  // 14
    {"kvl_Object_oButton_Create_0", kvl_Object_oButton_Create_0},  // 15
    {"kvl_Object_oButton_Other_10", kvl_Object_oButton_Other_10},  // 16
    {"kvl_Object_oButton_Draw_73", kvl_Object_oButton_Draw_73},  // 17
    {"kvl_Object_oButton_Draw_0", kvl_Object_oButton_Draw_0},  // 18
    {"kvl_Object_oMusicButton_Other_10", kvl_Object_oMusicButton_Other_10},  // 19
    {"kvl_Object_oMusicButton_Draw_0", kvl_Object_oMusicButton_Draw_0},  // 20
    {"kvl_Object_oSFXButton_Other_10", kvl_Object_oSFXButton_Other_10},  // 21
    {"kvl_Object_oSFXButton_Draw_0", kvl_Object_oSFXButton_Draw_0},  // 22
    {"kvl_Object_oFullScreenButton_Other_10", kvl_Object_oFullScreenButton_Other_10},  // 23
    {"kvl_Object_oFullScreenButton_Draw_0", kvl_Object_oFullScreenButton_Draw_0},  // 24
    {"kvl_Object_oTitleControl_Create_0", kvl_Object_oTitleControl_Create_0},  // 25
    {"kvl_Object_oTitleControl_Step_0", kvl_Object_oTitleControl_Step_0},  // 26
    {"kvl_Object_oTitleControl_Draw_0", kvl_Object_oTitleControl_Draw_0},  // 27
    {"kvl_Object_oLeftEye_Create_0", kvl_Object_oLeftEye_Create_0},  // 28
    {"kvl_Object_oLeftEye_Step_1", kvl_Object_oLeftEye_Step_1},  // 29
    {"kvl_Object_oLeftEye_Step_0", kvl_Object_oLeftEye_Step_0},  // 30
    {"kvl_Object_oRightEye_Create_0", kvl_Object_oRightEye_Create_0},  // 31
    {"kvl_Object_oRightEye_Step_1", kvl_Object_oRightEye_Step_1},  // 32
    {"kvl_Object_oRightEye_Step_0", kvl_Object_oRightEye_Step_0},  // 33
    {"kvl_Object_oEdible_Create_0", kvl_Object_oEdible_Create_0},  // 34
    {"kvl_Object_oEdible_Destroy_0", EmptyRoutine},  // 35
    {"kvl_Object_oEdible_Alarm_0", kvl_Object_oEdible_Alarm_0},  // 36
    {"kvl_Object_oEdible_Step_0", kvl_Object_oEdible_Step_0},  // 37
    {"kvl_Object_oEdible_Draw_0", kvl_Object_oEdible_Draw_0},  // 38
    {"kvl_Object_oTongue_Create_0", kvl_Object_oTongue_Create_0},  // 39
    {"kvl_Object_oTongue_Destroy_0", kvl_Object_oTongue_Destroy_0},  // 40
    {"kvl_Object_oTongue_Step_0", kvl_Object_oTongue_Step_0},  // 41
    {"kvl_Object_oTongue_Draw_0", kvl_Object_oTongue_Draw_0},  // 42
    {"kvl_Object_oLoSOverlay_Create_0", kvl_Object_oLoSOverlay_Create_0},  // 43
    {"kvl_Object_oLoSOverlay_Draw_0", kvl_Object_oLoSOverlay_Draw_0},  // 44
    {"kvl_Object_oMouth_Create_0", kvl_Object_oMouth_Create_0},  // 45
    {"kvl_Object_oMouth_Step_0", kvl_Object_oMouth_Step_0},  // 46
    {"kvl_Object_oMouth_Draw_0", kvl_Object_oMouth_Draw_0},  // 47
    {"kvl_Object_oHealthBars_Draw_0", kvl_Object_oHealthBars_Draw_0},  // 48
    {"kvl_Object_oWasp_Create_0", kvl_Object_oWasp_Create_0},  // 49
    {"kvl_Object_oBug_Create_0", kvl_Object_oBug_Create_0},  // 50
    {"kvl_Object_oSpawnPoint_Create_0", kvl_Object_oSpawnPoint_Create_0},  // 51
    {"kvl_Object_oSpawnPoint_Alarm_0", kvl_Object_oSpawnPoint_Alarm_0},  // 52
    {"kvl_Object_oYum_Create_0", kvl_Object_oYum_Create_0},  // 53
    {"kvl_Object_oYum_Step_0", kvl_Object_oYum_Step_0},  // 54
    {"kvl_Object_oYum_Draw_64", kvl_Object_oYum_Draw_64},  // 55
    {"kvl_Object_oYum_Draw_0", EmptyRoutine},  // 56
    {"kvl_Object_oYuk_Create_0", kvl_Object_oYuk_Create_0},  // 57
    {"kvl_Object_oYuk_Step_0", kvl_Object_oYuk_Step_0},  // 58
    {"kvl_Object_oYuk_Draw_64", kvl_Object_oYuk_Draw_64},  // 59
    {"kvl_Object_oYuk_Draw_0", EmptyRoutine},  // 60
    {"kvl_Object_oWinControl_Create_0", kvl_Object_oWinControl_Create_0},  // 61
    {"kvl_Object_oWinControl_Alarm_0", kvl_Object_oWinControl_Alarm_0},  // 62
    {"kvl_Object_oWinControl_Step_0", kvl_Object_oWinControl_Step_0},  // 63
    {"kvl_Object_oWinControl_Draw_0", kvl_Object_oWinControl_Draw_0},  // 64
    {"kvl_Object_oLostControl_Create_0", kvl_Object_oLostControl_Create_0},  // 65
    {"kvl_Object_oLostControl_Alarm_0", kvl_Object_oLostControl_Alarm_0},  // 66
    {"kvl_Object_oLostControl_Step_0", kvl_Object_oLostControl_Step_0},  // 67
    {"kvl_Object_oLostControl_Draw_0", kvl_Object_oLostControl_Draw_0},  // 68
    {"kvl_Object_oTitleMouth_Create_0", kvl_Object_oTitleMouth_Create_0},  // 69
    {"kvl_Object_oTitleMouth_Step_0", kvl_Object_oTitleMouth_Step_0},  // 70
    {"kvl_Object_oTitleMouth_Other_7", kvl_Object_oTitleMouth_Other_7},  // 71
    {"kvl_Object_oTitleMouth_Draw_0", kvl_Object_oTitleMouth_Draw_0},  // 72
    {"kvl_Object_oTitleTongue_Create_0", kvl_Object_oTitleTongue_Create_0},  // 73
    {"kvl_Object_oTitleTongue_Step_0", kvl_Object_oTitleTongue_Step_0},  // 74
    {"kvl_Object_oTitleTongue_Draw_0", kvl_Object_oTitleTongue_Draw_0},  // 75
    {"kvl_Object_oLoSOverlay_CleanUp_0", kvl_Object_oLoSOverlay_CleanUp_0},  // 76
    {"kvl_Object_oLoSOverlay_Other_5", kvl_Object_oLoSOverlay_Other_5},  // 77
};

}  // namespace game

// CompiledGame_Link passes a zeroed record, so a field not set here stays 0 or null. Having this
// definition in the program is what makes the weak reference in CompiledGame_LinkRoutine non-null.
// Nothing is allocated: the pointers lead to static data, so CompiledGame_Free releases the record
// alone.
void FillGameLinkRecord(GameLinkRecord* record) {
    // The cast only fits the field's type; the bytes remain read-only and must not be written
    // through the record. CompiledGame_TakeImage makes a new copy at each call, so the image can
    // be taken again after a load has patched an earlier copy.
    record->image = const_cast<uint8_t*>(korvane_game_image_start);
    // The distance between the two linked symbols, as 32 bits: a start at 0x1000 and an end at
    // 0x1500 give 0x500, which is 1280 bytes. The image therefore has to stay below 4 GiB.
    record->imageSize = GameImageData_Size();
    // Globals and instance variables get the same bound, in keeping with links such as v_playSFX,
    // where a single id serves both a global and an instance variable.
    record->globalVariableCount = game::SLOT_COUNT;
    record->instanceVariableCount = game::SLOT_COUNT;
    // CODE_COUNT also sizes g_CodeTable, so bound and array agree. Too many rows fail to compile,
    // but too few leave zeroed entries at the end without an error. CompiledGame_AcceptCodeIndex
    // refuses indexes from this count up: with a count of 78, 77 passes and 78 does not.
    record->codeCount = game::CODE_COUNT;
    // The tables outlive the record, so ids written into the links are still there when a later
    // CompiledGame_Link fills a new record; they do not go back to their starting values.
    record->variableLinks = game::g_VariableLinks;
    record->functionLinks = game::g_FunctionLinks;
    // The row's position selects the routine, so swapping two rows would run the wrong event. The
    // empty events at 35, 56 and 60 keep their rows for the same reason: leaving one out would
    // shift the rows after it.
    record->codeTable = game::g_CodeTable;
    // The address of the head, not its present value: the head moves as routines start and return,
    // so a copied value would soon be out of date.
    record->stackTraceHead = &g_StackTraceHead;
}
