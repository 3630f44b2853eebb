// Text drawn on the GL device and read back: a TrueType font through its
// glyph cache against FreeType's own rendering, and a glyph sheet font.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <vector>

#include "support/GLTestDevice.h"
#include "gpu/GpuFixture.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "sprite/Font_Draw.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "imagewriter/ImageWriter.h"
#include "io/LoadSave.h"
#include "sprite/Font_Class.h"
#include "sprite/Font_Main.h"

namespace {

// Draws text through the game's text calls into a small GL target, reads the red channel back and
// compares it with an image worked out separately, either by FreeType or from the glyph rectangles
// of a sheet. The window and device are shared by the suite, while SetUp resets the device, starts
// graphics and fonts and opens the scene for each test. A test picks a font, draws, then calls
// Red(), which flushes before it reads. BestDifference gives the verdict and also reports the move
// that fitted best, so a test can demand exact placement. The font chunk tests build a whole game
// image in memory, which has to outlive the font loaded from it.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kFontFile = "DejaVuSans.ttf";

class FontsOnGL : public ::testing::Test {
protected:
    static constexpr int kWidth = 160, kHeight = 48;

    // A device that could not be opened shows up as null, and the first assertion of SetUp then
    // fails the test before anything uses it.
    static void SetUpTestSuite() { OpenGLTestDevice("fonts", kWidth, kHeight, &s_window, &s_device); }
    static gpu::PresentParameters Parameters() { return GLTestParameters(kWidth, kHeight); }
    void SetUp() override {
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(Parameters()), gpu::kOk);
        StartGraphicsOnDevice(s_device, kWidth, kHeight, WhiteTexture::Leave);
        // With opaque white over the black clear, a pixel's red value is simply the glyph's
        // coverage from 0 to 255, which is what the expected images hold.
        g_DrawAlpha = 255;
        g_DrawColour = 0xFFFFFFFFu;
        Font_Init();
        // Font_Add is given a bare file name below, so the font's folder has to be the bundle
        // directory first.
        LoadSave_SetBundleDirectory(kFontFolder);
        s_device->BeginScene();
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override {
        // Drawing still waiting in the batch belongs to this scene and has to go out before the
        // scene ends.
        GraphicsFlush();
        s_device->EndScene();
        StopGraphicsOnDevice([] {
            Font_Shutdown();
            GR_Text_Shutdown();
        });
    }

    // The red channel of every pixel, row by row.
    std::vector<int> Red() {
        GraphicsFlush();
        std::vector<int> red;
        // Pixels are 0xAARRGGBB. White text on black has equal channels, so one of them is enough.
        for (uint32_t pixel : ReadGLBackBuffer(s_device, kWidth, kHeight)) red.push_back(int((pixel >> 16) & 0xFF));
        return red;
    }

    // The largest difference between two images when the second is moved
    // by at most one pixel each way (the rasteriser's pixel-centre rule).
    static int BestDifference(const std::vector<int>& got, const std::vector<float>& want, int* moveX, int* moveY) {
        // Larger than the 255 two pixels can differ by, so the first move tried always fills moveX
        // and moveY. Later moves must be strictly better: two blank images report (-1, -1), not
        // (0, 0), so a test that expects a zero move also proves that something was drawn.
        int best = 1 << 30;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int worst = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        int sx = x - dx, sy = y - dy;
                        // A move of dx = 1 compares pixel x with the expected pixel x - 1, that
                        // is, the expected image shifted right. Pixels shifted in from beyond the
                        // edge count as black.
                        float w = sx >= 0 && sy >= 0 && sx < kWidth && sy < kHeight ? want[size_t(sy) * kWidth + sx]
                                                                                   : 0.0f;
                        worst = std::max(worst, std::abs(got[size_t(y) * kWidth + x] - int(std::lround(w))));
                    }
                if (worst < best) best = worst, *moveX = dx, *moveY = dy;
            }
        return best;
    }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
};

