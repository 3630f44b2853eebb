// The sprite and background resource rows, script execution by index, and
// the texture prefetch and flush built-ins.

#include <algorithm>
#include <new>

#include "base/Console.h"
#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/Script_Main.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "sprite/Background_Main.h"
#include "sprite/BuiltinTables.h"
#include "sprite/Function_ResourceRows.h"
#include "sprite/Function_SpriteResource.h"
#include "sprite/SpriteHooks.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// The instances that show the sprite get their bounding boxes again.
void RefreshShowing(int32_t sprite) {
    if (g_SpriteHooks.refreshShowing) g_SpriteHooks.refreshShowing(sprite);
}

// At most this many values reach a script through script_execute: the index
// and 15 arguments.
constexpr int SCRIPT_EXECUTE_MAX_VALUES = 16;

// ---- Texture prefetch and flush ----

enum class TextureAction { Prefetch, Flush };

// The texture of a handle: the id itself, or the id a page entry holds.
void ApplyToTexture(int64_t handle, TextureAction action) {
    if (handle < 0) return;
    int32_t id = -1;
    if (GR_Texture_HandleIsId(handle)) {
        id = int32_t(handle);
    } else if (const TexturePageEntry* entry = GR_Texture_PageEntryFromHandle(handle)) {
        id = entry->textureId;
    }
    GR_DeviceTexture* texture = GR_Texture_Get(id);
    if (!texture) return;
    if (action == TextureAction::Prefetch) GR_D3D_PrefetchTexture(texture);
    else GR_D3D_FlushTexture(texture);
}

void ApplyToFrames(const CSprite& sprite, TextureAction action) {
    for (int32_t frame = 0; frame < sprite.frameCount; ++frame) ApplyToTexture(sprite.GetTexture(frame), action);
}

const char* PrefixOf(TextureAction action, bool multi) {
    if (action == TextureAction::Prefetch) return multi ? "sprite_prefetch_multi" : "sprite_prefetch";
    return multi ? "sprite_flush_multi" : "sprite_flush";
}

// The bitmap sprite of index, or null after printing why not; *vector tells
// whether it was a vector sprite.
const CSprite* BitmapSprite(const char* prefix, int32_t index, bool* vector) {
    *vector = false;
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite) {
        g_ReleaseConsole->Output("%s: Sprite id %d not found\n", prefix, index);
        return nullptr;
    }
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        g_ReleaseConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", prefix, index);
        *vector = true;
        return nullptr;
    }
    return sprite;
}

// A vector sprite leaves the result at -1.
void SpriteTextures(RValue& result, RValue* args, TextureAction action) {
    SetReal(result, -1);
    bool vector;
    const CSprite* sprite = BitmapSprite(PrefixOf(action, false), ZZGetInt32(args, 0), &vector);
    if (sprite) ApplyToFrames(*sprite, action);
    if (!vector) SetReal(result, 0);
}

// The one row of an array of indices, or null after printing why not.
const RefArrayRow* IndexRow(RValue* args, const char* prefix, const char* what) {
    if (args[0].Kind() != VALUE_ARRAY) {
        g_ReleaseConsole->Output("%s: parameter should be array of %s indices\n", prefix, what);
        return nullptr;
    }
    const RefDynamicArray* array = args[0].arr;
    if (!array || array->rowCount != 1 || !array->rows) {
        g_ReleaseConsole->Output("%s: array parameter invalid\n", prefix);
        return nullptr;
    }
    return &array->rows[0];
}

// Calls visit(index) for each number of the row, printing about the entries
// that are not numbers, until visit answers false; false when it did.
template <typename Visit>
bool EachIndex(const RefArrayRow& row, const char* prefix, Visit visit) {
    for (int32_t i = 0; i < row.length; ++i) {
        const RValue& entry = row.items[i];
        if (entry.Kind() != VALUE_REAL) {
            g_ReleaseConsole->Output("%s: array entry %d has wrong type\n", prefix, i);
            continue;
        }
        if (!visit(int32_t(entry.val))) return false;
    }
    return true;
}

