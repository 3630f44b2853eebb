/*
 * Draws sprites, vector shapes and backgrounds on behalf of scripts. The table at the end ties
 * each script name to a handler, which reads its arguments by position, looks the asset up by
 * index and passes the values on to a drawing method of the sprite or background. Plain and
 * extended forms of the part, stretched and tiled calls share one worker, and the plain forms take
 * white and the current draw alpha instead of arguments. A missing asset is reported by the script
 * handlers and skipped silently by the typed entries. With version-2 data the background calls
 * draw sprites.
 */
#include "sprite/Function_SpriteDraw.h"

#include <cmath>

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/DrawColour.h"
#include "graphics/RoomExtent.h"
#include "sprite/BuiltinTables.h"
#include "sprite/SpriteHooks.h"
#include "base/RunFlags.h"
#include "sprite/Background_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// The top byte is zero because opacity travels separately as a float to the methods that take this
// colour.
constexpr uint32_t kWhite = 0xFFFFFF;

// Turns the shared draw alpha from a 0 to 255 scale into the fraction the drawing methods take:
// 255 gives 1.0 and 51 gives 0.2. It is read at each call, so a plain draw follows the latest
// setting.
float CurrentAlpha() { return float(g_DrawAlpha) / 255.0f; }

// A negative subimage names the calling instance's current frame.
int32_t Subimage(CInstance* self, int32_t subimage) {
    // Rounds down, so a frame of 2.7 draws subimage 2. With no calling instance there is no frame
    // to use, and the negative number is passed on unchanged.
    if (subimage < 0 && self) return int32_t(std::floor(InstanceFrame(self)));
    return subimage;
}

// Reads the sprite (argument 0) and subimage (argument 1); reports a missing
// sprite.
const CSprite* DrawSprite_GetArgs(CInstance* self, int argc, RValue* args, int32_t* subimage) {
    *subimage = Subimage(self, ArgInt32(argc, args, 1));
    // The subimage has been stored by now, so it is set even when null comes back. The error is
    // raised here, which lets callers simply stop on null without a second message.
    const CSprite* sprite = Sprite_Data(ArgInt32(argc, args, 0));
    if (!sprite) ShowRuntimeError("Trying to draw non-existing sprite.", false);
    return sprite;
}

// Vector and skeleton sprites have no frame rectangles to take parts of.
bool RefusesShapes(const CSprite* sprite, const char* function) {
    // Null marks a sprite type that is accepted. For the two refused types the error has already
    // been shown when true comes back, so the caller just returns.
    const char* kind = sprite->type == SPRITE_TYPE_VECTOR     ? "vector sprites"
                       : sprite->type == SPRITE_TYPE_SKELETON ? "skeleton based sprites"
                                                              : nullptr;
    if (!kind) return false;
    char text[128];
    // The longest text built from the present callers, for draw_sprite_part_ext with a skeleton
    // sprite, is 62 characters. A longer function name would be cut off at the buffer's end, not
    // written past it.
    std::snprintf(text, sizeof text, "%s: not supported for %s", function, kind);
    ShowRuntimeError(text, false);
    return true;
}

// CurrentRoomSize fills both sizes at once, so the height is fetched and dropped here, and
// RoomHeight does the reverse. The zeros are what a caller gets if the call leaves them unchanged.
float RoomWidth() {
    float width = 0.0f, height = 0.0f;
    CurrentRoomSize(width, height);
    return width;
}
float RoomHeight() {
    float width = 0.0f, height = 0.0f;
    CurrentRoomSize(width, height);
    return height;
}

}  // namespace

// Hands over just a frame and a position; scale, angle, colour and alpha are not passed and are
// left to SpriteDrawSimple. A negative subimage is replaced by the instance's frame before the
// draw.
void F_DrawSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t frame;
    if (const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame))
        s->SpriteDrawSimple(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3));
}

