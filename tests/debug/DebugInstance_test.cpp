// The instance record: 79 fixed fields at their offsets, then the
// instance's own variables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "code/CodeHooks.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "debug/DebugReply.h"
#include "debug/Debug_Instance.h"
#include "debug/Debug_Values.h"
#include "world/object/Instance.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Main.h"

namespace {

// Checks the bytes written for an instance, from the fixed part to the variable list behind it.
// Field n sits at byte 4 (n - 1), so the case table can read it as a plain word, and Bits gives
// the word a float is stored as. The fixture makes one instance with id 100007; the last test also
// enters it in g_InstanceMap, so that a request can find it by id.
uint32_t Bits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

class DebugInstance : public ::testing::Test {
protected:
    void SetUp() override {
        Object_Init();
        g_LoadedImage.instanceVariableCount = 3;
        m_instance.reset(new CInstance(12.5f, -3, 100007, -1, false));
    }
    // The instance goes first, while the object data and the pool still exist; the pool is freed
    // last.
    void TearDown() override {
        m_instance.reset();
        Object_Free();
        g_LoadedImage.instanceVariableCount = 0;
        FreeObjectBasePool();
    }
    struct Deleter {
        void operator()(CInstance* i) const { delete i; }
    };
    std::unique_ptr<CInstance, Deleter> m_instance;
};

TEST_F(DebugInstance, FieldsSitAtTheirOffsetsAndAnInstanceWithoutVariablesEndsWithCountZero) {
    CInstance& i = *m_instance;
    i.SetAlarm(0, 5);
    i.image_blend = 0x00FF8040;
    i.depth = -7;
    i.visible = 1;
    i.timeline_speed = 1.5f;
    // Marking the box stale makes the writer compute it, so the bbox values in the table below,
    // read after the call, are the fresh ones.
    i.bbox_dirty = 1;
    DebugReply reply;
    Debug_WriteInstance(reply.get(), &i);
    ASSERT_EQ(reply.Bytes().size(), (size_t)DEBUG_INSTANCE_FIXED_BYTES + 4);
    EXPECT_EQ(reply.U32(DEBUG_INSTANCE_FIXED_BYTES), 0u);
    EXPECT_FALSE(i.bbox_dirty) << "the stale box was computed";
    const struct {
        int field;  // 1-based, as numbered in the record
        uint32_t expected;
    } cases[] = {
        {1, 100007},          {2, 0},                {3, Bits(12.5f)},      {4, Bits(-3)},
        {8, Bits(270)},       {14, 0xFFFFFFFF},      {15, Bits(1)},         {17, 0x00FF8040},
        {19, 0},              {20, Bits(1)},         {23, 5},               {26, 0xFFFFFFFF},
        {35, 0xFFFFFFFF},     {42, Bits(12.5f)},     {45, Bits(-7)},        {46, 1},
        {47, 0xFFFFFFFF},     {49, (uint32_t)i.bbox_top},                   {50, (uint32_t)i.bbox_bottom},
        {51, (uint32_t)i.bbox_left},                 {52, (uint32_t)i.bbox_right},
        {53, 0},              {56, 0},               {75, 0xFFFFFFFF},      {77, Bits(1.5f)},
    };
    for (const auto& c : cases) EXPECT_EQ(reply.U32(4 * (c.field - 1)), c.expected) << "field " << c.field;
    // Bytes 224 to 295 are fields 57 to 74, 18 words that are zero for this instance.
    for (size_t at = 224; at < 296; ++at) EXPECT_EQ(reply.Bytes()[at], 0) << "physics byte " << at;
}

TEST_F(DebugInstance, OwnVariablesFollowTheFixedFields) {
    *ObjectBaseOf(m_instance.get())->FindOrCreateSlot(2) = RValue::Real(4);
    DebugReply reply;
    Debug_WriteInstance(reply.get(), m_instance.get());
    // Bytes() returns a new vector at each call, so one copy is kept for both iterators. The
    // expected id 100002 is the base 100000 plus slot 2.
    const std::vector<uint8_t> bytes = reply.Bytes();
    const std::vector<uint8_t> tail(bytes.begin() + DEBUG_INSTANCE_FIXED_BYTES, bytes.end());
    EXPECT_EQ(tail, Bytes().U32(1).U32(100002).U32(0).F64(4).bytes);
}

TEST_F(DebugInstance, RequestsAnswerFoundOrNotPerId) {
    g_InstanceMap.Insert(100007, m_instance.get());
    auto request = Bytes().U32(2).U32(100007).U32(0xFFFFFFFF).Request();
    DebugReply reply;
    Debug_WriteInstances(request.get(), reply.get());
    ASSERT_EQ(reply.Bytes().size(), 4 + 8 + (size_t)DEBUG_INSTANCE_FIXED_BYTES + 4 + 8);
    EXPECT_EQ(reply.U32(0), 2u);
    EXPECT_EQ(reply.U32(4), 100007u);
    EXPECT_EQ(reply.U32(8), 1u);
    EXPECT_EQ(reply.U32(12), 100007u) << "the record follows";
    // The second answer starts after the request count, the first id and its found word (12
    // bytes), the fixed fields and a 4-byte variable count. An id that isn't found takes 8 bytes,
    // with no record.
    const size_t second = 12 + DEBUG_INSTANCE_FIXED_BYTES + 4;
    EXPECT_EQ(reply.U32(second), 0xFFFFFFFFu);
    EXPECT_EQ(reply.U32(second + 4), 0u);
    // Taken out before TearDown deletes the instance, or the map would keep a dangling pointer.
    g_InstanceMap.Delete(100007);
}

}  // namespace
