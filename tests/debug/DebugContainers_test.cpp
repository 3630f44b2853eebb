// Container pages and edits for the debugger, byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "base/Console.h"
#include "base/DS_Grid.h"
#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/DS_Priority.h"
#include "base/DS_Queue.h"
#include "base/DS_Stack.h"
#include "base/Support_Data_Structures.h"
#include "debug/DebugReply.h"
#include "debug/Debug_Containers.h"
#include "debug/Debug_Values.h"

namespace {

// Checks the debugger's container pages and edits against replies spelled out in the tests. The
// fixture puts a list, a stack, a queue, a priority queue, a map and two grids into the shared
// g_Ds tables and keeps their handles, since a request names a container by kind and handle. Pages
// passes a packed request to Debug_WriteContainers and returns the reply bytes; Edit does the same
// with Debug_EditContainer and returns its one answer word. The containers are built anew for each
// test, so an edit in one test doesn't reach the next, and TearDown must give back what SetUp
// registered.
template <typename T>
int32_t Keep(DsTable<T>& table, T* container) {
    const int32_t handle = table.AllocIndex();
    table.items[handle] = container;
    return handle;
}

// Deletes through the table entry while the handle still names it, and releases the index after
// that. A handle may be dropped once, and from the table Keep put it in.
template <typename T>
void Drop(DsTable<T>& table, int32_t handle) {
    delete table.items[handle];
    table.Release(handle);
}

// Number records of first .. first + count - 1.
Bytes& Numbers(Bytes& b, int32_t first, int32_t count) {
    // A number takes 12 bytes: kind word 0, then the double. A count of 0 appends nothing, which
    // the empty pages rely on.
    for (int32_t n = first; n < first + count; ++n) b.U32(0).F64(n);
    return b;
}

std::vector<uint8_t> Pages(const Bytes& requests) {
    auto request = requests.Request();
    DebugReply reply;
    Debug_WriteContainers(request.get(), reply.get());
    return reply.Bytes();
}

class DebugContainers : public ::testing::Test {
protected:
    void SetUp() override {
        auto* list = new CDS_List();
        for (int i = 0; i < 120; ++i) list->Add(RValue::Real(i));
        m_list = Keep(g_Ds.lists, list);
        auto* stack = new CDS_Stack();
        auto* queue = new CDS_Queue();
        auto* priority = new CDS_Priority();
        for (int i = 1; i <= 3; ++i) {
            stack->Push(RValue::Real(i));
            queue->Enqueue(RValue::Real(i));
            priority->Add(RValue::Real(i), RValue::Real(10 * i));
        }
        m_stack = Keep(g_Ds.stacks, stack);
        m_queue = Keep(g_Ds.queues, queue);
        m_priority = Keep(g_Ds.priorities, priority);
        m_map = CreateDsMap();
        CDS_Map* map = g_Ds.maps.Get(m_map);
        for (int i = 0; i < 5; ++i) map->Add(RValue::Real(i), RValue::Real(100 + i));
        // 20 x 20 is 400 cells, the most that goes out whole; 21 x 20 is 420 and falls just over
        // it.
        m_grid = Keep(g_Ds.grids, Grid(20, 20));
        m_wideGrid = Keep(g_Ds.grids, Grid(21, 20));
    }
    void TearDown() override {
        Drop(g_Ds.lists, m_list);
        Drop(g_Ds.stacks, m_stack);
        Drop(g_Ds.queues, m_queue);
        Drop(g_Ds.priorities, m_priority);
        DestroyDsMap(m_map);
        Drop(g_Ds.grids, m_grid);
        Drop(g_Ds.grids, m_wideGrid);
    }
    // Cell (x, y) holds 100 x + y.
    static CDS_Grid* Grid(int32_t width, int32_t height) {
        auto* grid = new CDS_Grid(width, height);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y) grid->SetValue(x, y, RValue::Real(100 * x + y));
        return grid;
    }
    static Bytes Column(Bytes b, int32_t x, int32_t height) {
        for (int32_t y = 0; y < height; ++y) b.U32(0).F64(100 * x + y);
        return b;
    }

