// The sprite drawing built-ins and the typed entries compiled scripts call.
#pragma once
#include <cstdint>

class CInstance;

void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y);
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, float alpha);
void DrawSelf(CInstance* instance);

// Enters draw_sprite, its forms and draw_self into the registry.
void InitSpriteDrawFunctions();
