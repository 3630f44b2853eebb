// The buffer group as its registrar enters it, and the rows that move bytes
// between byte buffers, vertex buffers and surfaces, over the recording device.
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
#include "graphics/GR_Surface.h"
#include "graphics/VertexFormat.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"
#include "io/BuiltinTables.h"

namespace {

using graphics_test::GraphicsTest;

struct Row {
    const char* name;
    int argc;
};

// Order matters, because rows are compared by index. With the bound of 37 an extra row fails to
// compile, while a missing one leaves a null name that fails the comparison.
const Row kGroupRows[37] = {
    {"buffer_create", 3}, {"buffer_delete", 1}, {"buffer_write", 3}, {"buffer_read", 2},
    {"buffer_poke", 4}, {"buffer_peek", 3}, {"buffer_seek", 3}, {"buffer_save", 2},
    {"buffer_save_ext", 4}, {"buffer_load", 1}, {"buffer_load_ext", 3}, {"buffer_load_partial", 5},
    {"buffer_save_async", 4}, {"buffer_load_async", 4}, {"buffer_async_group_begin", 1},
    {"buffer_async_group_end", 0}, {"buffer_async_group_option", 2}, {"buffer_copy", 5}, {"buffer_exists", 1},
    {"buffer_get_type", 1}, {"buffer_get_alignment", 1}, {"buffer_fill", 5}, {"buffer_get_size", 1},
    {"buffer_tell", 1}, {"buffer_resize", 2}, {"buffer_md5", 3}, {"buffer_sha1", 3},
    {"buffer_base64_encode", 3}, {"buffer_base64_decode", 1}, {"buffer_base64_decode_ext", 3},
    {"buffer_sizeof", 1}, {"buffer_get_address", 1}, {"buffer_get_surface", 5}, {"buffer_set_surface", 5},
    {"buffer_create_from_vertex_buffer", 3}, {"buffer_create_from_vertex_buffer_ext", 5},
    {"buffer_copy_from_vertex_buffer", 5},
};

TEST(BufferGroup, TheRegistrarEntersThe37RowsInOrder) {
    // The function table is global, so it is emptied first; otherwise rows entered earlier would
    // shift the indexes and the count.
    Function_Free();
    RegisterTables({BufferBuiltinRows, BufferTransferBuiltinRows});
    // This has to stop the test on failure, since the loop below reads indexes up to 36.
    ASSERT_EQ(g_Functions.count, 37);
    for (int i = 0; i < 37; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        // No row expects -2, so an argument count that is never filled in cannot pass for a right
        // one.
        int argc = -2;
        uint8_t flag = 0;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, kGroupRows[i].name) << i;
        EXPECT_EQ(argc, kGroupRows[i].argc) << name;
        EXPECT_NE(routine, nullptr) << name;
    }
    Function_Free();
}

class BufferTransfers : public GraphicsTest {
protected:
    // The base fixture is set up first. The function table is then rebuilt with just the groups
    // these tests call by name, and the buffers are cleared so that a test can reason about the
    // ids it is given.
    void SetUp() override {
        GraphicsTest::SetUp();
        Function_Free();
        RegisterBuiltins(VertexFormatBuiltinRows());
        RegisterBuiltins(VertexBufferBuiltinRows());
        RegisterTables({BufferBuiltinRows, BufferTransferBuiltinRows});
        BufferManager_Clear();
        errors_.Reset();
    }
    // Buffers, vertex formats and functions are global and would leak into the next test. They go
    // before the base fixture is torn down.
    void TearDown() override {
        BufferManager_Clear();
        VertexFormat_FreeAll();
        Function_Free();
        GraphicsTest::TearDown();
    }

