// Surfaces on the GL device: drawn into, drawn scaled and rotated, read back
// from the back buffer, from render targets and from managed textures, and
// saved as PNG files that libpng reads back on its own.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/Code_Function.h"
#include "graphics/BuiltinTables.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "graphics/Function_Surface.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/RenderState.h"
#include "graphics/TBitmap.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "support/ErrorTrap.h"
#include "support/GLTestDevice.h"
#include "support/TempGameFolders.h"

namespace {

// Pixels are 0xAARRGGBB words. Script colours, as GR_Clear takes them, hold red in the low byte
// instead, so 0xFFFF0000 clears to kBlue, while 0xFF00FF00 is the same green in both orders.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// The window and device are made once for the suite, since they are static. A test gets a reset
// device, a freshly started graphics system and an open scene, so nothing set by one test should
// reach the next.
class SurfacesOnGL : public ::testing::Test {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    static void SetUpTestSuite() { OpenGLTestDevice("surfaces", kWidth, kHeight, &s_window, &s_device); }
    void SetUp() override {
        ASSERT_NE(s_device, nullptr);
        // The reset comes before the graphics system starts, so that whatever the start makes on
        // the device belongs to the device as it was just reset.
        ASSERT_EQ(s_device->Reset(GLTestParameters(kWidth, kHeight)), gpu::kOk);
        StartGraphicsOnDevice(s_device, kWidth, kHeight);
        GR_InitCirclePrecision();
        g_DrawAlpha = 255;
        g_DrawColour = kWhite;
        s_device->BeginScene();
        // The scene is opened by hand, not through Start_Frame, so the frame depth has to be set
        // by hand as well. TearDown puts it back to 0 before EndScene.
        g_FrameDepth = 1;
        // Opaque black is what the scaled and rotated drawing test expects around its surface.
        GR_Clear(0xFF000000);
        folders_.Create();
    }
    void TearDown() override {
        folders_.Remove();
        // Vertices still waiting are drawn while the surfaces they may use exist and the scene is
        // open. Only then are the surfaces freed, the scene ended and the graphics system stopped.
        GraphicsFlush();
        GR_Surface_FreeAll();
        g_FrameDepth = 0;
        s_device->EndScene();
        StopGraphicsOnDevice();
    }

    static GR_DeviceTexture* RecordOf(int32_t id) { return GR_Texture_Get(GR_Surface_GetTexture(id)); }

    // A surface holding the pixels (rows top first).
    static int32_t SurfaceOf(int width, int height, const std::vector<uint32_t>& pixels) {
        int32_t id = GR_Surface_Create(width, height, -1);
        // The words are passed as bytes, which on a little-endian machine lie in the order B, G,
        // R, A. The vector must hold width * height words, because nothing here checks its length.
        GR_D3D_SetSurfacePixels(reinterpret_cast<const uint8_t*>(pixels.data()), RecordOf(id), 0, 0, width, height);
        return id;
    }

    // Takes over the buffer a read returned: copies it out and frees it. A null buffer leaves the
    // words at zero, so a failed read shows up as a wrong colour. The count must not be larger
    // than the buffer holds.
    static std::vector<uint32_t> Words(uint8_t* pixels, int count) {
        std::vector<uint32_t> words(static_cast<size_t>(count));
        if (pixels) std::memcpy(words.data(), pixels, size_t(count) * 4);
        MEM_FREE(pixels);
        return words;
    }