// Arguments 2 to 8 follow the order of the SpriteDraw parameters: position, both scales, angle,
// colour, alpha. The current draw alpha is not mixed in here, as the script gives its own.
void F_DrawSpriteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t frame;
    if (const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame))
        s->SpriteDraw(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), ArgFloat(argc, args, 4),
                      ArgFloat(argc, args, 5), ArgFloat(argc, args, 6), ArgUint32(argc, args, 7),
                      ArgFloat(argc, args, 8));
}

void F_DrawSpritePos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Looks the sprite up itself and not through DrawSprite_GetArgs, so the subimage reaches
    // DrawPos exactly as the script gave it, without the swap to the instance's frame.
    const CSprite* s = Sprite_Data(ArgInt32(argc, args, 0));
    if (!s) return ShowRuntimeError("Trying to draw non-existing sprite.", false);
    if (RefusesShapes(s, "draw_sprite_pos")) return;
    float c[8];
    // Arguments 2 to 9 are four x and y pairs, one for each corner. Alpha follows them at 10, and
    // the colour is fixed.
    for (int i = 0; i < 8; ++i) c[i] = ArgFloat(argc, args, 2 + i);
    s->DrawPos(ArgInt32(argc, args, 1), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 0xFFFFFFFFu,
               ArgFloat(argc, args, 10));
}

namespace {

// Worker for both part calls. The function name is passed in so that a refusal names the call the
// script made, and extended tells whether arguments 8 to 11 exist.
void DrawPartOf(CInstance* self, int argc, RValue* args, const char* function, bool extended) {
    int32_t frame;
    const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame);
    // The null test must stay on the left: RefusesShapes reads the sprite's type, so it may run
    // only once a sprite was found.
    if (!s || RefusesShapes(s, function)) return;
    // Arguments 8 to 11 are read for the extended form alone. The plain call is registered with 8
    // arguments, so its last index is 7, and scale 1, white and the current alpha stand in for the
    // rest.
    float xs = extended ? ArgFloat(argc, args, 8) : 1, ys = extended ? ArgFloat(argc, args, 9) : 1;
    uint32_t colour = extended ? ArgUint32(argc, args, 10) : kWhite;
    float alpha = extended ? ArgFloat(argc, args, 11) : CurrentAlpha();
    s->DrawPart(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), ArgFloat(argc, args, 4),
                ArgFloat(argc, args, 5), ArgFloat(argc, args, 6), ArgFloat(argc, args, 7), xs, ys, colour, alpha);
}

}  // namespace

void F_DrawSpritePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawPartOf(self, argc, args, "draw_sprite_part", false);
}
void F_DrawSpritePartExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawPartOf(self, argc, args, "draw_sprite_part_ext", true);
}

void F_DrawSpriteGeneral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t frame;
    const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame);
    if (!s || RefusesShapes(s, "draw_sprite_general")) return;
    float f[9];
    // Nine floats come from arguments 2 to 10, then four colours from 11 to 14 and alpha from 15,
    // which makes the 16 arguments of the table row.
    for (int i = 0; i < 9; ++i) f[i] = ArgFloat(argc, args, 2 + i);
    s->DrawGeneral(frame, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], ArgUint32(argc, args, 11),
                   ArgUint32(argc, args, 12), ArgUint32(argc, args, 13), ArgUint32(argc, args, 14),
                   ArgFloat(argc, args, 15));
}

namespace {

// Takes a target size at arguments 4 and 5 where the part and tiled calls work with scales. There
// is no type check as in DrawPartOf, so vector and skeleton sprites go on to DrawStretched as
// well.
void DrawStretchedOf(CInstance* self, int argc, RValue* args, bool extended) {
    int32_t frame;
    const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame);
    if (!s) return;
    s->DrawStretched(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), ArgFloat(argc, args, 4),
                     ArgFloat(argc, args, 5), extended ? ArgUint32(argc, args, 6) : kWhite,
                     extended ? ArgFloat(argc, args, 7) : CurrentAlpha());
}

}  // namespace

void F_DrawSpriteStretched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawStretchedOf(self, argc, args, false);
}
void F_DrawSpriteStretchedExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawStretchedOf(self, argc, args, true);
}