    // Calls a built-in by name with real arguments only. A result of another kind comes back as
    // -999, so callers that need an id or a number get one that stands out.
    static double Number(const char* name, const std::vector<double>& numbers) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        const RValue r = CallBuiltin(name, values);
        return r.Kind() == VALUE_REAL ? r.val : -999;
    }
    // The report a call makes ("" when it makes none).
    std::string ErrorOf(const char* name, const std::vector<double>& numbers) {
        // Clearing the trap first ties the report to this one call; an error left by an earlier
        // call would otherwise be returned for it.
        errors_.Reset();
        Number(name, numbers);
        return errors_.Raised() ? errors_.Text() : "";
    }
    // Copies the buffer's whole size, not just the part written, so comparisons also cover
    // untouched bytes. An unknown id gives an empty vector.
    static std::vector<uint8_t> Bytes(double id) {
        const IBuffer* b = BufferManager_Get(int(id));
        return b ? std::vector<uint8_t>(b->data, b->data + b->size) : std::vector<uint8_t>{};
    }

    // A finished buffer of count 2D position vertices (vertex i at x = i, y = -i).
    static double Vertices(int count) {
        // The order is fixed: the format is finished first because its id is needed to begin the
        // buffer, and vertices go in between begin and end. Every call makes its own format and
        // buffer, and the formats are freed in TearDown.
        Number("vertex_format_begin", {});
        Number("vertex_format_add_position", {});
        const double format = Number("vertex_format_end", {});
        const double id = Number("vertex_create_buffer", {});
        Number("vertex_begin", {id, format});
        for (int i = 0; i < count; ++i) Number("vertex_position", {id, double(i), double(-i)});
        Number("vertex_end", {id});
        return id;
    }
    // The bytes of vertices [first, first + count) as Vertices makes them.
    static std::vector<uint8_t> VertexBytes(int first, int count) {
        std::vector<uint8_t> bytes;
        for (int i = first; i < first + count; ++i) {
            // Two floats make 8 bytes per vertex. The integer is negated before conversion, here
            // and in Vertices, so vertex 0 has a plain 0 for y; negating the float would give -0,
            // whose bytes differ.
            const float xy[2] = {float(i), float(-i)};
            const auto* p = reinterpret_cast<const uint8_t*>(xy);
            bytes.insert(bytes.end(), p, p + 8);
        }
        return bytes;
    }

    // Shared by the helpers and the tests: SetUp and ErrorOf reset it, and a test that expects no
    // error asks it at the end.
    ErrorTrap errors_;
};

TEST_F(BufferTransfers, VertexCopiesTakeWholeVerticesAndCutLongCounts) {
    const double vertices = Vertices(50);
    // All 50 vertices of 8 bytes are taken, so the new buffer holds 400 bytes.
    const double all = Number("buffer_create_from_vertex_buffer", {vertices, buffer_fixed, 4});
    EXPECT_EQ(Bytes(all), VertexBytes(0, 50));
    EXPECT_EQ(BufferManager_Get(int(all))->alignment, 4);
    // Starting at vertex 10 of 50 leaves 40, so the request for 100 is shortened without an error.
    const double part = Number("buffer_create_from_vertex_buffer_ext", {vertices, buffer_grow, 1, 10, 100});
    EXPECT_EQ(Bytes(part), VertexBytes(10, 40));  // 40 vertices, not 100
    EXPECT_EQ(BufferManager_Get(int(part))->type, buffer_grow);

    const double grow = Number("buffer_create", {4, buffer_grow, 1});
    // From vertex 48 only 2 of the 5 requested remain. Their 16 bytes go in at offset 4, so the
    // buffer grows from 4 to exactly 20 bytes and its first 4 stay zero.
    Number("buffer_copy_from_vertex_buffer", {vertices, 48, 5, grow, 4});
    std::vector<uint8_t> expected(4, 0);
    const std::vector<uint8_t> last = VertexBytes(48, 2);
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(Bytes(grow), expected);
    const double wrap = Number("buffer_create", {12, buffer_wrap, 1});
    Number("buffer_copy_from_vertex_buffer", {vertices, 1, 2, wrap, 8});
    // Byte k lands at (8 + k) mod 12. Bytes 0 to 3 first fill places 8 to 11, bytes 4 to 11 fill 0
    // to 7, and bytes 12 to 15 then replace the first four.
    const std::vector<uint8_t> two = VertexBytes(1, 2);
    // 16 bytes from offset 8 of 12: the last 12 stay, wrapped round to the start.
    EXPECT_EQ(Bytes(wrap), std::vector<uint8_t>(two.begin() + 4, two.end()));
    EXPECT_FALSE(errors_.Raised()) << errors_.Text();
}

