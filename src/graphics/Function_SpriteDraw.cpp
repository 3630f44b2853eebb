/*
 * Turns script arguments into calls on the sprite class, for drawing sprites whole, in parts,
 * distorted, stretched or tiled. Most built-ins look up the sprite and settle the subimage through
 * one helper, which reports a missing sprite and returns null so that the caller draws nothing.
 * Plain and _ext forms share a routine with an "extended" switch; the plain form fills in scale 1,
 * white and the current draw alpha. Typed entries offer the same drawing without argument arrays,
 * and InitSpriteDrawFunctions has to run before scripts can find the built-ins by name.
 */
#include "graphics/Function_SpriteDraw.h"

#include <cmath>

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/DrawColour.h"
#include "object/Instance.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// No tint: the colour the plain forms of part, stretched and tiled drawing pass.
constexpr uint32_t kWhite = 0xFFFFFF;

float CurrentAlpha() { return float(g_DrawAlpha) / 255.0f; }

// A negative subimage names the calling instance's current frame.
int32_t Subimage(CInstance* self, int32_t subimage) {
    // With subimage -1 and an image_index of 3.8 this draws frame 3. Without an instance the
    // negative number is passed on as it is.
    if (subimage < 0 && self) return int32_t(std::floor(self->image_index));
    return subimage;
}

// Reads the sprite (argument 0) and subimage (argument 1); reports a missing
// sprite.
const CSprite* DrawSprite_GetArgs(CInstance* self, int argc, RValue* args, int32_t* subimage) {
    *subimage = Subimage(self, ArgInt32(argc, args, 1));
    // The subimage is already stored by now, so *subimage is set even when null is returned.
    const CSprite* sprite = Sprite_Data(ArgInt32(argc, args, 0));
    if (!sprite) ShowRuntimeError("Trying to draw non-existing sprite.", false);
    return sprite;
}

// Vector and skeleton sprites have no frame rectangles to take parts of.
bool RefusesShapes(const CSprite* sprite, const char* function) {
    // Null for the other sprite types, which are let through without a report.
    const char* kind = sprite->type == SPRITE_TYPE_VECTOR     ? "vector sprites"
                       : sprite->type == SPRITE_TYPE_SKELETON ? "skeleton based sprites"
                                                              : nullptr;
    if (!kind) return false;
    char text[128];
    // snprintf cuts the text to the buffer, so a long function name cannot overrun it.
    std::snprintf(text, sizeof text, "%s: not supported for %s", function, kind);
    ShowRuntimeError(text, false);
    return true;
}

// With no current room the size is 0, so tiled drawing gets an empty area.
float RoomWidth() { return g_pCurrentRoom ? float(g_pCurrentRoom->width) : 0.0f; }
float RoomHeight() { return g_pCurrentRoom ? float(g_pCurrentRoom->height) : 0.0f; }

// The instance is passed along only for its image_index; the position comes from the arguments.
BUILTIN_ROUTINE(F_DrawSprite) {
    int32_t frame;
    if (const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame))
        s->SpriteDrawSimple(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3));
}

BUILTIN_ROUTINE(F_DrawSpriteExt) {
    int32_t frame;
    if (const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame))
        s->SpriteDraw(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), ArgFloat(argc, args, 4),
                      ArgFloat(argc, args, 5), ArgFloat(argc, args, 6), ArgUint32(argc, args, 7),
                      ArgFloat(argc, args, 8));
}

BUILTIN_ROUTINE(F_DrawSelf) { DrawSelf(self); }

// Arguments 2 to 9 are the eight corner coordinates and 10 is the alpha; the colour is fixed to
// white.
BUILTIN_ROUTINE(F_DrawSpritePos) {
    const CSprite* s = Sprite_Data(ArgInt32(argc, args, 0));
    if (!s) return ShowRuntimeError("Trying to draw non-existing sprite.", false);
    // Must come before the draw: it has already shown the error when it returns true.
    if (RefusesShapes(s, "draw_sprite_pos")) return;
    float c[8];
    for (int i = 0; i < 8; ++i) c[i] = ArgFloat(argc, args, 2 + i);
    s->DrawPos(ArgInt32(argc, args, 1), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 0xFFFFFFFFu,
               ArgFloat(argc, args, 10));
}

// Both forms read arguments 2 to 7 alike. The extended one adds the scales at 8 and 9, the colour
// at 10 and the alpha at 11; the plain one must not read those, as it is registered with only 8
// arguments. The function name serves only the error text.
void DrawPartOf(CInstance* self, int argc, RValue* args, const char* function, bool extended) {
    int32_t frame;
    const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame);
    // The null test has to stay first, because RefusesShapes reads the sprite's type.
    if (!s || RefusesShapes(s, function)) return;
    float xs = extended ? ArgFloat(argc, args, 8) : 1, ys = extended ? ArgFloat(argc, args, 9) : 1;
    uint32_t colour = extended ? ArgUint32(argc, args, 10) : kWhite;
    float alpha = extended ? ArgFloat(argc, args, 11) : CurrentAlpha();
    s->DrawPart(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), ArgFloat(argc, args, 4),
                ArgFloat(argc, args, 5), ArgFloat(argc, args, 6), ArgFloat(argc, args, 7), xs, ys, colour, alpha);
}