namespace {

void DrawTiledOf(CInstance* self, int argc, RValue* args, bool extended) {
    int32_t frame;
    const CSprite* s = DrawSprite_GetArgs(self, argc, args, &frame);
    if (!s) return;
    float xs = extended ? ArgFloat(argc, args, 4) : 1, ys = extended ? ArgFloat(argc, args, 5) : 1;
    // The area passed on starts at 0,0 and takes the room's current width and height, so the
    // tiling follows the room and not the view. The size is fetched again on every call.
    s->DrawTiled(frame, ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), xs, ys, true, true, 0, 0, RoomWidth(),
                 RoomHeight(), extended ? ArgUint32(argc, args, 6) : kWhite,
                 extended ? ArgFloat(argc, args, 7) : CurrentAlpha());
}

}  // namespace

void F_DrawSpriteTiled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawTiledOf(self, argc, args, false);
}
void F_DrawSpriteTiledExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawTiledOf(self, argc, args, true);
}

namespace {

// The typed entries take the instance's frame truncated toward zero.
int32_t TypedSubimage(CInstance* self, int32_t subimage) {
    // Differs from Subimage for negative frames alone: a frame of -0.5 becomes 0 here but -1
    // there, while 2.7 becomes 2 in both. Merging the two helpers would change what one group of
    // callers draws.
    if (subimage < 0 && self) return int32_t(InstanceFrame(self));
    return subimage;
}

}  // namespace

// Entry for callers that already hold typed values and no script arguments. A missing sprite draws
// nothing and shows no error, unlike draw_sprite.
void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y) {
    if (const CSprite* s = Sprite_Data(sprite)) s->SpriteDrawSimple(TypedSubimage(self, subimage), x, y);
}

// Same rules as DrawSprite: silent when the sprite is missing, and a negative subimage takes the
// instance's frame. Colour and alpha are used as given.
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, float alpha) {
    if (const CSprite* s = Sprite_Data(sprite))
        s->SpriteDraw(TypedSubimage(self, subimage), x, y, xscale, yscale, angle, colour, alpha);
}

// ---- Vector shapes ----

// The sprite of argument 0, reported when missing.
const CSprite* ShapeSprite(int argc, RValue* args) {
    const CSprite* sprite = Sprite_Data(ArgInt32(argc, args, 0));
    if (!sprite) ShowRuntimeError("Trying to draw non-existing sprite.", false);
    return sprite;
}

void F_CollisionShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The answer is set to 0 before anything can fail, so a missing sprite still leaves a valid
    // number behind the error.
    SetReal(result, 0.0);
    const CSprite* sprite = ShapeSprite(argc, args);
    if (!sprite) return;
    const bool inside = sprite->VectorShapeContainsPoint(
        ArgInt32(argc, args, 1), ArgFloat(argc, args, 2), ArgFloat(argc, args, 3), ArgFloat(argc, args, 4),
        ArgFloat(argc, args, 5), ArgFloat(argc, args, 6), ArgFloat(argc, args, 7), ArgFloat(argc, args, 8));
    SetReal(result, inside ? 1.0 : 0.0);
}

void F_DrawShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CSprite* sprite = ShapeSprite(argc, args);
    if (!sprite) return;
    // Arguments 9 and 10 are read as signed integers and then converted, which keeps the bit
    // pattern: -1 arrives as 0xFFFFFFFF.
    sprite->DrawShape(ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), ArgInt32(argc, args, 3),
                      ArgFloat(argc, args, 4), ArgFloat(argc, args, 5), ArgFloat(argc, args, 6),
                      ArgFloat(argc, args, 7), ArgFloat(argc, args, 8), uint32_t(ArgInt32(argc, args, 9)),
                      uint32_t(ArgInt32(argc, args, 10)), ArgFloat(argc, args, 11));
}

void F_DrawShapeString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!Sprite_Data(ArgInt32(argc, args, 0))) return ShowRuntimeError("Trying to draw non-existing sprite.", false);
    DrawShapeString(ArgString(argc, args, 2));
}

// ---- Backgrounds ----

