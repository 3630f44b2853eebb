// Vertex formats and vertex buffers through their built-ins over the
// recording device: layouts and declarations, the builder's refusals, the
// buffer table, growth, both writer sets, split and frozen submits, and the
// copies from byte buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "base/IBuffer.h"
#include "code/Code_Function.h"
#include "graphics/Buffer_Vertex.h"
#include "graphics/BuiltinTables.h"
#include "graphics/Function_Graphic.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/VertexFormat.h"
#include "host/gpu/Device.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

using graphics_test::GraphicsTest;

// One add of a format: a named add operation, or a custom type and usage.
struct Add {
    const char* name;
    // A type of 0 marks a named add, which MakeFormat calls without arguments. A custom add
    // therefore needs a nonzero type here, or its type and usage would be dropped.
    double type = 0, usage = 0;
};
const Add kPosition3d{"vertex_format_add_position_3d"}, kColour{"vertex_format_add_colour"},
    kTexcoord{"vertex_format_add_texcoord"}, kPosition{"vertex_format_add_position"},
    kNormal{"vertex_format_add_normal"};
Add Custom(double type, double usage) { return {"vertex_format_add_custom", type, usage}; }

// Each test reaches the code through the built-ins' names, as a game would, and then looks at the
// format, the buffer or the recorded draws behind the returned id.
class VertexBuffers : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The function table is emptied before the two sets of rows go in, so a test finds just
        // these built-ins. The trap is reset last, so that a report raised during set-up does not
        // count against the test.
        Function_Free();
        RegisterBuiltins(VertexFormatBuiltinRows());
        RegisterBuiltins(VertexBufferBuiltinRows());
        errors_.Reset();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the formats hold declarations made for the
        // device, so they go before the base fixture ends.
        VertexFormat_FreeAll();
        Function_Free();
        GraphicsTest::TearDown();
    }

    static RValue Call(const char* name, const std::vector<double>& numbers) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        return CallBuiltin(name, values);
    }
    static double Number(const char* name, const std::vector<double>& numbers) {
        RValue r = Call(name, numbers);
        // The tests expect no -999 anywhere, so a built-in that returns undefined or a string
        // fails the comparison instead of passing as 0.
        return r.Kind() == VALUE_REAL ? r.val : -999;
    }
    // The report a call makes ("" when it makes none).
    std::string ErrorOf(const char* name, const std::vector<double>& numbers) {
        // Clearing first ties the text to this one call. It also forgets earlier reports, so a
        // later check of Raised() covers only what happened since the last ErrorOf.
        errors_.Reset();
        Call(name, numbers);
        return errors_.Raised() ? errors_.Text() : "";
    }

    // Runs a whole begin, add, end sequence. When a format is already being built, the begin is
    // refused and the end closes that older format, which BuilderRefusalsSayWhy relies on.
    static uint32_t MakeFormat(const std::vector<Add>& adds) {
        Call("vertex_format_begin", {});
        for (const Add& add : adds)
            Call(add.name, add.type ? std::vector<double>{add.type, add.usage} : std::vector<double>{});
        return uint32_t(Number("vertex_format_end", {}));
    }

    // The result is dereferenced unchecked, so id must name a buffer that exists.
    static VertexBuffer& Buffer(double id) { return *VertexBuffer_Get(int32_t(id)); }
    // Copies up to the write position, not the capacity, so unwritten bytes at the end never enter
    // a comparison. Not for a frozen buffer, whose data pointer is null.
    static std::vector<uint8_t> Bytes(double id) {
        const VertexBuffer& b = Buffer(id);
        return std::vector<uint8_t>(b.data, b.data + b.writePosition);
    }

    // A finished buffer of count position_3d + colour vertices (vertex i at
    // x = i) in format.
    static double FilledBuffer(uint32_t format, int count) {
        // The buffer starts at the default size. The format must hold both a position_3d and a
        // colour, since the validating writers refuse an element the format lacks. A count of 0
        // gives a buffer that was begun and ended without a vertex.
        const double id = Number("vertex_create_buffer", {});
        Call("vertex_begin", {id, double(format)});
        for (int i = 0; i < count; ++i) {
            Call("vertex_position_3d", {id, double(i), 2, 3});
            // Alpha is full and the low bits carry i, so vertices differ in colour as well as in
            // x.
            Call("vertex_argb", {id, double(0xFF000000u | uint32_t(i))});
        }
        Call("vertex_end", {id});
        return id;
    }

    // Collects reports over all calls of a test: Call and Number leave it alone, and only SetUp,
    // ErrorOf and explicit resets clear it.
    ErrorTrap errors_;
};

