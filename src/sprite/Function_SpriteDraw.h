// The sprite, vector shape and background drawing built-ins, and the typed
// entries compiled scripts call.
#pragma once
#include <cstdint>

#include "base/Builtin.h"

// Declares the drawing entry points for sprites, vector shapes and backgrounds in two call styles.
// The F_ functions share one signature: a result slot, the self and other instances, and an
// argument array with its count, which lets them sit side by side in a table of built-ins.
// DrawSprite and DrawSpriteExt take typed values instead, so a compiled call packs no RValue
// array. CInstance is passed by pointer alone, so a forward declaration is enough here.
class CInstance;

// A negative subimage draws the instance's frame (image_index truncated).
void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y);
// Has no default values, so a caller supplies all ten, including a scale of 1 and an angle of 0
// for a plain draw.
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, float alpha);

// argc is the number of entries readable in args; an implementation has to check it before it
// reads an optional trailing argument.
void F_CollisionShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawShapeString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpritePos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteStretched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteStretchedExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpritePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpritePartExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteGeneral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteTiled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteTiledExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The background set repeats the sprite variants from plain to tiled, with no counterpart to
// F_DrawSpritePos.
void F_DrawBackground(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundStretched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundStretchedExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundPart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundPartExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundGeneral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundTiled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundTiledExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
