#include "sprite/Background_Main.h"

#include <memory>
#include <vector>

namespace {

// Backgrounds made at run time; the game image's come with its loader.
std::vector<std::unique_ptr<CBackground>> g_Backgrounds;

}  // namespace

int Background_Find(const char* name) { return -1; }
bool Background_Exists(int32_t index) {
    return index >= 0 && (size_t)index < g_Backgrounds.size() && g_Backgrounds[(size_t)index];
}
CBackground* Background_Data(int32_t index) {
    return Background_Exists(index) ? g_Backgrounds[(size_t)index].get() : nullptr;
}
void Background_Free() { g_Backgrounds.clear(); }

int32_t Background_CreateEmpty() {
    g_Backgrounds.push_back(std::make_unique<CBackground>());
    return (int32_t)g_Backgrounds.size() - 1;
}

void Background_InitTextures() {}