    int32_t m_list, m_stack, m_queue, m_priority, m_map, m_grid, m_wideGrid;
};

TEST_F(DebugContainers, AListOfOneHundredTwentyIsPagedByFifty) {
    // Start -1 travels as 0xFFFFFFFF and is answered with start 0 and the size 120, but no
    // elements. From 100 on, 120 - 100 = 20 remain, less than a page; from 50 on, a full page of
    // 50 goes out. A start at or past the end is echoed with count 0.
    const struct {
        int32_t start;
        uint32_t echoed, count;
        int32_t first;
    } cases[] = {{-1, 0, 0, 0}, {100, 100, 20, 100}, {50, 50, 50, 50}, {120, 120, 0, 0}, {130, 130, 0, 0}};
    for (const auto& c : cases) {
        Bytes expected;
        // The words are the number of containers, then kind, handle, start, total size and
        // elements sent.
        expected.U32(1).U32(DEBUG_DS_LIST).U32(m_list).U32(c.echoed).U32(120).U32(c.count);
        Numbers(expected, c.first, (int32_t)c.count);
        EXPECT_EQ(Pages(Bytes().U32(1).U32(DEBUG_DS_LIST).U32(m_list).U32((uint32_t)c.start)), expected.bytes)
            << "start " << c.start;
    }
}

TEST_F(DebugContainers, StacksFromTheTopQueuesFromTheHeadPrioritiesInStorageOrder) {
    Bytes expected;
    expected.U32(3);
    expected.U32(DEBUG_DS_STACK).U32(m_stack).U32(0).U32(3).U32(3);
    for (int i : {3, 2, 1}) expected.U32(0).F64(i);
    // Start 1 skips the head and leaves 2 and 3; the total stays 3 while the count sent is 2.
    expected.U32(DEBUG_DS_QUEUE).U32(m_queue).U32(1).U32(3).U32(2);
    for (int i : {2, 3}) expected.U32(0).F64(i);
    expected.U32(DEBUG_DS_PRIORITY).U32(m_priority).U32(0).U32(3).U32(3);
    // A priority entry is 20 bytes: a value record, then the bare priority as a double without a
    // kind word.
    for (int i : {1, 2, 3}) expected.U32(0).F64(i).F64(10 * i);
    EXPECT_EQ(Pages(Bytes()
                        .U32(3)
                        .U32(DEBUG_DS_STACK).U32(m_stack).U32(0)
                        .U32(DEBUG_DS_QUEUE).U32(m_queue).U32(1)
                        .U32(DEBUG_DS_PRIORITY).U32(m_priority).U32(0)),
              expected.bytes);
}

TEST_F(DebugContainers, MapPagesAlternateKeysAndValuesInTheSameOrderEachTime) {
    const Bytes request = Bytes().U32(1).U32(DEBUG_DS_MAP).U32(m_map).U32(2);
    const std::vector<uint8_t> first = Pages(request);
    EXPECT_EQ(first, Pages(request));
    std::vector<std::pair<double, double>> order;
    // No particular order is assumed: ForEach supplies it, and the page must list the pairs the
    // same way.
    g_Ds.maps.Get(m_map)->ForEach([&](const DsMapElement& e) { order.push_back({e.key.val, e.value.val}); });
    Bytes expected;
    expected.U32(1).U32(DEBUG_DS_MAP).U32(m_map).U32(2).U32(5).U32(3);
    // The start counts pairs, not records, so start 2 of 5 leaves three pairs, which are six
    // number records.
    for (size_t p = 2; p < 5; ++p) expected.U32(0).F64(order[p].first).U32(0).F64(order[p].second);
    EXPECT_EQ(first, expected.bytes);
}