TEST_F(BufferTransfers, VertexCopyRefusalsSayWhy) {
    // The empty buffer exists but was never begun or given a vertex, which must be told apart from
    // an id that does not exist, such as 99.
    const double vertices = Vertices(5), empty = Number("vertex_create_buffer", {});
    const double frozen = Vertices(3);
    Number("vertex_freeze", {frozen});
    const double dest = Number("buffer_create", {8, buffer_fixed, 1}), grow = Number("buffer_create", {4, buffer_grow, 1});
    // Each case spoils one argument and keeps the others valid, so the message can only be about
    // that one. With 5 vertices the valid starts are 0 to 4, which makes 5 the first one out of
    // range.
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    } const cases[] = {
        {"buffer_create_from_vertex_buffer", {99, 0, 1}, "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer", {frozen, 0, 1}, "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer", {empty, 0, 1}, "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer", {vertices, 0, 1025}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {99, 0, 1, 0, 1}, "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer_ext", {frozen, 0, 1, 0, 1}, "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer_ext", {empty, 0, 1, 0, 1}, "buffer_create_from_vertex_buffer_ext: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer_ext", {vertices, 0, 0, 0, 1}, "buffer_create_from_vertex_buffer_ext: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {vertices, 0, 1, 0, 0}, "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext", {vertices, 0, 1, 5, 1}, "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext", {vertices, 0, 1, -1, 1}, "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {99, 0, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer", {frozen, 0, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {empty, 0, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {vertices, 0, -2, dest, 0}, "buffer_copy_from_vertex_buffer: Specified number of verts invalid."},
        {"buffer_copy_from_vertex_buffer", {vertices, 7, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {vertices, 0, 1, 99, 0}, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
        {"buffer_copy_from_vertex_buffer", {vertices, 0, 1, grow, 100000000}, "buffer_copy_from_vertex_buffer: destination offset 100000000 lies more than"},
    };
    for (const Case& c : cases) {
        const std::string report = ErrorOf(c.name, c.args);
        // The message is searched for inside the report, not compared whole, so it may be just the
        // beginning of a sentence, as in the last case.
        EXPECT_NE(report.find(c.message), std::string::npos) << c.message << "\n" << report;
        // A refusal is reported but must not leave the abort flag set.
        EXPECT_FALSE(g_ErrorAborting) << c.message;
    }
    EXPECT_EQ(Bytes(dest), std::vector<uint8_t>(8, 0));  // no refused copy wrote
    // Taking a vertex at offset 100000000 would have meant growing to 100000008 bytes; the buffer
    // must still have its first 4.
    EXPECT_EQ(Bytes(grow), std::vector<uint8_t>(4, 0));
    // Ids count from 0 after the clearing in SetUp, so the two buffers made above are 0 and 1. A
    // buffer left behind by a refused create would show up as 2.
    EXPECT_EQ(BufferManager_Get(2), nullptr);  // nor made a buffer
}

TEST_F(BufferTransfers, SurfaceRefusalsNameTheirBuiltIn) {
    const double buffer = Number("buffer_create", {64, buffer_fixed, 1});
    // At four bytes a pixel, 4 by 4 pixels take 64 bytes, exactly the size of the buffer, so the
    // transfer fits only from offset 0.
    const double surface = GR_Surface_Create(4, 4, -1);
    // One id of each pair is unknown and the other is real, so the report has to name the right
    // culprit as well as the built-in that was called.
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    } const cases[] = {
        {"buffer_get_surface", {99, surface, 0, 0, 0}, "Error in buffer_get_surface(): Illegal Buffer Index"},
        {"buffer_get_surface", {buffer, 999, 0, 0, 0}, "Error in buffer_get_surface(): surface does not exist"},
        {"buffer_set_surface", {99, surface, 0, 0, 0}, "Error in buffer_set_surface(): Illegal Buffer Index"},
        {"buffer_set_surface", {buffer, 999, 0, 0, 0}, "Error in buffer_set_surface(): surface does not exist"},
    };
    for (const Case& c : cases) {
        const std::string report = ErrorOf(c.name, c.args);
        EXPECT_NE(report.find(c.message), std::string::npos) << c.message << "\n" << report;
    }
    // A range past the buffer's end moves nothing and reports nothing.
    EXPECT_EQ(ErrorOf("buffer_get_surface", {buffer, surface, 0, 4, 0}), "");
    // Offset 1 is the tightest miss: 1 + 64 = 65 bytes against a buffer of 64.
    EXPECT_EQ(ErrorOf("buffer_set_surface", {buffer, surface, 0, 1, 0}), "");
    // The surface is released by the test itself, while the buffer is left to TearDown.
    GR_Surface_Free(int32_t(surface), false);
}

}  // namespace
