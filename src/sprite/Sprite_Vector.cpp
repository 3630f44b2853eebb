// Vector sprites: shapes read from a vector payload.
#include "sprite/Sprite_Class.h"

bool CSprite::LoadVectorFile(const char*, int32_t, int32_t) { return false; }