TEST_F(DebugContainers, GridsGoWholeUpToFourHundredCellsOrAColumnAtATime) {
    Bytes whole;
    whole.U32(1).U32(DEBUG_DS_GRID).U32(m_grid).U32(0).U32(20).U32(20).U32(20);
    for (int32_t x = 0; x < 20; ++x) whole = Column(whole, x, 20);
    EXPECT_EQ(Pages(Bytes().U32(1).U32(DEBUG_DS_GRID).U32(m_grid).U32(0xFFFFFFFF)), whole.bytes);

    // 420 cells are too many for one reply, so just the width and height come back, with 0
    // columns; the cells can then be asked for column by column.
    EXPECT_EQ(Pages(Bytes().U32(1).U32(DEBUG_DS_GRID).U32(m_wideGrid).U32(0xFFFFFFFF)),
              Bytes().U32(1).U32(DEBUG_DS_GRID).U32(m_wideGrid).U32(0).U32(21).U32(20).U32(0).bytes);

    const Bytes column3 = Column(Bytes().U32(1).U32(DEBUG_DS_GRID).U32(m_wideGrid).U32(3).U32(21).U32(20).U32(1), 3, 20);
    EXPECT_EQ(Pages(Bytes().U32(1).U32(DEBUG_DS_GRID).U32(m_wideGrid).U32(3)), column3.bytes);
    // A column outside the grid has no cells: none is sent.
    EXPECT_EQ(Pages(Bytes().U32(1).U32(DEBUG_DS_GRID).U32(m_grid).U32(20)),
              Bytes().U32(1).U32(DEBUG_DS_GRID).U32(m_grid).U32(20).U32(20).U32(20).U32(0).bytes);
}

TEST_F(DebugContainers, MissingContainersAndUnknownKinds) {
    // This handle was good once, a different case from 9999 and -1, which were not handed out
    // here.
    const int32_t destroyed = CreateDsList();
    DestroyDsList(destroyed);
    // A missing container gets DEBUG_DS_MISSING where its size would stand, and the next entry
    // follows at once. The unknown kind 6 has its three request words echoed, without that marker.
    EXPECT_EQ(Pages(Bytes()
                        .U32(4)
                        .U32(DEBUG_DS_LIST).U32(destroyed).U32(0)
                        .U32(DEBUG_DS_QUEUE).U32(9999).U32(0)
                        .U32(DEBUG_DS_GRID).U32(0xFFFFFFFF).U32(0)
                        .U32(6).U32(0).U32(0)),
              Bytes()
                  .U32(4)
                  .U32(DEBUG_DS_LIST).U32(destroyed).U32(0).U32(DEBUG_DS_MISSING)
                  .U32(DEBUG_DS_QUEUE).U32(9999).U32(0).U32(DEBUG_DS_MISSING)
                  .U32(DEBUG_DS_GRID).U32(0xFFFFFFFF).U32(0).U32(DEBUG_DS_MISSING)
                  .U32(6).U32(0).U32(0)
                  .bytes);
}

// The answer must be exactly one word: 1 when the element was replaced, 0 when the edit was
// refused.
uint32_t Edit(const Bytes& request) {
    auto in = request.Request();
    DebugReply reply;
    Debug_EditContainer(in.get(), reply.get());
    EXPECT_EQ(reply.Bytes().size(), 4u);
    return reply.U32(0);
}

// The layout is kind, handle, two indices and a value record. j is the row of a grid cell and 0
// for the other kinds here; an index of -1 is sent as 0xFFFFFFFF.
Bytes EditNumber(int32_t kind, int32_t handle, int32_t i, int32_t j, double value) {
    return Bytes().U32(kind).U32(handle).U32(i).U32(j).U32(0).F64(value);
}

