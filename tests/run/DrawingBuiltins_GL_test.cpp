// The drawing built-ins called through the registry on the GL device and read
// back: pixel reading, outline flags, UVs of page entries, frames picked by
// subimage -1, and backgrounds from the image, duplicated and oversized.
#include <gtest/gtest.h>

#include <cstring>

#include "base/RunFlags.h"
#include "code/LoadedImage.h"
#include "graphics/GR_Device.h"
#include "graphics/Function_Graphic.h"
#include "run/Builtin_Order.h"
#include "sprite/Function_SpriteDraw.h"
#include "graphics/Matrix.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/TBitmap.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "imagewriter/ImageWriter.h"
#include "world/object/Instance.h"
#include "sprite/Background_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "support/GLTestDevice.h"
#include "support/TempGameFolders.h"
#include "graphics/GR_ReadBack.h"
#include "io/LoadSave.h"

namespace {

// The target is square, so kSide is its width, its height and the row stride: pixel (x, y) of
// Pixels() is element y * kSide + x. The page is indexed in the same way with kPage.
constexpr uint32_t kSide = 64, kPage = 32;

// The window and device are static and outlive the single test, while the graphics state, the
// registry and the page texture are made anew in SetUp. Derived fixtures inherit SetUpTestSuite
// and share the same two pointers.
class DrawingOnGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenGLTestDevice("drawing", kSide, kSide, &s_window, &s_device); }
    void SetUp() override {
        // A failed ASSERT leaves SetUp at once, and gtest then skips the test body.
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(GLTestParameters(kSide, kSide)), gpu::kOk);
        StartGraphicsOnDevice(s_device, kSide, kSide);
        UseIdentityWorld(kSide, kSide);
        // Emptied before registering, so the group is not entered on top of what an earlier test
        // registered.
        Function_Free();
        RegisterBuiltinGroup("Graphic..");
        // An opaque page of distinct texels.
        m_page = DistinctTexels(kPage * kPage);
        // The last argument is a size in bytes: 32 * 32 texels of 4 bytes are 4096.
        m_pageId = GR_Texture_Create(kPage, kPage, m_page.data(), uint32_t(m_page.size() * 4));
        s_device->BeginScene();
        // Opaque black, so a pixel that nothing was drawn on reads as 0 once its alpha is masked
        // off. Several tests use that to show that nothing was drawn.
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override {
        // Pending vertices go out first, while the scene is open and the textures they use still
        // exist.
        GraphicsFlush();
        s_device->EndScene();
        Background_Free();
        Sprite_Init();
        Function_Free();
        StopGraphicsOnDevice();
        // A global that one test switches on; left set, later tests would have their background
        // indices taken as sprites.
        g_IsVersion2 = false;
        // The pointer may lead into the fixture's own image buffer, which dies with the test
        // object, so it is cleared before that.
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
    }

    // Drawing is batched, so the flush must come before the read; without it, the latest calls
    // could be absent from the pixels.
    std::vector<uint32_t> Pixels() {
        GraphicsFlush();
        return ReadGLBackBuffer(s_device, kSide);
    }
    // The alpha is dropped, so compare it only with pixels masked by 0xFFFFFF. PageTexel(5, 7) is
    // element 7 * 32 + 5 = 229.
    uint32_t PageTexel(int x, int y) const { return m_page[size_t(y) * kPage + size_t(x)] & 0xFFFFFF; }
    // A result that is not a real becomes a number no test expects, so a wrong kind fails the
    // comparison instead of passing as a plausible value.
    static double Real(const RValue& v) { return v.Kind() == VALUE_REAL ? v.val : -12345.0; }
    // Reads up to eight elements and stops at the first one missing. A value that is no array
    // gives an empty vector, which fails the callers' checks of size or content.
    static std::vector<double> Array(RValue v) {
        std::vector<double> out;
        if (v.Kind() != VALUE_ARRAY) return out;
        for (int i = 0; i < 8; ++i) {
            const RValue* e = ArrayElementPtr(v, i);
            if (!e) break;
            out.push_back(e->val);
        }
        return out;
    }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
    std::vector<uint32_t> m_page;
    int32_t m_pageId = -1;
    // A member, so it is in place during SetUp and TearDown as well as the body. A test expecting
    // one error and then none has to call Reset in between.
    ErrorTrap m_trap;
};