    static RValue Call(const char* name, std::vector<RValue> args) {
        int index = -1;
        // Registration happens only when the name is not found, so later calls find the built-in
        // already in the table.
        if (!Function_Find(name, &index)) {
            RegisterBuiltins(SurfaceBuiltinRows());
            EXPECT_TRUE(Function_Find(name, &index)) << name;
        }
        std::vector<RValue*> pointers;
        // The pointers lead into args, which is complete by now and lives until the call returns.
        // A string argument stays the caller's to free.
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        Function_CallByIndex(nullptr, nullptr, result, int(args.size()), index, pointers.data());
        return result;
    }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
    GameFolders folders_;
};

TEST_F(SurfacesOnGL, BackBufferReadsAreClippedToTheTarget) {
    GR_Clear(0xFF00FF00);  // opaque script colour: green
    struct Case {
        // A negative origin still gives the full 100 x 100 pixels. On the other sides the size
        // shrinks to what is left: 640 - 600 = 40 columns and 480 - 470 = 10 rows.
        int x, y, width, height, readWidth, readHeight;
    } cases[] = {{-10, -10, 100, 100, 100, 100}, {600, 0, 100, 100, 40, 100}, {0, 470, 5, 50, 5, 10}};
    for (const Case& c : cases) {
        // The read takes the wanted size through these two and writes back the size it delivered,
        // so they start afresh from the case.
        int width = c.width, height = c.height;
        uint8_t* pixels = GR_D3D_GetBackBufferPixels(kWidth, kHeight, c.x, c.y, &width, &height);
        ASSERT_NE(pixels, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(width, c.readWidth);
        EXPECT_EQ(height, c.readHeight);
        std::vector<uint32_t> words = Words(pixels, width * height);
        EXPECT_EQ(words.front(), kGreen);
        EXPECT_EQ(words.back(), kGreen);
    }
    int width = 10, height = 10;
    // The last column is 639, so a read starting at 640 has nothing left to deliver and answers
    // null.
    EXPECT_EQ(GR_D3D_GetBackBufferPixels(kWidth, kHeight, 640, 0, &width, &height), nullptr);
}

TEST_F(SurfacesOnGL, BackBufferReadsFollowTheSurfaceSetAsTarget) {
    int32_t id = GR_Surface_Create(32, 16, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    GR_Clear(0xFFFF0000);  // blue
    int width = 64, height = 64;
    // The count is written out because the order in which arguments are evaluated is not fixed:
    // width * height could still be 64 * 64 here. The 64 x 64 request is cut to the surface's 32 x
    // 16, although the back buffer's size is passed.
    std::vector<uint32_t> words = Words(GR_D3D_GetBackBufferPixels(kWidth, kHeight, 0, 0, &width, &height), 32 * 16);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(words[0], kBlue);
    EXPECT_EQ(words[32 * 16 - 1], kBlue);
    EXPECT_TRUE(GR_Surface_ResetTarget());
}

TEST_F(SurfacesOnGL, ReadsPastTheRightEdgeAreZero) {
    std::vector<uint32_t> row(64, kRed);
    int32_t texture = GR_Texture_Create(64, 1, row.data(), 64 * 4);
    int32_t surface = SurfaceOf(64, 1, row);
    // Both kinds of texture must answer alike. Columns 60 to 63 exist and give four red words;
    // columns 64 to 69 do not and give six zeros.
    for (GR_DeviceTexture* record : {GR_Texture_Get(texture), RecordOf(surface)}) {
        std::vector<uint32_t> words = Words(GR_D3D_GetSurfacePixels(record, 60, 0, 10, 1), 10);
        std::vector<uint32_t> expected = {kRed, kRed, kRed, kRed, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(words, expected) << (record->flags & DEVICE_TEXTURE_MANAGED_POOL ? "managed" : "render target");
    }
}

TEST_F(SurfacesOnGL, AGrabOutsideTheSurfaceIsZeroFilledAndReported) {
    int32_t id = SurfaceOf(8, 8, std::vector<uint32_t>(64, kRed));
    // The capture has to be in place before the grab, as the message is printed during it.
    graphics_test::ConsoleCapture console(g_ReleaseConsole);
    TBitmap* bitmap = GR_Surface_GrabBitmap(id, -2, 0, 4, 4);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(console.Text().find("Trying to grab data from outside surface bounds: x = -2, y = 0, w = 4, h = 4"),
              std::string::npos);
    EXPECT_EQ(bitmap->GetWidth(), 4);
    EXPECT_EQ(bitmap->GetHeight(), 4);
    uint8_t* row0 = nullptr;
    int32_t stride = 0;
    bitmap->Lock(0, &row0, &stride);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t pixel;
            // Rows are reached through the stride reported by Lock, not through width * 4, because
            // a bitmap's rows may be padded or stored in the other direction.
            std::memcpy(&pixel, row0 + ptrdiff_t(stride) * y + x * 4, 4);
            // The grab starts at x = -2, so bitmap columns 0 and 1 lie outside the surface and are
            // zero, while columns 2 and 3 hold surface columns 0 and 1.
            EXPECT_EQ(pixel, x < 2 ? 0u : kRed) << x << "," << y;
        }
    bitmap->Unlock();
    delete bitmap;
}

TEST_F(SurfacesOnGL, ASurfaceDrawnScaledAndRotatedMatchesItsReference) {
    // Four 8 x 8 quadrants: red, green / blue, white.
    std::vector<uint32_t> pixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels[size_t(y) * 16 + x] = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
    int32_t id = SurfaceOf(16, 16, pixels);
    // Twice the size, turned a quarter counter-clockwise about (16, 48): the
    // surface's point (u, v) lands on (16 + 2v, 48 - 2u).
    GR_Surface_DrawExt(id, 16, 48, 2, 2, 90, 0xFFFFFF, 1);
    int width = 64, height = 64;
    std::vector<uint32_t> screen = Words(GR_D3D_GetBackBufferPixels(kWidth, kHeight, 0, 0, &width, &height), 64 * 64);
    int compared = 0;
    for (int sy = 0; sy < 64; ++sy)
        for (int sx = 0; sx < 64; ++sx) {
            // Pixels next to an edge between two colours may blend.
            auto nearEdge = [](int value) { return value % 16 == 15 || value % 16 == 0; };
            // The colour edges lie at 16, 32 and 48, so the two pixels around multiples of 16 are
            // left out. That keeps 56 of 64 columns and rows, 3136 pixels in all.
            if (nearEdge(sx) || nearEdge(sy)) continue;
            uint32_t expected = 0xFF000000u;
            if (sx >= 16 && sx < 48 && sy >= 16 && sy < 48) {
                // Turns the mapping round to find the surface pixel under a screen pixel. For (20,
                // 18), u = (48 - 18 - 1) / 2 = 14 and v = (20 - 16) / 2 = 2, which is in the green
                // quadrant.
                int u = (48 - sy - 1) / 2, v = (sx - 16) / 2;
                expected = pixels[size_t(v) * 16 + u];
            }
            EXPECT_EQ(screen[size_t(sy) * 64 + sx], expected) << sx << "," << sy;
            ++compared;
        }
    // Guards against a loop that skips nearly everything and so passes without comparing.
    EXPECT_GT(compared, 1000);
}

TEST_F(SurfacesOnGL, GetPixelOfOpaqueRedGivesTheScriptColourWithAlpha) {
    int32_t id = GR_Surface_Create(4, 4, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    GR_Clear(0xFF0000FF);  // script red
    ASSERT_TRUE(GR_Surface_ResetTarget());
    RValue ext = Call("surface_getpixel_ext", {RValue::Real(id), RValue::Real(1), RValue::Real(2)});
    // The value is compared as an unsigned number in a double: with alpha in the top byte it would
    // be negative as a 32-bit int.
    EXPECT_EQ(ext.val, double(0xFF0000FFu));
    RValue plain = Call("surface_getpixel", {RValue::Real(id), RValue::Real(1), RValue::Real(2)});
    // Without _ext the alpha is dropped, which leaves 0x0000FF, or 255.
    EXPECT_EQ(plain.val, 255.0);
    RValue outside = Call("surface_getpixel_ext", {RValue::Real(id), RValue::Real(9), RValue::Real(0)});
    EXPECT_EQ(outside.val, 0.0);
}

TEST_F(SurfacesOnGL, ACopyLandsClippedInTheDestination) {
    int32_t source = SurfaceOf(4, 4, std::vector<uint32_t>(16, kBlue));
    int32_t destination = SurfaceOf(8, 8, std::vector<uint32_t>(64, kRed));
    // Placed at (6, -2), the 4 x 4 source covers columns 6 to 9 and rows -2 to 1. Only columns 6
    // and 7 of rows 0 and 1 are inside the destination, so four pixels turn blue.
    Call("surface_copy", {RValue::Real(destination), RValue::Real(6), RValue::Real(-2), RValue::Real(source)});
    std::vector<uint32_t> words = Words(GR_D3D_GetSurfacePixels(RecordOf(destination), 0, 0, 8, 8), 64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(words[size_t(y) * 8 + x], x >= 6 && y < 2 ? kBlue : kRed) << x << "," << y;
    // The copy must not leave either surface set as the target.
    EXPECT_EQ(GR_Surface_StageSurface(0), -1);
}

TEST_F(SurfacesOnGL, ASavedSurfaceDecodesToTheSamePixels) {
    // 0x80402010 has four different bytes, so swapped channels cannot go unnoticed. It and the
    // last pixel also show that partial and zero alpha keep their colour values.
    const std::vector<uint32_t> pixels = {kRed, kGreen, kBlue, 0x80402010u, kWhite, 0x00000000u};
    int32_t id = SurfaceOf(3, 2, pixels);
    RValue name = RValue::String("shots/surface.png");
    Call("surface_save", {RValue::Real(id), name});
    FreeRValue(name);

    png_image image;
    // libpng's simplified reader needs the structure zeroed and its version set before reading
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::string path = folders_.save + "/shots/surface.png";
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    // The format must be set before PNG_IMAGE_SIZE is used, which works from it: 3 x 2 pixels of 4
    // bytes make 24.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t p = pixels[i];
        const uint8_t expected[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
        EXPECT_EQ(0, std::memcmp(&decoded[i * 4], expected, 4)) << "pixel " << i;
    }
}

TEST(PngWriting, ARedPixelReadBackIsWrittenAsOpaqueRed) {
    GameFolders folders;
    folders.Create();
    uint8_t pixel[4] = {0x00, 0x00, 0xFF, 0xFF};  // as read back: B, G, R, A
    // The PNG writer takes its bytes as R, G, B, A, so pixels that were read back must have red
    // and blue exchanged first. The swap works in place.
    Image_SwapRedBlue(pixel, 1, 1);
    const uint8_t swapped[4] = {0xFF, 0x00, 0x00, 0xFF};
    EXPECT_EQ(0, std::memcmp(pixel, swapped, 4));
    ASSERT_TRUE(write_png_file("red.png", pixel, 1, 1));
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (folders.save + "/red.png").c_str()));
    image.format = PNG_FORMAT_RGBA;
    uint8_t decoded[4] = {};
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded, 0, nullptr));
    EXPECT_EQ(0, std::memcmp(decoded, swapped, 4));
    // An image without any columns is refused rather than written as an empty file.
    EXPECT_FALSE(write_png_file("empty.png", pixel, 0, 1));
    folders.Remove();
}

}  // namespace