// What FreeType itself renders for the text, placed as the font's metrics
// say and blended white over black.
std::vector<float> FreeTypeReference(const char* text, int size, int penX, int penY, int width, int height) {
    std::vector<float> image(size_t(width) * height, 0.0f);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    std::string path = std::string(kFontFolder) + "/" + kFontFile;
    EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    // Sizes are in 64ths of a point: 14 becomes 896, which at 96 dpi is 14 * 96 / 72, about 18.7
    // pixels.
    FT_Set_Char_Size(face, 0, size * 64, 96, 96);
    // Glyph bearings are measured from the baseline. The ascender turns them into distances from
    // the top of the line, which is where penY lies.
    const FT_Pos ascender = face->size->metrics.ascender;
    for (const char* c = text; *c; ++c) {
        FT_Load_Char(face, FT_ULong(*c), FT_LOAD_DEFAULT);
        const FT_Glyph_Metrics m = face->glyph->metrics;
        // Adding 63 before the shift rounds 64ths up to whole pixels: 64 gives 1, 65 gives 2.
        const int left = penX + int((m.horiBearingX + 63) >> 6);
        const int top = penY + int((ascender - m.horiBearingY + 63) >> 6);
        const int quadWidth = int((m.width + 63) >> 6);
        // Counted from the top of the line, not of the glyph. With an ascender of 1088 and a
        // bearing and height of 640, the glyph starts 7 pixels down and the quad is 17 high.
        const int quadHeight = int((m.height - m.horiBearingY + ascender + 63) >> 6);
        const int advance = int((face->glyph->advance.x + 63) >> 6);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& b = face->glyph->bitmap;
        for (int r = 0; r < int(b.rows); ++r)
            for (int col = 0; col < int(b.width) && col < quadWidth; ++col) {
                int x = left + col, y = top + r;
                // Rows below the quad are cut off, as are pixels outside the image.
                if (y - penY >= quadHeight || x < 0 || y < 0 || x >= width || y >= height) continue;
                // Rows are pitch bytes apart, which need not equal the bitmap's width.
                float a = b.buffer[r * b.pitch + col] / 255.0f;
                float& d = image[size_t(y) * width + x];
                // Blending instead of overwriting matters where neighbouring glyphs overlap: half
                // coverage twice gives 127.5, then 191.25.
                d = 255.0f * a + d * (1.0f - a);
            }
        // The pen moves by whole pixels and no kerning is added, so rounding up happens once per
        // glyph.
        penX += advance;
    }
    // The face is released first because closing the library also destroys the faces it still
    // owns.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return image;
}

TEST_F(FontsOnGL, ATrueTypeFontAddedAtRunTimeDrawsAsFreeTypeRendersIt) {
    const int font = Font_Add(kFontFile, 14, false, false, 32, 127);
    // Codes 32 to 127 are just 96, so a count above 100 shows that the range passed in does not
    // limit the font's glyphs.
    ASSERT_GT(Font_Data(font)->GlyphCount(), 100);
    EXPECT_STREQ(Font_Name(font), ("__newfont" + std::to_string(font)).c_str());
    GR_Text_SetFont(font);
    const char* text = "Korvane: glyph cache!";
    GR_Text_Draw(4, 10, text, -1, -1);
    std::vector<int> got = Red();
    int dx = 0, dy = 0;
    // Two levels out of 255 leave room for rounding in the blend; a wrong or misplaced glyph
    // differs by far more.
    EXPECT_LE(BestDifference(got, FreeTypeReference(text, 14, 4, 10, kWidth, kHeight), &dx, &dy), 2)
        << "best move " << dx << "," << dy;
}

TEST_F(FontsOnGL, ReusedCellsWithinOneFrameStillDrawEveryGlyphWithItsOwnImage) {
    // A page with room for only a few cells: drawing more distinct glyphs
    // than cells reuses cells filled in this very frame.
    Font_SetTexturePageSize(64);
    const int font = Font_Add(kFontFile, 14, false, false, 32, 127);
    // The page size is a global setting read when a font is made. It is put back before the
    // assertions, which could otherwise leave the test with the small size still set.
    Font_SetTexturePageSize(1024);
    ASSERT_GT(Font_Data(font)->Cache().cellCount, 0);
    // The text has 16 different letters, so with at most 11 cells at least five of them must take
    // over a used cell.
    ASSERT_LT(Font_Data(font)->Cache().cellCount, 12);
    GR_Text_SetFont(font);
    const char* text = "ABCDEFGHIJKLMNOP";
    GR_Text_Draw(2, 10, text, -1, -1);
    std::vector<int> got = Red();
    int dx = 0, dy = 0;
    // Quads already queued must be drawn before their cell is overwritten, or early letters would
    // appear with the image of later ones.
    EXPECT_LE(BestDifference(got, FreeTypeReference(text, 14, 2, 10, kWidth, kHeight), &dx, &dy), 2);
    // A glyph whose cell was taken is rendered anew on its next lookup.
    FontGlyph* a = Font_Data(font)->GetGlyph('A');
    EXPECT_NE(a->x, GLYPH_NOT_CACHED);
}

