/*
 * Builds small game images in memory and checks what a load leaves behind: header globals, texture
 * ids, patched code words, console lines and trapped errors. A test writes chunks with an
 * ImageWriter, hands the finished bytes to the fixture's Load, then reads either the loader's
 * globals or, through WordAt, the words rewritten inside the fixture's own copy of the image. The
 * globals outlive a single load, so several loops free or reset them between passes, and the
 * captured console text is emptied where a pass searches for its own message.
 */
#include <cstring>

#include "GameImageFixture.h"
#include "code/GameHeader.h"
#include "code/Code_Constant.h"
#include "code/LinkRecord.h"
#include "world/room/Room_Main.h"
#include "graphics/Camera.h"
#include "run/Chunks.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "code/GlobalInit.h"
#include "run/Korvane_CommandLine.h"

namespace {

HeaderRecord Header(uint8_t version, std::vector<uint32_t> rooms = {4, 2, 7}) {
    HeaderRecord h;
    h.bytecodeVersion = version;
    h.roomOrder = std::move(rooms);
    return h;
}

// The tests below patch these bytes by offset: the container's length word is at 4, the first
// chunk's tag at 8, its length at 12 and its payload from 16.
std::vector<uint8_t> HeaderOnlyImage(const HeaderRecord& h, const char* tag = "GEN8") {
    ImageWriter w;
    WriteChunk_GEN8(w, h, tag);
    return w.Finish();
}

}  // namespace

// ---- Container ----

TEST_F(ImageLoadTest, ContainerLengthWordMustMatchTheSize) {
    std::vector<uint8_t> image = HeaderOnlyImage(Header(15));
    uint32_t length;
    memcpy(&length, &image[4], 4);
    --length;  // one less than size - 8
    memcpy(&image[4], &length, 4);
    EXPECT_FALSE(Load(image));
    EXPECT_NE(Released().find("length word"), std::string::npos) << Released();
    EXPECT_FALSE(LoadGameChunks(nullptr, 0));
}

TEST_F(ImageLoadTest, UnknownTagFailsTheWalkButZeroLengthChunksPass) {
    struct Case {
        uint32_t length;
        bool loads;
    };
    for (Case c : {Case{0, true}, Case{4, false}}) {
        ImageWriter w;
        WriteChunk_GEN8(w, Header(15));
        w.BeginChunk("ZZZZ");
        for (uint32_t i = 0; i < c.length; ++i) w.U8(0);
        w.EndChunk();
        w.BeginChunk("DAFL");  // passed over; an odd length keeps the next chunk unaligned
        w.U8(1);
        w.EndChunk();
        // GLOB is written after both odd chunks, so its two entries reach g_GlobalInitCount only
        // if the walk got past them, in the failing case too.
        WriteChunk_GLOB(w, {3, 5});
        m_release.text[0] = '\0';
        EXPECT_EQ(Load(w.Finish()), c.loads) << c.length;
        std::string expected = "unknown Chunk ZZZZ:" + std::to_string((int32_t)ChunkTag("ZZZZ")) + "\n";
        EXPECT_EQ(Released().find(expected) != std::string::npos, !c.loads) << Released();
        EXPECT_EQ(g_GlobalInitCount, 2) << "the walk goes on after an unknown chunk";
    }
}

TEST_F(ImageLoadTest, ChunkRunningPastTheImageFailsNamingIt) {
    std::vector<uint8_t> image = HeaderOnlyImage(Header(15));
    // Just the chunk's own length is broken. The container's length word still matches the size,
    // so the failure is reported against GEN8 and not against the container.
    uint32_t huge = 0x7FFFFFFF;
    memcpy(&image[12], &huge, 4);  // the header chunk's length
    EXPECT_FALSE(Load(image));
    EXPECT_NE(Released().find("Failed to load chunk GEN8"), std::string::npos) << Released();
}