namespace {

// Version-2 data names sprites where older data names backgrounds: the
// drawing goes to frame 0 of the sprite.
struct BackgroundTarget {
    // BackgroundArg fills at most one of the two pointers. Code that has tested the target can
    // therefore check sprite and, when it is null, use background without another test.
    const CSprite* sprite = nullptr;
    const CBackground* background = nullptr;
    explicit operator bool() const { return sprite || background; }
};

// The same index is looked up among sprites or backgrounds depending on the data version, never in
// both. The error text speaks of a background either way, since that is what the script asked for.
BackgroundTarget BackgroundArg(int argc, RValue* args) {
    BackgroundTarget target;
    int32_t index = ArgInt32(argc, args, 0);
    if (g_IsVersion2)
        target.sprite = Sprite_Data(index);
    else
        target.background = Background_Data(index);
    if (!target) ShowRuntimeError("Trying to draw non-existing background.", false);
    return target;
}

float A(int argc, RValue* args, int i) { return ArgFloat(argc, args, i); }
uint32_t Colour(int argc, RValue* args, int i) { return ArgUint32(argc, args, i); }

void DrawBackgroundExtOf(int argc, RValue* args, bool extended) {
    BackgroundTarget t = BackgroundArg(argc, args);
    if (!t) return;
    float x = A(argc, args, 1), y = A(argc, args, 2);
    // The plain call has three arguments, so it must return before the reads of 3 to 7 below. It
    // also uses the simple draw methods, which take neither colour nor alpha.
    if (!extended) {
        if (t.sprite) t.sprite->SpriteDrawSimple(0, x, y);
        else t.background->Draw(x, y);
        return;
    }
    // Background calls have no subimage, so each position is one lower than in the sprite call:
    // the scale starts at 3 here and at 4 in draw_sprite_ext. Alpha is 7, read ahead of the colour
    // at 6.
    float xs = A(argc, args, 3), ys = A(argc, args, 4), angle = A(argc, args, 5), alpha = A(argc, args, 7);
    uint32_t colour = Colour(argc, args, 6);
    if (t.sprite) t.sprite->SpriteDraw(0, x, y, xs, ys, angle, colour, alpha);
    else t.background->DrawExt(x, y, xs, ys, angle, colour, alpha);
}

void DrawBackgroundStretchedOf(int argc, RValue* args, bool extended) {
    BackgroundTarget t = BackgroundArg(argc, args);
    if (!t) return;
    float x = A(argc, args, 1), y = A(argc, args, 2), w = A(argc, args, 3), h = A(argc, args, 4);
    // White and the current alpha are chosen before the split into sprite and background, so both
    // kinds of data draw with the same values.
    uint32_t colour = extended ? Colour(argc, args, 5) : kWhite;
    float alpha = extended ? A(argc, args, 6) : CurrentAlpha();
    if (t.sprite) t.sprite->DrawStretched(0, x, y, w, h, colour, alpha);
    else t.background->DrawStretched(x, y, w, h, colour, alpha);
}

void DrawBackgroundPartOf(int argc, RValue* args, bool extended) {
    BackgroundTarget t = BackgroundArg(argc, args);
    if (!t) return;
    float f[6];
    // Arguments 1 to 6 give the part and its position. The extended form goes on with the scales
    // at 7 and 8, colour at 9 and alpha at 10.
    for (int i = 0; i < 6; ++i) f[i] = A(argc, args, 1 + i);
    float xs = extended ? A(argc, args, 7) : 1, ys = extended ? A(argc, args, 8) : 1;
    uint32_t colour = extended ? Colour(argc, args, 9) : kWhite;
    float alpha = extended ? A(argc, args, 10) : CurrentAlpha();
    if (t.sprite) t.sprite->DrawPart(0, f[0], f[1], f[2], f[3], f[4], f[5], xs, ys, colour, alpha);
    else t.background->DrawPart(f[0], f[1], f[2], f[3], f[4], f[5], xs, ys, colour, alpha);
}

// Mirrors DrawTiledOf with frame 0 and positions one lower. Sprite and background receive the same
// area, 0,0 to the room's size, so the choice of asset kind does not alter what is covered.
void DrawBackgroundTiledOf(int argc, RValue* args, bool extended) {
    BackgroundTarget t = BackgroundArg(argc, args);
    if (!t) return;
    float x = A(argc, args, 1), y = A(argc, args, 2);
    float xs = extended ? A(argc, args, 3) : 1, ys = extended ? A(argc, args, 4) : 1;
    uint32_t colour = extended ? Colour(argc, args, 5) : kWhite;
    float alpha = extended ? A(argc, args, 6) : CurrentAlpha();
    if (t.sprite)
        t.sprite->DrawTiled(0, x, y, xs, ys, true, true, 0, 0, RoomWidth(), RoomHeight(), colour, alpha);
    else
        t.background->DrawTiled(x, y, xs, ys, true, true, 0, 0, RoomWidth(), RoomHeight(), colour, alpha);
}

}  // namespace

