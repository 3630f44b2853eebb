// The sprite and background resource built-ins. Sprite flags are read as an
// integer above 0, background flags with the bool getter; the older forms of
// the grab-and-add built-ins read their missing arguments as 0.
#include "sprite/Function_SpriteResource.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/TBitmap.h"
#include "sprite/Background_Main.h"
#include "sprite/BuiltinTables.h"
#include "sprite/Function_ResourceRows.h"
#include "sprite/SpriteHooks.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// Implements the script functions that query, load, grab, copy, save and delete sprites and
// backgrounds. A call arrives as an argument array; the function turns an index into an object
// through Sprite_Data or Background_Data, lets that object or the resource module do the work, and
// writes a number or text to result where it has one to give. The helpers in the unnamed namespace
// hold the shared argument reading, type refusals and screen grabs. Several functions serve two
// argument layouts and tell them apart by argc, so the counts in the table at the end and the argc
// tests have to agree. Sprites live in a store shared by all these calls, and several edits end by
// telling a hook which index changed.
CSprite* SpriteArg(RValue* args) { return Sprite_Data(ZZGetInt32(args, 0)); }
// Negative numbers count as false: -1 and 0 give false, 2 gives true. A missing argument reads as
// 0 and so is false as well.
bool Flag(int argc, RValue* args, int i) { return ArgInt32(argc, args, i) > 0; }
// The count is tested first because ZZGetBool is not told argc and would otherwise read past the
// arguments. Missing means false, so callers that want a missing preload flag to mean true test
// argc themselves.
bool BoolArg(int argc, RValue* args, int i) { return i < argc && ZZGetBool(args, i); }

// The hook is optional, so it is tested before the call. It gets the index, not the object, and is
// called after the edit is finished.
void RefreshShowing(int32_t sprite) {
    if (g_SpriteHooks.refreshShowing) g_SpriteHooks.refreshShowing(sprite);
}

// The number a query reads of an existing sprite, -1 when there is none.
template <typename Read>
void SpriteQuery(RValue& result, RValue* args, Read read) {
    // read runs only on a sprite that was found, so the small lambdas below need no null test.
    // Their results are widened to double, which lets one template serve counts, sizes and flags.
    const CSprite* sprite = SpriteArg(args);
    SetReal(result, sprite ? double(read(*sprite)) : -1.0);
}

// Returns nothing, which lets the void built-ins write "return Error(...)". It does not end the
// built-in by itself: a caller that has to stop must return, and one that owes a result still has
// to write it.
void Error(const char* message) { ShowRuntimeError(message, false); }