// The start-up fills the constant table before any header is read; the
// header of a version-2 image adds the version-2 names in that first pass.
TEST_F(ImageLoadTest, AVersion2HeaderAddsTheVersion2Constants) {
    const char* const names[] = {"tf_point", "tf_linear", "tf_anisotropic", "mip_off", "mip_on", "mip_markedonly",
                                 "ev_cleanup", "ev_gesture", "ev_gesture_tap", "ev_global_gesture_tap"};
    for (uint32_t major : {1u, 2u}) {
        SCOPED_TRACE(major);
        g_IsVersion2 = false;
        // The table is refilled while the version flag is down, so a version-2 name found after
        // the load can only have come from that load.
        Code_Constant_Free();
        RegisterConstants();
        HeaderRecord h = Header(15);
        h.majorVersion = major;
        ASSERT_TRUE(Load(HeaderOnlyImage(h))) << Released();
        for (const char* name : names) EXPECT_EQ(Code_Constant_Find(name) != nullptr, major == 2) << name;
        LoadGame_Free();
        Function_Free();
    }
    // The last pass was version 2 and its extra names are still in the table, so it is refilled
    // for the tests that follow in this process.
    Code_Constant_Free();
    g_IsVersion2 = false;
    RegisterConstants();
}

TEST_F(ImageLoadTest, IsWADPointerCountsTheEndAsInside) {
    ASSERT_TRUE(Load(HeaderOnlyImage(Header(15))));
    EXPECT_TRUE(IsWADPointer(m_image.data()));
    EXPECT_TRUE(IsWADPointer(m_image.data() + m_image.size()));
    EXPECT_FALSE(IsWADPointer(m_image.data() + m_image.size() + 1));
    // The vector object is a fixture member and its bytes live in a separate heap block, so the
    // object's own address lies outside the image.
    EXPECT_FALSE(IsWADPointer(&m_image));
}

// ---- Header ----

TEST_F(ImageLoadTest, RoomOrderIsReadWhereEachVersionPutsIt) {
    for (uint8_t version : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        for (const char* tag : {"GEN8", "GEN7", "GENL"}) {
            // Version 7 must come out as one room with id 0, so that is the list it is given. From
            // 8 on the three ids must return in the order written.
            HeaderRecord h = Header(version, version < 8 ? std::vector<uint32_t>{0} : std::vector<uint32_t>{4, 2, 7});
            h.displayName = "Shown";
            h.windowWidth = 1024;
            h.usageFlags = 4;
            // Negative: the start names the id in its log and writes no app id
            // file beside the programs, where the Steam tests read theirs.
            h.steamAppId = uint32_t(-99);
            ASSERT_TRUE(Load(HeaderOnlyImage(h, tag))) << (int)version << Released();
            EXPECT_EQ(g_LoadedImage.bytecodeVersion, version);
            ASSERT_EQ(g_GameHeader.roomOrderCount, (int32_t)h.roomOrder.size()) << (int)version;
            for (size_t i = 0; i < h.roomOrder.size(); ++i) EXPECT_EQ((uint32_t)g_GameHeader.roomOrder[i], h.roomOrder[i]);
            EXPECT_EQ(g_GameHeader.windowWidth, version >= 8 ? 1024 : 800);
            EXPECT_EQ(g_GameHeader.usageFlags, version >= 12 ? 4ull : ~0ull) << "gamepad polling stays on before 12";
            EXPECT_EQ(g_GameHeader.steamAppId, version >= 13 ? uint32_t(-99) : 0u);
            EXPECT_STREQ(g_GameHeader.displayName ? g_GameHeader.displayName : "", version >= 10 ? "Shown" : "");
            EXPECT_EQ(g_LoadedImage.currentForms, version >= 15);
            EXPECT_STREQ(g_GameHeader.configName, "Default");
            EXPECT_EQ(g_LastTileID, 10000000u);
            LoadGame_Free();
        }
    }
}