TEST_F(DebugContainers, EditsReplaceOneElementOrAreRefused) {
    const struct {
        const char* what;
        Bytes request;
        uint32_t reply;
        std::function<const RValue*()> element;  // what the edit reaches
    } cases[] = {
        {"list 5", EditNumber(DEBUG_DS_LIST, m_list, 5, 0, 2.5), 1,
         [&] { return g_Ds.lists.Get(m_list)->GetValue(5); }},
        {"stack 0 is the top", EditNumber(DEBUG_DS_STACK, m_stack, 0, 0, 2.5), 1,
         [&] { return g_Ds.stacks.Get(m_stack)->Top(); }},
        {"queue 2 is the tail", EditNumber(DEBUG_DS_QUEUE, m_queue, 2, 0, 2.5), 1,
         [&] { return g_Ds.queues.Get(m_queue)->Tail(); }},
        {"priority 1", EditNumber(DEBUG_DS_PRIORITY, m_priority, 1, 0, 2.5), 1,
         [&] { return &g_Ds.priorities.Get(m_priority)->ValueAt(1); }},
        {"grid (3, 4)", EditNumber(DEBUG_DS_GRID, m_wideGrid, 3, 4, 2.5), 1,
         [&] { return &g_Ds.grids.Get(m_wideGrid)->Cell(3, 4); }},
        {"a text", Bytes().U32(DEBUG_DS_LIST).U32(m_list).U32(7).U32(0).U32(1).Text("abc"), 1,
         [&] { return g_Ds.lists.Get(m_list)->GetValue(7); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Edit(c.request), c.reply) << c.what;
        // Looked up after the edit, so the check reads what the container holds now and not
        // through a pointer taken earlier.
        const RValue* element = c.element();
        if (element->Kind() == VALUE_STRING) {
            EXPECT_STREQ(ValueStringText(*element), "abc") << c.what;
        } else {
            EXPECT_EQ(element->Kind(), VALUE_REAL) << c.what;
            EXPECT_EQ(element->val, 2.5) << c.what;
        }
    }
    EXPECT_EQ(g_Ds.priorities.Get(m_priority)->PriorityAt(1).val, 20) << "the priority stays";

    const int32_t destroyed = Keep(g_Ds.queues, new CDS_Queue());
    Drop(g_Ds.queues, destroyed);
    // Refused are indices one past the end (queue 3, map 5, grid column 20), negative ones, a
    // dropped handle, the unknown kind 6 and a request that ends after its handle.
    for (const Bytes& refused : {EditNumber(DEBUG_DS_QUEUE, m_queue, 3, 0, 9), EditNumber(DEBUG_DS_QUEUE, destroyed, 0, 0, 9),
                                 EditNumber(DEBUG_DS_LIST, m_list, -1, 0, 9), EditNumber(DEBUG_DS_GRID, m_grid, 20, 0, 9),
                                 EditNumber(DEBUG_DS_GRID, m_grid, 0, -1, 9), EditNumber(DEBUG_DS_MAP, m_map, 5, 0, 9),
                                 EditNumber(6, 0, 0, 0, 9), Bytes().U32(DEBUG_DS_LIST).U32(m_list)})
        EXPECT_EQ(Edit(refused), 0u);
    EXPECT_EQ(g_Ds.queues.Get(m_queue)->Size(), 3);
    EXPECT_EQ(g_Ds.queues.Get(m_queue)->Head()->val, 1);
}

TEST_F(DebugContainers, AMapEditReplacesTheValueOfTheFirstListedPairAndKeepsItsKey) {
    const DsMapElement* first = g_Ds.maps.Get(m_map)->FindFirst();
    // The key is copied out before the edit, so the comparison doesn't depend on the element
    // pointer staying good.
    const double key = first->key.val;
    EXPECT_EQ(Edit(EditNumber(DEBUG_DS_MAP, m_map, 0, 0, 2.5)), 1u);
    EXPECT_EQ(g_Ds.maps.Get(m_map)->FindFirst()->key.val, key);
    EXPECT_EQ(g_Ds.maps.Get(m_map)->FindFirst()->value.val, 2.5);
}

}  // namespace
