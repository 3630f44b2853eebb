// A written game draws text in a TrueType font with four corner colours,
// turned text, and a turned surface with four corner colours, into one
// surface under each vertex buffer method: the shared buffer and the pool
// draw the quads through the device's index list, the method without
// buffers as plain triangles from memory. Every pixel comes out the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;
using script::Call;
using script::Do;
using script::Set;

constexpr int SCENE_WIDTH = 160, SCENE_HEIGHT = 80;
constexpr const char* kSceneBytes = "51200";  // SCENE_WIDTH x SCENE_HEIGHT x 4
constexpr const char* kFixed = "0";
constexpr const char* kRed = "255", *kGreen = "65280", *kBlue = "16711680", *kCyan = "16776960";

// Draws the scene into the surface held in the variable.
std::string DrawScene(const std::string& surface) {
    return Do("surface_set_target", {surface}) + Do("draw_clear", {"0"}) + Do("draw_set_font", {"self.font"}) +
           Do("draw_text_colour", {"4", "4", "\"Quads & glyphs 0123\"", kRed, kGreen, kBlue, kCyan, "1"}) +
           Do("draw_text_transformed", {"20", "36", "\"Turned\"", "1.5", "1", "20"}) +
           Do("draw_surface_general",
              {"self.white", "0", "0", "16", "16", "100", "30", "3", "2", "30", kRed, kGreen, kBlue, kCyan, "1"}) +
           Do("surface_reset_target", {});
}

// The surface's pixels into a new buffer held in the variable.
std::string ReadBack(const std::string& surface, const std::string& buffer) {
    return Set(buffer, "buffer_create", {kSceneBytes, kFixed, "1"}) +
           Do("buffer_get_surface", {buffer, surface, "0", "0", "0"});
}

std::string FirstStep() {
    std::string code = Set("self.font", "font_add", {"\"DejaVuSans.ttf\"", "12", "0", "0", "32", "128"}) +
                       Set("self.white", "surface_create", {"16", "16"}) + Do("surface_set_target", {"self.white"}) +
                       Do("draw_clear", {"16777215"}) + Do("surface_reset_target", {});
    std::vector<std::string> sums;
    for (const char* method : {"0", "1", "2"}) {
        const std::string surface = std::string("self.scene") + method, buffer = std::string("self.pixels") + method;
        code += Do("display_set_windows_vertex_buffer_method", {method}) +
                Set(surface, "surface_create", {std::to_string(SCENE_WIDTH), std::to_string(SCENE_HEIGHT)}) +
                DrawScene(surface) + ReadBack(surface, buffer);
        sums.push_back(Call("buffer_md5", {buffer, "0", kSceneBytes}));
    }
    // A surface only cleared: what the scenes must differ from.
    code += Set("self.cleared", "surface_create", {std::to_string(SCENE_WIDTH), std::to_string(SCENE_HEIGHT)}) +
            Do("surface_set_target", {"self.cleared"}) + Do("draw_clear", {"0"}) + Do("surface_reset_target", {}) +
            ReadBack("self.cleared", "self.clearedPixels");
    sums.push_back(Call("buffer_md5", {"self.clearedPixels", "0", kSceneBytes}));
    return code + PrintLine("scenes", sums);
}

std::string DrawSceneOnScreen() {
    return "push.v self scene0\npush.d 0\nset.d.v ge\nbf noScene\n" + Do("draw_surface", {"self.scene0", "0", "0"}) +
           "noScene:\n";
}

std::vector<uint8_t> QuadGame() {
    const std::vector<ScriptedObject> objects = {
        {"oQuads", true,
         {{0, 0, "push.d 0\npop.v.d self steps\npush.d -1\npop.v.d self scene0\n"},
          {3, 0, OnFirstStep(FirstStep()) + CountStepsAndEndAt(60)},
          {8, 0, DrawSceneOnScreen()}}}};
    return OneInstanceGameOnX("rmQuads", objects, {{"steps", -1}});
}

// Pixels of the scene's area, every fourth in each direction, not black.
int LitPixels(Display* display, int left, int top) {
    int lit = 0;
    for (int y = 0; y < SCENE_HEIGHT; y += 4)
        for (int x = 0; x < SCENE_WIDTH; x += 4) lit += (ScreenPixel(display, left + x, top + y) & 0xFFFFFFu) != 0;
    return lit;
}

TEST(QuadListsOnX, TextAndTurnedQuadsDrawTheSamePixelsUnderEveryVertexBufferMethod) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "DejaVuSans.ttf");
    const RunResult run =
        RunOnX(folder, QuadGame(), [](Display* display, int left, int top) { return LitPixels(display, left, top) > 20; });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the scene did not show\n" << run.output;
    const auto rows = PrintedRows(run.output, "scenes");
    ASSERT_EQ(rows.size(), 1u) << run.output;
    ASSERT_EQ(rows[0].size(), 4u) << run.output;
    EXPECT_EQ(rows[0][0], rows[0][2]) << "the shared buffer's quads differ from triangles drawn from memory";
    EXPECT_EQ(rows[0][1], rows[0][2]) << "the pool's quads differ from triangles drawn from memory";
    EXPECT_NE(rows[0][2], rows[0][3]) << "the scene drew nothing";
}

}  // namespace