void F_DrawBackground(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawBackgroundExtOf(argc, args, false);
}
void F_DrawBackgroundExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawBackgroundExtOf(argc, args, true);
}
void F_DrawBackgroundStretched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawBackgroundStretchedOf(argc, args, false);
}
void F_DrawBackgroundStretchedExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawBackgroundStretchedOf(argc, args, true);
}
void F_DrawBackgroundPart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawBackgroundPartOf(argc, args, false);
}
void F_DrawBackgroundPartExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawBackgroundPartOf(argc, args, true);
}
void F_DrawBackgroundTiled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawBackgroundTiledOf(argc, args, false);
}
void F_DrawBackgroundTiledExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawBackgroundTiledOf(argc, args, true);
}

void F_DrawBackgroundGeneral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    BackgroundTarget t = BackgroundArg(argc, args);
    if (!t) return;
    float f[9];
    // Nine floats from 1 to 9, four colours from 10 to 13 and alpha at 14: the layout of
    // draw_sprite_general moved down by one.
    for (int i = 0; i < 9; ++i) f[i] = A(argc, args, 1 + i);
    uint32_t c1 = Colour(argc, args, 10), c2 = Colour(argc, args, 11), c3 = Colour(argc, args, 12),
             c4 = Colour(argc, args, 13);
    float alpha = A(argc, args, 14);
    if (t.sprite) t.sprite->DrawGeneral(0, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], c1, c2, c3, c4, alpha);
    else t.background->DrawGeneral(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], c1, c2, c3, c4, alpha);
}

// The table is static, so the returned span stays valid after the call and the caller must not
// free it. The third value is the argument count and has to move with the handler's indices:
// draw_background_ext reads 0 to 7 and is listed with 8.
std::span<const BuiltinRow> SpriteDrawBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"collision_shape", F_CollisionShape, 9, 1},
        {"draw_sprite", F_DrawSprite, 4, 1},
        {"draw_shape", F_DrawShape, 12, 1},
        {"draw_shape_string", F_DrawShapeString, 11, 1},
        {"draw_sprite_ext", F_DrawSpriteExt, 9, 1},
        {"draw_sprite_pos", F_DrawSpritePos, 11, 1},
        {"draw_sprite_stretched", F_DrawSpriteStretched, 6, 1},
        {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, 1},
        {"draw_sprite_part", F_DrawSpritePart, 8, 1},
        {"draw_sprite_part_ext", F_DrawSpritePartExt, 12, 1},
        {"draw_sprite_general", F_DrawSpriteGeneral, 16, 1},
        {"draw_sprite_tiled", F_DrawSpriteTiled, 4, 1},
        {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, 1},
        {"draw_background", F_DrawBackground, 3, 1},
        {"draw_background_ext", F_DrawBackgroundExt, 8, 1},
        {"draw_background_stretched", F_DrawBackgroundStretched, 5, 1},
        {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7, 1},
        {"draw_background_part", F_DrawBackgroundPart, 7, 1},
        {"draw_background_part_ext", F_DrawBackgroundPartExt, 11, 1},
        {"draw_background_general", F_DrawBackgroundGeneral, 15, 1},
        {"draw_background_tiled", F_DrawBackgroundTiled, 3, 1},
        {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7, 1},
    };
    return rows;
}
