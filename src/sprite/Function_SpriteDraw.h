// The sprite, vector shape and background drawing built-ins, and the typed
// entries compiled scripts call. The graphic group's registrar enters them.
#pragma once
#include <cstdint>

#include "base/Builtin.h"

class CInstance;

// A negative subimage draws the instance's frame (image_index truncated).
void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y);
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, float alpha);

BUILTIN_ROUTINE(F_CollisionShape);
BUILTIN_ROUTINE(F_DrawSprite);
BUILTIN_ROUTINE(F_DrawShape);
BUILTIN_ROUTINE(F_DrawShapeString);
BUILTIN_ROUTINE(F_DrawSpriteExt);
BUILTIN_ROUTINE(F_DrawSpritePos);
BUILTIN_ROUTINE(F_DrawSpriteStretched);
BUILTIN_ROUTINE(F_DrawSpriteStretchedExt);
BUILTIN_ROUTINE(F_DrawSpritePart);
BUILTIN_ROUTINE(F_DrawSpritePartExt);
BUILTIN_ROUTINE(F_DrawSpriteGeneral);
BUILTIN_ROUTINE(F_DrawSpriteTiled);
BUILTIN_ROUTINE(F_DrawSpriteTiledExt);
BUILTIN_ROUTINE(F_DrawBackground);
BUILTIN_ROUTINE(F_DrawBackgroundExt);
BUILTIN_ROUTINE(F_DrawBackgroundStretched);
BUILTIN_ROUTINE(F_DrawBackgroundStretchedExt);
BUILTIN_ROUTINE(F_DrawBackgroundPart);
BUILTIN_ROUTINE(F_DrawBackgroundPartExt);
BUILTIN_ROUTINE(F_DrawBackgroundGeneral);
BUILTIN_ROUTINE(F_DrawBackgroundTiled);
BUILTIN_ROUTINE(F_DrawBackgroundTiledExt);

// The sprite drawing block of the graphic group, with draw_self's routine
// (which lives with the instances) in its place.
void RegisterSpriteDrawRows(TRoutine drawSelf);
