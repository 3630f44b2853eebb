// The loader's binding of variable names: bytecode chunks and the compiled
// game's link record fill the name tables, every reference receives its id,
// and the global object is made for the counts found.
#include <cstring>
#include <string>
#include <vector>

#include "GameImageFixture.h"
#include "code/Code_Main.h"
#include "code/Variable_BuiltIn.h"
#include "code/LinkRecord.h"
#include "code/ObjectBase.h"
#include "run/Korvane_StartUp.h"

namespace {

// The tests that do not concern older bytecode share this header; from version 15 a variable's id
// follows from its slot.
HeaderRecord Header15() {
    HeaderRecord h;
    h.bytecodeVersion = 15;
    return h;
}

// Leaves the result untouched and reports success. It exists so that a built-in can be registered
// and given an index.
bool NoGetter(CInstance*, int32_t, RValue&) { return true; }

// Adds to the image loading fixture the clean-up of code units and built-in variables, which are
// process-wide and would otherwise reach the next test.
class VariableBinding : public ImageLoadTest {
protected:
    // Native mode is put back here because the odd-offset test switches it off, and a test that
    // fails early must not leave it so. The base fixture's clean-up comes last.
    void TearDown() override {
        Code_Free();
        g_NativeMode = true;
        Variable_Free();
        ImageLoadTest::TearDown();
    }
    // Turns a C string into a std::string so that EXPECT_EQ compares text and not pointers. A null
    // becomes "(null)", since building a std::string from null is undefined.
    static std::string Text(const char* s) { return s ? s : "(null)"; }
    // The counts the loader took, one instance name by its slot, and the
    // global name table from slot 0.
    static void ExpectTables(int32_t globals, int32_t instances, const char* instanceName, int32_t instanceSlot,
                             const std::vector<const char*>& globalNames) {
        // Checks the instance name in both directions, slot to name and name to slot, as the two
        // lookups could disagree. The global names are compared from slot 0 up, with the failing
        // slot shown in the message.
        EXPECT_EQ(g_LoadedImage.globalVariableCount, globals);
        EXPECT_EQ(g_LoadedImage.instanceVariableCount, instances);
        EXPECT_EQ(Text(g_InstanceNames.Get(instanceSlot)), instanceName);
        EXPECT_EQ(Code_Variable_FindInstance(instanceName), instanceSlot);
        for (size_t i = 0; i < globalNames.size(); ++i)
            EXPECT_EQ(Text(g_GlobalNames.Get((int32_t)i)), globalNames[i]) << i;
    }
};

// Four variables in three scopes each have one reference. An id is 100000 plus the slot, so hp,
// g_lives and tmp all get 100001, and it is the scope that tells them apart.
TEST_F(VariableBinding, BytecodeChunksFillTheTablesAndPatchEveryReference) {
    ImageWriter w;
    WriteChunk_GEN8(w, Header15());
    // Each instruction is followed by an empty operand word, so the references lie 8 bytes apart
    // and the loader has a word of its own to fill for each.
    const std::vector<uint32_t> bodies = WriteChunk_CODE(
        w, {{"kvl_Script_first", {Instruction(1), 0, Instruction(2), 0, Instruction(3), 0, Instruction(4), 0}}}, true);
    const uint32_t a = bodies[0];
    WriteChunk_VARI(w, {2, 3, 2},
                    {{"hp", -1, 1, {a}}, {"g_score", -5, 0, {a + 8}}, {"g_lives", -5, 1, {a + 16}},
                     {"tmp", -7, 1, {a + 24}}},
                    true);
    WriteChunk_FUNC(w, {}, {{"kvl_Script_first", {{0, "i"}, {1, "j"}}}}, true);
    ASSERT_TRUE(Load(w.Finish())) << Released();

    // Each reference carries its variable's id in the low 28 bits.
    struct Reference {
        uint32_t at;
        uint32_t id;
    };
    // The operand sits 4 bytes after its instruction: g_score is referenced at a + 8, and its id
    // is read at a + 12. The mask drops the top four bits, which are not part of the id.
    for (Reference r : {Reference{a + 4, 100001}, Reference{a + 12, 100000}, Reference{a + 20, 100001},
                        Reference{a + 28, 100001}})
        EXPECT_EQ(WordAt(r.at) & 0x0FFFFFFFu, r.id) << r.at - a;

    ExpectTables(2, 3, "hp", 1, {"g_score", "g_lives"});
    // The name comes from the function's own list of locals, where slot 1 is "j", and not from the
    // variable chunk, which calls the same slot "tmp".
    EXPECT_EQ(Text(Code_Variable_GetName("kvl_Script_first", VARIABLE_SCOPE_LOCAL, 100001)), "j");
    EXPECT_EQ(g_VariableNameCount, 0) << "from bytecode 15 ids come from the slots";

    // The object gets max(2, 3) = 3 slots. The null slots pointer is checked before GetVarRef is
    // called, which must still give an unset value for the last slot, 2.
    ZZObjectBase* global = g_pGlobalObject;
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->slot_count, 3) << "the larger of the two counts";
    EXPECT_EQ(global->slots, nullptr);
    EXPECT_EQ(global->default_kind, (uint32_t)VALUE_UNSET);
    EXPECT_EQ(global->next_scope, nullptr);
    EXPECT_GE(global->registry_index, 0);
    EXPECT_EQ(global->GetVarRef(2)->kind, (uint32_t)VALUE_UNSET);