// "<function>: not supported for <vector|skeleton based> sprites - <role>
// sprite is a <vector|skeleton> sprite", the checks in the order the
// two-sprite built-ins make them; true when one was reported.
bool RefusesPair(const char* function, const CSprite* destination, const CSprite* source) {
    // One refusal rule: the sprite to look at, the type that is refused, and the message tail that
    // names its role.
    struct Check {
        const CSprite* sprite;
        int32_t type;
        const char* text;
    };
    // The order decides which message appears when both sprites are refused. A skeleton
    // destination with a vector source reports the source, since both vector checks come before
    // the skeleton ones.
    const Check checks[] = {
        {destination, SPRITE_TYPE_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, SPRITE_TYPE_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, SPRITE_TYPE_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, SPRITE_TYPE_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Check& check : checks) {
        // A null sprite is skipped rather than reported, so the callers can run this before their
        // own existence test.
        if (!check.sprite || check.sprite->type != check.type) continue;
        // The longest tail has 82 characters, and "sprite_assign: " adds 15, so 97 plus the
        // terminator fits. snprintf would cut a longer function name short instead of overrunning
        // the buffer.
        char text[160];
        std::snprintf(text, sizeof text, "%s: %s", function, check.text);
        Error(text);
        return true;
    }
    // False means that no refusal applied, not that both sprites exist.
    return false;
}

// The grabbed rectangle (x, y, width, height from argument `first`) of the
// screen, or of the surface named by argument first - 1.
std::unique_ptr<TBitmap> GrabScreen(int argc, RValue* args, int first) {
    // Takes ownership of the raw bitmap, so it is freed when the calling built-in returns. Callers
    // lend it on with get(), and the result can be null when nothing was grabbed.
    return std::unique_ptr<TBitmap>(GR_GrabScreenBitmap(ArgInt32(argc, args, first), ArgInt32(argc, args, first + 1),
                                                        ArgInt32(argc, args, first + 2),
                                                        ArgInt32(argc, args, first + 3)));
}
// first must be at least 1, as the surface is read just before the rectangle. With first = 1 the
// surface is argument 0 and the rectangle 1 to 4; with first = 2 they are argument 1 and 2 to 5,
// leaving argument 0 for the sprite.
std::unique_ptr<TBitmap> GrabSurface(int argc, RValue* args, int first) {
    return std::unique_ptr<TBitmap>(GR_Surface_GrabBitmap(
        ArgInt32(argc, args, first - 1), ArgInt32(argc, args, first), ArgInt32(argc, args, first + 1),
        ArgInt32(argc, args, first + 2), ArgInt32(argc, args, first + 3)));
}

// Arguments after the rectangle of a create-from-grab built-in.
struct GrabbedSprite {
    // The order of these fields matters: ReadGrabbedSprite fills them by position, and swapping
    // two flags would still compile.
    bool precise, transparent, smooth, preload, keepAlpha;
    int32_t xorigin, yorigin;
};

// at: the first argument after the rectangle; the short (current) form has
// remove background, smooth, x and y origin there.
GrabbedSprite ReadGrabbedSprite(int argc, RValue* args, int at, bool shortForm, bool shortPreload,
                                bool longKeepAlpha) {
    // The short form has no arguments for precise or preload: precise is fixed to true and preload
    // is chosen by the caller. With at = 4, arguments 4 and 5 are the flags and 6 and 7 the
    // origin, eight arguments in all.
    if (shortForm) {
        // Read once because it sets two fields in opposite ways: removing the background turns
        // keepAlpha off, and leaving the background in turns it on.
        const bool remove = Flag(argc, args, at);
        return {true, remove, Flag(argc, args, at + 1), shortPreload, !remove, ArgInt32(argc, args, at + 2),
                ArgInt32(argc, args, at + 3)};
    }
    // The long form has four flags and then the origin. With at = 4 the flags are 4 to 7 and the
    // origin 8 and 9, which makes ten arguments; with at = 5 everything moves up by one and makes
    // eleven.
    return {Flag(argc, args, at),     Flag(argc, args, at + 1),     Flag(argc, args, at + 2),
            Flag(argc, args, at + 3), longKeepAlpha,                ArgInt32(argc, args, at + 4),
            ArgInt32(argc, args, at + 5)};
}

void CreateSpriteFromGrab(RValue& result, IBitmap* grabbed, const GrabbedSprite& g, int index) {
    // A failed grab leaves the new sprite empty, but its index is still returned, so the script
    // gets a sprite it can query or delete. Sprite_Data is used without a null test because the
    // caller has just created this index.
    if (grabbed)
        Sprite_Data(index)->CreateFromBitmap(grabbed, g.precise, g.transparent, g.smooth, g.preload, g.xorigin,
                                             g.yorigin, g.keepAlpha);
    SetReal(result, index);
}

// sprite_add_from_screen / _surface: a vector or skeleton sprite is refused.
void AddGrabToSprite(int argc, RValue* args, const char* function, IBitmap* grabbed, int flagsAt) {
    CSprite* sprite = SpriteArg(args);
    // No such sprite is a quiet no-op: no error is shown and result is left as it was.
    if (!sprite) return;
    // Both refused types share one message, so a skeleton sprite is also reported as a vector
    // sprite.
    if (sprite->type == SPRITE_TYPE_VECTOR || sprite->type == SPRITE_TYPE_SKELETON) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: not supported with vector sprites", function);
        Error(text);
        return;
    }
    // Tested after the type, so a refused sprite is reported even when the grab failed too.
    if (!grabbed) return;
    const bool remove = Flag(argc, args, flagsAt);
    // The refresh depends on AddFromBitmap reporting success. In the five-argument screen form the
    // flags at 5 and 6 are missing and read as false, so remove is false and the last argument
    // becomes true.
    if (sprite->AddFromBitmap(grabbed, remove, Flag(argc, args, flagsAt + 1), !remove)) RefreshShowing(sprite->index);
}

// Gives null for an index without a background, which the callers test for.
CBackground* BackgroundArg(RValue* args) { return Background_Data(ZZGetInt32(args, 0)); }

