// Sprites and backgrounds.
#pragma once

void Sprite_Free();
void Background_Free();

class CSprite;
// The sprite of that index, or null when the index holds none.
CSprite* Sprite_Data(int index);