TEST_F(FontsOnGL, AGlyphSheetFontDrawsItsGlyphsExactly) {
    // A 16 x 8 sheet: glyph 'a' a 3 x 4 block at (1, 1), glyph 'b' a 2 x 2 block at (8, 2).
    std::vector<uint32_t> sheet(16 * 8, 0x00FFFFFFu);
    // Sheet pixels are white throughout and differ in alpha alone, so the transparent background
    // leaves no mark.
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 4; ++x) sheet[size_t(y) * 16 + x] = 0xFFFFFFFFu;
    for (int y = 2; y < 4; ++y)
        for (int x = 8; x < 10; ++x) sheet[size_t(y) * 16 + x] = 0xFFFFFFFFu;
    const int32_t texture = GR_Texture_Create(16, 8, sheet.data(), uint32_t(sheet.size() * 4));
    // After the character come x, y, width, height, shift and offset. 'a' starts at 10 + 1 and
    // moves the pen to 15, the space moves it to 21, and 'b' starts there.
    const FontGlyph glyphs[] = {{'a', 1, 1, 3, 4, 5, 1, 0}, {'b', 8, 2, 2, 2, 4, 0, 0}, {' ', 0, 0, 0, 0, 6, 0, 0}};
    GR_Text_SetFont(Font_Append(CFontKV::MakeFromGlyphs(glyphs, 3, texture), "sheet"));
    GR_Text_Draw(10, 20, "a b", -1, -1);
    std::vector<int> got = Red();
    std::vector<float> want(size_t(kWidth) * kHeight, 0.0f);
    // Both glyphs begin at row 20: their y in the sheet says where to read, not where to draw.
    for (int y = 20; y < 24; ++y)
        for (int x = 11; x < 14; ++x) want[size_t(y) * kWidth + x] = 255;  // 'a' at pen 10 + offset 1
    for (int y = 20; y < 22; ++y)
        for (int x = 21; x < 23; ++x) want[size_t(y) * kWidth + x] = 255;  // 'b' at 10 + 5 + 6
    int dx = 0, dy = 0;
    EXPECT_EQ(BestDifference(got, want, &dx, &dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST_F(FontsOnGL, CentredTextOfOddWidthMovesByHalfItsWidthTruncated) {
    std::vector<uint32_t> sheet(4 * 4, 0xFFFFFFFFu);
    const int32_t texture = GR_Texture_Create(4, 4, sheet.data(), uint32_t(sheet.size() * 4));
    // The glyph is as wide as its shift, so three of them form one solid bar with no gap to
    // confuse the search for the first lit column.
    const FontGlyph glyphs[] = {{'x', 0, 0, 3, 4, 3, 0, 0}};
    GR_Text_SetFont(Font_Append(CFontKV::MakeFromGlyphs(glyphs, 1, texture), "block"));
    GR_Text_SetHalign(1);
    GR_Text_Draw(20, 10, "xxx", -1, -1);  // 9 wide: starts at 20 - 4
    // The alignment is global state, so it goes back to left for whatever is drawn next.
    GR_Text_SetHalign(0);
    std::vector<int> got = Red();
    int firstLit = -1;
    // Row 11 lies inside the bar's rows 10 to 13. If nothing is lit, firstLit stays -1 and the
    // check fails.
    for (int x = 0; x < kWidth && firstLit < 0; ++x)
        if (got[size_t(11) * kWidth + x]) firstLit = x;
    EXPECT_EQ(firstLit, 16);
}

// A game image whose FONT chunk holds one font over a glyph sheet that
// FreeType rendered, on a texture page whose entry starts at (4, 2).
struct SheetImage {
    // Owns the image. fontChunk, entry and g_LoadedImage point into this buffer, so it must be
    // neither resized nor freed while they are in use.
    std::vector<uint8_t> bytes;
    GlyphSheet sheet;
    uint8_t* fontChunk = nullptr;
    uint32_t fontLength = 0;
    TexturePageEntry* entry = nullptr;

    bool Build() {
        std::string path = std::string(kFontFolder) + "/" + kFontFile;
        if (!RenderGlyphSheet(path.c_str(), 12, 32, 126, &sheet)) return false;
        ImageWriter w;
        TexturePageRecord page;
        const uint16_t fields[10] = {4, 2, uint16_t(sheet.width), uint16_t(sheet.height), 0, 0,
                                     uint16_t(sheet.width), uint16_t(sheet.height), uint16_t(sheet.width),
                                     uint16_t(sheet.height)};
        std::memcpy(page.fields, fields, sizeof fields);
        // The font record refers to its page entry by offset, so the entry has to be written
        // first.
        uint32_t entryOffset = WriteChunk_TPAG(w, {page})[0];
        FontRecord font;
        font.name = "fnt_sheet";
        font.face = "DejaVu Sans";
        font.pageEntryOffset = entryOffset;
        font.glyphs = sheet.glyphs;
        FontRecord empty;
        empty.empty = true;
        // The empty record takes index 0, which makes the real font number 1 and lets the test see
        // that an empty slot does not exist.
        WriteChunk_FONT(w, {empty, font});
        // Pointers are taken from the finished bytes only, since they have to refer to the
        // buffer's final place.
        bytes = w.Finish();
        g_LoadedImage.data = bytes.data();
        g_LoadedImage.size = bytes.size();
        entry = reinterpret_cast<TexturePageEntry*>(bytes.data() + entryOffset);
        ChunkCursor cursor(bytes.data(), bytes.size());
        ImageChunk chunk;
        while (cursor.Next(&chunk))
            if (chunk.tag == ChunkTag("FONT")) fontChunk = chunk.payload, fontLength = chunk.length;
        return fontChunk != nullptr;
    }
};

TEST_F(FontsOnGL, AFontOfTheImageDrawsItsGlyphSheetExactly) {
    SheetImage image;
    ASSERT_TRUE(image.Build());
    ASSERT_TRUE(Font_Load(image.fontChunk, image.fontLength, image.bytes.data()));
    EXPECT_FALSE(Font_Exists(0));
    ASSERT_EQ(Font_Find("fnt_sheet"), 1);
    CFontKV* font = Font_Data(1);
    // GetName gives the typeface, while Font_Find looks up the asset name "fnt_sheet".
    EXPECT_STREQ(font->GetName(), "DejaVu Sans");
    // The page: the sheet at (4, 2) of a larger texture.
    const uint32_t pageWidth = image.sheet.width + 8, pageHeight = image.sheet.height + 4;
    // The margin round the sheet is opaque white, so reading the page without the entry's (4, 2)
    // would draw bright blocks and fail.
    std::vector<uint32_t> page(size_t(pageWidth) * pageHeight, 0xFFFFFFFFu);
    for (uint32_t y = 0; y < image.sheet.height; ++y)
        std::memcpy(&page[size_t(y + 2) * pageWidth + 4], &image.sheet.pixels[size_t(y) * image.sheet.width],
                    image.sheet.width * 4);
    // The texture is put into the entry after Font_Load, so the font has to look at the entry when
    // it draws, not copy it at load time.
    image.entry->textureId = int16_t(GR_Texture_Create(int32_t(pageWidth), int32_t(pageHeight), page.data(),
                                                       uint32_t(page.size() * 4)));
    GR_Text_SetFont(1);
    const char* text = "Sheet: 42!";
    GR_Text_Draw(6, 8, text, -1, -1);
    std::vector<int> got = Red();
    // Each glyph's rectangle of the sheet, at the pen plus its offset.
    std::vector<float> want(size_t(kWidth) * kHeight, 0.0f);
    int pen = 6;
    for (const char* c = text; *c; ++c) {
        const FontGlyph* g = font->GetGlyph(uint8_t(*c));
        ASSERT_NE(g, nullptr);
        for (int y = 0; y < g->height; ++y)
            for (int x = 0; x < g->width; ++x) {
                // Glyph positions are relative to the sheet, not the page, and coverage sits in
                // the top byte, the alpha.
                float a = float(image.sheet.pixels[size_t(g->y + y) * image.sheet.width + g->x + x] >> 24) / 255.0f;
                float& d = want[size_t(8 + y) * kWidth + pen + g->offset + x];
                d = 255.0f * a + d * (1.0f - a);
            }
        pen += g->shift;
    }
    int dx = 0, dy = 0;
    EXPECT_LE(BestDifference(got, want, &dx, &dy), 1);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    // The bytes die with this test's SheetImage, so the global must not go on pointing at them.
    g_LoadedImage.data = nullptr;
    g_LoadedImage.size = 0;
}

TEST_F(FontsOnGL, AFontChunkWithAGlyphOutsideTheImageFailsNamingIt) {
    SheetImage image;
    ASSERT_TRUE(image.Build());
    // The first glyph offset of font 1 points past the image.
    const uint32_t fontOffset = LoadU32(image.fontChunk + 8);
    // The image's size is the smallest offset that lies outside it, so this tests the very edge of
    // the range check.
    StoreU32(image.bytes.data() + fontOffset + 44, uint32_t(image.bytes.size()));
    // Clears any earlier message, so the text found below comes from this load.
    Chunk_ClearFailure();
    EXPECT_FALSE(Font_Load(image.fontChunk, image.fontLength, image.bytes.data()));
    EXPECT_NE(std::string(Chunk_LastFailure()).find("font 1"), std::string::npos) << Chunk_LastFailure();
    g_LoadedImage.data = nullptr;
    g_LoadedImage.size = 0;
}

}  // namespace
