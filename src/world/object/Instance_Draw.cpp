/*
 * Draws an instance with its current sprite and exposes that as a built-in through a one-row
 * table; F_DrawSelf passes on self and ignores its other parameters.
 */
#include "world/object/Instance_Draw.h"

#include <cmath>

#include "base/Error.h"
#include "world/object/BuiltinTables.h"
#include "world/object/Instance.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

void DrawSelf(CInstance* instance) {
    if (!instance) return;
    const CSprite* s = Sprite_Data(instance->sprite_index);
    if (!s) return ShowRuntimeError("Trying to draw non-existing sprite.", false);
    // Saved and put back after the draw, so a caller that had its own current instance finds it
    // unchanged.
    CInstance* outer = CurrentInstance;
    CurrentInstance = instance;
    // The frame is rounded down: image_index 2.7 draws frame 2.
    s->SpriteDraw(int32_t(std::floor(instance->image_index)), float(instance->x), float(instance->y),
                  instance->image_xscale, instance->image_yscale, instance->image_angle, instance->image_blend,
                  instance->image_alpha);
    CurrentInstance = outer;
}

void F_DrawSelf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { DrawSelf(self); }

std::span<const BuiltinRow> InstanceDrawBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"draw_self", F_DrawSelf, 0, 1},
    };
    return rows;
}