    // The count is taken just before the free, so the drop by one belongs to the global object
    // alone.
    const int32_t registered = g_ObjectRegistry.count;
    GlobalObject_Free();
    EXPECT_EQ(g_pGlobalObject, nullptr);
    EXPECT_EQ(g_ObjectRegistry.count, registered - 1);
}

// All three entries carry slot 0, so the ids cannot come from there. zeta is met first and gets
// 100000, alpha gets 100001, and the second zeta must find the first one's id again.
TEST_F(VariableBinding, OlderBytecodeNamesVariablesInOrderOfFirstAppearance) {
    ImageWriter w;
    HeaderRecord h = Header15();
    h.bytecodeVersion = 14;
    WriteChunk_GEN8(w, h);
    const std::vector<uint32_t> bodies =
        WriteChunk_CODE(w, {{"kvl_Script_first", {Instruction(1), 0, Instruction(2), 0, Instruction(3), 0}}}, false);
    const uint32_t a = bodies[0];
    WriteChunk_VARI(w, {}, {{"zeta", -1, 0, {a}}, {"alpha", -1, 0, {a + 8}}, {"zeta", -1, 0, {a + 16}}}, false);
    ASSERT_TRUE(Load(w.Finish())) << Released();
    EXPECT_EQ(WordAt(a + 4) & 0x0FFFFFFFu, 100000u);
    EXPECT_EQ(WordAt(a + 12) & 0x0FFFFFFFu, 100001u);
    EXPECT_EQ(WordAt(a + 20) & 0x0FFFFFFFu, 100000u);
    EXPECT_EQ(Code_Variable_FindName("alpha"), 100001);
}

// The -6 in the slot's place sends the name to the built-in lookup, which fails. The result of
// Load is not checked, just the reported message.
TEST_F(VariableBinding, UnknownBuiltInVariableIsAnErrorOnLoad) {
    ImageWriter w;
    WriteChunk_GEN8(w, Header15());
    const std::vector<uint32_t> bodies = WriteChunk_CODE(w, {{"kvl_Script_first", {Instruction(1), 0}}}, true);
    WriteChunk_VARI(w, {0, 1, 0}, {{"no_such_builtin_here", -1, -6, {bodies[0]}}}, true);
    Load(w.Finish());
    EXPECT_TRUE(m_trap.Says("Unable to find variable no_such_builtin_here")) << m_trap.Text();
}