template <typename Read>
void BackgroundQuery(RValue& result, RValue* args, Read read) {
    const CBackground* background = BackgroundArg(args);
    SetReal(result, background ? double(read(*background)) : -1.0);
}

}  // namespace

// ---- Sprite queries ----

void F_SpriteExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResourceResultBool(result, SpriteArg(args) != nullptr);
}
void F_SpriteName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Passes the index on without looking up the sprite first, so the answer for an unknown index
    // is up to Sprite_Name. The table binds this to both sprite_name and sprite_get_name.
    ResourceResultText(result, Sprite_Name(ZZGetInt32(args, 0)));
}
void F_SpriteGetNumber(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.frameCount; });
}
void F_SpriteGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.width; });
}
void F_SpriteGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.height; });
}
void F_SpriteGetTransparent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The flag queries have three outcomes: 1, 0, and -1 for a missing sprite. A script that
    // treats any non-zero answer as true would take a missing sprite for a set flag.
    SpriteQuery(result, args, [](const CSprite& s) { return s.transparent ? 1 : 0; });
}
void F_SpriteGetSmooth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.smooth ? 1 : 0; });
}
void F_SpriteGetPreload(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.preload ? 1 : 0; });
}
void F_SpriteGetPrecise(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.precise ? 1 : 0; });
}
void F_SpriteGetXOffset(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.xorigin; });
}
void F_SpriteGetYOffset(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.yorigin; });
}
void F_SpriteGetBBoxMode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.bboxMode; });
}
void F_SpriteGetBBoxLeft(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.bboxLeft; });
}
void F_SpriteGetBBoxRight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.bboxRight; });
}
void F_SpriteGetBBoxTop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.bboxTop; });
}
void F_SpriteGetBBoxBottom(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SpriteQuery(result, args, [](const CSprite& s) { return s.bboxBottom; });
}

// ---- Sprites from files ----

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = ArgString(argc, args, 0);
    const int32_t frames = ArgInt32(argc, args, 1);
    int index;
    // The long form has flags at 2 to 5 and the origin at 6 and 7. Any count below 8 takes the
    // short layout, where the flags are at 2 and 3 and the origin at 4 and 5.
    if (argc >= 8) {
        index = Sprite_Add(name, frames, Flag(argc, args, 2), Flag(argc, args, 3), Flag(argc, args, 4),
                           Flag(argc, args, 5), ArgInt32(argc, args, 6), ArgInt32(argc, args, 7));
    } else {
        // The first and last of the four flags have no argument in the short form and are fixed to
        // false.
        index = Sprite_Add(name, frames, false, Flag(argc, args, 2), Flag(argc, args, 3), false,
                           ArgInt32(argc, args, 4), ArgInt32(argc, args, 5));
    }
    SetReal(result, index);
}

void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = ArgInt32(argc, args, 0);
    // Unlike sprite_add, the count has to match exactly. A missing sprite or any count other than
    // 7 or 9 gives -1 before a file is touched.
    if (!Sprite_Exists(index) || (argc != 7 && argc != 9)) {
        SetReal(result, -1);
        return;
    }
    const char* name = ArgString(argc, args, 1);
    const int32_t frames = ArgInt32(argc, args, 2);
    bool loaded;
    if (argc == 9) {
        loaded = Sprite_Replace(index, name, frames, Flag(argc, args, 3), Flag(argc, args, 4), Flag(argc, args, 5),
                                Flag(argc, args, 6), ArgInt32(argc, args, 7), ArgInt32(argc, args, 8));
    } else {
        // The two flags without an argument are fixed to true here, while F_SpriteAdd passes false
        // in the same places, so the two short forms are not interchangeable.
        loaded = Sprite_Replace(index, name, frames, true, Flag(argc, args, 3), Flag(argc, args, 4), true,
                                ArgInt32(argc, args, 5), ArgInt32(argc, args, 6));
    }
    // Runs whether or not the load worked. The outcome then goes back as a boolean, which keeps a
    // failed load apart from the -1 of the early exit.
    RefreshShowing(index);
    ResourceResultBool(result, loaded);
}

void F_SpriteAddAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Argument 3 goes through the bool getter, whereas the other sprite flags in these functions
    // are read with Flag.
    SetReal(result, Sprite_AddAlpha(ArgString(argc, args, 0), ArgInt32(argc, args, 1), Flag(argc, args, 2),
                                    BoolArg(argc, args, 3), ArgInt32(argc, args, 4), ArgInt32(argc, args, 5)));
}