TEST_F(VertexBuffers, FormatsLayTheirElementsOutWithoutGaps) {
    struct Case {
        std::vector<Add> adds;
        std::vector<uint32_t> offsets;
        // The stride is the sum of the element sizes: 12 + 4 + 8 = 24, and 8 + 12 + 4 + 16 = 40.
        // The mask has one bit per element, so four elements give 15. The usage set has one bit
        // per usage number: usages 1, 2 and 4 give 0x16, and 1, 3, 6 and 14 give 0x404A.
        uint32_t stride, mask, usageSet;
    } const cases[] = {
        {{kPosition3d, kColour, kTexcoord}, {0, 12, 16}, 24, 7, 0x16},
        {{kPosition, kNormal, Custom(6, 6), Custom(4, 14)}, {0, 8, 20, 24}, 40, 15, 0x404A},
        {{}, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const VertexFormat* format = VertexFormat_Find(MakeFormat(c.adds));
        ASSERT_NE(format, nullptr);
        std::vector<uint32_t> offsets;
        for (const VertexElement& e : format->elements) offsets.push_back(e.offset);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(format->stride, c.stride);
        EXPECT_EQ(format->elementMask, c.mask);
        EXPECT_EQ(format->usageSet, c.usageSet);
    }
    EXPECT_FALSE(errors_.Raised());
}

TEST_F(VertexBuffers, TheDeclarationCountsUsageIndicesPerUsage) {
    // The colour between the two texture coordinates shows that an index advances only with its
    // own usage: the second texcoord gets 1, while the colour and the blend indices stay at 0.
    const VertexFormat* format = VertexFormat_Find(MakeFormat({kTexcoord, kColour, kTexcoord, Custom(6, 6)}));
    ASSERT_NE(format, nullptr);
    ASSERT_NE(format->declaration, nullptr);
    const std::vector<gpu::VertexElement>& declared = format->declaration->Elements();
    ASSERT_EQ(declared.size(), 4u);
    using gpu::DeclType, gpu::DeclUsage;
    const gpu::VertexElement expected[] = {{0, 0, DeclType::Float2, DeclUsage::TexCoord, 0},
                                           {0, 8, DeclType::Color, DeclUsage::Color, 0},
                                           {0, 12, DeclType::Float2, DeclUsage::TexCoord, 1},
                                           {0, 20, DeclType::UByte4, DeclUsage::BlendIndices, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(declared[i].offset, expected[i].offset) << i;
        EXPECT_EQ(declared[i].type, expected[i].type) << i;
        EXPECT_EQ(declared[i].usage, expected[i].usage) << i;
        EXPECT_EQ(declared[i].usageIndex, expected[i].usageIndex) << i;
    }
}

TEST_F(VertexBuffers, TheThirtyThirdElementIsRefusedAndTheFormatStillEnds) {
    Call("vertex_format_begin", {});
    // Type 1 is a single four-byte float, so 32 of them make the stride of 128 checked below.
    for (int i = 0; i < 32; ++i) Call("vertex_format_add_custom", {1, 5});
    EXPECT_FALSE(errors_.Raised());
    EXPECT_NE(ErrorOf("vertex_format_add_position", {}).find("vertex_format_add_position(): Too many elements"),
              std::string::npos);
    const VertexFormat* format = VertexFormat_Find(uint32_t(Number("vertex_format_end", {})));
    ASSERT_NE(format, nullptr);
    // The refused element left no trace in the count, the stride or the mask. With 32 elements
    // each bit of the 32-bit mask is taken, so a higher limit would need a wider mask.
    EXPECT_EQ(format->elements.size(), 32u);
    EXPECT_EQ(format->stride, 128u);
    EXPECT_EQ(format->elementMask, 0xFFFFFFFFu);
}

TEST_F(VertexBuffers, BuilderRefusalsSayWhy) {
    struct Case {
        const char* name;
        std::vector<double> args;
        // Whether a format is opened before the call under test.
        bool building;
        // The texts are compared as they are, including where they name a function differently
        // from the one called: the add_color spelling reports as add_colour, and add_texcoord as
        // add_textcoord. For {7, 15} both arguments are out of range and the type is the one
        // reported.
        const char* message;
    } const cases[] = {
        {"vertex_format_begin", {1}, false, "vertex_format_begin(): Illegal argument count"},
        {"vertex_format_begin", {}, true,
         "vertex_format_begin(): Can't start a new format, still creating another one."},
        {"vertex_format_add_color", {}, false, "vertex_format_add_colour(): haven't started a new format."},
        {"vertex_format_add_texcoord", {}, false, "vertex_format_add_textcoord(): haven't started a new format."},
        {"vertex_format_add_normal", {}, false, "vertex_format_add_normal(): haven't started a new format."},
        {"vertex_format_add_custom", {7, 15}, true, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {1, 0}, true, "vertex_format_add_custom(): illegal usage"},
        {"vertex_format_add_custom", {1, 15}, true, "vertex_format_add_custom(): illegal usage"},
        {"vertex_format_end", {}, false, "vertex_format_end(): Can't end format, you haven't started one yet."},
    };
    for (const Case& c : cases) {
        if (c.building) Call("vertex_format_begin", {});
        // Drops anything the begin above may have raised, so the message comes from the call under
        // test.
        errors_.Reset();
        RValue result = Call(c.name, c.args);
        EXPECT_TRUE(errors_.Says(c.message)) << c.name << ": " << errors_.Text();
        // A refused begin returns -1, while a refused end returns undefined, so the two need
        // separate checks.
        if (std::string(c.name) == "vertex_format_begin") { EXPECT_EQ(result.val, -1); }
        if (std::string(c.name) == "vertex_format_end") { EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED); }
        // The format opened above is still being built, so MakeFormat's own begin is refused and
        // its end closes that one. Zero elements prove that the refused add stored nothing, and
        // closing it lets the next case start afresh.
        if (c.building) { EXPECT_EQ(VertexFormat_Find(MakeFormat({}))->elements.size(), 0u) << c.name; }
    }
}

TEST_F(VertexBuffers, IdsCountUpAndAreNeverReused) {
    const uint32_t first = MakeFormat({kPosition});
    EXPECT_TRUE(IsVertexFormatId(first));
    // Looking the format up just before deleting it makes sure that a remembered last lookup
    // cannot answer for a deleted id.
    ASSERT_NE(VertexFormat_Find(first), nullptr);  // now the looked-up one
    Call("vertex_format_delete", {double(first)});
    EXPECT_EQ(VertexFormat_Find(first), nullptr);
    // The new format is identical to the deleted one and still gets the next id, so an old id held
    // by a buffer cannot come to mean another format.
    EXPECT_EQ(MakeFormat({kPosition}), first + 1);
    // Deleting twice, or deleting an id that was never given out, is silent.
    EXPECT_EQ(ErrorOf("vertex_format_delete", {double(first)}), "");
    EXPECT_EQ(ErrorOf("vertex_format_delete", {12345}), "");
}

TEST_F(VertexBuffers, TheTableTakesTheLowestFreeSlotAndDoublesFrom32) {
    std::vector<double> ids;
    // Ids 0 to 31 fill the first table; the 33rd buffer, id 32, forces the doubling to 64.
    for (int i = 0; i < 33; ++i) ids.push_back(Number("vertex_create_buffer", {}));
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[32], 32);
    EXPECT_EQ(VertexBuffer_TableSize(), 64);
    Call("vertex_delete_buffer", {3});
    // Slots 33 to 63 are free too, but the hole at 3 is lower and wins. The 100 bytes asked for
    // are raised to the minimum of 256.
    EXPECT_EQ(Number("vertex_create_buffer_ext", {100}), 3);
    EXPECT_EQ(Number("vertex_get_buffer_size", {3}), 256);
    EXPECT_EQ(Number("vertex_get_buffer_size", {0}), 32768);
    // With 64 slots the last valid index is 63, so 64 tests the exact edge.
    EXPECT_TRUE(ErrorOf("vertex_delete_buffer", {64}).find("vertex_delete_buffer: Invalid vertex buffer specified") !=
                std::string::npos);
    EXPECT_TRUE(ErrorOf("vertex_get_buffer_size", {70}).find("Vertex Buffer index is out of range") !=
                std::string::npos);
}