TEST_F(ImageLoadTest, OptionBitsTakeEffect) {
    struct Case {
        uint8_t version;
        uint32_t flags;
        bool inAWindow;
        uint32_t kept;
        bool scriptObjects;
        bool externalOff;
    };
    // Bit 0x8000 is what makes VariableListMode true, and 0x1000 is what disables external calls.
    // The second row loses bit 0 alone: 0x8001 becomes 0x8000.
    const Case cases[] = {
        {15, 0x8001, false, 0x8001, true, false},
        {15, 0x8001, true, 0x8000, true, false},  // "-inawindow" drops full screen
        {15, 0x1000, false, 0x1000, false, true},
        {14, 0x0050, false, 0x0050, false, false},
        {7, 0x8000, false, 2, false, false},  // before 8 the flags keep their default
    };
    for (const Case& c : cases) {
        HeaderRecord h = Header(c.version, {0});
        h.optionFlags = c.flags;
        bool saved = g_GameChangeReturns;
        g_GameChangeReturns = false;
        // The row that disables external calls is followed by one that must leave them on, so the
        // flag is cleared before each load.
        g_ExternalCallsDisabled = false;
        g_InAWindow = c.inAWindow;
        ASSERT_TRUE(Load(HeaderOnlyImage(h)));
        g_GameChangeReturns = saved;
        g_InAWindow = false;
        EXPECT_EQ(g_GameHeader.optionFlags, c.kept);
        EXPECT_EQ(VariableListMode(), c.scriptObjects);
        EXPECT_EQ(g_ExternalCallsDisabled, c.externalOff);
        LoadGame_Free();
    }
}

TEST_F(ImageLoadTest, Version2HeaderCarriesTheGameSpeedAfterTheRoomOrder) {
    HeaderRecord h = Header(14, {1, 2});
    h.majorVersion = 2;
    h.gameSpeed = 40.0f;
    h.usageReportFlag = 7;
    ASSERT_TRUE(Load(HeaderOnlyImage(h)));
    EXPECT_TRUE(g_IsVersion2);
    EXPECT_FLOAT_EQ(g_GameHeader.gameSpeed, 40.0f);
    ASSERT_NE(g_GameHeader.usageReportBlock, nullptr);
    EXPECT_EQ(g_GameHeader.usageReportBlock[0], 7);

    // Without the whole block the header is cut short.
    h.configName = h.projectName = h.fileName = nullptr;
    std::vector<uint8_t> full = HeaderOnlyImage(h);
    uint32_t length;
    memcpy(&length, &full[12], 4);
    ImageWriter w;
    w.BeginChunk("GEN8");
    // The payload starts at offset 16. Dropping its last 20 bytes and letting EndChunk write the
    // new length gives a chunk that is consistent but too short, so the complaint comes from the
    // header reader and not from a length check.
    w.Bytes(&full[16], length - 20);
    w.EndChunk();
    EXPECT_FALSE(Load(w.Finish()));
    EXPECT_NE(Released().find("version-2 block"), std::string::npos) << Released();
}

TEST_F(ImageLoadTest, AVersion2ImageStartsTheCameraTableWithTheDefaultCamera) {
    HeaderRecord h = Header(14, {});
    h.majorVersion = 2;
    // The second pass shows that a load resets the ids: the first pass handed out 0 and 1, yet the
    // default camera is 0 again and the only one in the table.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(Load(HeaderOnlyImage(h)));
        EXPECT_EQ(g_DefaultCameraId, 0);
        ASSERT_EQ(g_CameraManager.Count(), 1);
        EXPECT_EQ(g_CameraManager.GetCamera(0), g_CameraManager.At(0));
        // The next camera follows on, and a new load starts the ids again.
        EXPECT_EQ(g_CameraManager.CreateCamera()->GetID(), 1);
        LoadGame_Free();
    }
    g_CameraManager.Clear();
    g_DefaultCameraId = -1;
}

// ---- Textures and texture pages ----

