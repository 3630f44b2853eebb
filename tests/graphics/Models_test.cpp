// 3D models: the text form in files and buffers, and what the recorder makes
// of a model drawn through the recording device.
#include "GraphicsFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/IBuffer.h"
#include "graphics/DrawColour.h"
#include "graphics/GraphicsRecorder.h"
#include "graphics/Graphics_3D_Model.h"
#include "graphics/Graphics_Texture.h"

namespace graphics_test {
namespace {

// Fills the value slots in order, storing each number as an integer or a float as
// Model_IsIntegerValue says for that kind and slot. Reading a slot through the other member would
// give the wrong number. Colours pass through a float here, which holds whole numbers up to 2^24
// exactly, enough for 24-bit colours.
ModelCommand Command(int32_t kind, std::initializer_list<float> floats) {
    ModelCommand c;
    c.kind = kind;
    int slot = 0;
    for (float f : floats) {
        if (Model_IsIntegerValue(kind, slot)) c.values[slot].i = int32_t(f);
        else c.values[slot].f = f;
        ++slot;
    }
    return c;
}

std::filesystem::path TempFile(const char* name) { return std::filesystem::temp_directory_path() / name; }

// Binary mode keeps CR LF pairs as they are on disk, so a test can compare line ends exactly.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool LoadText(C3DModel& model, const std::string& text) {
    return Model_LoadText(model, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(ModelText, ARedVertexIsWrittenAsItsLineAndReadBackWithAnIntegerColour) {
    C3DModel model;
    Model_AddCommand(model, Command(MODEL_VERTEX_COLOUR, {0, 0, 0, 255, 1}));
    const auto path = TempFile("korvane-model-red.txt");
    ASSERT_TRUE(Model_SaveFile(model, path.c_str()));
    // Each field: a space, then the value right-aligned in ten characters.
    const std::string zero = "     0.0000";
    // The file holds a version line, a count line and one line per command. The command line is
    // its kind followed by all ten value slots, and unused slots are written as zeros.
    EXPECT_EQ(ReadText(path), "100\r\n1\r\n3" + zero + zero + zero + "   255.0000     1.0000" + zero + zero + zero + zero +
                                  zero + "\r\n");
    C3DModel loaded;
    ASSERT_TRUE(Model_LoadFile(loaded, path.c_str()));
    ASSERT_EQ(loaded.commands.size(), 1u);
    EXPECT_EQ(loaded.commands[0].kind, MODEL_VERTEX_COLOUR);
    // The file says 255.0000, yet slot 3 of this kind is an integer slot, so the reader has to
    // convert the text and not store a float there.
    EXPECT_EQ(loaded.commands[0].values[3].i, 255);
    EXPECT_EQ(loaded.commands[0].values[4].f, 1.0f);
    std::filesystem::remove(path);
}

TEST(ModelText, IntegerFieldsSurviveAndTheReaderTakesAnyBreaks) {
    C3DModel model;
    Model_AddCommand(model, Command(MODEL_CYLINDER, {0, 0, 0, 10, 10, 10, 1, 1, 1, 24}));
    const auto path = TempFile("korvane-model-cylinder.txt");
    ASSERT_TRUE(Model_SaveFile(model, path.c_str()));
    C3DModel loaded;
    ASSERT_TRUE(Model_LoadFile(loaded, path.c_str()));
    ASSERT_EQ(loaded.commands.size(), 1u);
    // Slots 8 and 9 are integer slots of a cylinder. They too are checked through the integer
    // member after the round trip.
    EXPECT_EQ(loaded.commands[0].values[8].i, 1);
    EXPECT_EQ(loaded.commands[0].values[9].i, 24);
    std::filesystem::remove(path);

    struct Case {
        const char* what;
        std::string text;
        bool loads;
        size_t commands;
    };
    // The text with zero bytes gives its length, 28, explicitly: 4 for the version, 2 for the
    // count and 22 for the command. Built from the literal alone, the string would end at the
    // first zero.
    const Case cases[] = {
        {"blank lines and CR LF", "100\r\n\r\n\n2\r\n\r\n1 0 0 0 0 0 0 0 0 0 0\r\n\n2 1 2 3 0 0 0 0 0 0 0", true, 2},
        {"zero bytes between lines", std::string("100\0" "1\0" "2 1 2 3 0 0 0 0 0 0 0\0", 28), true, 1},
        {"a space before the version", " 100\n0\n", false, 0},
        {"another version", "101\n0\n", false, 0},
        {"no count line", "100\n", false, 0},
        {"fewer lines than the count", "100\n3\n2 1 2 3 0 0 0 0 0 0 0\n", false, 0},
        {"a short command line", "100\n1\n2 1 2 3\n", false, 0},
        {"a huge count with no lines", "100\n2000000000\n", false, 0},
    };
    for (const Case& c : cases) {
        C3DModel m;
        // The model starts with one command, so the count afterwards shows two rules: a good load
        // replaces what was there, and a failed load leaves the model empty.
        Model_AddCommand(m, Command(MODEL_VERTEX, {9, 9, 9}));
        EXPECT_EQ(LoadText(m, c.text), c.loads) << c.what;
        EXPECT_EQ(m.commands.size(), c.commands) << c.what;
    }
    // The last line keeps its last character without a final break.
    C3DModel last;
    ASSERT_TRUE(LoadText(last, "100\n1\n2 1 2 3 0 0 0 0 0 0 7"));
    EXPECT_EQ(last.commands[0].values[9].f, 7.0f);
}

TEST(ModelText, TheBufferFormIsZeroEndedLinesAndLeavesThePositionAtTheStart) {
    C3DModel model;
    Model_AddCommand(model, Command(MODEL_PRIMITIVE_BEGIN, {4}));
    Model_AddCommand(model, Command(MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, {1, 2, 3, 0, 0, 1, 0.5f, 0.25f, 0xFF00, 0.5f}));
    // The buffer starts at 16 bytes, far less than two command lines of ten values need, so saving
    // has to make it grow.
    IBuffer buffer(16, buffer_grow, 1);
    ASSERT_TRUE(Model_SaveBuffer(model, &buffer));
    EXPECT_EQ(buffer.position, 0);
    const std::string first(reinterpret_cast<const char*>(buffer.GetData()), 10);
    // Every line ends with a line feed and a zero byte: five bytes for the version, three for the
    // count, then the start of the first command.
    EXPECT_EQ(first, std::string("100\n\0" "2\n\0" "0 ", 10));
    C3DModel loaded;
    ASSERT_TRUE(Model_LoadBuffer(loaded, &buffer));
    ASSERT_EQ(loaded.commands.size(), 2u);
    EXPECT_EQ(loaded.commands[1].values[8].i, 0xFF00);
    EXPECT_EQ(loaded.commands[1].values[6].f, 0.5f);
    EXPECT_FALSE(Model_LoadBuffer(loaded, nullptr));
}

// The destroyed ids come back in ascending order, a before b, while c keeps its model throughout.
// A stored id can therefore name a different model once its own was destroyed.
TEST(ModelTable, IdsOfDestroyedModelsAreReusedLowestFirst) {
    const int32_t a = Model_Create(), b = Model_Create(), c = Model_Create();
    Model_Destroy(a);
    Model_Destroy(b);
    EXPECT_EQ(Model_Get(a), nullptr);
    EXPECT_EQ(Model_Create(), a);
    EXPECT_EQ(Model_Create(), b);
    EXPECT_NE(Model_Get(c), nullptr);
    Model_FreeAll();
}

// ---- recording and drawing ----

class ModelDrawing : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        g_DrawColour = 0xFFFFFFFFu;
        Start_Frame();
        // Starting a frame may itself log device calls, so the log is emptied last and the draws
        // counted later come from the test alone.
        device_->ClearLog();
    }
    void TearDown() override {
        // The recorded batches and the textures go first, while the device still exists; the base
        // TearDown then shuts the device down.
        Model_Clear(model_);
        GR_Texture_FreeAll();
        GraphicsTest::TearDown();
    }
    // Records one primitive whose vertex i has x = i, so the x values of a recorded list show
    // which source vertices it took and in what order.
    void Primitive(int kind, int vertices) {
        Model_AddCommand(model_, Command(MODEL_PRIMITIVE_BEGIN, {float(kind)}));
        for (int i = 0; i < vertices; ++i) Model_AddCommand(model_, Command(MODEL_VERTEX, {float(i), 0, 0}));
        Model_AddCommand(model_, Command(MODEL_PRIMITIVE_END, {}));
    }
    static std::vector<float> Xs(const ModelVertexArray& array) {
        std::vector<float> xs;
        for (int i = 0; i < array.count; ++i) xs.push_back(array.vertices[i].x);
        return xs;
    }
    int32_t WhiteTexture() {
        std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
        return GR_Texture_Create(2, 2, pixels.data(), uint32_t(pixels.size() * 4));
    }
    C3DModel model_;
};

TEST_F(ModelDrawing, StripsFansAndLineStripsAreFlattenedIntoLists) {
    Primitive(PRIMITIVE_TRIANGLESTRIP, 5);
    Primitive(PRIMITIVE_TRIANGLEFAN, 4);
    Primitive(PRIMITIVE_LINESTRIP, 3);
    Primitive(PRIMITIVE_TRIANGLESTRIP, 1);
    Primitive(PRIMITIVE_POINTLIST, 2);
    Model_Draw(model_, 0, 0, 0, -1);
    ASSERT_NE(model_.firstBatch, nullptr);
    const ModelBatch& batch = *model_.firstBatch;
    // The strip 0..4 becomes the triangles 0 1 2, 3 2 1 and 2 3 4. The middle one is reversed
    // because every second triangle of a strip has the opposite winding. The fan of four adds 0 1
    // 2 and 0 2 3, and the strip of one vertex adds nothing, so the total is 9 + 6 = 15.
    EXPECT_EQ(Xs(batch.triangles), (std::vector<float>{0, 1, 2, 3, 2, 1, 2, 3, 4, 0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Xs(batch.lines), (std::vector<float>{0, 1, 1, 2}));
    EXPECT_EQ(Xs(batch.points), (std::vector<float>{0, 1}));
    // Three draws from device buffers, one per list.
    const auto& draws = device_->Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].type, gpu::PrimitiveType::TriangleList);
    EXPECT_EQ(draws[0].vertexCount, 15u);
    EXPECT_EQ(draws[1].type, gpu::PrimitiveType::LineList);
    EXPECT_EQ(draws[2].type, gpu::PrimitiveType::PointList);
    EXPECT_EQ(draws[2].stride, 36u);
}

TEST_F(ModelDrawing, EachTextureKeepsItsBatchAndADeadTextureIsRecordedAgain) {
    Primitive(PRIMITIVE_TRIANGLELIST, 3);
    const int32_t a = WhiteTexture(), b = WhiteTexture();
    // Batches are kept per texture. The third draw finds the batch made by the first, so the count
    // stays at two.
    Model_Draw(model_, 0, 0, 0, a);
    Model_Draw(model_, 0, 0, 0, b);
    Model_Draw(model_, 0, 0, 0, a);
    EXPECT_EQ(model_.batchCount, 2);
    const ModelBatch* first = model_.firstBatch;
    // Commands added later reach no recorded batch.
    Primitive(PRIMITIVE_TRIANGLELIST, 3);
    // A batch is a snapshot of the commands at its first draw. The second triangle is in the model
    // now but not in this batch, which still holds three vertices.
    Model_Draw(model_, 0, 0, 0, a);
    EXPECT_EQ(model_.firstBatch->triangles.count, 3);

    GR_Texture_Free(a);
    const int32_t again = WhiteTexture();  // may take a's id
    Model_Draw(model_, 0, 0, 0, again);
    // The freed texture's batch is dropped and a new one is appended at the end of the list, so
    // the count stays at two. It must not be kept even if the new texture got the same id.
    EXPECT_EQ(model_.batchCount, 2);
    const ModelBatch* redone = model_.lastBatch;
    EXPECT_EQ(redone->textureHandle, again);
    EXPECT_EQ(redone->triangles.count, 6) << "recorded anew from every command";
    (void)first;
}

TEST_F(ModelDrawing, ANewDrawColourRecoloursOnlyTheVerticesThatTookIt) {
    Model_AddCommand(model_, Command(MODEL_PRIMITIVE_BEGIN, {PRIMITIVE_TRIANGLELIST}));
    Model_AddCommand(model_, Command(MODEL_VERTEX, {0, 0, 0}));
    Model_AddCommand(model_, Command(MODEL_VERTEX_COLOUR, {1, 0, 0, 0x0000FF, 1}));
    Model_AddCommand(model_, Command(MODEL_VERTEX, {2, 0, 0}));
    Model_AddCommand(model_, Command(MODEL_PRIMITIVE_END, {}));
    Model_Draw(model_, 0, 0, 0, -1);
    // The reference is held across the next draw. That works because a colour change rewrites the
    // batch in place and does not replace it, as the batch count of 1 confirms.
    const ModelBatch& batch = *model_.firstBatch;
    const uint32_t explicitColour = batch.triangles.vertices[1].colour;
    // Bit 0 of a recorded colour tells whether the command gave it. The key is the draw colour
    // with that bit cleared, so white becomes 0xFFFFFFFE, and only vertices with the bit clear
    // follow a new draw colour.
    EXPECT_EQ(batch.colourKey, 0xFFFFFFFEu);
    g_DrawColour = 0xFF00FF00u;
    Model_Draw(model_, 0, 0, 0, -1);
    EXPECT_EQ(model_.batchCount, 1);
    EXPECT_EQ(batch.colourKey, 0xFF00FF00u);
    EXPECT_EQ(batch.triangles.vertices[0].colour, 0xFF00FF00u);
    EXPECT_EQ(batch.triangles.vertices[2].colour, 0xFF00FF00u);
    EXPECT_EQ(batch.triangles.vertices[1].colour, explicitColour);
    EXPECT_EQ(explicitColour & 1u, 1u);
}

}  // namespace
}  // namespace graphics_test