void F_SpriteReplaceAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = ArgInt32(argc, args, 0);
    // The index comes first, so everything sits one place later than in F_SpriteAddAlpha: name at
    // 1, frame count at 2, flags at 3 and 4, origin at 5 and 6.
    if (Sprite_Exists(index)) {
        Sprite_ReplaceAlpha(index, ArgString(argc, args, 1), ArgInt32(argc, args, 2), Flag(argc, args, 3),
                            Flag(argc, args, 4), ArgInt32(argc, args, 5), ArgInt32(argc, args, 6));
        RefreshShowing(index);
    }
    SetReal(result, -1);
}

// ---- Sprites from the screen and surfaces ----

void F_SpriteCreateFromScreen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Ten arguments select the long form and fewer the short one. In the short form preload is
    // true; in the long form keepAlpha is false.
    const GrabbedSprite g = ReadGrabbedSprite(argc, args, 4, argc < 10, true, false);
    // The index is taken before the grab, so the script gets a valid sprite index even when the
    // grab returns nothing.
    const int index = Sprite_CreateEmpty();
    std::unique_ptr<TBitmap> grabbed = GrabScreen(argc, args, 0);
    CreateSpriteFromGrab(result, grabbed.get(), g, index);
}

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The surface at argument 0 moves the rectangle to 1 to 4 and the flags to 5, and raises the
    // long form to eleven arguments. The two fixed values are the reverse of the screen version:
    // preload is false in the short form, and keepAlpha is true in the long one.
    const GrabbedSprite g = ReadGrabbedSprite(argc, args, 5, argc < 11, false, true);
    const int index = Sprite_CreateEmpty();
    std::unique_ptr<TBitmap> grabbed = GrabSurface(argc, args, 1);
    CreateSpriteFromGrab(result, grabbed.get(), g, index);
}

void F_SpriteAddFromScreen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The screen is grabbed only for an existing sprite, which spares a pointless read-back.
    // AddGrabToSprite looks the sprite up again and leaves quietly when there is none. The
    // rectangle is 1 to 4, so the flags start at 5.
    std::unique_ptr<TBitmap> grabbed = SpriteArg(args) ? GrabScreen(argc, args, 1) : nullptr;
    AddGrabToSprite(argc, args, "sprite_add_from_screen", grabbed.get(), 5);
}

void F_SpriteAddFromSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The sprite is argument 0 and the surface 1, so the rectangle starts at 2 and the flags at 6.
    std::unique_ptr<TBitmap> grabbed = SpriteArg(args) ? GrabSurface(argc, args, 2) : nullptr;
    AddGrabToSprite(argc, args, "sprite_add_from_surface", grabbed.get(), 6);
}

// ---- Copies, merges, alpha, masks ----

void F_SpriteSetAlphaFromSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CSprite* sprite = SpriteArg(args);
    const CSprite* source = Sprite_Data(ArgInt32(argc, args, 1));
    // The type tests come before the existence test, so an unsupported sprite is reported even
    // when the other one is missing. Anything but a bitmap is refused, and the message says vector
    // for skeleton sprites too.
    if (sprite && sprite->type != SPRITE_TYPE_BITMAP)
        return Error("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
                     "sprite");
    if (source && source->type != SPRITE_TYPE_BITMAP)
        return Error("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                     "transparency from is a vector sprite");
    // A missing sprite on either side makes the call do nothing, without an error.
    if (sprite && source) sprite->SetAlphaFromSprite(*source);
}

void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = SpriteArg(args);
    // A missing sprite is answered with -1 and no message. The type refusals below show an error
    // and write no result.
    if (!sprite) return SetReal(result, -1);
    if (sprite->type == SPRITE_TYPE_VECTOR) return Error("sprite_duplicate: not supported for vector sprites");
    if (sprite->type == SPRITE_TYPE_SKELETON)
        return Error("sprite_duplicate: not supported for skeleton based sprites");
    SetReal(result, Sprite_Duplicate(ZZGetInt32(args, 0)));
}

