// The built-in game's routines, by the names of its code table.
#pragma once

#include "base/RValue.h"

// Declares the routines with one shared shape, so that a table can hold them and the object files
// can define them. The two macros build both the declarations here and the definitions elsewhere,
// which keeps names and parameters in step. CInstance is only passed by pointer, so a forward
// declaration is enough.
class CInstance;

// Followed by a semicolon this declares a script, followed by a body it defines one. The body uses
// the parameter names given here, and the scripts return the same result reference they were
// handed.
#define KVL_SCRIPT(name) \
    RValue& kvl_Script_##name(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
// An event has no result and no arguments: all it works on comes through self, other and the slots
// of other objects.
#define KVL_EVENT(name) void kvl_Object_##name(CInstance* self, CInstance* other)

// The four scripts stand in the order of game::Script, 0 to 3.
KVL_SCRIPT(room_go_to_next);
KVL_SCRIPT(retry);
KVL_SCRIPT(quit_game);
KVL_SCRIPT(fire_logo_tongue);

KVL_EVENT(oClickable_Create_0);
KVL_EVENT(oButton_Create_0);
KVL_EVENT(oButton_Other_10);
KVL_EVENT(oButton_Draw_0);
KVL_EVENT(oButton_Draw_73);
KVL_EVENT(oMusicButton_Other_10);
KVL_EVENT(oMusicButton_Draw_0);
KVL_EVENT(oSFXButton_Other_10);
KVL_EVENT(oSFXButton_Draw_0);
KVL_EVENT(oFullScreenButton_Other_10);
KVL_EVENT(oFullScreenButton_Draw_0);
KVL_EVENT(oEdible_Create_0);
KVL_EVENT(oEdible_Step_0);
KVL_EVENT(oEdible_Alarm_0);
KVL_EVENT(oEdible_Draw_0);
// oWasp and oBug each declare just a Create event, which calls event_inherited before setting its
// own food value.
KVL_EVENT(oWasp_Create_0);
KVL_EVENT(oBug_Create_0);
KVL_EVENT(oWinControl_Create_0);
KVL_EVENT(oWinControl_Alarm_0);
KVL_EVENT(oWinControl_Step_0);
KVL_EVENT(oWinControl_Draw_0);
KVL_EVENT(oLostControl_Create_0);
KVL_EVENT(oLostControl_Alarm_0);
KVL_EVENT(oLostControl_Step_0);
KVL_EVENT(oLostControl_Draw_0);
KVL_EVENT(oLeftEye_Create_0);
KVL_EVENT(oLeftEye_Step_1);
KVL_EVENT(oLeftEye_Step_0);
KVL_EVENT(oRightEye_Create_0);
KVL_EVENT(oRightEye_Step_1);
KVL_EVENT(oRightEye_Step_0);
KVL_EVENT(oYum_Create_0);
KVL_EVENT(oYum_Step_0);
KVL_EVENT(oYum_Draw_64);
KVL_EVENT(oYuk_Create_0);
KVL_EVENT(oYuk_Step_0);
KVL_EVENT(oYuk_Draw_64);
KVL_EVENT(oGameControl_Create_0);
KVL_EVENT(oGameControl_Step_0);
KVL_EVENT(oHealthBars_Draw_0);
KVL_EVENT(oLoSOverlay_Create_0);
KVL_EVENT(oLoSOverlay_Draw_0);
KVL_EVENT(oLoSOverlay_CleanUp_0);
KVL_EVENT(oLoSOverlay_Other_5);
KVL_EVENT(oMasterControl_Create_0);
KVL_EVENT(oMasterControl_Other_2);
KVL_EVENT(oMasterControl_Step_0);
KVL_EVENT(oMouth_Create_0);
KVL_EVENT(oMouth_Step_0);
KVL_EVENT(oMouth_Draw_0);
KVL_EVENT(oPlayer_Create_0);
KVL_EVENT(oPlayer_Step_0);
KVL_EVENT(oPlayer_Alarm_1);
KVL_EVENT(oPlayer_Alarm_0);
KVL_EVENT(oPlayer_Draw_0);
KVL_EVENT(oSpawnPoint_Create_0);
KVL_EVENT(oSpawnPoint_Alarm_0);
KVL_EVENT(oTitleControl_Create_0);
KVL_EVENT(oTitleControl_Step_0);
KVL_EVENT(oTitleControl_Draw_0);
KVL_EVENT(oTitleMouth_Create_0);
KVL_EVENT(oTitleMouth_Step_0);
KVL_EVENT(oTitleMouth_Other_7);
KVL_EVENT(oTitleMouth_Draw_0);
KVL_EVENT(oTitleTongue_Create_0);
KVL_EVENT(oTitleTongue_Step_0);
KVL_EVENT(oTitleTongue_Draw_0);
KVL_EVENT(oTongue_Create_0);
KVL_EVENT(oTongue_Step_0);
KVL_EVENT(oTongue_Destroy_0);
KVL_EVENT(oTongue_Draw_0);
