/*
 * Checks the C++ routines that build and fill the maps and lists scripts use. The tests write
 * through those routines and mostly read back through the script built-ins, called by name, so
 * they see what a script would see. They cover duplicate and null keys, stored kinds, ownership of
 * nested containers and bad handles, with the fixture's trap showing whether an error was raised.
 * The last test runs the builders from several threads and reads the results only after joining
 * them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/DsMapBuilders.h"
#include "base/DsTestSupport.h"
#include "io/AsyncMap.h"

namespace {

using MapBuilders = ListMapTest;

RValue Member(int map, const char* key) { return Call("ds_map_find_value", {Num(map), Str(key)}); }
double Size(int map) { return Call("ds_map_size", {Num(map)}).val; }

}  // namespace

TEST_F(MapBuilders, CreateWithTakesRealsAndTextsAndKeepsTheFirstOfAKey) {
    // After the count, each entry is a key, a real and a text; a null text selects the real.
    // Variadic arguments are not converted to the type the callee reads, so reals are written as
    // doubles and the null is cast. The second "id" is dropped, which leaves 2 entries.
    int m = DsMap_CreateWith(3, "id", 5.0, (const char*)nullptr, "status", 0.0, "done", "id", 9.0,
                             (const char*)nullptr);
    EXPECT_EQ(Size(m), 2);
    EXPECT_EQ(Member(m, "id").val, 5);
    EXPECT_EQ(Text(Member(m, "status")), "done");
}

TEST_F(MapBuilders, TypedEntriesBuildTheSameMapAsTheExtensionForm) {
    const char* noText = nullptr;
    // Six entries leave four: the second "id" and the entry with a null key are dropped. 0.5f is
    // exact in binary, so it equals the variadic form's 0.5.
    int typed = AsyncMap_Create({{"id", 5}, {"status", "done"}, {"id", 9}, {"empty", noText}, {nullptr, 1}, {"r", 0.5f}});
    int variadic = DsMap_CreateWith(5, "id", 5.0, noText, "status", 0.0, "done", "id", 9.0, noText, "empty", 0.0,
                                    noText, "r", 0.5, noText);
    for (int m : {typed, variadic}) {
        EXPECT_EQ(Size(m), 4);
        EXPECT_EQ(Member(m, "id").val, 5);  // the first of a key holds
        EXPECT_EQ(Text(Member(m, "status")), "done");
        EXPECT_EQ(Member(m, "empty").kind, VALUE_REAL);  // a null text is the number 0
        EXPECT_EQ(Member(m, "empty").val, 0);
        EXPECT_EQ(Member(m, "r").val, 0.5);
    }
    EXPECT_FALSE(trap.Raised());
}

TEST_F(MapBuilders, LockedAddsReportWhatTheAddDid) {
    int m = DsMap_Create();
    EXPECT_TRUE(DsMap_AddRealLocked(m, "a", 1));
    // False means that nothing was stored: a key already present keeps its first value, so "a"
    // stays 1.
    EXPECT_FALSE(DsMap_AddRealLocked(m, "a", 2));
    EXPECT_FALSE(DsMap_AddRealLocked(m, nullptr, 2));
    EXPECT_FALSE(DsMap_AddRealLocked(-1, "b", 2));
    EXPECT_TRUE(DsMap_AddRealLocked(m, "b", 2));
    EXPECT_FALSE(DsMap_AddRealLocked(m, "b", 3));
    EXPECT_TRUE(DsMap_AddStringLocked(m, "c", "text"));
    EXPECT_EQ(Member(m, "a").val, 1);
    EXPECT_EQ(Member(m, "b").val, 2);
    Call("ds_map_destroy", {Num(m)});
    // A deleted map and a handle past the table are refused, not touched.
    EXPECT_FALSE(DsMap_AddRealLocked(m, "a", 1));
    EXPECT_FALSE(DsMap_AddRealLocked(m, "a", 1));
    EXPECT_FALSE(DsMap_AddStringLocked(m + 100, "a", "x"));
    EXPECT_FALSE(trap.Raised());
}

TEST_F(MapBuilders, WrappersStoreTheKindsTheySay) {
    int m = DsMap_Create();
    int l = DsList_Create();
    DsMap_AddReal(m, "int", 7);
    DsMap_AddInt64(m, "big", 1LL << 40);
    DsMap_AddString(m, "s", "x");
    // The map takes over the list, and DsList_AddMap below does the same for the inner map, so
    // neither is destroyed separately here.
    DsMap_AddList(m, "list", l);
    DsList_AddInt64(l, 3);
    int inner = DsMap_Create();
    DsList_AddMap(l, inner);
    EXPECT_EQ(Member(m, "int").kind, VALUE_REAL);
    EXPECT_EQ(Member(m, "big").kind, VALUE_INT64);
    EXPECT_EQ(Text(Member(m, "s")), "x");
    EXPECT_EQ(Call("ds_list_find_value", {Num(l), Num(0)}).kind, VALUE_INT64);
    DsMap_Clear(m);  // destroys the list, which destroys the inner map
    EXPECT_EQ(Size(m), 0);
    EXPECT_EQ(Call("ds_exists", {Num(l), Num(DS_KIND_LIST)}).val, 0);
    EXPECT_EQ(Call("ds_exists", {Num(inner), Num(DS_KIND_MAP)}).val, 0);
}

// Unlike the locked map adds, which return false quietly, these raise an error. The trap is reset
// in between so that the second check cannot pass on the first error.
TEST_F(MapBuilders, ListRoutinesReportAHandleThatNamesNoList) {
    DsList_AddMap(3, 0);
    EXPECT_TRUE(trap.Says(kNoSuchContainer));
    trap.Reset();
    DsList_AddInt64(-1, 1);
    EXPECT_TRUE(trap.Says(kNoSuchContainer));
}

// Eight workers build result maps and add to one shared map at once, while
// the main thread keeps using maps: nothing is lost and no handle is shared.
TEST_F(MapBuilders, EightThreadsLoseNoEntry) {
    constexpr int kThreads = 8, kPerThread = 300;
    int shared = DsMap_Create();
    std::vector<std::vector<int>> made(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // Each worker appends only to its own made[t], and the outer vector keeps its size, so the
        // results need no lock. The suffixes "s" and "i" keep the three keys of one round apart in
        // the shared map.
        workers.emplace_back([t, shared, &made] {
            for (int i = 0; i < kPerThread; ++i) {
                std::string key = std::string("t").append(std::to_string(t)).append("_").append(std::to_string(i));
                made[t].push_back(DsMap_CreateWith(2, "thread", (double)t, (const char*)nullptr, "key", 0.0, key.c_str()));
                DsMap_AddRealLocked(shared, key.c_str(), i);
                DsMap_AddStringLocked(shared, (key + "s").c_str(), key.c_str());
                DsMap_AddReal(shared, (key + "i").c_str(), i);
            }
        });
    }
    // Creates and destroys maps while the workers create theirs, so handles are being released
    // during the run.
    for (int i = 0; i < 200; ++i) {
        int m = Handle(Call("ds_map_create", {}));
        Call("ds_map_add", {Num(m), Str("main"), Num(i)});
        Call("ds_map_destroy", {Num(m)});
    }
    for (std::thread& w : workers) w.join();

    // 8 threads * 300 rounds * 3 adds = 7200 entries; a smaller size means that an add was lost.
    EXPECT_EQ(Size(shared), kThreads * kPerThread * 3);
    std::set<int> handles;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            int m = made[t][i];
            // The workers' maps are never destroyed here, so a handle that repeats would mean two
            // live maps under one number.
            EXPECT_TRUE(handles.insert(m).second) << "handle " << m << " given twice";
            EXPECT_EQ(Member(m, "thread").val, t);
            std::string key = std::string("t").append(std::to_string(t)).append("_").append(std::to_string(i));
            EXPECT_EQ(Text(Member(m, "key")), key);
            EXPECT_EQ(Member(shared, key.c_str()).val, i);
        }
    }
}
