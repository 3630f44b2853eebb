#include "sprite/Sprite_Main.h"

#include <memory>
#include <vector>

#include "sprite/Sprite_Class.h"

namespace {

// Slots by sprite index; an empty slot holds null.
std::vector<std::unique_ptr<CSprite>> g_Sprites;

}  // namespace

// No sprite names are loaded until the sprite chunk is read.
int Sprite_Find(const char* name) { return -1; }

void Sprite_Init() { g_Sprites.clear(); }

void Sprite_Free() { g_Sprites.clear(); }

void Sprite_InitTextures() {}

CSprite* Sprite_Data(int index) {
    if (index < 0 || (size_t)index >= g_Sprites.size()) return nullptr;
    return g_Sprites[(size_t)index].get();
}

bool Sprite_Exists(int index) { return Sprite_Data(index) != nullptr; }

int Sprite_Count() { return (int)g_Sprites.size(); }

int Sprite_CreateEmpty() {
    g_Sprites.push_back(std::make_unique<CSprite>());
    return (int)g_Sprites.size() - 1;
}

bool Sprite_Delete(int index) {
    if (!Sprite_Exists(index)) return false;
    g_Sprites[(size_t)index].reset();
    return true;
}
