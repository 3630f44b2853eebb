// Sprites and backgrounds.
#pragma once

void Sprite_Free();
void Background_Free();
