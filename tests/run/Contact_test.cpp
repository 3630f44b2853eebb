// Contacts become collision events after each update: one pair of events per
// touching fixture pair and frame, sensors on entry only, last pushed first,
// with the contact points readable while the events run.
#include "physics/PhysicsRoomFixture.h"

namespace {

// Body 0: the mover's collision with the floor; body 1: the floor's with it.
class Contacts : public PhysicsRoom {
protected:
    void SetUp() override {
        PhysicsRoom::SetUp();
        LoadPhysicsObjects({Obj("mover", -100, {On(4, 1, 0)}), Obj("floor", -100, {On(4, 0, 1)})});
        MakeWorld(0.1f, 60);
    }
    CInstance* Floor() {
        CInstance* floor = Place(1, 100, 200);
        Bind(Box(100, 10, 0), floor);
        return floor;
    }
    // What an event saw of its collision.
    struct Seen {
        int body;
        CInstance* self;
        double points = 0, x = 0, y = 0, normalY = 0;
        bool beyondLast = false;
    };
    std::vector<Seen> m_seen;
    void RecordContactVariables() {
        g_bodyAction = [this](int body, CInstance* self, CInstance*) {
            Seen s{body, self};
            Variable("phy_collision_points", self, ARRAY_INDEX_WHOLE, s.points);
            Variable("phy_collision_x", self, 0, s.x);
            Variable("phy_collision_y", self, 0, s.y);
            Variable("phy_col_normal_y", self, 0, s.normalY);
            double unused = 0;
            s.beyondLast = Variable("phy_collision_x", self, (int32_t)s.points, unused);
            m_seen.push_back(s);
        };
    }
};

TEST_F(Contacts, ABouncingBallReportsOncePerContactFrameWithItsPoint) {
    CInstance* floor = Floor();
    CInstance* ball = Place(0, 100, 100);
    const int32_t id = Circle(10, 1);
    Call("physics_fixture_set_restitution", {R(id), R(0.7)});
    Bind(id, ball);
    RecordContactVariables();
    int contactFrames = 0, bounces = 0;
    double previousVy = 0;
    for (int frame = 0; frame < 240; ++frame) {
        m_seen.clear();
        Frames(1);
        const double vy = ball->physics_object->body->GetLinearVelocity().y;
        if (previousVy > 0 && vy < 0) ++bounces;
        previousVy = vy;
        if (m_seen.empty()) continue;
        ++contactFrames;
        ASSERT_EQ(m_seen.size(), 2u) << "frame " << frame;
        for (const Seen& s : m_seen) {
            EXPECT_EQ(s.points, 1);
            EXPECT_NEAR(s.x, 100, 0.5);
            EXPECT_NEAR(s.y, 190, 1.5);  // the floor's top, give or take the skins
            EXPECT_NEAR(std::fabs(s.normalY), 1, 1e-5);
            EXPECT_FALSE(s.beyondLast);
        }
        EXPECT_NE(m_seen[0].self, m_seen[1].self);
        EXPECT_TRUE(m_seen[0].self == ball || m_seen[0].self == floor);
    }
    EXPECT_GE(bounces, 2);
    EXPECT_GE(contactFrames, bounces);
    // Outside the events nothing is being performed.
    double points = -1, x = 0;
    EXPECT_TRUE(Variable("phy_collision_points", ball, ARRAY_INDEX_WHOLE, points));
    EXPECT_EQ(points, 0);
    EXPECT_FALSE(Variable("phy_collision_x", ball, 0, x));
}

TEST_F(Contacts, ASensorReportsOnlyWhenTheOverlapBegins) {
    CInstance* zone = Place(1, 100, 150);
    const int32_t sensor = Box(50, 20, 0);
    Call("physics_fixture_set_sensor", {R(sensor), R(1)});
    Bind(sensor, zone);
    CInstance* ball = Place(0, 100, 50);
    Bind(Circle(5, 1), ball);
    Frames(120);
    EXPECT_GT(ball->y, 200);  // it fell through
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].self == ball ? g_runs[1].self : g_runs[0].self, zone);
}

TEST_F(Contacts, SubStepsGatherOneManifoldEach) {
    room.speed = 30;  // update speed 60: two engine steps a frame
    Floor();
    PlaceBox(0, 100, 180, 10, 1);
    Frames(10);  // touching, not yet asleep
    RecordContactVariables();
    Frames(1);
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[0].points, 4);  // two corners in each of two reports
    EXPECT_EQ(m_seen[1].points, 4);
    EXPECT_FALSE(m_seen[0].beyondLast);
}

TEST_F(Contacts, ThePairPushedLastIsPerformedFirst) {
    Floor();
    PlaceBox(0, 50, 180, 10, 1);
    PlaceBox(0, 150, 180, 10, 1);
    CPhysicsWorld* world = room.physicsWorld;
    world->world->Step(1.0f / 60, 10, 10);
    ASSERT_EQ(world->contactCount, 2);
    auto moverOf = [](const PhysicsContactRecord& r) {
        CInstance* a = CPhysicsWorld::InstanceOf(r.fixtureA->GetBody());
        return a->object_index == 0 ? a : CPhysicsWorld::InstanceOf(r.fixtureB->GetBody());
    };
    CInstance* pushedLast = moverOf(world->contacts[1]);
    world->PerformCollisions();
    ASSERT_EQ(g_runs.size(), 4u);
    EXPECT_TRUE(g_runs[0].self == pushedLast || g_runs[0].other == pushedLast);
    EXPECT_EQ(world->contactCount, 0);
}

TEST_F(Contacts, AFixtureRemovedInAnEarlierEventSkipsItsRecords) {
    Floor();
    CInstance* left = PlaceBox(0, 50, 180, 10, 1);
    CInstance* right = PlaceBox(0, 150, 180, 10, 1);
    Frames(10);  // both resting, not yet asleep
    g_runs.clear();
    bool removed = false;
    g_bodyAction = [&](int body, CInstance* self, CInstance* other) {
        if (removed) return;
        CInstance* mover = body == 0 ? self : other;
        CInstance* another = mover == left ? right : left;
        removed = another->physics_object->RemoveFixture(0);
    };
    Frames(1);
    EXPECT_TRUE(removed);
    EXPECT_EQ(g_runs.size(), 2u);
}

// While no object has a collision handler nothing is gathered; contacts are
// reported again from the first update after one has.
TEST_F(Contacts, ContactsAreReportedAgainOnceAnObjectHasAHandler) {
    Floor();
    PlaceBox(0, 100, 180, 10, 1);
    Frames(2);  // touching, not yet asleep
    EXPECT_FALSE(g_runs.empty());
    for (int32_t object : {0, 1}) Object_Data(object)->flags &= ~OBJECT_COLLISION_HANDLER;
    g_runs.clear();
    Frames(2);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(room.physicsWorld->contactCount, 0);
    for (int32_t object : {0, 1}) Object_Data(object)->flags |= OBJECT_COLLISION_HANDLER;
    Frames(1);
    EXPECT_EQ(g_runs.size(), 2u);
}

}  // namespace