// A vector sprite stops the walk and leaves the result at -1.
void SpriteTexturesMulti(RValue& result, RValue* args, TextureAction action) {
    SetReal(result, -1);
    const char* prefix = PrefixOf(action, true);
    const RefArrayRow* row = IndexRow(args, prefix, "sprite");
    if (!row) return;
    const bool whole = EachIndex(*row, prefix, [&](int32_t index) {
        bool vector;
        if (const CSprite* sprite = BitmapSprite(prefix, index, &vector)) ApplyToFrames(*sprite, action);
        return !vector;
    });
    if (whole) SetReal(result, 0);
}

void F_SpritePrefetch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SpriteTextures(result, args, TextureAction::Prefetch);
}
void F_SpriteFlush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SpriteTextures(result, args, TextureAction::Flush);
}
void F_SpritePrefetchMulti(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SpriteTexturesMulti(result, args, TextureAction::Prefetch);
}
void F_SpriteFlushMulti(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SpriteTexturesMulti(result, args, TextureAction::Flush);
}

// background_flush shares this routine: both make the texture resident.
void F_BackgroundPrefetch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    int32_t index = ZZGetInt32(args, 0);
    const CBackground* background = Background_Data(index);
    if (!background) g_ReleaseConsole->Output("background_prefetch: Background id %d not found\n", index);
    else ApplyToTexture(background->GetTexture(), TextureAction::Prefetch);
    SetReal(result, 0);
}

void F_BackgroundPrefetchMulti(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    constexpr const char* prefix = "background_prefetch_multi";
    SetReal(result, -1);
    const RefArrayRow* row = IndexRow(args, prefix, "sprite");
    if (!row) return;
    EachIndex(*row, prefix, [](int32_t index) {
        if (const CBackground* background = Background_Data(index))
            ApplyToTexture(background->GetTexture(), TextureAction::Prefetch);
        else g_ReleaseConsole->Output("%s: Background id %d not found\n", prefix, index);
        return true;
    });
    SetReal(result, 0);
}

// ---- Sprite playback speed and collision shape ----

CSprite* SpriteArg(RValue* args) { return Sprite_Data(ZZGetInt32(args, 0)); }

// The sprite of argument 0, or null after printing that there is none.
CSprite* ReportedSprite(RValue* args) {
    CSprite* sprite = SpriteArg(args);
    if (!sprite) g_ReleaseConsole->Output("Sprite id %d not found\n", ZZGetInt32(args, 0));
    return sprite;
}

void F_SpriteSetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CSprite* sprite = ReportedSprite(args)) {
        sprite->playbackSpeed = ZZGetFloat(args, 1);
        sprite->playbackSpeedType = ZZGetInt32(args, 2);
    }
}

void F_SpriteGetSpeedType(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CSprite* sprite = ReportedSprite(args);
    SetReal(result, sprite ? sprite->playbackSpeedType : -1);
}

void F_SpriteGetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CSprite* sprite = ReportedSprite(args);
    SetReal(result, sprite ? sprite->playbackSpeed : -1);
}

void F_SpriteSetOffset(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CSprite* sprite = SpriteArg(args);
    if (!sprite) return;
    sprite->xorigin = ZZGetInt32(args, 1);
    sprite->yorigin = ZZGetInt32(args, 2);
    // The culling radius is measured from the origin.
    sprite->ComputeCullRadius();
    RefreshShowing(sprite->index);
}

void F_SpriteSetBBoxMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CSprite* sprite = SpriteArg(args);
    if (!sprite) return;
    sprite->SetBBoxMode(ZZGetInt32(args, 1));
    RefreshShowing(sprite->index);
}

void F_SpriteSetBBox(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CSprite* sprite = SpriteArg(args);
    if (!sprite) return;
    sprite->SetBBox(ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4));
    RefreshShowing(sprite->index);
}

void F_SpriteSetPrecise(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CSprite* sprite = SpriteArg(args);
    if (!sprite) return;
    bool precise = ZZGetInt32(args, 1) > 0;
    bool hasMasks = sprite->masksPresent || !sprite->masks.empty() || sprite->storedMaskCount > 0;
    if (precise && sprite->type != SPRITE_TYPE_BITMAP && !hasMasks) {
        ShowRuntimeError(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated",
            false);
        return;
    }
    sprite->SetPrecise(precise);
    RefreshShowing(sprite->index);
}

