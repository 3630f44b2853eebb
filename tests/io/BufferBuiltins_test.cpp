// The byte-buffer built-ins as scripts call them: each row's result and
// message, digests and base64 against Python's, and the asynchronous groups
// with their files, rules and result maps.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/DS_Map.h"
#include "base/IBuffer.h"
#include "code/Code_Function.h"
#include "io/AsyncMap.h"
#include "io/AsyncSaveLoad.h"
#include "io/BuiltinTables.h"
#include "io/Function_Buffer.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "support/TempGameFolders.h"

namespace {

void RegisterBufferRows() { RegisterBuiltins(BufferBuiltinRows()); }

// What a result shows: a number, a text in quotes, a bool, a pointer or
// nothing at all.
std::string Shown(const RValue& v) {
    // %g keeps six significant digits, so small whole numbers print plainly (2826 as "2826") while
    // a larger one turns to exponent form: 2000000000 shows as "2e+09" in a label.
    char text[64];
    switch (v.Kind()) {
    case VALUE_REAL: snprintf(text, sizeof text, "%g", v.val); return text;
    // Text that comes back null is shown as an empty quoted string, since building a std::string
    // from a null pointer is undefined.
    case VALUE_STRING: return std::string("\"") + (ValueStringText(v) ? ValueStringText(v) : "") + "\"";
    case VALUE_BOOL: return v.val != 0 ? "true" : "false";
    case VALUE_PTR: return v.ptr ? "pointer" : "null pointer";
    case VALUE_UNDEFINED: return "untouched";
    default: return "kind " + std::to_string(v.Kind());
    }
}

// Every test starts with two buffers: 0, fixed, 8 bytes 10..17; 1, grow,
// 4 zero bytes with alignment 4. Id 9 names nothing.
class BufferRows : public TempGameFolders {
protected:
    // The built-ins are registered anew and the two buffers made before the test body runs, so a
    // body can count on ids 0 and 1 and on 2 being the next free id.
    void SetUp() override {
        TempGameFolders::SetUp();
        Function_Free();
        RegisterBufferRows();
        FreshBuffers();
    }
    // ASSERT_EQ needs a function returning void, and a failure in here leaves only this function:
    // the calling test goes on. The ids are asserted because the tests name the buffers by plain
    // numbers.
    static void FreshBuffers() {
        BufferManager_Clear();
        ASSERT_EQ(BufferManager_Create(8, buffer_fixed, 1), 0);
        ASSERT_EQ(BufferManager_Create(4, buffer_grow, 4), 1);
        // Distinct values make an offset readable from a result. A u16 read at the start gives 10
        // + 11 * 256 = 2826, low byte first.
        for (int i = 0; i < 8; ++i) BufferManager_Get(0)->data[i] = uint8_t(10 + i);
    }
    // Open groups and pending requests hold use counts on buffers, so they are let go before the
    // buffers themselves are cleared. The folders go last, after everything that may refer to
    // them.
    void TearDown() override {
        AsyncGroup_Reset();
        Async_FreePending();
        BufferManager_Clear();
        Function_Free();
        TempGameFolders::TearDown();
    }
    // As a member it exists before SetUp and until after TearDown. Its text stays until Reset, so
    // a test that checks several calls one by one has to reset it between them.
    ErrorTrap trap;
};

// One call with its expected outcome. The result is compared with what Shown prints, so strings
// carry their quotes; the message may be just a part of the reported text, as in
// "buffer_load_partial: destination".
struct RowCase {
    const char* name;
    std::vector<RValue> args;
    const char* result;
    const char* message;  // "" for none
};

// No row sees the effects of another, which is why buffer_create and buffer_base64_decode both
// expect id 2. Origin 2 of buffer_seek counts back from the end: 8 - 3 = 5. "CgsM" is the base64
// of the bytes 10, 11, 12. Offset 100000000 is refused for the 4-byte grow buffer because it lies
// beyond 4 + 67108864. A buffer_copy row expects 0 on success and on refusal alike, so there only
// the message tells them apart.
const RowCase kRowCases[] = {
    {"buffer_create", {R(0), R(1), R(1)}, "-1", "buffer_create: Illegal size"},
    {"buffer_create", {R(4), R(1), R(0)}, "-1", "buffer_create: Illegal alignment size"},
    {"buffer_create", {R(4), R(1), R(1025)}, "-1", "buffer_create: Illegal alignment size"},
    {"buffer_create", {R(4), R(1), R(1024)}, "2", ""},
    {"buffer_delete", {R(9)}, "untouched", ""},
    {"buffer_write", {R(9), R(buffer_u8), R(1)}, "-1", "Illegal Buffer Index"},
    {"buffer_write", {R(0), R(buffer_u32), R(1)}, "0", ""},
    {"buffer_read", {R(0), R(buffer_u16)}, "2826", ""},
    {"buffer_read", {R(9), R(buffer_u8)}, "0", "Illegal Buffer Index"},
    {"buffer_peek", {R(0), R(7), R(buffer_u8)}, "17", ""},
    {"buffer_peek", {R(0), R(7), R(buffer_u16)}, "0", ""},
    {"buffer_peek", {R(9), R(0), R(buffer_u8)}, "untouched", "Illegal Buffer Index"},
    {"buffer_poke", {R(9), R(0), R(buffer_u8), R(1)}, "untouched", "Illegal Buffer Index"},
    {"buffer_seek", {R(0), R(2), R(3)}, "5", ""},
    {"buffer_seek", {R(9), R(0), R(3)}, "-1", "Illegal Buffer Index"},
    {"buffer_save", {R(9), S("x.bin")}, "0", "Illegal Buffer Index"},
    {"buffer_save_ext", {R(9), S("x.bin"), R(0), R(1)}, "untouched", "Illegal Buffer Index"},
    {"buffer_load", {S("missing.bin")}, "-1", "Cannot load buffer file"},
    {"buffer_load", {S("https://example.com/a.bin")}, "-1", "Cannot load buffer file"},
    {"buffer_load_ext", {R(9), S("x.bin"), R(0)}, "untouched", "Illegal Buffer Index"},
    {"buffer_load_partial", {R(9), S("x.bin"), R(0), R(1), R(0)}, "untouched", "Illegal Buffer Index"},
    {"buffer_save_async", {R(9), S("x.bin"), R(0), R(1)}, "-1", "Illegal Buffer Index"},
    {"buffer_save_async", {R(0), S("x.bin"), R(4), R(5)}, "-1", "offset and size must lie inside the buffer"},
    {"buffer_save_async", {R(0), S("x.bin"), R(-1), R(2)}, "-1", "offset and size must lie inside the buffer"},
    {"buffer_save_async", {R(0), S("x.bin"), R(0), R(-1)}, "-1", "offset and size must lie inside the buffer"},
    {"buffer_load_async", {R(9), S("x.bin"), R(0), R(-1)}, "-1", "Illegal Buffer Index"},
    {"buffer_load_async", {R(0), S("x.bin"), R(-4), R(-1)}, "-1", "buffer_load_async: Illegal offset or size"},
    {"buffer_async_group_option", {S("subtitle"), S("Saving")}, "1", ""},
    {"buffer_async_group_option", {S("slottitle"), S("Slot")}, "1", ""},
    {"buffer_async_group_option", {S("showdialog"), R(1)}, "1", ""},
    {"buffer_async_group_option", {S("savepadindex"), R(2)}, "0", ""},
    {"buffer_async_group_option", {S("saveslotsize"), R(64)}, "0", ""},
    {"buffer_async_group_option", {S("colour"), R(1)}, "0", ""},
    {"buffer_async_group_option", {R(3), R(1)}, "0", ""},
    {"buffer_copy", {R(9), R(0), R(1), R(0), R(0)}, "0", "Illegal Source Buffer Index"},
    {"buffer_copy", {R(0), R(0), R(1), R(9), R(0)}, "0", "Illegal Destination Buffer Index"},
    {"buffer_copy", {R(0), R(0), R(1), R(0), R(0)}, "0", "Source and Destination buffers can't be the same"},
    {"buffer_copy", {R(0), R(6), R(4), R(1), R(3)}, "0", ""},
    // A growing destination grows to take a copy past its end, but not from
    // farther than the gap limit.
    {"buffer_copy", {R(0), R(0), R(2), R(1), R(4)}, "0", ""},
    {"buffer_copy", {R(0), R(0), R(2), R(1), R(5)}, "0", ""},
    {"buffer_copy", {R(0), R(0), R(2), R(1), R(2000000000)}, "0",
     "buffer_copy: destination offset 2000000000 lies more than 67108864 bytes past the end"},
    {"buffer_copy", {R(1), R(0), R(2), R(0), R(2000000000)}, "0", ""},  // a fixed one is not grown
    {"buffer_load_ext", {R(1), S("x.bin"), R(2000000000)}, "untouched", "buffer_load_ext: destination offset"},
    {"buffer_load_partial", {R(1), S("x.bin"), R(0), R(1), R(100000000)}, "untouched", "buffer_load_partial: destination"},
    {"buffer_base64_decode_ext", {R(1), S("AQID"), R(2000000000)}, "untouched", "buffer_base64_decode_ext: destination"},
    // The group's load grows fixed buffers too: both kinds are bounded.
    {"buffer_load_async", {R(1), S("x.bin"), R(2000000000), R(-1)}, "-1", "buffer_load_async: destination offset 2000000000"},
    {"buffer_load_async", {R(0), S("x.bin"), R(2000000000), R(-1)}, "-1", "buffer_load_async: destination offset 2000000000"},
    {"buffer_exists", {R(0)}, "true", ""},
    {"buffer_exists", {S("1")}, "true", ""},
    {"buffer_exists", {R(9)}, "false", ""},
    {"buffer_exists", {RValue::Null()}, "false", ""},
    {"buffer_get_type", {R(1)}, "1", ""},
    {"buffer_get_type", {R(9)}, "-1", ""},
    {"buffer_get_type", {RValue::Null()}, "-1", ""},
    {"buffer_get_alignment", {R(1)}, "4", ""},
    {"buffer_get_alignment", {R(-1)}, "-1", ""},
    {"buffer_fill", {R(9), R(0), R(buffer_u8), R(1), R(4)}, "untouched", "Illegal Buffer Index"},
    {"buffer_get_size", {R(0)}, "8", ""},
    {"buffer_get_size", {R(9)}, "-1", "Illegal Buffer Index"},
    {"buffer_tell", {R(0)}, "0", ""},
    {"buffer_tell", {R(9)}, "-1", "Illegal Buffer Index"},
    {"buffer_resize", {R(9), R(4)}, "untouched", "Illegal Buffer Index"},
    {"buffer_md5", {R(0), R(0), R(1)}, "\"68b329da9893e34099c7d8ad5cb9c940\"", ""},  // the byte 10
    {"buffer_md5", {R(9), R(0), R(1)}, "untouched", "Illegal Buffer Index"},
    {"buffer_sha1", {R(0), R(0), R(0)}, "\"da39a3ee5e6b4b0d3255bfef95601890afd80709\"", ""},
    {"buffer_sha1", {R(9), R(0), R(1)}, "untouched", "Illegal Buffer Index"},
    {"buffer_base64_encode", {R(0), R(0), R(3)}, "\"CgsM\"", ""},
    {"buffer_base64_encode", {R(9), R(0), R(3)}, "untouched", "Illegal Buffer Index"},
    {"buffer_base64_decode", {S("AQID")}, "2", ""},
    {"buffer_base64_decode_ext", {R(9), S("AQID"), R(0)}, "untouched", "Illegal Buffer Index"},
    {"buffer_sizeof", {R(buffer_u8)}, "1", ""},
    {"buffer_sizeof", {R(buffer_f16)}, "2", ""},
    {"buffer_sizeof", {R(buffer_f32)}, "4", ""},
    {"buffer_sizeof", {R(buffer_u64)}, "8", ""},
    {"buffer_sizeof", {R(buffer_string)}, "0", ""},
    {"buffer_sizeof", {R(buffer_text)}, "0", ""},
    {"buffer_sizeof", {R(99)}, "0", ""},
    {"buffer_get_address", {R(0)}, "pointer", ""},
    {"buffer_get_address", {R(9)}, "null pointer", "buffer_get_address: Illegal Buffer Index"},
};

// Checks three things per row: the shown result, the presence or absence of a message, and that
// the error did not abort the script.
TEST_F(BufferRows, EachRowGivesItsResultAndMessage) {
    for (const RowCase& row : kRowCases) {
        // Rows resize, move, fill and delete buffers, so both are rebuilt for every row and the
        // table can be reordered or extended freely.
        FreshBuffers();
        trap.Reset();
        std::string label = row.name;
        // Many rows share a built-in's name; the arguments in the label tell which one failed.
        for (const RValue& a : row.args) label.append(" ").append(Shown(a));
        EXPECT_EQ(Shown(CallBuiltin(row.name, row.args)), row.result) << label;
        // An empty message is a check too: such a row fails as soon as anything is reported.
        if (*row.message)
            EXPECT_TRUE(trap.Says(row.message)) << label << ": " << trap.Text();
        else
            EXPECT_FALSE(trap.Raised()) << label << ": " << trap.Text();
        // The errors in this table are reported and the script continues. Those that stop it are
        // checked in GroupMisuseIsFatal.
        EXPECT_FALSE(g_ErrorAborting) << label;
    }
}

// The steps build on each other's bytes, so their order matters: the copy must read bytes 6 and 7
// before the poke changes byte 7, and the resize must come after the eight bytes are compared.
TEST_F(BufferRows, EffectsReachTheBuffers) {
    // Four bytes are asked for from offset 6 of an 8-byte source, so only 16 and 17 are taken.
    // Placed at offset 3 they end at 5, one byte past the old size of 4.
    CallBuiltin("buffer_copy", {R(0), R(6), R(4), R(1), R(3)});  // grows the destination to take 2 bytes
    IBuffer* grow = BufferManager_Get(1);
    EXPECT_EQ(std::vector<uint8_t>(grow->data, grow->data + grow->size), (std::vector<uint8_t>{0, 0, 0, 16, 17}));
    // The fill covers offsets 2 to 5 with two u16 items. 0x0102 is stored low byte first, hence 2,
    // 1, 2, 1.
    CallBuiltin("buffer_fill", {R(0), R(2), R(buffer_u16), R(0x0102), R(4)});
    CallBuiltin("buffer_poke", {R(0), R(7), R(buffer_u8), R(99)});
    IBuffer* fixed = BufferManager_Get(0);
    EXPECT_EQ(std::vector<uint8_t>(fixed->data, fixed->data + 8), (std::vector<uint8_t>{10, 11, 2, 1, 2, 1, 16, 99}));
    // The buffer object stays the same through a resize, so the pointer taken above is still good;
    // its data member is read again each time and not kept.
    CallBuiltin("buffer_resize", {R(0), R(3)});
    EXPECT_EQ(fixed->size, 3);
    // "AQID" decodes to 1, 2, 3. From offset 1 of a fixed 3-byte buffer there is room for two of
    // them, and the last one is dropped.
    CallBuiltin("buffer_base64_decode_ext", {R(0), S("AQID"), R(1)});
    EXPECT_EQ(std::vector<uint8_t>(fixed->data, fixed->data + 3), (std::vector<uint8_t>{10, 1, 2}));
    CallBuiltin("buffer_delete", {R(0)});
    EXPECT_EQ(BufferManager_Get(0), nullptr);
}

// The seek leaves one byte, so the first read succeeds and the second finds none. The buffer class
// itself yields -3 in that case; the built-in turns this into 0 with a message.
TEST_F(BufferRows, ReadingPastTheEndReportsAndGivesZero) {
    CallBuiltin("buffer_seek", {R(0), R(0), R(7)});
    EXPECT_EQ(Shown(CallBuiltin("buffer_read", {R(0), R(buffer_u8)})), "17");
    EXPECT_FALSE(trap.Raised());
    EXPECT_EQ(Shown(CallBuiltin("buffer_read", {R(0), R(buffer_u8)})), "0");
    EXPECT_TRUE(trap.Says("Attempting to read from outside the buffer, returning 0")) << trap.Text();
}

// A result of 0 from buffer_save proves nothing, as the row for the unknown id 9 expects 0 too.
// The saved files are therefore proved by loading them back.
TEST_F(BufferRows, ImmediateFilesRoundTrip) {
    EXPECT_EQ(Shown(CallBuiltin("buffer_save", {R(0), S("sub/all.bin")})), "0");
    CallBuiltin("buffer_save_ext", {R(0), S("part.bin"), R(2), R(3)});
    const RValue loaded = CallBuiltin("buffer_load", {S("sub/all.bin")});
    // The load makes a buffer of its own in the first free slot, and it is a growing one although
    // the saved buffer was fixed.
    ASSERT_EQ(Shown(loaded), "2");
    IBuffer* all = BufferManager_Get(2);
    EXPECT_EQ(all->type, buffer_grow);
    EXPECT_EQ(std::vector<uint8_t>(all->data, all->data + all->size),
              (std::vector<uint8_t>{10, 11, 12, 13, 14, 15, 16, 17}));
    // part.bin holds 12, 13, 14. Loaded at offset 2 they end at 5, so the 4-byte grow buffer gets
    // one byte longer.
    CallBuiltin("buffer_load_ext", {R(1), S("part.bin"), R(2)});
    IBuffer* grow = BufferManager_Get(1);
    EXPECT_EQ(std::vector<uint8_t>(grow->data, grow->data + grow->size), (std::vector<uint8_t>{0, 0, 12, 13, 14}));
    // Five bytes are asked for from file offset 1, but the 3-byte file has two left (13 and 14),
    // and from buffer offset 6 there is room for just two.
    CallBuiltin("buffer_load_partial", {R(0), S("part.bin"), R(1), R(5), R(6)});  // cut at both ends
    IBuffer* fixed = BufferManager_Get(0);
    EXPECT_EQ(std::vector<uint8_t>(fixed->data, fixed->data + 8), (std::vector<uint8_t>{10, 11, 12, 13, 14, 15, 13, 14}));
    EXPECT_FALSE(trap.Raised()) << trap.Text();
}

// ---- Digests and base64 against Python ----

TEST_F(BufferRows, DigestsAndBase64MatchPythonOnRandomRegions) {
    // The fixed seed makes a failure repeatable. The regions are handed to Python in a file, so
    // the test does not depend on how a standard library draws its distributions.
    std::mt19937 rng(2026);
    const int size = 4096;
    ASSERT_EQ(BufferManager_Create(size, buffer_fixed, 1), 2);
    IBuffer* b = BufferManager_Get(2);
    for (int i = 0; i < size; ++i) b->data[i] = uint8_t(rng());
    const std::string bytesPath = save + "/bytes.bin", regionsPath = save + "/regions.txt";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(bytesPath, std::ios::binary).write((const char*)b->data, size);
    std::ofstream regions(regionsPath);
    std::vector<std::string> ours;
    for (int i = 0; i < 1000; ++i) {
        // The length is limited by the offset, so no region crosses the end: cutting is not
        // compared here. A length of 0 can occur and stands for the empty region.
        const int offset = std::uniform_int_distribution<int>(0, size - 1)(rng);
        const int length = std::uniform_int_distribution<int>(0, size - offset)(rng);
        regions << offset << " " << length << "\n";
        std::string line;
        // A blank follows each of the three results. The script's print ends with an empty
        // argument to get the same trailing blank, so whole lines can be compared, even when the
        // base64 text of an empty region is empty.
        for (const char* name : {"buffer_md5", "buffer_sha1", "buffer_base64_encode"}) {
            const RValue r = CallBuiltin(name, {R(2), R(offset), R(length)});
            line += (ValueStringText(r) ? ValueStringText(r) : "?") + std::string(" ");
        }
        ours.push_back(line);
    }
    // Closing writes out what is still buffered; otherwise Python could see a cut list of regions.
    regions.close();
    const std::string script =
        "import base64,hashlib,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "for l in open(sys.argv[2]):\n"
        " o,n=map(int,l.split())\n"
        " r=d[o:o+n]\n"
        " print(hashlib.md5(r).hexdigest(),hashlib.sha1(r).hexdigest(),base64.b64encode(r).decode(),'')\n";
    std::ofstream(save + "/digests.py") << script;
    FILE* p = popen(("python3 '" + save + "/digests.py' '" + bytesPath + "' '" + regionsPath + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string all;
    char chunk[4096];
    // The output is read to its end before pclose, so the child cannot block on a full pipe. A
    // nonzero exit, such as a missing python3, fails the test instead of skipping it.
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;) all.append(chunk, n);
    ASSERT_EQ(pclose(p), 0);
    std::istringstream lines(all);
    int compared = 0;
    for (std::string line; std::getline(lines, line); ++compared) {
        // Guards the index into the 1000 stored lines should the tool print more than expected.
        ASSERT_LT(compared, 1000);
        EXPECT_EQ(ours[compared], line) << "region " << compared;
    }
    // Without this count, output that stops early would pass, since only lines that arrive are
    // compared.
    EXPECT_EQ(compared, 1000);
}

// ---- Asynchronous groups ----

// Runs the newest pending request as the asynchronous stage does: its work,
// then its result map; gives {id, status, error} and delivers nothing.
std::vector<double> RunNewestRequest() {
    // New requests stand at the head of the pending list. When there is none, or it lacks its work
    // or completion function, the empty result makes the caller's comparison fail.
    HTTP_REQ_CONTEXT* request = g_AsyncRequests.pending;
    if (!request || !request->poll || !request->completion) return {};
    // Unlinked before it runs, because the request is deleted below and Async_FreePending in
    // TearDown must not meet it again.
    g_AsyncRequests.pending = request->next;
    request->poll(request);
    EXPECT_EQ(request->state, HTTP_REQ_STATE_DONE);
    int32_t map = -1;
    EXPECT_EQ(request->completion(request, request->user_data, &map), ASYNC_SUBTYPE_SAVE_LOAD);
    std::vector<double> values;
    // A key that is not in the map adds nothing, so the result gets shorter and no longer equals
    // the three expected values.
    if (CDS_Map* m = DsMap_Get(map))
        for (const char* key : {"id", "status", "error"})
            if (DsMapElement* e = m->Find(RValue::String(key))) values.push_back(e->value.val);
    // The map is this function's to destroy, since no event receives it. The cleanup then comes
    // before the delete, because it lets go of what the request holds, such as the use counts on
    // buffers.
    AsyncMap_Destroy(map);
    if (request->cleanup) request->cleanup(request);
    delete request;
    return values;
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(BufferRows, ASaveOutsideAGroupWritesIntoDefaultWithTheBytesOfTheCall) {
    const RValue id = CallBuiltin("buffer_save_async", {R(0), S("slot.bin"), R(1), R(3)});
    ASSERT_EQ(id.Kind(), (uint32_t)VALUE_REAL);
    ASSERT_GE(id.val, 0);
    // The request has not run yet at this point. Offset 1 is the first byte to be saved, so the
    // file would start with 0 and not with 11 if the save read the buffer only when it runs.
    BufferManager_Get(0)->data[1] = 0;  // after the call: not saved
    EXPECT_EQ(RunNewestRequest(), (std::vector<double>{id.val, 1, 0}));
    EXPECT_EQ(FileText(save + "/default/slot.bin"), std::string("\x0b\x0c\x0d"));
}

// The call still gives a valid id; the failure is told only by status 0 in the result map.
TEST_F(BufferRows, ALoadOfAMissingFileGivesStatusZero) {
    const RValue id = CallBuiltin("buffer_load_async", {R(1), S("missing.bin"), R(0), R(-1)});
    ASSERT_GE(id.val, 0);
    EXPECT_EQ(RunNewestRequest(), (std::vector<double>{id.val, 0, 0}));
}

TEST_F(BufferRows, ALoadGroupReadsTheGroupFolderFirstThenThePlainName) {
    std::ofstream(save + "/plain.bin") << "P";
    ASSERT_EQ(system(("mkdir -p '" + save + "/grp'").c_str()), 0);
    std::ofstream(save + "/grp/a.bin") << "GA";
    // Same name as the file in the group folder but with other bytes, so the text "GA" below
    // proves which of the two was read. plain.bin exists only outside the folder and so tests the
    // second place looked in.
    std::ofstream(save + "/a.bin") << "XX";
    CallBuiltin("buffer_async_group_begin", {S("grp")});
    // Inside a group the single calls give -1, and the one id for the whole group comes from
    // buffer_async_group_end.
    EXPECT_EQ(Shown(CallBuiltin("buffer_load_async", {R(1), S("a.bin"), R(0), R(-1)})), "-1");
    EXPECT_EQ(Shown(CallBuiltin("buffer_load_async", {R(0), S("plain.bin"), R(7), R(1)})), "-1");
    ReleaseConsoleCapture console;
    const RValue id = CallBuiltin("buffer_async_group_end", {});
    ASSERT_GE(id.val, 0);
    EXPECT_NE(console.Text().find("LOAD: numFiles 2, numBundleFiles 0\n"), std::string::npos) << console.Text();
    // In use until the request is done.
    CallBuiltin("buffer_delete", {R(1)});
    EXPECT_TRUE(trap.Says("Cannot delete buffer, it's in use"));
    EXPECT_NE(BufferManager_Get(1), nullptr);
    EXPECT_EQ(RunNewestRequest(), (std::vector<double>{id.val, 1, 0}));
    IBuffer* grow = BufferManager_Get(1);
    EXPECT_EQ(std::string((const char*)grow->data, 2), "GA");
    EXPECT_EQ(BufferManager_Get(0)->data[7], 'P');
    // The refused delete above left its message in the trap; it must be gone before the second
    // delete is checked for silence.
    trap.Reset();
    CallBuiltin("buffer_delete", {R(1)});
    EXPECT_FALSE(trap.Raised()) << trap.Text();
    EXPECT_EQ(BufferManager_Get(1), nullptr);
}

// Both saves travel in one request, so running a single request has to produce both files. The
// second takes offsets 6 and 7, the bytes 16 and 17.
TEST_F(BufferRows, ASaveGroupWritesEveryFileInItsFolder) {
    CallBuiltin("buffer_async_group_begin", {S("slot2")});
    CallBuiltin("buffer_save_async", {R(0), S("a.bin"), R(0), R(2)});
    CallBuiltin("buffer_save_async", {R(0), S("b.bin"), R(6), R(2)});
    const RValue id = CallBuiltin("buffer_async_group_end", {});
    EXPECT_EQ(RunNewestRequest(), (std::vector<double>{id.val, 1, 0}));
    EXPECT_EQ(FileText(save + "/slot2/a.bin"), std::string("\x0a\x0b"));
    EXPECT_EQ(FileText(save + "/slot2/b.bin"), std::string("\x10\x11"));
}

// Calls made in order, after which the script must be aborting with the given text. The label
// names the case, as several share the same message.
struct GroupMisuse {
    const char* label;
    std::vector<std::pair<const char*, std::vector<RValue>>> calls;
    const char* fatal;
};

const GroupMisuse kGroupMisuse[] = {
    {"two groups", {{"buffer_async_group_begin", {S("a")}}, {"buffer_async_group_begin", {S("b")}}},
     "only one buffer group at a time"},
    {"blank", {{"buffer_async_group_begin", {S("a b")}}}, "Group name should not contain whitespace or slash"},
    {"slash", {{"buffer_async_group_begin", {S("a/b")}}}, "Group name should not contain whitespace or slash"},
    {"backslash", {{"buffer_async_group_begin", {S("a\\b")}}}, "Group name should not contain whitespace or slash"},
    {"end alone", {{"buffer_async_group_end", {}}}, "no matching buffer_group_begin"},
    {"empty group", {{"buffer_async_group_begin", {S("a")}}, {"buffer_async_group_end", {}}},
     "no content in group to save"},
    {"save then load",
     {{"buffer_async_group_begin", {S("a")}},
      {"buffer_save_async", {R(0), S("x"), R(0), R(1)}},
      {"buffer_load_async", {R(1), S("x"), R(0), R(-1)}}},
     "mixing async save and loads in the same group"},
    {"load then save",
     {{"buffer_async_group_begin", {S("a")}},
      {"buffer_load_async", {R(1), S("x"), R(0), R(-1)}},
      {"buffer_save_async", {R(0), S("x"), R(0), R(1)}}},
     "mixing async save and loads in the same group"},
};

TEST_F(BufferRows, GroupMisuseIsFatal) {
    for (const GroupMisuse& misuse : kGroupMisuse) {
        trap.Reset();
        for (const auto& [name, args] : misuse.calls) CallBuiltin(name, args);
        EXPECT_TRUE(g_ErrorAborting) << misuse.label;
        EXPECT_TRUE(trap.Says(misuse.fatal)) << misuse.label << ": " << trap.Text();
        // Some cases leave their group open, "two groups" for one. Without this the next case
        // would fail at its begin with the wrong message.
        AsyncGroup_Reset();
    }
    // The empty group was closed: a new one opens.
    trap.Reset();
    CallBuiltin("buffer_async_group_begin", {S("a")});
    CallBuiltin("buffer_async_group_end", {});
    // The empty end just above is fatal again; its report is dropped so that the last check sees
    // only the new begin.
    trap.Reset();
    CallBuiltin("buffer_async_group_begin", {S("b")});
    EXPECT_FALSE(trap.Raised()) << trap.Text();
}

// One file exists only among the game files, the other only in the save area. Where each comes
// from is judged when the group ends, so the refusal shows there and the group gives no request
// id.
TEST_F(BufferRows, ALoadGroupMixingGameFilesAndSaveFilesIsRefused) {
    std::ofstream(game + "/shipped.bin") << "S";
    std::ofstream(save + "/saved.bin") << "V";
    CallBuiltin("buffer_async_group_begin", {S("mix")});
    CallBuiltin("buffer_load_async", {R(1), S("shipped.bin"), R(0), R(-1)});
    CallBuiltin("buffer_load_async", {R(1), S("saved.bin"), R(0), R(-1)});
    EXPECT_EQ(Shown(CallBuiltin("buffer_async_group_end", {})), "-1");
    EXPECT_TRUE(trap.Says("Do not mix buffer loads from bundle and savedata in one group.")) << trap.Text();
    EXPECT_EQ(BufferManager_Get(1)->useCount, 0);  // the entries were let go
}

TEST_F(BufferRows, TemporaryLocationsStayInsideTheSaveArea) {
    // An accepted location becomes the new head of this list, so comparing the head shows whether
    // one was added.
    const WhitelistEntry* before = g_FileAccess.writable;
    EXPECT_EQ(Shown(CallBuiltin("buffer_async_group_option", {S("temprloc"), S("/tmp")})), "0");
    EXPECT_TRUE(trap.Says("temprloc must lie inside the save area")) << trap.Text();
    CallBuiltin("buffer_async_group_option", {S("temprloc"), S((save + "/../elsewhere").c_str())});
    EXPECT_EQ(g_FileAccess.writable, before);
    char outside[] = "/tmp/korvane_outside_XXXXXX";
    // The folder really exists and is writable, so the refused save below cannot be blamed on a
    // missing path.
    ASSERT_NE(mkdtemp(outside), nullptr);
    Buffer_Standard b(2, buffer_fixed, 1);
    EXPECT_FALSE(b.Save((std::string(outside) + "/x.bin").c_str(), 0, -1));  // still refused
    rmdir(outside);

    trap.Reset();
    // The option's result is 0 whether the location is accepted or refused; only the message and
    // the list tell the two apart. The relative name "tmp" is taken from the save folder.
    EXPECT_EQ(Shown(CallBuiltin("buffer_async_group_option", {S("temprloc"), S("tmp")})), "0");
    EXPECT_FALSE(trap.Raised()) << trap.Text();
    ASSERT_NE(g_FileAccess.writable, before);
    EXPECT_EQ(std::string(g_FileAccess.writable->path), save + "/tmp");
    EXPECT_EQ(g_FileAccess.writable->prefix, 1);
    // The list is global, so the added entry is removed before other tests look at it.
    Whitelist_FreeAll();
}

TEST_F(BufferRows, ABufferPostedWithAnEventIsHeldUntilTheEventIsDone) {
    HTTP_REQ_CONTEXT* record = Async_PostDsMapBufferEvent(AsyncMap_Create(), 1, 73);
    // The game reads it during the event but cannot free it: the slot stays its.
    CallBuiltin("buffer_delete", {R(1)});
    EXPECT_TRUE(trap.Says("Cannot delete buffer, it's in use")) << trap.Text();
    ASSERT_NE(BufferManager_Get(1), nullptr);
    ASSERT_EQ(g_AsyncRequests.pending, record);
    // Stands in for the end of the event: the record is unlinked by hand so that TearDown does not
    // free it a second time, then its cleanup lets the buffer go.
    g_AsyncRequests.pending = record->next;
    record->cleanup(record);
    delete record;
    // The cleanup deletes the posted buffer, not the script's refused call. Buffer 0 had no part
    // in the event and stays.
    EXPECT_EQ(BufferManager_Get(1), nullptr);
    EXPECT_NE(BufferManager_Get(0), nullptr);
}

}  // namespace