TEST_F(VertexBuffers, StartingTheEleventhVertexOfStride24Grows256To408) {
    const uint32_t format = MakeFormat({kPosition3d, kColour, kTexcoord});
    // Asking for 100 bytes gives 256, which holds ten vertices of 24 bytes (240) but not an
    // eleventh (264).
    const double id = Number("vertex_create_buffer_ext", {100});
    Call("vertex_begin", {id, double(format)});
    for (int i = 0; i < 10; ++i) {
        Call("vertex_position_3d", {id, 1, 2, 3});
        Call("vertex_colour", {id, 0xFFFFFF, 1});
        Call("vertex_texcoord", {id, 0, 0});
    }
    EXPECT_EQ(Buffer(id).capacity, 256u);
    // This element belongs at 240 + 16 = 256, the very end of the old storage, so the buffer must
    // grow before the write. The new capacity equals 256 + 128 + 24 = 408 bytes, room for 17 whole
    // vertices.
    Call("vertex_texcoord", {id, 0, 0});
    EXPECT_EQ(Buffer(id).capacity, 408u);
    // The write position and the vertex count move only when a vertex is complete, so the started
    // eleventh changes neither.
    EXPECT_EQ(Buffer(id).writePosition, 240u);
    EXPECT_EQ(Number("vertex_get_number", {id}), 10);
}