TEST_F(DrawingOnGL, GetPixelOfRedGives255AndItsAlpha) {
    // Colours of the built-ins hold red in the lowest byte, so 0x0000FF is red and reads back as
    // the number 255.
    CallBuiltin("draw_set_colour", {R(0x0000FF)});
    CallBuiltin("draw_rectangle", {R(0), R(0), R(kSide), R(kSide), R(0)});
    EXPECT_EQ(Real(CallBuiltin("draw_getpixel", {R(10), R(12)})), 255.0);
    // The extended form adds the alpha in the top byte. The unsigned constant keeps the value
    // positive, and a double holds it exactly.
    EXPECT_EQ(Real(CallBuiltin("draw_getpixel_ext", {R(10), R(12)})), double(0xFF0000FFu));
}

// The bool getter needs more than 0.5; the extended form's outline is any
// real above 0.
TEST_F(DrawingOnGL, RoundRectOutlineQuarterIsFilledPlainAndOutlinedExtended) {
    // The same 0.25 goes to both built-ins: it is not above 0.5, so the plain form fills, but it
    // is above 0, so the extended form draws an outline.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        bool filled;
    } cases[] = {
        {"draw_roundrect", {R(8), R(8), R(56), R(56), R(0.25)}, true},
        {"draw_roundrect_ext", {R(8), R(8), R(56), R(56), R(10), R(10), R(0.25)}, false},
    };
    for (Case& c : cases) {
        // Without a new clear, the white fill of the first case would still cover the centre and
        // the outlined case would fail.
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
        CallBuiltin("draw_set_colour", {R(0xFFFFFF)});
        CallBuiltin(c.name, c.args);
        // Pixel (32, 32) is the middle of the 8 to 56 square, far from its edge, so only a filled
        // shape colours it.
        EXPECT_EQ(Pixels()[size_t(32) * kSide + 32] & 0xFFFFFF, c.filled ? 0xFFFFFFu : 0u) << c.name;
    }
}

TEST_F(DrawingOnGL, PageEntryUVsFollowTheEntryAndItsPage) {
    std::vector<uint32_t> big(size_t(1024) * 1024, 0xFFFFFFFFu);
    int32_t id = GR_Texture_Create(1024, 1024, big.data(), uint32_t(big.size() * 4));
    ASSERT_TRUE(GR_Texture_Exists(id));
    // The fields are position, size, offset, target size, bounding size and texture id. The UV
    // corners come from position and position plus size: 10 + 30 = 40 and 20 + 40 = 60, each over
    // the 1024 side. The last two results are size over bounding size, 30/34 and 40/46.
    TexturePageEntry entry{10, 20, 30, 40, 2, 3, 30, 40, 34, 46, int16_t(id)};
    // The handle is just the entry's address; it counts as an entry only between this call and the
    // unregistering below.
    GR_Texture_RegisterPageEntry(&entry);
    RValue handle = RValue::Ptr(&entry);
    std::vector<double> uvs = Array(CallBuiltin("texture_get_uvs", {handle}));
    ASSERT_EQ(uvs.size(), 8u);
    EXPECT_FLOAT_EQ(uvs[0], 10.0f / 1024);
    EXPECT_FLOAT_EQ(uvs[1], 20.0f / 1024);
    EXPECT_FLOAT_EQ(uvs[2], 40.0f / 1024);
    EXPECT_FLOAT_EQ(uvs[3], 60.0f / 1024);
    EXPECT_EQ(uvs[4], 2);
    EXPECT_EQ(uvs[5], 3);
    EXPECT_DOUBLE_EQ(uvs[6], 30.0 / 34);
    EXPECT_DOUBLE_EQ(uvs[7], 40.0 / 46);
    // Only live texture ids count as textures; an entry handle does not.
    EXPECT_EQ(Real(CallBuiltin("texture_exists", {handle})), 0.0);
    EXPECT_EQ(Real(CallBuiltin("texture_exists", {R(id)})), 1.0);
    // The entry is a local, so it has to leave the registry before the test returns. The same
    // handle then serves as the unknown one.
    GR_Texture_UnregisterPageEntry(&entry);
    // A handle the runtime did not hand out is no entry: the default UVs.
    EXPECT_EQ(Array(CallBuiltin("texture_get_uvs", {handle})), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
}

// Three 4 x 4 frames side by side on the page; subimage -1 at image_index
// 2.7 draws frame 2 through the built-in and through the typed entry.
TEST_F(DrawingOnGL, SubimageMinusOneDrawsTheInstancesFrameRoundedDown) {
    int32_t index = Sprite_CreateEmpty();
    CSprite* sprite = Sprite_Data(index);
    // The sprite keeps pointers to these entries. Static storage keeps them valid up to TearDown,
    // even if a failed ASSERT leaves the body before the clear at the end.
    static TexturePageEntry frames[3];
    // Frame f starts at page column f * 4, so frame 2 covers columns 8 to 11, which is where the 8
    // + u of the check comes from.
    for (int16_t f = 0; f < 3; ++f) frames[f] = TexturePageEntry{int16_t(f * 4), 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(m_pageId)};
    sprite->width = sprite->height = 4;
    sprite->frameCount = 3;
    sprite->pageEntries = {&frames[0], &frames[1], &frames[2]};
    // The sprite is filled by hand, not by a loader, so the radius has to be computed here, once
    // its size and frames are in place.
    sprite->ComputeCullRadius();
    CInstance instance(0, 0, 100001, -1, false);
    // Rounding to the nearest would give 3, past the last frame index 2; rounding down gives 2.
    instance.image_index = 2.7f;
    CallBuiltin("draw_sprite", {R(index), R(-1), R(10), R(10)}, &instance);
    // Drawn 20 pixels to the right of the first one, so the two 4-pixel squares do not overlap and
    // one read-back serves both.
    DrawSprite(&instance, index, -1, 30, 10);
    std::vector<uint32_t> px = Pixels();
    for (int x0 : {10, 30})
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 4; ++u)
                ASSERT_EQ(px[size_t(10 + v) * kSide + size_t(x0 + u)] & 0xFFFFFF, PageTexel(8 + u, v)) << x0;
    // Detaches the entries, which the sprite does not own, before TearDown resets the sprites.
    sprite->pageEntries.clear();
}

