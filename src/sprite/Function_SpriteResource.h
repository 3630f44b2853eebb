// The sprite and background built-ins that query, make, replace, copy,
// merge, mask, save and delete them.
#pragma once
#include "base/Builtin.h"

#define KVL_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Sprite queries (-1 for a missing sprite, except the name and existence).
KVL_BUILTIN(F_SpriteExists);
KVL_BUILTIN(F_SpriteName);
KVL_BUILTIN(F_SpriteGetNumber);
KVL_BUILTIN(F_SpriteGetWidth);
KVL_BUILTIN(F_SpriteGetHeight);
KVL_BUILTIN(F_SpriteGetTransparent);
KVL_BUILTIN(F_SpriteGetSmooth);
KVL_BUILTIN(F_SpriteGetPreload);
KVL_BUILTIN(F_SpriteGetPrecise);
KVL_BUILTIN(F_SpriteGetXOffset);
KVL_BUILTIN(F_SpriteGetYOffset);
KVL_BUILTIN(F_SpriteGetBBoxMode);
KVL_BUILTIN(F_SpriteGetBBoxLeft);
KVL_BUILTIN(F_SpriteGetBBoxRight);
KVL_BUILTIN(F_SpriteGetBBoxTop);
KVL_BUILTIN(F_SpriteGetBBoxBottom);

// Sprite operations; two-form routines tell the forms apart by argc.
KVL_BUILTIN(F_SpriteAdd);
KVL_BUILTIN(F_SpriteReplace);
KVL_BUILTIN(F_SpriteAddAlpha);
KVL_BUILTIN(F_SpriteReplaceAlpha);
KVL_BUILTIN(F_SpriteCreateFromScreen);
KVL_BUILTIN(F_SpriteCreateFromSurface);
KVL_BUILTIN(F_SpriteAddFromScreen);
KVL_BUILTIN(F_SpriteAddFromSurface);
KVL_BUILTIN(F_SpriteSetAlphaFromSprite);
KVL_BUILTIN(F_SpriteDuplicate);
KVL_BUILTIN(F_SpriteAssign);
KVL_BUILTIN(F_SpriteMerge);
KVL_BUILTIN(F_SpriteDelete);
KVL_BUILTIN(F_SpriteCollisionMask);
KVL_BUILTIN(F_SpriteSave);
KVL_BUILTIN(F_SpriteSaveStrip);
// sprite_add_sprite, sprite_replace_sprite and their background peers.
KVL_BUILTIN(F_ResourceUnsupported);

// Background queries and operations.
KVL_BUILTIN(F_BackgroundExists);
KVL_BUILTIN(F_BackgroundName);
KVL_BUILTIN(F_BackgroundGetWidth);
KVL_BUILTIN(F_BackgroundGetHeight);
KVL_BUILTIN(F_BackgroundGetTransparent);
KVL_BUILTIN(F_BackgroundGetSmooth);
KVL_BUILTIN(F_BackgroundGetPreload);
KVL_BUILTIN(F_BackgroundAdd);
KVL_BUILTIN(F_BackgroundAddAlpha);
KVL_BUILTIN(F_BackgroundReplace);
KVL_BUILTIN(F_BackgroundReplaceAlpha);
KVL_BUILTIN(F_BackgroundCreateColour);
KVL_BUILTIN(F_BackgroundCreateGradient);
KVL_BUILTIN(F_BackgroundCreateFromScreen);
KVL_BUILTIN(F_BackgroundCreateFromSurface);
KVL_BUILTIN(F_BackgroundSetAlphaFromBackground);
KVL_BUILTIN(F_BackgroundDuplicate);
KVL_BUILTIN(F_BackgroundAssign);
KVL_BUILTIN(F_BackgroundDelete);
KVL_BUILTIN(F_BackgroundSave);

#undef KVL_BUILTIN