void F_SpriteAssign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t destination = ArgInt32(argc, args, 0), source = ArgInt32(argc, args, 1);
    // Runs before the existence test and accepts null pointers, so a vector destination with a
    // missing source is reported as a vector sprite, not as missing.
    if (RefusesPair("sprite_assign", Sprite_Data(destination), Sprite_Data(source))) return;
    if (!Sprite_Exists(destination) || !Sprite_Exists(source))
        return Error("Cannot assign to or from non-existing sprite");
    // Both sprites are known to exist here, so this message stands for a copy that failed for
    // another reason.
    if (!Sprite_Assign(destination, source)) return Error("Error assigning a sprite.");
    RefreshShowing(destination);
}

void F_SpriteMerge(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CSprite* destination = Sprite_Data(ArgInt32(argc, args, 0));
    const CSprite* source = Sprite_Data(ArgInt32(argc, args, 1));
    if (RefusesPair("sprite_merge", destination, source)) return;
    // Has to stay ahead of Merge, which dereferences both pointers; RefusesPair lets null through.
    if (!destination || !source) return Error("Cannot merge to or from non-existing sprite");
    destination->Merge(*source);
    // The destination alone is refreshed, as the source is const and keeps its contents.
    RefreshShowing(destination->index);
}

void F_SpriteDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // Separates a missing sprite, -1, from a delete that was tried, whose outcome is returned as a
    // boolean.
    if (!Sprite_Exists(index)) return SetReal(result, -1);
    ResourceResultBool(result, Sprite_Delete(index));
}

void F_SpriteCollisionMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CSprite* sprite = SpriteArg(args);
    if (!sprite) return;
    if (sprite->type != SPRITE_TYPE_BITMAP) return Error("sprite_collision_mask: not supported for vector sprites");
    // Leaves before precise is set, so a sprite without frames keeps its old setting.
    if (sprite->frameCount <= 0) return;
    sprite->precise = true;
    // Arguments 3 to 6 go into the box in the order the script gave them; they are neither sorted
    // nor clamped here.
    const PixelBox box{ArgInt32(argc, args, 3), ArgInt32(argc, args, 4), ArgInt32(argc, args, 5),
                       ArgInt32(argc, args, 6)};
    // Uses the rest of the nine arguments: the flag at 1, the number at 2, and the last two at 7
    // and 8. The refresh comes after the mask is built, so the hook sees the finished sprite.
    sprite->BuildCollisionMask(Flag(argc, args, 1), ArgInt32(argc, args, 2), box, ArgInt32(argc, args, 7),
                               ArgInt32(argc, args, 8));
    RefreshShowing(sprite->index);
}

// ---- Saving ----

void F_SpriteSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CSprite* sprite = SpriteArg(args);
    if (!sprite) return;
    // A wrong sprite type is a runtime error, whereas a save that fails is only written to the
    // console, so the script carries on.
    if (sprite->type != SPRITE_TYPE_BITMAP) return Error("sprite_save: not supported for vector sprites");
    // The frame is not reduced: -1 is no frame here.
    if (!sprite->SaveFrame(ArgInt32(argc, args, 1), ArgString(argc, args, 2)))
        g_ReleaseConsole->Output("sprite_save() failed - no bitmap data available\n");
}

void F_SpriteSaveStrip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CSprite* sprite = SpriteArg(args);
    if (!sprite) return;
    if (sprite->type != SPRITE_TYPE_BITMAP) return Error("sprite_save_strip: not supported for vector sprites");
    // The strip has no frame argument, so the file name is argument 1 here and not 2 as in
    // sprite_save.
    if (!sprite->SaveStrip(ArgString(argc, args, 1)))
        g_ReleaseConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
}

// Stands in for four names in the table that are registered but do nothing. It reads no arguments,
// so the differing counts of those rows do not matter.
void F_ResourceUnsupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_ReleaseConsole->Output("unsupported function");
    SetReal(result, -1);
}

// ---- Background queries ----

void F_BackgroundExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResourceResultBool(result, BackgroundArg(args) != nullptr);
}
void F_BackgroundName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResourceResultText(result, Background_Name(ZZGetInt32(args, 0)));
}
void F_BackgroundGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    BackgroundQuery(result, args, [](const CBackground& b) { return b.GetWidth(); });
}
void F_BackgroundGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    BackgroundQuery(result, args, [](const CBackground& b) { return b.GetHeight(); });
}
void F_BackgroundGetTransparent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // As with the sprite flags, a missing background gives -1, which is neither 1 nor 0.
    BackgroundQuery(result, args, [](const CBackground& b) { return b.GetTransparent() ? 1 : 0; });
}
void F_BackgroundGetSmooth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    BackgroundQuery(result, args, [](const CBackground& b) { return b.GetSmooth() ? 1 : 0; });
}
void F_BackgroundGetPreload(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    BackgroundQuery(result, args, [](const CBackground& b) { return b.GetPreload() ? 1 : 0; });
}