TEST_F(ImageLoadTest, TexturePagesTakeTheTextureIds) {
    GR_Texture_LoadFromData(nullptr, 0, 0, false);  // texture ids no longer equal indices
    for (bool version2 : {false, true}) {
        ImageWriter w;
        HeaderRecord h = Header(15, {});
        h.majorVersion = version2 ? 2 : 1;
        WriteChunk_GEN8(w, h);
        // Texture numbers 0 and 1 exist and are replaced by live ids. The -1 and the 2 lie outside
        // the two textures written below and must stay as they are.
        std::vector<uint32_t> pages = WriteChunk_TPAG(w, {{{}, 0}, {{}, 1}, {{}, -1}, {{}, 2}});
        WriteChunk_TXTR(w, {{1, 0, {'P', 'N', 'G'}}, {0, 77, {'R', 'A', 'W', ' ', 1}}}, version2);
        m_release.text[0] = '\0';
        ASSERT_TRUE(Load(w.Finish())) << Released();
        ASSERT_EQ(g_LoadedImage.textureCount, 2);
        const TextureEntry* first = GR_Texture_Entry(g_LoadedImage.textureIds[0]);
        const TextureEntry* second = GR_Texture_Entry(g_LoadedImage.textureIds[1]);
        ASSERT_TRUE(first && second) << "pages that cannot be decoded still take live ids";
        EXPECT_TRUE(first->optionFlag);
        EXPECT_FALSE(second->optionFlag);
        EXPECT_EQ(second->marks, version2 ? TEXTURE_MARK_WORD : 0u);
        EXPECT_EQ(second->word, version2 ? 77u : 0u);
        // The texture number is a 16-bit field 20 bytes into the page record. WordAt reads 32
        // bits, so the upper half is masked off.
        EXPECT_EQ(WordAt(pages[0] + 20) & 0xFFFF, (uint32_t)g_LoadedImage.textureIds[0]);
        EXPECT_EQ(WordAt(pages[1] + 20) & 0xFFFF, (uint32_t)g_LoadedImage.textureIds[1]);
        EXPECT_EQ(WordAt(pages[2] + 20) & 0xFFFF, 0xFFFFu) << "out of range keeps its value";
        EXPECT_EQ(WordAt(pages[3] + 20) & 0xFFFF, 2u);
        EXPECT_NE(Released().find("what!!!!\n"), std::string::npos);
        LoadGame_Free();
    }
}

// ---- Code, variables and functions ----

namespace {

void TestRoutine(RValue&, CInstance*, CInstance*, int, RValue*) {}

// An image together with the offset of each code body's first word, which the checks use to work
// out the addresses they pass to WordAt.
struct BytecodeImage {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> bodies;
};

// Two code bodies; "score" is referenced three times across them, "lives"
// once, the function "chunk_test_fn" twice (backwards).
BytecodeImage WriteBytecodeImage(uint8_t version) {
    const bool current = version >= 15;
    ImageWriter w;
    WriteChunk_GEN8(w, Header(version, {}));
    // In the first body, offsets 0, 12 and 20 start instructions whose operand is the next word,
    // while the one at 8 has bit 30 cleared and takes none. The operands at 4 and 16 start with
    // 0xA and 0x5 on top, so each of the top four bits is set in one and clear in the other, and a
    // patch that disturbs them shows up.
    std::vector<uint32_t> words = {Instruction(1), 0xA0000000, Instruction(17) & ~(1u << 30), Instruction(2),
                                   0x50000000, Instruction(3), 0};
    std::vector<CodeRecord> codes = {{"kvl_Script_first", words}, {"kvl_Script_second", {Instruction(4), 0, Instruction(5), 0, Instruction(6), 0}}};
    BytecodeImage out;
    out.bodies = WriteChunk_CODE(w, codes, current);
    const uint32_t a = out.bodies[0], b = out.bodies[1];
    // A reference names the instruction, but the id lands one word later: a + 12 is patched at a +
    // 16. The list for score is not in address order, so its chain runs backwards from b to a and
    // then forwards.
    WriteChunk_VARI(w, {1, 3, 0},
                    {{"score", -1, 2, {b, a, a + 12}}, {"lives", -5, 0, {a + 20}}}, current);
    // Registered before the load, because the FUNC chunk is resolved by name against the function
    // table.
    Function_Add("chunk_test_fn", TestRoutine, 0, 0);
    WriteChunk_FUNC(w, {{"chunk_test_fn", {b + 16, b + 8}}}, {{"kvl_Script_first", {{0, "i"}, {1, "j"}}}}, current);
    out.bytes = w.Finish();
    return out;
}

}  // namespace