// Three cache-size setters and sprite_get_tpe: nothing to do.
void F_ResourceNothing(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, 0);
}

// ---- Scripts by index ----

// Argument 0 as a script index; a real (what scripts pass) is read directly.
int ScriptIndexArg(RValue* args) {
    const RValue& a = args[0];
    if (a.Kind() == VALUE_REAL && a.val >= 0 && a.val < 2147483648.0) return int(a.val);
    return ZZGetInt32(args, 0);
}

// script_execute with arguments to copy, or an index to convert or report.
[[gnu::noinline]] void ScriptExecuteInGeneral(RValue& result, CInstance* self, CInstance* other, int argc,
                                              RValue* args) {
    // Script-object values are not callable in this runtime, so argument 0 is
    // always a script index.
    const int index = argc >= 1 ? ScriptIndexArg(args) : -1;
    if (argc < 1 || !Script_Exists(index)) {
        ShowRuntimeError("Trying to execute non-existing script.", false);
        return;
    }
    const int n = std::min(argc, SCRIPT_EXECUTE_MAX_VALUES) - 1;
    // Raw storage, so that only the copies made are constructed and released.
    alignas(RValue) unsigned char storage[sizeof(RValue) * (SCRIPT_EXECUTE_MAX_VALUES - 1)];
    auto* copies = reinterpret_cast<RValue*>(storage);
    for (int i = 0; i < n; ++i) new (&copies[i]) RValue(args[i + 1]);
    RefArrayRow arguments{n, copies};
    // The arguments are copies, so the script may write the result in place:
    // the old content is released first, as a temporary would replace it.
    FreeAndClearRValue(result);
    Script_Run(index, self, other, n, &result, &arguments);
    for (int i = 0; i < n; ++i) copies[i].~RValue();
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // An index number alone (as compiled code mostly calls it): nothing to
    // copy or convert.
    if (argc == 1 && args[0].Kind() == VALUE_REAL && args[0].val >= 0 && args[0].val < 2147483648.0 &&
        Script_RunClearingResult(int(args[0].val), self, other, result))
        return;
    ScriptExecuteInGeneral(result, self, other, argc, args);
}

}  // namespace

void ResourceResultText(RValue& result, const char* text) {
    FreeRValue(result);
    result = RValue::String(text ? text : "");
}

void ResourceResultBool(RValue& result, bool value) { SetReal(result, value ? 1 : 0); }

std::span<const BuiltinRow> ResourceBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"sprite_set_cache_size", F_ResourceNothing, 2, 0},
        {"sprite_set_cache_size_ext", F_ResourceNothing, 3, 0},
        {"font_set_cache_size", F_ResourceNothing, 2, 0},
        {"sprite_get_tpe", F_ResourceNothing, 2, 0},
        {"sprite_set_offset", F_SpriteSetOffset, 3, 1},
        {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, 1},
        {"sprite_set_bbox", F_SpriteSetBBox, 5, 1},
        {"sprite_set_precise", F_SpriteSetPrecise, 2, 1},
        {"sprite_prefetch", F_SpritePrefetch, 1, 1},
        {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1, 1},
        {"sprite_flush", F_SpriteFlush, 1, 1},
        {"sprite_flush_multi", F_SpriteFlushMulti, 1, 1},
        {"sprite_set_speed", F_SpriteSetSpeed, 3, 1, BuiltinWhen::Version2},
        {"sprite_get_speed_type", F_SpriteGetSpeedType, 1, 1, BuiltinWhen::Version2},
        {"sprite_get_speed", F_SpriteGetSpeed, 1, 1, BuiltinWhen::Version2},
        {"background_prefetch", F_BackgroundPrefetch, 1, 1},
        {"background_prefetch_multi", F_BackgroundPrefetchMulti, 1, 1},
        {"background_flush", F_BackgroundPrefetch, 1, 1},
        {"background_flush_multi", F_BackgroundPrefetchMulti, 1, 1},
        {"script_execute", F_ScriptExecute, -1, 0},
    };
    return rows;
}