TEST_F(VertexBuffers, ValidatingWritersPlaceElementsAtTheirOffsetsInAnyOrder) {
    const uint32_t format = MakeFormat({kPosition, kColour});
    const double forward = Number("vertex_create_buffer", {}), backward = Number("vertex_create_buffer", {});
    Call("vertex_begin", {forward, double(format)});
    Call("vertex_begin", {backward, double(format)});
    Call("vertex_position", {forward, 1.5, -2});
    Call("vertex_colour", {forward, 0x3366CC, 0.5});
    Call("vertex_colour", {backward, 0x3366CC, 0.5});
    Call("vertex_position", {backward, 1.5, -2});
    EXPECT_EQ(Bytes(forward), Bytes(backward));
    uint32_t word;
    // The colour follows the two floats of the position, hence offset 8. The value 0x3366CC has
    // red in its low byte (CC), and the alpha 0.5 * 255 = 127.5 is cut to 127.
    std::memcpy(&word, Buffer(forward).data + 8, 4);
    EXPECT_EQ(word, 0x7FCC6633u);  // alpha 127, then red, green, blue
    EXPECT_FALSE(errors_.Raised());
}

TEST_F(VertexBuffers, WriterAndBuilderErrorsAreFatalAndSayWhy) {
    const uint32_t format = MakeFormat({kPosition, kColour});
    const double id = Number("vertex_create_buffer", {}), idle = Number("vertex_create_buffer", {});
    Call("vertex_begin", {id, double(format)});
    // Leaves a vertex with its position written and its colour missing, the state that the
    // repeated position, vertex_end and vertex_freeze cases need.
    Call("vertex_position", {id, 1, 2});
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    } const cases[] = {
        {"vertex_position", {id, 1, 2}, "VERTEX BUILDER: element already written, must write the whole vertex first"},
        {"vertex_float1", {id, 1}, "VERTEX BUILDER: Vertex format does not contain selected type."},
        {"vertex_position", {id, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {99, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position", {idle, 1, 2}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_end", {id}, "vertex_end: Must finish writing vertex before end."},
        {"vertex_begin", {id, 77}, "vertex_create_buffer: Illegal vertex format specified"},
        {"vertex_submit", {idle, 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_freeze", {id}, "vertex_freeze: must end the vertex builder first"},
        {"vertex_get_number", {99}, "vertex_get_number: specified vertex buffer doesn't exists"},
    };
    for (const Case& c : cases) {
        const std::string report = ErrorOf(c.name, c.args);
        EXPECT_NE(report.find(c.message), std::string::npos) << c.name << ": " << report;
        EXPECT_NE(report.find("FATAL"), std::string::npos) << c.name;
    }
    // The mask still has only the bit of element 0: none of the refused calls, the vertex_begin
    // with a bad format included, cleared or completed the vertex.
    EXPECT_EQ(Buffer(id).writtenMask, 1u);  // the half vertex stays
}

TEST_F(VertexBuffers, FastWritersWriteTheBytesOfTheValidatingOnes) {
    // One element of each kind the writers handle. The sizes add up to the 88 bytes expected
    // below: 12 + 12 + 4 + 8 + 4 + 16 + 4 + 8 + 12 + 8.
    const uint32_t format = MakeFormat({kPosition3d, kNormal, kColour, kTexcoord, Custom(1, 5), Custom(4, 8),
                                        Custom(6, 6), Custom(2, 9), Custom(3, 7), kPosition});
    // The writes follow the format's element order. Writing in another order is tested above for
    // the validating writers alone.
    auto fill = [&](double id) {
        Call("vertex_begin", {id, double(format)});
        for (int i = 0; i < 3; ++i) {
            Call("vertex_position_3d", {id, double(i), 2, 3});
            Call("vertex_normal", {id, 0, 1, double(-i)});
            // Alternates the two ways to give a colour, a packed word and a colour with alpha, so
            // both go through each writer set.
            if (i == 1) Call("vertex_argb", {id, 0x80112233});
            else Call("vertex_color", {id, 0x112233, 0.25 * i});
            Call("vertex_texcoord", {id, 0.5, 0.25});
            Call("vertex_float1", {id, 9});
            Call("vertex_float4", {id, 1, 2, 3, double(i)});
            // 259 does not fit in a byte, so both sets must reduce it in the same way.
            Call("vertex_ubyte4", {id, 1, 2, 259, double(i)});
            Call("vertex_float2", {id, 7, 8});
            Call("vertex_float3", {id, 4, 5, 6});
            Call("vertex_position", {id, -1, double(i)});
        }
        Call("vertex_end", {id});
    };
    const double checked = Number("vertex_create_buffer", {}), fast = Number("vertex_create_buffer", {});
    fill(checked);
    // False selects the fast writers. The mode stays until it is set again, so it is put back
    // before the checks, with no ASSERT in between that could leave the test early.
    SetVertexWriterMode(false);
    fill(fast);
    SetVertexWriterMode(true);
    EXPECT_FALSE(errors_.Raised()) << errors_.Text();
    EXPECT_EQ(Bytes(fast), Bytes(checked));
    EXPECT_EQ(Bytes(fast).size(), 3u * 88u);
    EXPECT_EQ(Buffer(fast).vertexCount, 3);
}

TEST_F(VertexBuffers, FastWritersIgnoreWhatNamesNoOpenBuilding) {
    // Both buffers are prepared while the validating writers are active, so a mistake in the
    // set-up would be reported.
    const double idle = Number("vertex_create_buffer", {}), frozen = FilledBuffer(MakeFormat({kPosition3d, kColour}), 3);
    Call("vertex_freeze", {frozen});
    SetVertexWriterMode(false);
    // Covers a buffer never begun, a frozen one, and ids that name no buffer on either side of the
    // table.
    for (double id : {idle, frozen, 99.0, -1.0}) {
        Call("vertex_position", {id, 1, 2});
        // Too few arguments must be ignored as quietly as a bad id; the validating writer reports
        // them.
        Call("vertex_position", {id});
        Call("vertex_submit", {id, 4, -1});
    }
    SetVertexWriterMode(true);
    EXPECT_FALSE(errors_.Raised()) << errors_.Text();
    EXPECT_EQ(Buffer(idle).writePosition, 0u);
    EXPECT_FALSE(Buffer(idle).frozen);
    EXPECT_EQ(Buffer(frozen).vertexCount, 3);
}

TEST_F(VertexBuffers, LargeSubmitsAreCutIntoPiecesOfWholePrimitives) {
    GR_SetVertexBufferMethod(1);  // pooled buffers: one draw per piece
    const uint32_t format = MakeFormat({kPosition3d});
    const double id = Number("vertex_create_buffer", {});
    Call("vertex_begin", {id, double(format)});
    for (int i = 0; i < 70000; ++i) Call("vertex_position_3d", {id, double(i), 0, 0});
    Call("vertex_end", {id});
    struct Case {
        int kind;
        // Vertices per draw. 65536 is no multiple of 3, so triangles are cut at 65535 = 3 * 21845;
        // of the 4465 left, 4464 make whole triangles. Points and lines divide 65536 evenly.
        // Strips share vertices across any cut, and one this long is expected to draw nothing.
        std::vector<uint32_t> pieces;
    } const cases[] = {
        {PRIMITIVE_POINTLIST, {65536, 4464}},
        {PRIMITIVE_TRIANGLELIST, {65535, 4464}},  // the last piece's last vertex makes no triangle
        {PRIMITIVE_LINELIST, {65536, 4464}},
        {PRIMITIVE_TRIANGLESTRIP, {}},
        {PRIMITIVE_LINESTRIP, {}},
    };
    for (const Case& c : cases) {
        device_->ClearLog();
        Call("vertex_submit", {id, double(c.kind), -1});
        // The log is read only after a flush, so that draws still waiting are in it.
        GraphicsFlush();
        std::vector<uint32_t> pieces;
        for (const auto& draw : device_->Draws()) pieces.push_back(draw.vertexCount);
        EXPECT_EQ(pieces, c.pieces) << c.kind;
    }
    device_->ClearLog();
    Call("vertex_submit", {id, PRIMITIVE_POINTLIST, -1});
    GraphicsFlush();
    ASSERT_EQ(device_->Draws().size(), 2u);
    float x;
    // The x of the position is the first float of a vertex. The second piece must start at vertex
    // 65536, and a float holds that number exactly.
    std::memcpy(&x, device_->Draws()[1].vertices.data(), 4);
    EXPECT_EQ(x, 65536.0f);
    // The trap was not reset in this test, so this also shows that the strips were dropped without
    // a report.
    EXPECT_FALSE(errors_.Raised()) << errors_.Text();
}

TEST_F(VertexBuffers, FrozenAndUnfrozenBuffersDrawTheSameVertices) {
    const uint32_t format = MakeFormat({kPosition3d, kColour});
    const double loose = FilledBuffer(format, 6), frozen = FilledBuffer(format, 6);
    Call("vertex_freeze", {frozen});
    // After freezing the bytes are no longer reachable through data, yet the size the game sees
    // stays the same.
    EXPECT_EQ(Buffer(frozen).data, nullptr);
    EXPECT_EQ(Number("vertex_get_buffer_size", {frozen}), 32768);
    device_->ClearLog();
    Call("vertex_submit", {loose, PRIMITIVE_TRIANGLELIST, -1});
    Call("vertex_submit", {frozen, PRIMITIVE_TRIANGLELIST, -1});
    GraphicsFlush();
    ASSERT_EQ(device_->Draws().size(), 2u);
    // The bytes and the stride of 12 + 4 = 16 must match, so a game can freeze a buffer without
    // changing its picture.
    EXPECT_EQ(device_->Draws()[0].vertices, device_->Draws()[1].vertices);
    EXPECT_EQ(device_->Draws()[0].stride, 16u);
    EXPECT_EQ(device_->Draws()[1].declaration, device_->Draws()[0].declaration);
    EXPECT_NE(device_->Draws()[0].declaration, 0u);

    // Fans are the difference between the two: a frozen buffer refuses them and a loose one takes
    // them.
    EXPECT_NE(ErrorOf("vertex_submit", {frozen, PRIMITIVE_TRIANGLEFAN, -1}).find("vertex_submit: Primitive type error."),
              std::string::npos);
    EXPECT_EQ(ErrorOf("vertex_submit", {loose, PRIMITIVE_TRIANGLEFAN, -1}), "");
    EXPECT_NE(ErrorOf("vertex_begin", {frozen, double(format)}).find("vertex_begin: Illegal vertex buffer specified."),
              std::string::npos);
    // Done last because both buffers use this format. The buffer does not keep its format alive,
    // so a submit after the deletion is refused.
    Call("vertex_format_delete", {double(format)});
    EXPECT_NE(ErrorOf("vertex_submit", {loose, PRIMITIVE_TRIANGLELIST, -1}).find("vertex_submit: vertex format invalid"),
              std::string::npos);
}

TEST_F(VertexBuffers, EmptyBuffersFreezeWithoutADeviceBuffer) {
    const uint32_t format = MakeFormat({kPosition3d, kColour});
    // One buffer was begun and ended without vertices and the other never begun. Both may be
    // frozen, so code that meets a frozen buffer must allow for a null device buffer.
    for (double id : {FilledBuffer(format, 0), Number("vertex_create_buffer", {})}) {
        EXPECT_EQ(ErrorOf("vertex_freeze", {id}), "");
        EXPECT_TRUE(Buffer(id).frozen);
        EXPECT_EQ(Buffer(id).deviceBuffer, nullptr);
    }
}

TEST_F(VertexBuffers, OnlyHandedOutTextureHandlesCount) {
    const uint32_t texel = 0xFF00FF00u;
    const int32_t texture = GR_Texture_Create(1, 1, &texel, 4);
    struct Case {
        double handle;
        // An unknown handle is no error: the draw still happens once, just without a texture.
        bool textured;
    } const cases[] = {{double(texture), true}, {-1, false}, {12345, false}, {123456789, false}};
    const double id = FilledBuffer(MakeFormat({kPosition3d, kColour}), 3);
    for (const Case& c : cases) {
        device_->ClearLog();
        Call("vertex_submit", {id, PRIMITIVE_TRIANGLELIST, c.handle});
        GraphicsFlush();
        ASSERT_EQ(device_->Draws().size(), 1u);
        EXPECT_EQ(device_->Draws()[0].texture != 0, c.textured) << c.handle;
    }
    GR_Texture_Free(texture);
}

TEST_F(VertexBuffers, CopiesFromByteBuffersKeepTheBytes) {
    const uint32_t stride12 = MakeFormat({kPosition3d}), empty = MakeFormat({});
    const int fixed = BufferManager_Create(10, buffer_fixed, 1), wrap = BufferManager_Create(8, buffer_wrap, 1);
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    BufferManager_Get(fixed)->WriteRaw(bytes, 1, 10);
    BufferManager_Get(wrap)->WriteRaw(bytes, 1, 8);

    const double copied = Number("vertex_create_buffer_from_buffer", {double(fixed), double(stride12)});
    // Ten bytes are less than one vertex of 12, so the count is 0 although all ten bytes are kept.
    EXPECT_EQ(Buffer(copied).vertexCount, 0);
    EXPECT_EQ(Buffer(copied).writePosition, 10u);
    EXPECT_EQ(Buffer(copied).capacity, 256u);
    EXPECT_EQ(Bytes(copied), std::vector<uint8_t>(bytes, bytes + 10));
    // An empty format has a stride of 0, by which the byte count cannot be divided; the count must
    // come out as 0.
    EXPECT_EQ(Buffer(Number("vertex_create_buffer_from_buffer", {double(fixed), double(empty)})).vertexCount, 0);

    // One vertex of 12 bytes read from offset 4. The wrapping buffer of 8 bytes starts again at 0
    // after byte 7; the fixed one of 10 runs out after byte 9, and the remaining six bytes are
    // zero.
    const std::vector<uint8_t> wrapped = {4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<uint8_t> clamped = {4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(Number("vertex_create_buffer_from_buffer_ext", {double(wrap), double(stride12), 4, 1})), wrapped);
    const double ext = Number("vertex_create_buffer_from_buffer_ext", {double(fixed), double(stride12), 4, 1});
    EXPECT_EQ(Bytes(ext), clamped);
    // Exactly one vertex: this way of creating a buffer does not raise the size to 256, unlike the
    // plain copy above.
    EXPECT_EQ(Buffer(ext).capacity, 12u);
    EXPECT_EQ(Buffer(ext).contentsFormatId, stride12);

    // A negative count, and one whose size, 12 * 1e9 bytes, does not fit in 32 bits. Both must be
    // refused rather than wrapped to a smaller size.
    for (double count : {-1.0, 1e9}) {
        const std::string report = ErrorOf("vertex_create_buffer_from_buffer_ext", {double(fixed), double(stride12), 0, count});
        EXPECT_NE(report.find("vertex_create_buffer_from_buffer_ext: could not create vertex buffer"), std::string::npos)
            << count;
    }
    EXPECT_NE(ErrorOf("vertex_create_buffer_from_buffer", {999, double(stride12)})
                  .find("vertex_create_buffer_from_buffer: specified buffer doesn't exists"),
              std::string::npos);
    EXPECT_NE(ErrorOf("vertex_create_buffer_from_buffer_ext", {double(fixed), 5, 0, 1})
                  .find("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist"),
              std::string::npos);
    // The byte buffers belong to their manager and this fixture's TearDown does not free them, so
    // the test does.
    BufferManager_Delete(fixed);
    BufferManager_Delete(wrap);
}

}  // namespace