TEST_F(VariableBinding, LinkRecordVariablesEnterTheTablesBeforeTheWalk) {
    // Registered before the load, as binding looks the name up among the built-ins that exist at
    // that time.
    Variable_BuiltIn_Add("link_builtin", NoGetter, nullptr);
    const int32_t builtIn = Variable_BuiltIn_Find("link_builtin");
    ASSERT_GE(builtIn, 0);

    // The starting ids -1 and 7 must both be overwritten. a is listed twice and must take one
    // place, so b still gets 100001; the null pointer ends the list.
    VariableLink a{"a", -1}, b{"b", 7}, c{"link_builtin", -1};
    VariableLink* variables[] = {&a, &b, &c, &a, nullptr};
    GameLinkRecord record{};
    record.globalVariableCount = 2;
    record.instanceVariableCount = 1;
    record.variableLinks = variables;
    g_LoadedImage.linkRecord = &record;

    ImageWriter w;
    WriteChunk_GEN8(w, Header15());
    ASSERT_TRUE(Load(w.Finish())) << Released();

    ExpectTables(2, 1, "a", 0, {"a", "b"});
    // Final ids: built-in index, else the name's place in first-appearance order.
    EXPECT_EQ(a.id, 100000);
    EXPECT_EQ(b.id, 100001);
    EXPECT_EQ(c.id, builtIn);
    ASSERT_NE(g_pGlobalObject, nullptr);
    EXPECT_EQ(g_pGlobalObject->slot_count, 2);
}

// The second load must make a new global object and release the first: one more and one fewer
// leave the registry count as it was.
TEST_F(VariableBinding, ALoadAgainReplacesTheGlobalObject) {
    ImageWriter w;
    WriteChunk_GEN8(w, Header15());
    const std::vector<uint8_t> image = w.Finish();
    ASSERT_TRUE(Load(image));
    const int32_t registered = g_ObjectRegistry.count;
    ASSERT_TRUE(LoadGameChunks(m_image.data(), m_image.size()));
    EXPECT_NE(g_pGlobalObject, nullptr);
    EXPECT_EQ(g_ObjectRegistry.count, registered) << "the earlier one was released";
}

TEST_F(VariableBinding, CodeOffsetsAtAnOddPositionAreReadWhole) {
    ImageWriter w;
    WriteChunk_GEN8(w, Header15());
    w.BeginChunk("DAFL");  // passed over; its odd length shifts what follows
    w.U8(0);
    w.EndChunk();
    WriteChunk_CODE(w, {{"kvl_Script_odd", {Instruction(1), 0}}, {"kvl_Script_next", {Instruction(2), 0}}}, true);
    ASSERT_TRUE(Load(w.Finish())) << Released();
    ASSERT_NE(g_LoadedImage.codeOffsets, nullptr);
    g_NativeMode = false;  // code units from the image's bytecode
    // Checks the test's own premise. If the offset table happened to be aligned, the reads below
    // would prove nothing about odd positions.
    EXPECT_NE(reinterpret_cast<uintptr_t>(g_LoadedImage.codeOffsets) % 4, 0u);
    for (int32_t i : {0, 1}) {
        // Code_Add returns the index that Code_GetByIndex takes. Reading the right name for both
        // entries shows that each offset was put together whole from its unaligned bytes.
        CCode* code = Code_GetByIndex(Code_Add(i, 0));
        ASSERT_NE(code, nullptr);
        ASSERT_NE(code->name, nullptr);
        EXPECT_STREQ(code->name, i == 0 ? "kvl_Script_odd" : "kvl_Script_next");
    }
}

TEST_F(VariableBinding, ShutDownReleasesTheGlobalObjectAndItsInitialisers) {
    ImageWriter w;
    WriteChunk_GEN8(w, Header15());
    // Four globals against two instance variables give the global object its four slots; the
    // initialiser chunk that follows names one code entry.
    WriteChunk_VARI(w, {4, 2, 0}, {}, true);
    WriteChunk_GLOB(w, {0});
    ASSERT_TRUE(Load(w.Finish())) << Released();
    ASSERT_NE(g_pGlobalObject, nullptr);
    EXPECT_EQ(g_pGlobalObject->slot_count, 4);
    ASSERT_EQ(g_GlobalInitCount, 1);
    // Taken after the load and before the shutdown, so that the difference of one is the global
    // object's registration.
    const int32_t registered = g_ObjectRegistry.count;
    g_LoadedImage.data = nullptr;  // the test owns the image's block
    g_LoadedImage.size = 0;
    FreeEverything();
    EXPECT_EQ(g_pGlobalObject, nullptr);
    EXPECT_EQ(g_ObjectRegistry.count, registered - 1);
    // Script tables loaded later in the process run none of this game's
    // initialisers.
    EXPECT_EQ(g_GlobalInitCount, 0);
    // The count and the pointer must be cleared together, or a later load could walk or free the
    // old list.
    EXPECT_EQ(g_GlobalInitCodes, nullptr);
}

}  // namespace