// Version-2 data names sprites where older data names backgrounds.
TEST_F(DrawingOnGL, Version2BackgroundIndexNamesASprite) {
    int32_t index = Sprite_CreateEmpty();
    CSprite* sprite = Sprite_Data(index);
    static TexturePageEntry frame;
    frame = TexturePageEntry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(m_pageId)};
    sprite->width = sprite->height = 4;
    sprite->frameCount = 1;
    sprite->pageEntries = {&frame};
    sprite->ComputeCullRadius();

    // With the version flag off, the index is looked up among the backgrounds, and none was made:
    // the error is raised and the pixel stays black.
    CallBuiltin("draw_background", {R(index), R(20), R(20)});
    EXPECT_TRUE(m_trap.Says("Trying to draw non-existing background.")) << m_trap.Text();
    EXPECT_EQ(Pixels()[size_t(20) * kSide + 20] & 0xFFFFFF, 0u);

    // The trap would otherwise still hold the first call's error, and the check that nothing was
    // raised would fail.
    m_trap.Reset();
    g_IsVersion2 = true;
    CallBuiltin("draw_background", {R(index), R(20), R(20)});
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    std::vector<uint32_t> px = Pixels();
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 4; ++u) ASSERT_EQ(px[size_t(20 + v) * kSide + size_t(20 + u)] & 0xFFFFFF, PageTexel(u, v));
    sprite->pageEntries.clear();
}

// A background chunk over a page entry of this page: tiled over the room it
// reads back as its page region repeated.
class BackgroundsOnGL : public DrawingOnGL {
protected:
    // Builds a small image in memory and loads its one background, which becomes index 0. The page
    // entries are written before the background, because its record needs the offset that writing
    // them returns. An ASSERT failing in here leaves only this helper, not the calling test.
    void LoadBackground(TexturePageRecord page) {
        ImageWriter w;
        HeaderRecord h;
        h.bytecodeVersion = 15;
        WriteChunk_GEN8(w, h);
        page.page = int16_t(m_pageId);  // the loader would have put the texture id here
        std::vector<uint32_t> entries = WriteChunk_TPAG(w, {page});
        BackgroundRecord b;
        b.name = "bg_test";
        b.pageEntryOffset = entries[0];
        WriteChunk_BGND(w, {b}, false);
        m_image = w.Finish();
        // Set before Background_Load, which is handed just the BGND payload, while the page entry
        // the background refers to lies elsewhere in the image. The bytes stay in a member so that
        // these pointers hold for the whole test.
        g_LoadedImage.data = m_image.data();
        g_LoadedImage.size = m_image.size();
        uint32_t at = 0, length = 0;
        ASSERT_TRUE(w.ChunkPayload("BGND", &at, &length));
        ASSERT_TRUE(Background_Load(m_image.data() + at, length));
        Background_InitTextures();
    }
    // Takes the ten numbers in the order of TexturePageEntry, without the texture id, which
    // LoadBackground fills in.
    static TexturePageRecord Entry(std::initializer_list<uint16_t> fields) {
        TexturePageRecord page;
        std::copy(fields.begin(), fields.end(), page.fields);
        return page;
    }
    std::vector<uint8_t> m_image;
};

