#include "sprite/Background_Main.h"

#include <memory>
#include <vector>

#include "graphics/Graphics_Quad.h"

namespace {

std::vector<std::unique_ptr<CBackground>> s_backgrounds;

}  // namespace

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                            float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                            float alpha) const {
    if (pageEntry)
        return GR_TPE_DrawTiled(pageEntry, 0, 0, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop, areaWidth,
                                areaHeight, colour, alpha);
    return GR_Texture_DrawTiled(texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop, areaWidth,
                                areaHeight, colour, alpha);
}

bool CBackground::DrawPart(float left, float top, float partWidth, float partHeight, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) const {
    if (pageEntry)
        return GR_TPE_DrawPart(pageEntry, left, top, partWidth, partHeight, x, y, xscale, yscale, 0, colour, alpha);
    return GR_Texture_DrawPart(texture, left, top, partWidth, partHeight, x, y, xscale, yscale, 0, colour, alpha);
}

// No backgrounds are loaded from the image yet; names come with the loader.
int Background_Find(const char*) { return -1; }
bool Background_Exists(int32_t index) { return Background_Data(index) != nullptr; }
CBackground* Background_Data(int32_t index) {
    if (index < 0 || size_t(index) >= s_backgrounds.size()) return nullptr;
    return s_backgrounds[size_t(index)].get();
}

int32_t Background_NewSlot() {
    s_backgrounds.push_back(std::make_unique<CBackground>());
    return int32_t(s_backgrounds.size() - 1);
}

void Background_Free() { s_backgrounds.clear(); }

void Background_InitTextures() {}