TEST_F(ImageLoadTest, ReferenceChainsReceiveIdsInBothForms) {
    int functionId = -1;
    for (uint8_t version : {14, 15}) {
        BytecodeImage image = WriteBytecodeImage(version);
        ASSERT_TRUE(Function_Find("chunk_test_fn", &functionId));
        ASSERT_TRUE(Load(image.bytes)) << Released();
        EXPECT_TRUE(g_LoadedImage.codeChunkPresent);
        EXPECT_EQ(g_LoadedImage.codeCount, 2);
        const uint32_t a = image.bodies[0], b = image.bodies[1];
        // From 15 on the id is 100000 plus the index given in the VARI record, 2 for score and 0
        // for lives. Older images take the id the name lookup gives.
        const int32_t score = version >= 15 ? 100002 : Code_Variable_FindName("score");
        const int32_t lives = version >= 15 ? 100000 : Code_Variable_FindName("lives");
        // The id takes the low 28 bits; the bits above stay (before 15 bit 28
        // belonged to the distance, so only bits 29-31 are the operand's own).
        const uint32_t own = version >= 15 ? 0xF0000000u : 0xE0000000u;
        struct Reference {
            uint32_t at, top;
            int32_t id;
        };
        for (Reference r : {Reference{b + 4, 0, score}, Reference{a + 4, 0xA0000000u, score},
                            Reference{a + 16, 0x50000000u, score}, Reference{a + 24, 0, lives}}) {
            // The id and the top bits are checked apart. At version 15 the word at a + 16 ends as
            // 0x500186A2: its own 0x5, then 100002 in hexadecimal.
            EXPECT_EQ(WordAt(r.at) & 0x0FFFFFFFu, (uint32_t)r.id) << r.at - a;
            EXPECT_EQ(WordAt(r.at) & own, r.top & own) << r.at - a;
        }
        EXPECT_EQ(WordAt(b + 12), (uint32_t)functionId);
        EXPECT_EQ(WordAt(b + 20), (uint32_t)functionId);
        LoadGame_Free();
    }
}

TEST_F(ImageLoadTest, OlderBytecodeIsRenumbered) {
    BytecodeImage image = WriteBytecodeImage(14);
    ASSERT_TRUE(Load(image.bytes));
    const uint32_t a = image.bodies[0];
    EXPECT_EQ(WordAt(a) >> 24 & 0x1F, 5u);  // 1 -> 5
    EXPECT_EQ(WordAt(a + 8) >> 24 & 0x1F, 21u);  // 17 -> comparison
    // Several old opcodes become 21 (17 and 22 both do), so bits 8 to 15 have to keep which
    // comparison it was.
    EXPECT_EQ(WordAt(a + 8) >> 8 & 0xFF, 1u);  // comparison kind
    EXPECT_EQ(WordAt(a + 12) >> 24 & 0x1F, 6u);

    struct Case {
        uint32_t old, renumbered;
    };
    for (Case c : {Case{0, 0}, Case{16, 20}, Case{22, 21}, Case{23, 22}, Case{30, 29}, Case{31, 31}}) {
        uint32_t word = c.old << 24 | 0xE0000000u;
        // Bit 30 announces an operand word. This buffer is one word long, so the bit is cleared to
        // keep the converter from expecting a second. The top three bits are then 101 in binary,
        // the 0x5 checked below.
        word &= ~(1u << 30);
        CODE_ConvertOpcodes(reinterpret_cast<uint8_t*>(&word), 4);
        EXPECT_EQ(word >> 24 & 0x1F, c.renumbered) << c.old;
        EXPECT_EQ(word >> 29, 0x5u) << "bits 29-31 stay";
    }
}