// ---- Background operations ----

void F_BackgroundAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A missing preload has to mean true, but BoolArg gives false for a missing argument, hence
    // the test of argc. With three arguments preload is true; with four, argument 3 decides.
    const bool preload = argc >= 4 ? BoolArg(argc, args, 3) : true;
    SetReal(result,
            Background_Add(ArgString(argc, args, 0), BoolArg(argc, args, 1), BoolArg(argc, args, 2), preload));
}

void F_BackgroundAddAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, Background_AddAlpha(ArgString(argc, args, 0), BoolArg(argc, args, 1)));
}

void F_BackgroundReplace(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = ArgInt32(argc, args, 0);
    // A missing background shows an error and returns 0, unlike sprite_replace, which returns -1
    // without a message.
    if (!Background_Exists(index)) {
        Error("Trying to replace non-existing background.");
        return SetReal(result, 0);
    }
    // One place later than in F_BackgroundAdd, because the index takes argument 0.
    const bool preload = argc >= 5 ? BoolArg(argc, args, 4) : true;
    ResourceResultBool(result, Background_Replace(index, ArgString(argc, args, 1), BoolArg(argc, args, 2),
                                                  BoolArg(argc, args, 3), preload));
}

void F_BackgroundReplaceAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = ArgInt32(argc, args, 0);
    if (!Background_Exists(index)) {
        Error("Trying to replace non-existing background.");
        return SetReal(result, 0);
    }
    ResourceResultBool(result, Background_ReplaceAlpha(index, ArgString(argc, args, 1), BoolArg(argc, args, 2)));
}

void F_BackgroundCreateColour(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool preload = argc >= 4 ? BoolArg(argc, args, 3) : true;
    const int32_t index = Background_CreateEmpty();
    // The background was created one line above, so the lookup is not tested for null. The cast
    // keeps the bits of the colour: -1 becomes 0xFFFFFFFF.
    Background_Data(index)->CreateColour(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1),
                                         uint32_t(ArgInt32(argc, args, 2)), preload);
    SetReal(result, index);
}

void F_BackgroundCreateGradient(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool preload = argc >= 6 ? BoolArg(argc, args, 5) : true;
    const int32_t index = Background_CreateEmpty();
    // Arguments 2 and 3 are the two colours, cast as in F_BackgroundCreateColour; argument 4 stays
    // signed, and 5 is the optional preload.
    Background_Data(index)->CreateGradient(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1),
                                           uint32_t(ArgInt32(argc, args, 2)), uint32_t(ArgInt32(argc, args, 3)),
                                           ArgInt32(argc, args, 4), preload);
    SetReal(result, index);
}

void F_BackgroundCreateFromScreen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Background_CreateEmpty();
    // Written before the count is checked, so a call with a count other than 6 or 7 still returns
    // the index of an empty background.
    SetReal(result, index);
    if (argc != 6 && argc != 7) return;
    std::unique_ptr<TBitmap> grabbed = GrabScreen(argc, args, 0);
    const bool transparent = BoolArg(argc, args, 4), smooth = BoolArg(argc, args, 5);
    // Six arguments fix preload to false and derive the last value from transparent: with
    // transparent true it is false. Seven arguments take preload from argument 6 and fix the last
    // value to false.
    if (argc == 6) Background_Data(index)->CreateFromBitmap(grabbed.get(), transparent, smooth, false, !transparent);
    else Background_Data(index)->CreateFromBitmap(grabbed.get(), transparent, smooth, BoolArg(argc, args, 6), false);
}

void F_BackgroundCreateFromSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Background_CreateEmpty();
    // The surface is argument 0 and the rectangle 1 to 4, which puts the two flags at 5 and 6 and
    // preload at 7.
    std::unique_ptr<TBitmap> grabbed = GrabSurface(argc, args, 1);
    const bool transparent = BoolArg(argc, args, 5), smooth = BoolArg(argc, args, 6);
    // A missing preload means true here, while the six-argument screen form passes false.
    const bool preload = argc >= 8 ? BoolArg(argc, args, 7) : true;
    Background_Data(index)->CreateFromBitmap(grabbed.get(), transparent, smooth, preload, !transparent);
    SetReal(result, index);
}

