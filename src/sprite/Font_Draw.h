// Text layout and drawing in the current font with the current alignment:
// the back ends of draw_set_font, the alignments, string_width/height and
// the draw_text family.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CFontKV;

// The lines of a laid-out text: each a 0-terminated run inside one buffer.
struct TStringList {
    std::u16string buffer;
    std::vector<size_t> starts;
    int32_t Count() const { return int32_t(starts.size()); }
    const char16_t* Line(int32_t i) const { return buffer.data() + starts[size_t(i)]; }
    void Clear() {
        buffer.clear();
        starts.clear();
    }
};

// The limit value that also means "no limit".
constexpr int32_t TEXT_NO_LIMIT = 10000000;

void GR_Text_SetFont(int32_t index);
void GR_Text_SetHalign(int32_t value);
void GR_Text_SetValign(int32_t value);
int32_t GR_Text_GetHalign();
int32_t GR_Text_GetValign();
void GR_Text_Reset();
void GR_Text_Shutdown();
void GR_Text_CreateDefaultFont();
// The font measuring and drawing use now.
CFontKV* GR_Text_DrawingFont();

void GR_Text_Layout(const char* text, int32_t width, TStringList* list);
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t width);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width);
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                             float yscale, float angle);
void GR_Text_DrawColor(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1,
                       uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformedColor(float x, float y, const char* text, int32_t separation, int32_t width,
                                  float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                  uint32_t c4, float alpha);
