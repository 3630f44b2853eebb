// oHealthBars: the hunger meter as a bar, full at 100 and empty at 0.
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "sprite/Function_SpriteDraw.h"

using namespace game;

KVL_EVENT(oHealthBars_Draw_0) {
    StackTraceRecord trace("kvl_Object_oHealthBars_Draw_0", 0);
    trace.line = 1;
    DrawSprite(self, sHealthBarBG, -1, 585, 470);
    trace.line = 2;
    kvl::Local hunger;
    kvl::GetSlotOnTarget(oPlayer, playerHunger, hunger);
    DrawSpriteExt(self, sHealthBar, -1, 644, 504, (float)(kvl::Number(hunger) / 100), 1, 0, 0xFFFFFF, 1);
}
