/*
 * Loads small sets of object records and checks what the running object table makes of them. Tests
 * write the records into an OBJT chunk, mostly through the fixture's LoadObjects, then read the
 * definitions back with Object_Data and query fields, handlers, parents and instance lists. The
 * order matters: a definition must be loaded before an instance is spawned on it, and
 * ObjectLists_Build runs after the load because the per-event and collision lists are derived from
 * the loaded definitions. The table, those lists and the last failure text are global state, so a
 * test resets what it reads and the fixture frees the table afterwards.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ImageReader.h"
#include "ObjectImageFixture.h"
#include "code/Code_Main.h"
#include "world/object/Event.h"
#include "code/Event_Class.h"
#include "support/ErrorTrap.h"

namespace {

using Objects = ObjectImage;

// Whether an instance stands in a list.
bool Holds(const ObjectInstanceList& list, CInstance* instance) {
    // The walk also counts the nodes, so each call checks that the list's stored count agrees with
    // its links. A mismatch fails the calling test but still returns the answer.
    int32_t n = 0;
    bool found = false;
    for (ObjectInstanceNode* node = list.first; node; node = node->next, ++n) found |= node->instance == instance;
    EXPECT_EQ(n, list.count);
    return found;
}

}  // namespace

TEST_F(Objects, EveryBytecodeFormLoadsItsFieldsPhysicsAndEvents) {
    struct Case {
        int32_t version;
        bool physics;
        bool friction;
    };
    // Version 5 carries no physics block, 6 and 8 carry one without friction, awake and kinematic,
    // and 9 and 17 carry those three as well. The record is the same each time, so the differences
    // come from the version alone.
    for (Case c : {Case{5, false, false}, Case{6, true, false}, Case{8, true, false}, Case{9, true, true},
                   Case{17, true, true}}) {
        SCOPED_TRACE(c.version);
        ObjectRecord o = Obj("obj_body", -100, {On(3, 0, 1), On(8, 64, 2)});
        o.spriteWord = 4;
        o.visible = false;
        o.solid = true;
        o.persistent = true;
        o.depth = -7;
        o.mask = 9;
        o.usesPhysics = true;
        o.sensor = true;
        o.shape = 2;
        o.density = 1.5f;
        o.restitution = 0.25f;
        o.group = -3;
        o.linearDamping = 0.5f;
        o.angularDamping = 0.75f;
        o.friction = 0.9f;
        o.awake = false;
        o.kinematic = true;
        o.points = {{1, 2}, {3, 4}, {5, 6}};
        ASSERT_TRUE(LoadObjects({o}, c.version));
        ObjectDef* def = Object_Data(0);
        ASSERT_NE(def, nullptr);
        EXPECT_STREQ(def->name, "obj_body");
        EXPECT_EQ(def->sprite, 4);
        // The record clears visible and sets solid and persistent; the collision flag is expected
        // on top of these two.
        EXPECT_EQ(def->flags, OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_TAKES_PART_IN_COLLISIONS);
        EXPECT_EQ(def->depth, -7);
        EXPECT_EQ(def->parent, -100);
        EXPECT_EQ(def->mask, 9);
        // The record asks for physics in each case, but a version 5 image has no place for it, so
        // the definition must say no.
        EXPECT_EQ(def->usesPhysics, c.physics);
        if (c.physics) {
            EXPECT_EQ(def->sensor, 1);
            EXPECT_EQ(def->shape, 2);
            EXPECT_EQ(def->group, -3);
            EXPECT_FLOAT_EQ(def->density, 1.5f);
            EXPECT_FLOAT_EQ(def->restitution, 0.25f);
            EXPECT_FLOAT_EQ(def->linearDamping, 0.5f);
            EXPECT_FLOAT_EQ(def->angularDamping, 0.75f);
            // Fields that the older form lacks must take defaults, not the record's values:
            // friction 0.2 for 0.9, awake 1 for false, kinematic 0 for true.
            EXPECT_FLOAT_EQ(def->friction, c.friction ? 0.9f : 0.2f);
            EXPECT_EQ(def->awake, c.friction ? 0 : 1);
            EXPECT_EQ(def->kinematic, c.friction ? 1 : 0);
            ASSERT_EQ(def->pointCount, 3);
            // Points are stored flat as x, y pairs, so a pointCount of 3 means six floats.
            EXPECT_EQ(std::vector<float>(def->points, def->points + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
        }
        // The event lists follow the physics block: reading them at the
        // right offset finds exactly the two handlers.
        ASSERT_NE(def->GetEvent(3, 0), nullptr);
        EXPECT_EQ(def->GetEvent(3, 0)->code->index, 1);
        ASSERT_NE(def->GetEvent(8, 64), nullptr);
        EXPECT_EQ(def->GetEvent(8, 64)->code->index, 2);
        // The list is indexed by subtype, so a single handler at 64 makes it 65 entries long, with
        // 0 to 63 empty.
        EXPECT_EQ(def->events[8].count, 65);
        EXPECT_EQ(def->GetEvent(8, 63), nullptr);  // grown entries in between are no events
        EXPECT_EQ(def->GetEvent(0, 0), nullptr);
        // Empties the table so that the next version loads from a clean start.
        Object_Free();
    }
}

TEST_F(Objects, SpriteWordMarkBitAndAbsentEntries) {
    std::vector<ObjectRecord> objects(4);
    objects[0].name = "marked";
    // The top bit is a mark, not part of the index: 0x80000005 loads as sprite 5 and raises
    // g_ObjectSpriteMarked. 0xffffffff has that bit too, yet must stay -1, meaning no sprite, and
    // not become 0x7fffffff.
    objects[0].spriteWord = 0x80000005u;
    // An absent entry still takes up its index, so "plain" stays at 2 and the count is 4.
    objects[1].present = false;
    objects[2].name = "plain";
    objects[2].spriteWord = 0xffffffffu;
    objects[3].name = nullptr;
    // The mark is a global that a load can set, so it is lowered first to show that this load
    // raised it, and lowered again at the end for later tests.
    g_ObjectSpriteMarked = false;
    ASSERT_TRUE(LoadObjects(objects));
    EXPECT_EQ(Object_Count(), 4);
    EXPECT_EQ(Object_Data(0)->sprite, 5);
    EXPECT_TRUE(g_ObjectSpriteMarked);
    EXPECT_EQ(Object_Data(2)->sprite, -1);
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_STREQ(Object_Name(1), "<undefined>");
    EXPECT_STREQ(Object_Name(3), "<undefined>");
    EXPECT_EQ(Object_Find("plain"), 2);
    EXPECT_EQ(Object_Find("Plain"), -1);
    g_ObjectSpriteMarked = false;
}

TEST_F(Objects, TruncatedChunkAndParentCyclesFailTheLoad) {
    ErrorTrap trap;
    // The parents run 0 to 1 to 2 and back to 0. The second load covers the shortest cycle, object
    // 1 naming itself, beside an object that is fine.
    EXPECT_FALSE(LoadObjects({Obj("a", 1), Obj("b", 2), Obj("c", 0)}));
    EXPECT_NE(std::string(Chunk_LastFailure()).find("the parents form a cycle"), std::string::npos);
    trap.Reset();
    EXPECT_FALSE(LoadObjects({Obj("ok", -100), Obj("self", 1)}));
    EXPECT_NE(std::string(Chunk_LastFailure()).find("Object self (1) is its own ancestor"), std::string::npos);
    trap.Reset();
    // A chain that ends is no cycle, whatever order the objects come in.
    EXPECT_TRUE(LoadObjects({Obj("leaf", 1), Obj("mid", 2), Obj("root", -100), Obj("other", 1)}));
    // Object 0 names parent 1, which comes later in the chunk, so parent links can't be settled
    // while the objects are read one by one.
    EXPECT_EQ(Object_Data(0)->parentDef, Object_Data(1));
    EXPECT_EQ(Object_Data(1)->parentDef, Object_Data(2));
    EXPECT_FALSE(trap.Raised());

    ImageWriter w;
    w.BeginChunk("OBJT");
    w.U32(1000);  // claims more offsets than the chunk holds
    w.EndChunk();
    Install(w);
    uint32_t length = 0;
    const uint8_t* payload = Payload("OBJT", &length);
    // The failure text outlives a load, and the cycle loads above left one. Clearing it makes sure
    // the text found below comes from this load.
    Chunk_ClearFailure();
    EXPECT_FALSE(Object_Load(payload, length));
    EXPECT_NE(std::string(Chunk_LastFailure()).find("Failed to load chunk OBJT"), std::string::npos);
}

TEST_F(Objects, HandlersAreInheritedFromTheNearestAncestor) {
    // 0 grandparent (step, alarm 1), 1 parent (alarm 1), 2 child (draw), 3 unrelated.
    ASSERT_TRUE(LoadObjects({Obj("grand", -100, {On(3, 0, 1), On(2, 1, 2)}), Obj("parent", 0, {On(2, 1, 3)}),
                             Obj("child", 1, {On(8, 0, 4)}), Obj("lone", -100)}));
    ObjectDef* child = Object_Data(2);
    struct Case {
        int32_t type, subtype;
        int body;  // -1: none
    };
    // The child is asked each time: (3,0) is found two levels up, (2,1) is in both ancestors and
    // the nearer one, body 3, wins, (8,0) is its own, and (3,1) is found nowhere.
    for (Case c : {Case{3, 0, 1}, Case{2, 1, 3}, Case{8, 0, 4}, Case{3, 1, -1}}) {
        CEvent* e = child->FindInheritedEvent(c.type, c.subtype);
        EXPECT_EQ(e ? e->code->index : -1, c.body) << c.type << "," << c.subtype;
        EXPECT_EQ(child->HasEvent(c.type, c.subtype), c.body >= 0);
    }
    // GetEvent looks at the object's own handlers only, so the inherited step doesn't show here.
    EXPECT_EQ(child->GetEvent(3, 0), nullptr);
    EXPECT_TRUE(child->HasAncestor(0));
    EXPECT_TRUE(child->HasAncestor(1));
    // An object doesn't count as its own ancestor.
    EXPECT_FALSE(child->HasAncestor(2));
    EXPECT_FALSE(child->HasAncestor(3));
    ErrorTrap trap;
    // Type 15 lies outside the event types: the lookup must raise an error and return null.
    EXPECT_EQ(child->GetEvent(15, 0), nullptr);
    EXPECT_TRUE(trap.Says("Invalid event argument"));
}

TEST_F(Objects, CollisionHandlerWithAnAncestorServesItsDescendants) {
    // 0 A collides with 1 P; 2 C is P's child; 3 D is C's child with its own handler from A.
    ASSERT_TRUE(LoadObjects({Obj("A", -100, {On(4, 1, 1), On(4, 3, 2)}), Obj("P", -100), Obj("C", 1), Obj("D", 2)}));
    ObjectDef* a = Object_Data(0);
    // For type 4 the subtype is the other object's index. A has nothing for 2, so the search
    // climbs from C to its parent P and finds body 1. For 3 the exact handler, body 2, wins over
    // the one for P.
    ASSERT_NE(a->FindInheritedEvent(4, 2), nullptr);
    EXPECT_EQ(a->FindInheritedEvent(4, 2)->code->index, 1);
    EXPECT_EQ(a->FindInheritedEvent(4, 3)->code->index, 2);
    EXPECT_FALSE(a->HasEvent(4, 2));  // no collision rule there
    // Starts at -1 so that the 0 below must have been written by FindEvent: the handler belongs to
    // object 0.
    int32_t found = -1;
    EXPECT_EQ(FindEvent(0, 4, 2, &found), a->GetEvent(4, 1));
    EXPECT_EQ(found, 0);
}

TEST_F(Objects, InstancesStandInTheirOwnAndAncestorsDescendantLists) {
    ASSERT_TRUE(LoadObjects({Obj("grand", -100), Obj("parent", 0), Obj("child", 1)}));
    CInstance* c = Spawn(2);
    CInstance* p = Spawn(1);
    ObjectDef* defs[3] = {Object_Data(0), Object_Data(1), Object_Data(2)};
    // The two lists differ: instances holds those made directly from the object,
    // descendantInstances also those of its children, at any depth.
    EXPECT_TRUE(Holds(defs[2]->instances, c));
    EXPECT_FALSE(Holds(defs[1]->instances, c));
    EXPECT_FALSE(Holds(defs[0]->instances, c));
    for (ObjectDef* def : defs) EXPECT_TRUE(Holds(def->descendantInstances, c));
    EXPECT_TRUE(Holds(defs[0]->descendantInstances, p));
    EXPECT_FALSE(Holds(defs[2]->descendantInstances, p));

    InstanceIterator it;
    std::set<CInstance*> seen;
    // Object 0 has no instances of its own, so both must come from its descendants.
    for (it.Init(0, nullptr, nullptr); CInstance* i = it.Current(); it.Next()) seen.insert(i);
    EXPECT_EQ(seen, (std::set<CInstance*>{c, p}));
    // -1 stands for the self argument and yields it once; -4 stands for nobody and yields nothing,
    // even with both instances given.
    it.Init(-1, c, p);
    EXPECT_EQ(it.Current(), c);
    it.Next();
    EXPECT_EQ(it.Current(), nullptr);
    it.Init(-4, c, p);
    EXPECT_EQ(it.Current(), nullptr);

    defs[2]->RemoveInstance(c);
    for (ObjectDef* def : defs) EXPECT_FALSE(Holds(def->descendantInstances, c));
    // Puts the instance back so that it is listed again when the fixture deletes it.
    defs[2]->AddInstance(c);
}

TEST_F(Objects, DeletingAnObjectLeavesNoDanglingLinks) {
    ASSERT_TRUE(LoadObjects({Obj("grand", -100), Obj("parent", 0), Obj("child", 1)}));
    CInstance* c = Spawn(2);
    CInstance* p = Spawn(1);
    ASSERT_TRUE(Object_Delete(1));
    EXPECT_FALSE(Object_Exists(1));
    // The slot stays, so the count remains 3 and the child keeps index 2.
    EXPECT_EQ(Object_Count(), 3);
    // The child is not handed on to the grandparent: it becomes a root, and its instance leaves
    // the grandparent's descendant list along with the parent's own.
    EXPECT_EQ(Object_Data(2)->parentDef, nullptr);
    EXPECT_EQ(p->object, nullptr);
    EXPECT_FALSE(Holds(Object_Data(0)->descendantInstances, c));
    EXPECT_FALSE(Holds(Object_Data(0)->descendantInstances, p));
    EXPECT_FALSE(Object_Data(2)->HasAncestor(0));
    EXPECT_FALSE(Object_Delete(1));
    // Instances leave their lists later without touching freed memory.
    delete c;
    delete p;
    // The fixture would delete these instances a second time if they stayed in its vector.
    m_instances.clear();
    EXPECT_EQ(Object_Data(0)->descendantInstances.count, 0);
}

TEST_F(Objects, AddedObjectsTakeTheNextIndexAndAGeneratedName) {
    ASSERT_TRUE(LoadObjects({Obj("a", -100), Obj("b", -100), Obj("c", -100)}));
    // The new index is the table's size, 3 after a load of three, and the name is built from it.
    EXPECT_EQ(Object_Add(), 3);
    EXPECT_EQ(Object_Add(), 4);
    EXPECT_STREQ(Object_Name(3), "__newobject3");
    EXPECT_STREQ(Object_Name(4), "__newobject4");
    EXPECT_EQ(Object_Find("__newobject4"), 4);
}

// Brute force: (type, subtype) handlers reachable through the records' parents.
static bool ReachesHandler(const std::vector<ObjectRecord>& objects, int32_t i, int32_t type, int32_t subtype) {
    // A parent of -100 ends the walk, and the cap on steps ends it even if the records formed a
    // loop.
    for (int32_t k = i, steps = 0; k >= 0 && k < (int32_t)objects.size() && steps < 100; k = objects[k].parent, ++steps)
        for (const ObjectEventRecord& e : objects[k].events)
            if (e.type == type && e.subtype == subtype) return true;
    return false;
}

TEST_F(Objects, PerEventListsMatchAScanOfEveryObject) {
    // A deterministic mix: parents point to lower indices, handlers spread
    // over types and subtypes including a key above 128.
    std::vector<ObjectRecord> objects;
    uint32_t seed = 12345;
    // Returns 0 to n - 1 from the upper half of the seed, since the low bits of such a generator
    // repeat quickly. n must not be 0, which is why object 0 skips the parent draw.
    auto next = [&seed](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
    const int32_t types[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 13, 14};
    for (int32_t i = 0; i < 24; ++i) {
        ObjectRecord o = Obj("o", i > 0 && next(2) ? (int32_t)next((uint32_t)i) : -100);
        for (uint32_t k = next(4); k > 0; --k) o.events.push_back(On(types[next(12)], (int32_t)next(4), 1));
        if (i % 7 == 0) o.events.push_back(On(9, 188, 2));
        o.typeCount = 15;  // gesture and pre-create handlers are stored too
        objects.push_back(o);
    }
    // Children of the absent object are made roots; otherwise the brute force would still climb
    // through record 5 and find handlers the loaded table doesn't have.
    objects[5].present = false;
    for (ObjectRecord& o : objects)
        if (o.parent == 5) o.parent = -100;
    ASSERT_TRUE(LoadObjects(objects));
    ObjectLists_Build();
    for (int32_t type : types) {
        for (int32_t subtype = 0; subtype < 256; ++subtype) {
            std::vector<int32_t> expected;
            // Not each subtype gets a list. Types 5, 9 and 10 cover all 256, others stop at a
            // limit, and the rest have subtype 0 alone: a handler on (8,2) must be listed nowhere,
            // while (9,188) must be.
            const bool built = type == 9 || type == 10 || type == 5 || (type == 3 && subtype <= 16) ||
                               (type == 2 && subtype <= 12) || ((type == 6 || type == 7 || type == 13) && subtype <= 128) ||
                               subtype == 0;
            if (built)
                for (int32_t i = 0; i < (int32_t)objects.size(); ++i)
                    if (objects[i].present && ReachesHandler(objects, i, type, subtype)) expected.push_back(i);
            // The lists lie in one array with 256 slots per type, so (9,188) is at 2492. The scan
            // goes by rising index, so the lists must be in that order too.
            const int32_t key = type * 256 + subtype;
            std::vector<int32_t> listed(g_EventObjectList[key].objects,
                                        g_EventObjectList[key].objects + g_EventObjectCount[key]);
            EXPECT_EQ(listed, expected) << "type " << type << " subtype " << subtype;
        }
    }
    // Makes sure the mix really exercised the high key, as two empty lists would match as well.
    EXPECT_GT(g_EventObjectCount[9 * 256 + 188], 0u);
    // A rebuild keeps each list's array and gives the same lists.
    int32_t* stepArray = g_EventObjectList[3 * 256].objects;
    uint32_t stepCount = g_EventObjectCount[3 * 256];
    ObjectLists_Build();
    EXPECT_EQ(g_EventObjectList[3 * 256].objects, stepArray);
    EXPECT_EQ(g_EventObjectCount[3 * 256], stepCount);
}

TEST_F(Objects, OneCollisionPairPerUnorderedPair) {
    // 0 and 1 collide with each other; 2 collides with 3's parent 4 and with itself.
    ASSERT_TRUE(LoadObjects({Obj("a", -100, {On(4, 1, 1)}), Obj("b", -100, {On(4, 0, 2)}),
                             Obj("c", -100, {On(4, 4, 3), On(4, 2, 4)}), Obj("d", 4), Obj("e", -100), Obj("f", -100)}));
    ObjectLists_Build();
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t k = 0; k < g_CollisionPairs.count; ++k) {
        const CollisionPair& p = g_CollisionPairs.pairs[k];
        pairs.emplace_back(p.objectA, p.objectB);
        EXPECT_EQ(p.defA, Object_Data(p.objectA));
        EXPECT_EQ(p.defB, Object_Data(p.objectB));
    }
    // Handlers 0 on 1 and 1 on 0 give one pair. Object 2's handler for 4 also covers 4's child 3,
    // giving (2,3) and (2,4), and its handler for itself gives (2,2).
    EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 2}, {2, 3}, {2, 4}}));
    // The flag goes to both sides of a pair: 3 and 4 have no handlers yet carry it.
    for (int32_t i : {0, 1, 2, 3, 4}) EXPECT_TRUE(Object_Data(i)->flags & OBJECT_COLLISION_HANDLER) << i;
    EXPECT_FALSE(Object_Data(5)->flags & OBJECT_COLLISION_HANDLER);
    // Deleting an object drops the pairs that point at it.
    Object_Delete(3);
    // Object 3 occurred only as the second of (2,3), so checking objectB is enough.
    for (int32_t k = 0; k < g_CollisionPairs.count; ++k) EXPECT_NE(g_CollisionPairs.pairs[k].objectB, 3);
}
