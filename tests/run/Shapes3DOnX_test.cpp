// A written game of older data draws in 3D mode: a block in the draw colour
// and a primitive of given vertex colours, under an orthographic and then a
// perspective projection, in a window on an X server of its own, read back
// at pixels. Its first step prints what the 3D, matrix and frustum built-ins
// answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;

constexpr int ROOM_WIDTH = 320, ROOM_HEIGHT = 240;

// Writes one number as a push of a double and a conversion to a variant, the form in which the
// built-ins take their arguments here. Seventeen significant digits bring a value such as 4.0 / 3
// through the text unchanged.
std::string Num(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "push.d %.17g\nconv.d.v\n", d);
    return text;
}
// Arguments are pushed from last to first, so the first one ends on top of the stack. Call("f",
// {1, 2}) pushes 2, then 1, then calls f with a count of 2. The result stays on the stack: the
// caller must drop it, store it, print it or feed it to a further call.
std::string Call(const std::string& name, const std::vector<double>& args) {
    std::string code;
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += Num(*it);
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
// For calls made for their effect alone. Without the pop each of them would leave a value on the
// stack, and these would pile up through the event.
std::string Drop(const std::string& call) { return call + "popz.v\n"; }

// Left: a red block seen from the front; right: a green triangle of given
// vertex colours, in front of the block's depth.
std::string DrawIn3D() {
    std::string c;
    c += Drop(Call("d3d_start", {}));
    // One unit is one pixel here, with the origin at the top left, so the coordinates of the block
    // and the triangle can be compared directly with the pixels the test reads.
    c += Drop(Call("d3d_set_projection_ortho", {0, 0, ROOM_WIDTH, ROOM_HEIGHT, 0}));
    // Draw colours keep red in the low byte, while the pixels read back keep it in the high byte:
    // 0x0000FF here is looked for as 0xFF0000 on the screen.
    c += Drop(Call("draw_set_colour", {0x0000FF}));
    c += Drop(Call("d3d_draw_block", {40, 40, -10, 120, 120, 10, -1, 1, 1}));
    c += Drop(Call("d3d_primitive_begin", {4}));
    c += Drop(Call("d3d_vertex_colour", {200, 40, 0, 0x00FF00, 1}));
    c += Drop(Call("d3d_vertex_colour", {280, 40, 0, 0x00FF00, 1}));
    c += Drop(Call("d3d_vertex_colour", {200, 120, 0, 0x00FF00, 1}));
    c += Drop(Call("d3d_primitive_end", {}));
    // Below: a blue cylinder in perspective, its axis along the view.
    c += Drop(Call("d3d_set_projection_ext", {0, 0, -100, 0, 0, 0, 0, -1, 0, 90, 4.0 / 3, 1, 1000}));
    c += Drop(Call("draw_set_colour", {0xFF0000}));
    // The 1 before the last argument closes the ends. With an open cylinder there would be no near
    // cap to look for.
    c += Drop(Call("d3d_draw_cylinder", {-10, 50, 0, 10, 70, 50, -1, 1, 1, 1, 24}));
    c += Drop(Call("d3d_end", {}));
    return c;
}

std::string FirstStepPrints() {
    std::string c;
    // The order matters, as each answer depends on the calls before it. Popping the empty stack
    // answers 0 and leaves it empty (1), the push answers 1, and the stack is then no longer empty
    // (0). Both calls of d3d_end answer 1, although no d3d_start came before them in this step.
    c += PrintLine("d3d", {Call("d3d_transform_stack_pop", {}), Call("d3d_transform_stack_empty", {}),
                           Call("d3d_transform_stack_push", {}), Call("d3d_transform_stack_empty", {}),
                           Call("d3d_end", {}), Call("d3d_end", {})});
    // The two builders leave an array on the stack, which the appended array_length_1d replaces
    // with its length, so the row shows 16 for each. Between them frustum_build, called without
    // arguments, answers 0.
    c += PrintLine("matrix", {Call("matrix_build_projection_ortho", {0, 10, 1, 100}) +
                                  "call.i array_length_1d 1\n",
                              Call("frustum_build", {}),
                              Call("matrix_build", {10, 20, 30, 0, 0, 0, 1, 1, 1}) +
                                  "call.i array_length_1d 1\n"});
    return OnFirstStep(c);
}

// Besides returning the header, this writes it into the image, so call it once per writer and
// before FinishWrittenGame. Callers need the returned record only for its bytecode version. The
// major version selects the older (1) or newer (2) behaviour under test.
HeaderRecord OneRoomHeader(ImageWriter& w, uint32_t majorVersion) {
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.majorVersion = majorVersion;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    // Matches the id of the one instance that OneInstanceRoom places; change both together.
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    return header;
}

// A black room of the window's size holding instance 100001 of object 0.
RoomRecord OneInstanceRoom(const char* name) {
    RoomRecord room;
    room.name = name;
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.colour = 0;
    room.instances = {{0, 0, 0, 100001}};
    return room;
}

std::vector<uint8_t> ShapesGame() {
    ImageWriter w;
    const HeaderRecord header = OneRoomHeader(w, 1);
    RoomRecord room = OneInstanceRoom("rmShapes");
    // The creation code sets steps to 0 because the step code counts in it. The count of 120 ends
    // the game by itself, and until then the draw code repeats the same picture each frame.
    const std::vector<ScriptedObject> objects = {
        {"oShapes", true,
         {{0, 0, "push.d 0\npop.v.d self steps\n"},
          {3, 0, FirstStepPrints() + CountStepsAndEndAt(120)},
          {8, 0, DrawIn3D()}}}};
    // The self variables that the scripts name are listed here, as in the other games of this
    // file: steps alone for this one, and an empty list where a script uses none.
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"steps", -1}});
}