BUILTIN_ROUTINE(F_DrawSpritePart) { DrawPartOf(self, argc, args, "draw_sprite_part", false); }
BUILTIN_ROUTINE(F_DrawSpritePartExt) { DrawPartOf(self, argc, args, "draw_sprite_part_ext", true); }

BUILTIN_ROUTINE(F_DrawSpriteGeneral) {
    int32_t frame;
    const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame);
    if (!s || RefusesShapes(s, "draw_sprite_general")) return;
    // Nine numbers from arguments 2 to 10; the four colours follow at 11 to 14 and the alpha at
    // 15, which makes the 16 arguments registered below.
    float f[9];
    for (int i = 0; i < 9; ++i) f[i] = ArgFloat(argc, args, 2 + i);
    s->DrawGeneral(frame, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], ArgUint32(argc, args, 11),
                   ArgUint32(argc, args, 12), ArgUint32(argc, args, 13), ArgUint32(argc, args, 14),
                   ArgFloat(argc, args, 15));
}

// Vector and skeleton sprites are not refused here, unlike in the part and general forms. The
// extended form takes its colour from argument 6 and its alpha from 7.
void DrawStretchedOf(CInstance* self, int argc, RValue* args, bool extended) {
    int32_t frame;
    const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame);
    if (!s) return;
    s->DrawStretched(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), ArgFloat(argc, args, 4),
                     ArgFloat(argc, args, 5), extended ? ArgUint32(argc, args, 6) : kWhite,
                     extended ? ArgFloat(argc, args, 7) : CurrentAlpha());
}

BUILTIN_ROUTINE(F_DrawSpriteStretched) { DrawStretchedOf(self, argc, args, false); }
BUILTIN_ROUTINE(F_DrawSpriteStretchedExt) { DrawStretchedOf(self, argc, args, true); }

// Tiles in both directions over the area from 0, 0 to the room's size. The extended form puts the
// scales at 4 and 5, before the colour and alpha.
void DrawTiledOf(CInstance* self, int argc, RValue* args, bool extended) {
    int32_t frame;
    const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame);
    if (!s) return;
    float xs = extended ? ArgFloat(argc, args, 4) : 1, ys = extended ? ArgFloat(argc, args, 5) : 1;
    s->DrawTiled(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), xs, ys, true, true, 0, 0, RoomWidth(),
                 RoomHeight(), extended ? ArgUint32(argc, args, 6) : kWhite,
                 extended ? ArgFloat(argc, args, 7) : CurrentAlpha());
}

BUILTIN_ROUTINE(F_DrawSpriteTiled) { DrawTiledOf(self, argc, args, false); }
BUILTIN_ROUTINE(F_DrawSpriteTiledExt) { DrawTiledOf(self, argc, args, true); }

}  // namespace

// Typed entry: a missing sprite is skipped silently, where the draw_sprite built-in reports an
// error.
void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y) {
    if (const CSprite* s = Sprite_Data(sprite)) s->SpriteDrawSimple(Subimage(self, subimage), x, y);
}

// Same silent skip as DrawSprite, with the scale, angle, colour and alpha given by the caller.
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, float alpha) {
    if (const CSprite* s = Sprite_Data(sprite))
        s->SpriteDraw(Subimage(self, subimage), x, y, xscale, yscale, angle, colour, alpha);
}

// Draws an instance with its own sprite, frame, position, scale, angle, blend colour and alpha. No
// instance means nothing is drawn, but an instance whose sprite does not exist is an error.
void DrawSelf(CInstance* instance) {
    if (!instance) return;
    const CSprite* s = Sprite_Data(instance->sprite_index);
    if (!s) return ShowRuntimeError("Trying to draw non-existing sprite.", false);
    // The drawn instance becomes the current one for the length of the draw. The checks above
    // return before this change, so they have nothing to restore.
    CInstance* outer = CurrentInstance;
    CurrentInstance = instance;
    s->SpriteDraw(int32_t(std::floor(instance->image_index)), float(instance->x), float(instance->y),
                  instance->image_xscale, instance->image_yscale, instance->image_angle, instance->image_blend,
                  instance->image_alpha);
    // Callers go on with the instance they had; any early return added after the change must
    // restore it too.
    CurrentInstance = outer;
}

// The number after each routine is its argument count and has to match the highest index the
// routine reads: draw_sprite_ext reads up to index 8 and is entered with 9.
void InitSpriteDrawFunctions() {
    Function_Add("draw_sprite", F_DrawSprite, 4, 1);
    Function_Add("draw_sprite_ext", F_DrawSpriteExt, 9, 1);
    Function_Add("draw_self", F_DrawSelf, 0, 1);
    Function_Add("draw_sprite_pos", F_DrawSpritePos, 11, 1);
    Function_Add("draw_sprite_part", F_DrawSpritePart, 8, 1);
    Function_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12, 1);
    Function_Add("draw_sprite_general", F_DrawSpriteGeneral, 16, 1);
    Function_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6, 1);
    Function_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, 1);
    Function_Add("draw_sprite_tiled", F_DrawSpriteTiled, 4, 1);
    Function_Add("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, 1);
}