void F_BackgroundSetAlphaFromBackground(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CBackground* background = BackgroundArg(args);
    const CBackground* source = Background_Data(ArgInt32(argc, args, 1));
    // Does nothing, and shows no error, unless both backgrounds exist.
    if (background && source) background->SetAlphaFrom(*source);
}

void F_BackgroundDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // A failed duplicate gives -1 because 0 could be taken for the index of a background; replace
    // and delete return a yes or no, so they use 0.
    if (!Background_Exists(index)) {
        Error("Trying to duplicate non-existing background.");
        return SetReal(result, -1);
    }
    SetReal(result, Background_Duplicate(index));
}

void F_BackgroundAssign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Has no existence test of its own: any failure Background_Assign reports, whatever the cause,
    // ends in this one message.
    if (!Background_Assign(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1))) Error("Error assigning a background.");
}

void F_BackgroundDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    if (!Background_Exists(index)) {
        Error("Trying to delete non-existing background.");
        return SetReal(result, 0);
    }
    ResourceResultBool(result, Background_Delete(index));
}

void F_BackgroundSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CBackground* background = BackgroundArg(args);
    const char* name = ArgString(argc, args, 1);
    // A missing file name is reported with the same message as a missing background.
    if (!background || !name) return Error("Trying to save non-existing background bitmap.");
    const CBitmap32* bitmap = background->Bitmap();
    // The background exists but may have no bitmap, or one without valid contents; either is a
    // console line rather than an error. The test has to come before the pixels and sizes are read
    // below.
    if (!bitmap || !bitmap->IsValid())
        return g_ReleaseConsole->Output("background_save() failed - no bitmap data available\n");
    Image_SavePixelsPng(name, bitmap->GetPixelData(nullptr), bitmap->GetWidth(), bitmap->GetHeight());
}