TEST_F(BackgroundsOnGL, TiledOverTheRoomItReadsBackAsItsPageRegion) {
    LoadBackground(Entry({5, 7, 10, 6, 0, 0, 10, 6, 10, 6}));
    CallBuiltin("draw_background_tiled", {R(0), R(3), R(2)});
    std::vector<uint32_t> px = Pixels();
    for (int y = 0; y < int(kSide); ++y)
        for (int x = 0; x < int(kSide); ++x) {
            // The remainder of a negative number is negative in C++, so the period is added and
            // the remainder taken again. At x = 0 that is -3, then 7, so the pixel shows page
            // column 5 + 7 = 12.
            int u = ((x - 3) % 10 + 10) % 10, v = ((y - 2) % 6 + 6) % 6;
            ASSERT_EQ(px[size_t(y) * kSide + x] & 0xFFFFFF, PageTexel(5 + u, 7 + v)) << x << "," << y;
        }
}

// The page holds the image at half size: the copy owns a bitmap of half size
// drawn through an entry of the full size.
TEST_F(BackgroundsOnGL, DuplicateOfAHalfSizePageEntryKeepsItsFullSize) {
    LoadBackground(Entry({4, 2, 6, 5, 0, 0, 12, 10, 12, 10}));
    int32_t copy = Background_Duplicate(0);
    // The loaded background has index 0, so the copy takes the next one.
    ASSERT_EQ(copy, 1);
    const CBackground* b = Background_Data(copy);
    ASSERT_NE(b->Bitmap(), nullptr);
    EXPECT_EQ(b->Bitmap()->GetWidth(), 6);
    EXPECT_EQ(b->Bitmap()->GetHeight(), 5);
    EXPECT_FALSE(b->UsesImagePageEntry());
    ASSERT_NE(b->pageEntry, nullptr);
    EXPECT_EQ(b->pageEntry->targetWidth, 12);
    EXPECT_EQ(b->pageEntry->boundingHeight, 10);
    const uint32_t* pixels = b->Bitmap()->GetPixelData(nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(pixels[y * 6 + x] & 0xFFFFFF, PageTexel(4 + x, 2 + y));
    CallBuiltin("draw_background", {R(copy), R(0), R(0)});
    // Pixel (11, 9) is the last one of the 12 x 10 drawing; halved, it falls on texel (5, 4), the
    // last of the 6 x 5 bitmap. A copy drawn at its bitmap's size would leave it black.
    EXPECT_EQ(Pixels()[size_t(9) * kSide + 11] & 0xFFFFFF, PageTexel(4 + 5, 2 + 4));
}

TEST_F(BackgroundsOnGL, AnImageWiderThanTheLargestTextureBecomesClampedRed) {
    const int32_t largest = GR_D3D_MaxTextureSize();
    // Eight columns too wide and two rows high. Bitmap words hold red above green and blue, so
    // this is blue and cannot be mistaken for the red the test expects.
    std::vector<uint32_t> blue(size_t(largest + 8) * 2, 0xFF0000FFu);
    BitmapLoader* loader = BitmapLoader_Create(blue.data(), largest + 8, 2);
    IBitmap* image = loader->GetFrame(0);
    ReleaseConsoleCapture console;
    CBackground background;
    background.CreateFromBitmap(image, false, false, false, true);
    // The source is deleted before the checks, so what they read are pixels the background holds
    // itself.
    delete image;
    delete loader;
    EXPECT_NE(console.Text().find("Error creating background: image width or height exceeds maximum texture size of " +
                                  std::to_string(largest)),
              std::string::npos)
        << console.Text();
    // Only the side that is too long is cut: the width drops to the limit and the height stays 2.
    EXPECT_EQ(background.GetWidth(), largest);
    EXPECT_EQ(background.GetHeight(), 2);
    ASSERT_NE(background.Bitmap(), nullptr);
    ASSERT_EQ(background.Bitmap()->GetWidth(), largest);
    const uint32_t* pixels = background.Bitmap()->GetPixelData(nullptr);
    for (size_t i = 0; i < size_t(largest) * 2; ++i) ASSERT_EQ(pixels[i], 0xFFFF0000u) << i;
}

// Files of the save area: a PNG adds a background of its pixels, alpha kept
// unless the background is removed; a damaged JPEG has no PNG fall-back.
class BackgroundFiles : public DrawingOnGL {
protected:
    void SetUp() override {
        // The device and graphics come first and the folders second; TearDown undoes them in the
        // opposite order.
        DrawingOnGL::SetUp();
        m_folders.Create();
    }
    void TearDown() override {
        m_folders.Remove();
        DrawingOnGL::TearDown();
    }
    GameFolders m_folders;
};

TEST_F(BackgroundFiles, AddReplaceAndAlphaFormsReadLocalFiles) {
    // Red, green, blue, alpha bytes: a 3 x 2 image with one half-transparent pixel.
    std::vector<uint8_t> rgba(3 * 2 * 4, 0);
    // Red rises by 40 per pixel, so pixel 5 has 200, or 0xC8. With the file's bytes turned into
    // alpha, red, green, blue words, it is expected as 0xFFC80000.
    for (int i = 0; i < 6; ++i) rgba[size_t(i) * 4 + 0] = uint8_t(40 * i), rgba[size_t(i) * 4 + 3] = 255;
    rgba[3] = 128;
    ASSERT_TRUE(write_png_file("pic.png", rgba.data(), 3, 2));

    int32_t index = Background_Add("pic.png", false, false, false);
    ASSERT_GE(index, 0);
    const CBackground* b = Background_Data(index);
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetHeight(), 2);
    ASSERT_NE(b->Bitmap(), nullptr);
    const uint32_t* pixels = b->Bitmap()->GetPixelData(nullptr);
    EXPECT_EQ(pixels[5], 0xFFC80000u);  // red 200
    EXPECT_EQ(pixels[0] >> 24, 128u);   // alpha kept without background removal
    EXPECT_EQ(Background_Add("missing.png", false, false, false), -1);
    // The failed add before this must leave the count as it was, so the next background does not
    // land behind an empty slot.
    EXPECT_EQ(Background_Count(), index + 1) << "a failed add gives its slot back";

    EXPECT_TRUE(Background_Replace(index, "pic.png", true, false, false));
    // No background was made at index + 5, so a replace must report failure rather than create
    // one.
    EXPECT_FALSE(Background_Replace(index + 5, "pic.png", true, false, false));
    int32_t alpha = Background_AddAlpha("pic.png", false);
    ASSERT_GE(alpha, 0);
    EXPECT_TRUE(Background_ReplaceAlpha(alpha, "pic.png", false));

    const uint8_t damaged[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0x89, 'P', 'N', 'G'};
    ASSERT_TRUE(LoadSave_WriteSaveFile("broken.jpg", damaged, int(sizeof damaged)));
    // Capturing begins only now, so the text cannot hold messages of the earlier loads.
    ReleaseConsoleCapture console;
    EXPECT_EQ(Background_Add("broken.jpg", false, false, false), -1);
    EXPECT_NE(console.Text().find("Failed to decode background data in broken.jpg"), std::string::npos)
        << console.Text();
}