TEST_F(ImageLoadTest, UnresolvedFunctionIsAnErrorOnLoad) {
    ImageWriter w;
    WriteChunk_GEN8(w, Header(15, {}));
    std::vector<uint32_t> bodies = WriteChunk_CODE(w, {{"kvl_Script_x", {Instruction(1), 0}}}, true);
    WriteChunk_FUNC(w, {{"no_such_function_anywhere", {bodies[0]}}}, {}, true);
    Load(w.Finish());
    EXPECT_TRUE(m_trap.Says("Unable to find function no_such_function_anywhere")) << m_trap.Text();
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_END_GAME);
    EXPECT_EQ(WordAt(bodies[0] + 4), 0xFFFFFFFFu) << "the chain takes the failed id";
}

TEST_F(ImageLoadTest, ChainsNeverLeaveTheCode) {
    struct Case {
        const char* what;
        uint32_t first;
        uint32_t count;
    };
    for (uint8_t version : {14, 15}) {
        // Writing this image also registers chunk_test_fn, so the name resolves in the images
        // below and what fails is the chain.
        BytecodeImage base = WriteBytecodeImage(version);
        const uint32_t a = base.bodies[0];
        // Offset 8 is the header chunk's tag, ahead of the code, and 0xFFFFFFF0 is far beyond the
        // image. The third chain starts on a real instruction, but its operand holds distance 0,
        // so it stays in place while the count asks for 0xFFFFFFFF steps.
        for (Case c : {Case{"before the code", 8, 1}, Case{"past the image", 0xFFFFFFF0u, 1},
                       Case{"loops", a, 0xFFFFFFFFu}}) {
            ImageWriter w;
            WriteChunk_GEN8(w, Header(version, {}));
            std::vector<uint32_t> bodies = WriteChunk_CODE(w, {{"kvl_Script_x", {Instruction(1), 0}}}, version >= 15);
            w.BeginChunk("FUNC");
            if (version >= 15) w.U32(1);
            w.StringRef("chunk_test_fn");
            w.U32(c.count);
            // The offset a belongs to the base image and serves here to pick out the looping case,
            // which must start at this image's own body.
            w.U32(c.first == a ? bodies[0] : c.first);
            w.EndChunk();
            m_release.text[0] = '\0';
            EXPECT_FALSE(Load(w.Finish())) << c.what;
            EXPECT_NE(Released().find("Failed to load chunk FUNC"), std::string::npos) << c.what << Released();
        }
    }
}

TEST_F(ImageLoadTest, LinkRecordTablesReceiveFinalIds) {
    VariableLink score{"score", 0}, builtin{"link_only_name", -1};
    VariableLink* variables[] = {&score, &builtin, &score, nullptr};
    FunctionLink known{"chunk_test_fn", 0}, unknown{"missing_function", 3};
    FunctionLink* functions[] = {&known, &unknown, nullptr};
    GameLinkRecord record{};
    record.variableLinks = variables;
    record.functionLinks = functions;
    // Set before the load, which fills the tables. The record is a local of this test, and
    // TearDown clears the pointer to it.
    g_LoadedImage.linkRecord = &record;
    BytecodeImage image = WriteBytecodeImage(15);
    ASSERT_TRUE(Load(image.bytes));
    int functionId = -1;
    Function_Find("chunk_test_fn", &functionId);
    EXPECT_EQ(score.id, Code_Variable_FindName("score"));
    // The image's VARI chunk does not list this name, so it needs an id of its own, in the same
    // range but distinct from score's.
    EXPECT_GE(builtin.id, 100000);
    EXPECT_NE(builtin.id, score.id);
    EXPECT_EQ(known.id, functionId);
    EXPECT_EQ(unknown.id, -1);
}