TEST(Shapes3DOnX, BlockPrimitiveAndCylinderDrawInTheirPlaces) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::string seen;
    const RunResult run = RunOnX(folder, ShapesGame(), [&](Display* display, int left, int top) {
        // Cleared on each call, so that after several samples the failure message holds only the
        // mismatches of the last one.
        seen.clear();
        auto check = [&](int x, int y, uint32_t colour, const char* what) {
            // Expected places are relative to the game's window; left and top move them to where
            // the window lies on the screen.
            const uint32_t pixel = ScreenPixel(display, left + x, top + y);
            if (Near(pixel, colour)) return true;
            char line[128];
            std::snprintf(line, sizeof line, "%s at (%d, %d): %06X, not %06X\n", what, x, y, pixel, colour);
            seen += line;
            return false;
        };
        bool all = true;
        // The checks are joined with &= and not &&, so a failed one doesn't stop the rest and
        // every wrong pixel is listed. The block covers 40 to 120 both ways: 45 and 115 lie just
        // inside its corners, and x = 125 just past its right side.
        all &= check(45, 45, 0xFF0000, "block");
        all &= check(115, 115, 0xFF0000, "block");
        all &= check(125, 80, 0x000000, "right of the block");
        // The triangle's long edge runs from (280, 40) to (200, 120), where x + y is 320. (210,
        // 50) sums to 260 and lies inside; (270, 110) sums to 380 and lies outside.
        all &= check(210, 50, 0x00FF00, "triangle");
        all &= check(270, 110, 0x000000, "past the triangle's long edge");
        all &= check(160, 120 + 60, 0x0000FF, "the cylinder's near cap");
        all &= check(160, 120 - 60, 0x000000, "above the cylinder");
        return all;
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << seen << run.output;
    const auto d3d = PrintedRows(run.output, "d3d");
    // Stops the test here if the row is missing, since the next line indexes it.
    ASSERT_EQ(d3d.size(), 1u) << run.output;
    EXPECT_EQ(d3d[0], (std::vector<std::string>{"0", "1", "1", "0", "1", "1"}));
    const auto matrix = PrintedRows(run.output, "matrix");
    ASSERT_EQ(matrix.size(), 1u) << run.output;
    EXPECT_EQ(matrix[0], (std::vector<std::string>{"16", "0", "16"}));
}

// Newer data: the matrix stack is entered and level 0 starts as identity; a
// matrix type outside 0 .. 2 is reported with its message.
TEST(Matrices3D, StackOfNewerDataAndIllegalMatrixType) {
    ImageWriter w;
    const HeaderRecord header = OneRoomHeader(w, 2);
    RoomRecord room = OneInstanceRoom("rmStack");
    const std::string top = "call.i matrix_stack_top 0\n";
    // A stack that reports itself empty still has a top matrix to give: the expected row is 1 for
    // empty and 16 for the length of that matrix. Only the length is compared, not the values.
    std::string create = PrintLine("stack", {Call("matrix_stack_is_empty", {}), top + "call.i array_length_1d 1\n"});
    create += Drop(Call("matrix_stack_push", {}));
    create += PrintLine("pushed", {Call("matrix_stack_is_empty", {})});
    // The illegal call comes last, after both rows have been printed, so the error can't keep them
    // from the output. The message is then searched for in the output and the error text together,
    // whichever of them carries it.
    create += Drop(Call("matrix_get", {3}));
    const ScriptedObject object = {"oStack", false, {{0, 0, create}}};
    GameFolder folder;
    const auto result = folder.Run(FinishWrittenGame(w, header.bytecodeVersion, {object}, {room}, {}));
    EXPECT_EQ(PrintedRows(result.output, "stack"), (std::vector<std::vector<std::string>>{{"1", "16"}}))
        << result.output << result.errors;
    EXPECT_EQ(PrintedRows(result.output, "pushed"), (std::vector<std::vector<std::string>>{{"0"}}));
    EXPECT_NE((result.output + result.errors).find("Illegal matrix type"), std::string::npos)
        << result.output << result.errors;
}

// A model built at creation, saved to a file and loaded into a second one,
// is drawn twice in one frame: in red, then in blue at another place. Its
// block takes each draw colour; its triangle keeps the colour it was given.
std::string OnModel(const char* model, const std::string& name, const std::vector<double>& args) {
    std::vector<double> all = args;
    std::string code;
    for (auto it = all.rbegin(); it != all.rend(); ++it) code += Num(*it);
    return code + "push.v self " + model + "\ncall.i " + name + " " + std::to_string(args.size() + 1) + "\n";
}
// The file name goes on the stack before the model, so the built-in receives the model first and
// the name second. The name is placed in the quotes as it is, so it must not contain a quote
// itself.
std::string WithFile(const char* model, const std::string& name, const char* file) {
    return std::string("push.s \"") + file + "\"\nconv.s.v\npush.v self " + model + "\ncall.i " + name + " 2\n";
}

std::vector<uint8_t> ModelGame() {
    ImageWriter w;
    const HeaderRecord header = OneRoomHeader(w, 1);
    RoomRecord room = OneInstanceRoom("rmModel");
    std::string create = "push.d 0\npop.v.d self steps\n";
    create += Call("d3d_model_create", {}) + "pop.v.v self made\n";
    create += Drop(OnModel("made", "d3d_model_block", {0, 0, -10, 60, 60, 10, 1, 1}));
    create += Drop(OnModel("made", "d3d_model_primitive_begin", {4}));
    for (auto [x, y] : {std::pair{80, 0}, std::pair{100, 0}, std::pair{80, 40}})
        create += Drop(OnModel("made", "d3d_model_vertex_colour", {double(x), double(y), 0, 0x00FF00, 1}));
    create += Drop(OnModel("made", "d3d_model_primitive_end", {}));
    create += Drop(WithFile("made", "d3d_model_save", "models/m.txt"));
    create += Call("d3d_model_create", {}) + "pop.v.v self loaded\n";
    // The second load names a missing file but goes into the same model. The row must read 1, 0,
    // and since that model is drawn afterwards, the picture also shows that a failed load leaves
    // the earlier shapes in place.
    create += PrintLine("load", {WithFile("loaded", "d3d_model_load", "models/m.txt"),
                                 WithFile("loaded", "d3d_model_load", "missing.txt")});
    std::string draw = Drop(Call("d3d_start", {}));
    draw += Drop(Call("d3d_set_projection_ortho", {0, 0, ROOM_WIDTH, ROOM_HEIGHT, 0}));
    draw += Drop(Call("draw_set_colour", {0x0000FF}));
    // The offset moves the whole model: the block covers 40 to 100 both ways and the triangle
    // starts at (120, 40). The second draw puts them at (160, 140) and (240, 140). The sample at
    // (150, 110) falls below the first block and above the second.
    draw += Drop(OnModel("loaded", "d3d_model_draw", {40, 40, 0, -1}));
    draw += Drop(Call("draw_set_colour", {0xFF0000}));
    draw += Drop(OnModel("loaded", "d3d_model_draw", {160, 140, 0, -1}));
    draw += Drop(Call("d3d_end", {}));
    const std::vector<ScriptedObject> objects = {
        {"oModel", true, {{0, 0, create}, {3, 0, CountStepsAndEndAt(120)}, {8, 0, draw}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"steps", -1}, {"made", -1}, {"loaded", -1}});
}

TEST(Models3DOnX, ASavedAndLoadedModelDrawsTwiceInItsDrawColours) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::string seen;
    const RunResult run = RunOnX(folder, ModelGame(), [&](Display* display, int left, int top) {
        seen.clear();
        bool all = true;
        for (const auto& [x, y, colour, what] : {std::tuple{45, 45, 0xFF0000u, "red block"},
                                                 std::tuple{95, 95, 0xFF0000u, "red block"},
                                                 std::tuple{125, 45, 0x00FF00u, "first triangle"},
                                                 std::tuple{165, 145, 0x0000FFu, "blue block"},
                                                 std::tuple{245, 145, 0x00FF00u, "second triangle"},
                                                 std::tuple{150, 110, 0x000000u, "between the two"}}) {
            const uint32_t pixel = ScreenPixel(display, left + x, top + y);
            if (Near(pixel, colour)) continue;
            char line[128];
            std::snprintf(line, sizeof line, "%s at (%d, %d): %06X, not %06X\n", what, x, y, pixel, colour);
            seen += line;
            all = false;
        }
        return all;
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << seen << run.output;
    EXPECT_EQ(PrintedRows(run.output, "load"), (std::vector<std::vector<std::string>>{{"1", "0"}})) << run.output;
}

// A textured block in perspective under one directional light: its front
// face, turned 36.87 degrees from the light, shows the texture at 0.8 of its
// level (no ambient light), within one level.
std::vector<uint8_t> LitBlockGame() {
    ImageWriter w;
    const HeaderRecord header = OneRoomHeader(w, 1);
    RoomRecord room = OneInstanceRoom("rmLit");
    // At 0.8 of its level this becomes red 40, green 80 and blue 160, which is the 0x2850A0 looked
    // for on the screen.
    constexpr double kTexel = 50 + 100 * 256 + 200 * 65536;  // red 50, green 100, blue 200
    // The surface is made by the first draw only. surf starts at -1, so surf < 0 holds and the
    // code falls through to create and fill it; later frames find a valid id and branch to the
    // label made.
    std::string draw = "push.v self surf\npush.d 0\nset.d.v lt\nbf made\n";
    draw += Call("surface_create", {64, 64}) + "pop.v.v self surf\n";
    draw += "push.v self surf\ncall.i surface_set_target 1\npopz.v\n";
    draw += Drop(Call("draw_clear", {kTexel}));
    // Drawing must return to the window before the 3D scene begins, or the block would go into its
    // own texture.
    draw += Drop(Call("surface_reset_target", {}));
    draw += "made:\n";
    draw += Drop(Call("d3d_start", {}));
    draw += Drop(Call("d3d_set_projection_ext", {0, 0, -100, 0, 0, 0, 0, -1, 0, 90, 4.0 / 3, 1, 1000}));
    // The direction (0, -0.6, 0.8) has length 1. The front face looks towards the eye along (0, 0,
    // -1), so the cosine between it and the light is 0.8, the level the test expects.
    draw += Drop(Call("d3d_light_define_direction", {0, 0, -0.6, 0.8, 0xFFFFFF}));
    draw += Drop(Call("d3d_light_enable", {0, 1}));
    draw += Drop(Call("d3d_set_lighting", {1}));
    // White leaves the texture's colour unchanged, so only the light can darken it.
    draw += Drop(Call("draw_set_colour", {0xFFFFFF}));
    const std::string texture = "push.v self surf\ncall.i surface_get_texture 1\n";
    // Written out by hand because the texture is a value found at run time, which Call can't take
    // among its numbers. The order is still last to first: the two repeats, the texture, then the
    // corner (20, 20, 10) and the corner (-20, -20, -10), each from z to x.
    draw += Num(1) + Num(1) + texture + Num(10) + Num(20) + Num(20) + Num(-10) + Num(-20) + Num(-20) +
            "call.i d3d_draw_block 9\npopz.v\n";
    // Switched off again so that the lighting isn't left on for whatever is drawn after this
    // event.
    draw += Drop(Call("d3d_set_lighting", {0}));
    draw += Drop(Call("d3d_end", {}));
    const std::vector<ScriptedObject> objects = {
        {"oLit", true,
         {{0, 0, "push.d 0\npop.v.d self steps\npush.d -1\npop.v.d self surf\n"},
          {3, 0, CountStepsAndEndAt(120)},
          {8, 0, draw}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"steps", -1}, {"surf", -1}});
}

TEST(Models3DOnX, ALitTexturedBlockShowsItsTextureAtTheLightsLevel) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::string seen;
    const RunResult run = RunOnX(folder, LitBlockGame(), [&](Display* display, int left, int top) {
        seen.clear();
        bool all = true;
        // The front face spans about 27 pixels each side of the centre.
        for (const auto& [x, y, colour] : {std::tuple{160, 120, 0x2850A0u}, std::tuple{145, 105, 0x2850A0u},
                                           std::tuple{175, 135, 0x2850A0u}, std::tuple{100, 120, 0x000000u}}) {
            const uint32_t pixel = ScreenPixel(display, left + x, top + y);
            // The tolerance is given as 1 so that a light level slightly off 0.8 fails, while
            // rounding of a single level passes.
            if (Near(pixel, colour, 1)) continue;
            char line[96];
            std::snprintf(line, sizeof line, "(%d, %d): %06X, not %06X\n", x, y, pixel, colour);
            seen += line;
            all = false;
        }
        return all;
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << seen << run.output;
}

}  // namespace