std::span<const BuiltinRow> SpriteResourceBuiltinRows() {
    // Static because the returned span only points at the rows; a plain local array would be gone
    // on return. A name listed twice has one row for FormatBelow800 and one for Format800, with
    // different counts. For sprite_add these are 8 and 6, which is what F_SpriteAdd tests through
    // argc >= 8, so a changed count needs a matching change in the function.
    static const BuiltinRow rows[] = {
        {"sprite_name", F_SpriteName, 1, 0},
        {"sprite_exists", F_SpriteExists, 1, 0},
        {"sprite_get_name", F_SpriteName, 1, 0},
        {"sprite_get_number", F_SpriteGetNumber, 1, 0},
        {"sprite_get_width", F_SpriteGetWidth, 1, 0},
        {"sprite_get_height", F_SpriteGetHeight, 1, 0},
        {"sprite_get_transparent", F_SpriteGetTransparent, 1, 0},
        {"sprite_get_smooth", F_SpriteGetSmooth, 1, 0},
        {"sprite_get_preload", F_SpriteGetPreload, 1, 0},
        {"sprite_get_xoffset", F_SpriteGetXOffset, 1, 0},
        {"sprite_get_yoffset", F_SpriteGetYOffset, 1, 0},
        {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1, 0},
        {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1, 0},
        {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1, 0},
        {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1, 0},
        {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1, 0},
        {"sprite_get_precise", F_SpriteGetPrecise, 1, 0},
        {"sprite_collision_mask", F_SpriteCollisionMask, 9, 0},
        {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, 1},
        {"sprite_add", F_SpriteAdd, 8, 1, BuiltinWhen::FormatBelow800},
        {"sprite_add", F_SpriteAdd, 6, 1, BuiltinWhen::Format800},
        {"sprite_create_from_screen", F_SpriteCreateFromScreen, 10, 1, BuiltinWhen::FormatBelow800},
        {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8, 1, BuiltinWhen::Format800},
        {"sprite_add_from_screen", F_SpriteAddFromScreen, 5, 1, BuiltinWhen::FormatBelow800},
        {"sprite_add_from_screen", F_SpriteAddFromScreen, 7, 1, BuiltinWhen::Format800},
        {"sprite_create_from_surface", F_SpriteCreateFromSurface, 11, 1, BuiltinWhen::FormatBelow800},
        {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9, 1, BuiltinWhen::Format800},
        {"sprite_add_from_surface", F_SpriteAddFromSurface, 6, 1, BuiltinWhen::FormatBelow800},
        {"sprite_add_from_surface", F_SpriteAddFromSurface, 8, 1, BuiltinWhen::Format800},
        {"sprite_replace", F_SpriteReplace, 9, 1, BuiltinWhen::FormatBelow800},
        {"sprite_replace", F_SpriteReplace, 7, 1, BuiltinWhen::Format800},
        {"sprite_add_alpha", F_SpriteAddAlpha, 6, 1, BuiltinWhen::FormatBelow800},
        {"sprite_replace_alpha", F_SpriteReplaceAlpha, 7, 1, BuiltinWhen::FormatBelow800},
        {"sprite_add_sprite", F_ResourceUnsupported, 1, 1, BuiltinWhen::Format800},
        {"sprite_replace_sprite", F_ResourceUnsupported, 2, 1, BuiltinWhen::Format800},
        {"sprite_save_strip", F_SpriteSaveStrip, 2, 1, BuiltinWhen::Format800},
        {"sprite_delete", F_SpriteDelete, 1, 1},
        {"sprite_duplicate", F_SpriteDuplicate, 1, 1},
        {"sprite_assign", F_SpriteAssign, 2, 1},
        {"sprite_merge", F_SpriteMerge, 2, 1},
        {"sprite_save", F_SpriteSave, 3, 1},
        {"background_name", F_BackgroundName, 1, 0},
        {"background_exists", F_BackgroundExists, 1, 0},
        {"background_get_name", F_BackgroundName, 1, 0},
        {"background_get_width", F_BackgroundGetWidth, 1, 0},
        {"background_get_height", F_BackgroundGetHeight, 1, 0},
        {"background_get_transparent", F_BackgroundGetTransparent, 1, 0},
        {"background_get_smooth", F_BackgroundGetSmooth, 1, 0},
        {"background_get_preload", F_BackgroundGetPreload, 1, 0},
        {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2, 1},
        {"background_create_color", F_BackgroundCreateColour, 4, 1, BuiltinWhen::FormatBelow800},
        {"background_create_color", F_BackgroundCreateColour, 3, 1, BuiltinWhen::Format800},
        {"background_create_colour", F_BackgroundCreateColour, 4, 1, BuiltinWhen::FormatBelow800},
        {"background_create_colour", F_BackgroundCreateColour, 3, 1, BuiltinWhen::Format800},
        {"background_replace", F_BackgroundReplace, 5, 1, BuiltinWhen::FormatBelow800},
        {"background_replace", F_BackgroundReplace, 4, 1, BuiltinWhen::Format800},
        {"background_create_from_screen", F_BackgroundCreateFromScreen, 7, 1, BuiltinWhen::FormatBelow800},
        {"background_create_from_screen", F_BackgroundCreateFromScreen, 6, 1, BuiltinWhen::Format800},
        {"background_create_from_surface", F_BackgroundCreateFromSurface, 8, 1, BuiltinWhen::FormatBelow800},
        {"background_create_from_surface", F_BackgroundCreateFromSurface, 7, 1, BuiltinWhen::Format800},
        {"background_create_gradient", F_BackgroundCreateGradient, 6, 1, BuiltinWhen::FormatBelow800},
        {"background_create_gradient", F_BackgroundCreateGradient, 5, 1, BuiltinWhen::Format800},
        {"background_add", F_BackgroundAdd, 4, 1, BuiltinWhen::FormatBelow800},
        {"background_add", F_BackgroundAdd, 3, 1, BuiltinWhen::Format800},
        {"background_add_alpha", F_BackgroundAddAlpha, 2, 1, BuiltinWhen::FormatBelow800},
        {"background_replace_alpha", F_BackgroundReplaceAlpha, 3, 1, BuiltinWhen::FormatBelow800},
        {"background_add_background", F_ResourceUnsupported, 1, 1, BuiltinWhen::Format800},
        {"background_replace_background", F_ResourceUnsupported, 2, 1, BuiltinWhen::Format800},
        {"background_delete", F_BackgroundDelete, 1, 1},
        {"background_duplicate", F_BackgroundDuplicate, 1, 1},
        {"background_assign", F_BackgroundAssign, 2, 1},
        {"background_save", F_BackgroundSave, 2, 1},
    };
    return rows;
}