TEST_F(BackgroundFiles, ColourAndGradientBackgroundsOwnTheirPixels) {
    int32_t index = Background_CreateEmpty();
    CBackground* b = Background_Data(index);
    // Width 5 and height 0: the bitmap still gets one row, but the stretched drawing below shows
    // nothing.
    b->CreateColour(5, 0, 0x00FF00, false);
    EXPECT_EQ(b->GetWidth(), 5);
    ASSERT_NE(b->Bitmap(), nullptr);
    EXPECT_EQ(b->Bitmap()->GetHeight(), 1);  // raised to at least 1
    // Green is the middle byte, so it reads the same whether red or blue comes first, and no swap
    // is needed here or in the pixel checks.
    EXPECT_EQ(b->Bitmap()->GetPixelData(nullptr)[0], 0xFF00FF00u);
    ASSERT_NE(b->pageEntry, nullptr);
    EXPECT_TRUE(GR_Texture_Exists(b->pageEntry->textureId));
    CBackground other;
    b->SetAlphaFrom(other);  // the other has no pixels of its own
    // A zero height stretches to nothing; a gradient of the same colours fills.
    CallBuiltin("draw_background_stretched", {R(index), R(0), R(0), R(kSide), R(kSide)});
    EXPECT_EQ(Pixels()[size_t(40) * kSide + 40] & 0xFFFFFF, 0u);
    // Fills the same background again, so the index drawn below now shows the 4 x 4 gradient.
    b->CreateGradient(4, 4, 0x00FF00, 0x00FF00, 0, false);
    CallBuiltin("draw_background_stretched", {R(index), R(0), R(0), R(kSide), R(kSide)});
    EXPECT_EQ(Pixels()[size_t(40) * kSide + 40] & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
