// Fixture definitions: shapes and their refusals, body types from the
// definition, and the collision categories that decide which bodies touch.
#include "PhysicsRoomFixture.h"

namespace {

// Adds nothing to PhysicsRoom but a name for the group. Tests reach the built-ins by name through
// Call, wrap numbers with R, and read raised messages from errors, which keeps them until it is
// reset.
class Fixtures : public PhysicsRoom {};

TEST_F(Fixtures, PolygonPointsMustStayConvexAndClockwise) {
    // At a scale of 1 the stored points equal the numbers passed in.
    MakeWorld(1.0f);
    const int32_t id = (int32_t)Call("physics_fixture_create", {}).val;
    Call("physics_fixture_set_polygon_shape", {R(id)});
    CPhysicsFixture* fixture = CPhysicsFixture::Find(id);
    EXPECT_TRUE(fixture->AddPoint(0, 0));
    EXPECT_TRUE(fixture->AddPoint(10, 0));
    EXPECT_TRUE(fixture->AddPoint(10, 10));

    // Choosing the polygon shape again empties the points, so the same definition can take a
    // second outline.
    fixture->SetPolygonShape();
    EXPECT_TRUE(fixture->points.empty());
    EXPECT_TRUE(fixture->AddPoint(0, 0));
    EXPECT_TRUE(fixture->AddPoint(10, 10));
    // The same triangle in the opposite order. A turn exists only from the third point on: going
    // (0,0), (10,0), (10,10) its cross product is 10*10 - 0*0 = 100, and here it is 10*(-10) -
    // 10*0 = -100, which is refused.
    EXPECT_FALSE(fixture->AddPoint(10, 0));
    EXPECT_TRUE(errors.Says("ERROR: The polygon shape for fixture " + std::to_string(id) +
                            " is concave or ordered anti-clockwise"));
}

TEST_F(Fixtures, ANinthPolygonPointIsRefused) {
    MakeWorld(1.0f);
    const int32_t id = (int32_t)Call("physics_fixture_create", {}).val;
    Call("physics_fixture_set_polygon_shape", {R(id)});
    // Eight points of an octagon, clockwise on screen.
    for (int k = 0; k < 8; ++k) {
        // Steps of 45 degrees. With y pointing down, a growing angle runs clockwise on screen, the
        // order that AddPoint accepts.
        const double a = k * 3.14159265358979 / 4;
        Call("physics_fixture_add_point", {R(id), R(10 * std::cos(a)), R(10 * std::sin(a))});
    }
    EXPECT_FALSE(errors.Raised());
    Call("physics_fixture_add_point", {R(id), R(0), R(0)});
    EXPECT_TRUE(errors.Says("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points"));
    // The refused point is not stored, so the definition keeps its eight.
    EXPECT_EQ(CPhysicsFixture::Find(id)->points.size(), 8u);
}

TEST_F(Fixtures, ShapesAreScaledAndEdgesKeepTheirPoints) {
    MakeWorld(0.5f);
    const int32_t id = (int32_t)Call("physics_fixture_create", {}).val;
    // The pointer is used across three changes of shape, so a change must alter the definition in
    // place and not replace it.
    CPhysicsFixture* fixture = CPhysicsFixture::Find(id);
    Call("physics_fixture_set_circle_shape", {R(id), R(8)});
    // The radius is stored in world units: 8 * 0.5 = 4. In the same way the edge's second y below
    // is 6 * 0.5 = 3.
    EXPECT_EQ(fixture->definition.shape->m_radius, 4.0f);
    Call("physics_fixture_set_edge_shape", {R(id), R(0), R(2), R(4), R(6)});
    ASSERT_EQ(fixture->points.size(), 2u);
    EXPECT_EQ(fixture->points[1].y, 3.0f);
    EXPECT_EQ(fixture->definition.shape->GetType(), b2Shape::e_edge);
    // A polygon after an edge starts empty.
    Call("physics_fixture_set_polygon_shape", {R(id)});
    EXPECT_TRUE(fixture->points.empty());
    // Unknown ids are reported; deleting one is not.
    Call("physics_fixture_set_density", {R(999), R(1)});
    EXPECT_TRUE(errors.Says("The physics fixture does not exist"));
    // Clears the message about the missing fixture, which would otherwise be taken for one raised
    // by the delete.
    errors.Reset();
    Call("physics_fixture_delete", {R(999)});
    EXPECT_FALSE(errors.Raised());
}

// One row for each combination of density and flag. A positive density makes the body dynamic
// whatever the flag says; the flag decides between static and kinematic at density 0.
struct BodyTypeCase {
    float density;
    bool kinematic;
    b2BodyType expected;
};

TEST_F(Fixtures, TheBodyTypeFollowsDensityThenTheKinematicFlag) {
    const BodyTypeCase cases[] = {
        {0, false, b2_staticBody}, {0, true, b2_kinematicBody}, {1, false, b2_dynamicBody}, {1, true, b2_dynamicBody}};
    LoadPhysicsObjects({Obj("thing", -100)});
    MakeWorld();
    for (const BodyTypeCase& c : cases) {
        const int32_t id = Box(4, 4, c.density);
        if (c.kinematic) Call("physics_fixture_set_kinematic", {R(id)});
        // A new instance for each row, so the body is created by this binding and its first
        // fixture has index 0.
        CInstance* inst = Place(0, 0, 0);
        EXPECT_EQ(Bind(id, inst), 0);
        EXPECT_EQ(inst->physics_object->body->GetType(), c.expected) << c.density << " " << c.kinematic;
    }
}

TEST_F(Fixtures, ADeletedDefinitionLeavesItsFixturesAndTheIndicesCount) {
    LoadPhysicsObjects({Obj("thing", -100)});
    MakeWorld();
    CInstance* inst = Place(0, 0, 0);
    const int32_t id = Box(4, 4, 1);
    EXPECT_EQ(Bind(id, inst), 0);
    // Binding returns the fixture's index on the instance, so the second one on the same body gets
    // 1.
    EXPECT_EQ(Bind(Circle(2, 1), inst), 1);
    Call("physics_fixture_delete", {R(id)});
    EXPECT_EQ(CPhysicsFixture::Find(id), nullptr);
    int fixtures = 0;
    // Both fixtures are still in the body's list after the definition is gone, because the body
    // holds its own copies. Deleting a definition just prevents new bindings, as the -1 below
    // shows.
    for (b2Fixture* f = inst->physics_object->body->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 2);
    EXPECT_EQ(Call("physics_fixture_bind", {R(id), R(-1)}, inst).val, -1);
}

TEST_F(Fixtures, BindingWithoutAWorldIsRefused) {
    LoadPhysicsObjects({Obj("thing", -100)});
    MakeWorld();
    const int32_t id = Box(4, 4, 1);
    delete room.physicsWorld;
    // Cleared together with the delete, so that neither the binding nor the teardown meets a
    // dangling pointer.
    room.physicsWorld = nullptr;
    CInstance* inst = Place(0, 0, 0);
    EXPECT_EQ(Bind(id, inst), -1);
    EXPECT_TRUE(errors.Says("Cannot bind a fixture if no physics world exists for the current room"));
}

TEST_F(Fixtures, CategoriesPairObjectsWithCollisionEventsBetweenThem) {
    // 0 and 1 collide with each other; 2 has no collision events; 3 is a
    // child of 1 with the same single pair, 4 collides with itself.
    LoadPhysicsObjects({Obj("a", -100, {On(4, 1, 0)}), Obj("b", -100, {On(4, 0, 1)}), Obj("loner", -100),
                        Obj("child", 1, {On(4, 0, 2)}), Obj("self", -100, {On(4, 4, 3)})});
    CPhysicsWorld* world = MakeWorld();
    const int32_t a = world->AssignCategory(0);
    const int32_t b = world->AssignCategory(1);
    EXPECT_EQ(world->AssignCategory(2), -1);
    // The child pairs with object 0 alone, exactly as its parent does, so it can share the
    // parent's category instead of using up another bit.
    EXPECT_EQ(world->AssignCategory(3), b);
    const int32_t self = world->AssignCategory(4);
    // Both values index the category array below, so a refusal of -1 must stop the test here.
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(world->categories[a].mask, world->categories[b].bit);
    EXPECT_EQ(world->categories[b].mask, world->categories[a].bit);
    EXPECT_EQ(world->categories[self].mask, world->categories[self].bit);
}

TEST_F(Fixtures, OnlyPairedCategoriesTouch) {
    LoadPhysicsObjects({Obj("box", -100, {On(4, 1, 0)}), Obj("floor", -100, {On(4, 0, 1)}), Obj("ghost", -100)});
    MakeWorld();
    CInstance* box = Place(0, 50, 150);
    CInstance* ghost = Place(2, 150, 150);
    // The floor has density 0 and is static. Sizes are half extents, so it covers x 0 to 200 and
    // its top is at 200 - 10 = 190. Both falling boxes start above it, which leaves the missing
    // pairing as the reason the ghost drops through.
    Bind(Box(100, 10, 0), Place(1, 100, 200));
    Bind(Box(10, 10, 1), box);
    Bind(Box(10, 10, 1), ghost);
    Frames(120);
    // The floor's top at 190 less the box's half height of 10.
    EXPECT_NEAR(box->y, 180, 0.5);
    EXPECT_GT(ghost->y, 300);
    // A positive collision group lets the ghost rest on another ghost.
}

TEST_F(Fixtures, ACommonPositiveGroupCollidesWithoutCategories) {
    LoadPhysicsObjects({Obj("ghost", -100)});
    MakeWorld();
    const int32_t solid = Box(100, 10, 0), falling = Box(10, 10, 1);
    // Two fixtures with the same positive group always collide in Box2D, whatever their masks say.
    // The object has no collision events, so without the group the box would fall past 180.
    Call("physics_fixture_set_collision_group", {R(solid), R(2)});
    Call("physics_fixture_set_collision_group", {R(falling), R(2)});
    CInstance* box = Place(0, 50, 150);
    Bind(solid, Place(0, 100, 200));
    Bind(falling, box);
    Frames(120);
    EXPECT_NEAR(box->y, 180, 0.5);
}

}  // namespace

namespace {

class ShapesTheEngineRefuses : public PhysicsRoom {};

TEST_F(ShapesTheEngineRefuses, AreReportedInsteadOfEndingTheProgram) {
    LoadPhysicsObjects({Obj("thing", -100)});
    MakeWorld(1.0f);
    // Three points on one line pass the convexity test but enclose nothing.
    const int32_t flat = (int32_t)Call("physics_fixture_create", {}).val;
    Call("physics_fixture_set_polygon_shape", {R(flat)});
    // The cross product of three points on a line is 0, which is no wrong turn, so AddPoint takes
    // them. The flat outline is found out when it is bound.
    for (double x : {0.0, 5.0, 10.0}) Call("physics_fixture_add_point", {R(flat), R(x), R(0)});
    EXPECT_FALSE(errors.Raised());
    CInstance* inst = Place(0, 0, 0);
    EXPECT_EQ(Bind(flat, inst), -1);
    EXPECT_TRUE(errors.Says("Too few vertices in polygon shape fixture for thing"));
    // A refused binding leaves the instance without a physics object, so the same instance can be
    // used for the next case.
    EXPECT_EQ(inst->physics_object, nullptr);
    errors.Reset();

    // A box of no size still makes a dynamic body, one without mass.
    EXPECT_EQ(Bind(Box(0, 0, 1), inst), 0);
    EXPECT_EQ(inst->physics_object->body->GetType(), b2_dynamicBody);
    // Steps the world once with the body without mass in it, since trouble could show up in the
    // step as well as in the binding.
    Frames(1);

    // Negative densities and dampings count as none.
    const int32_t negative = Box(4, 4, -1);
    Call("physics_fixture_set_linear_damping", {R(negative), R(-2)});
    CInstance* still = Place(0, 0, 0);
    EXPECT_EQ(Bind(negative, still), 0);
    // A density of -1 is taken as 0, and 0 without the kinematic flag means static.
    EXPECT_EQ(still->physics_object->body->GetType(), b2_staticBody);
    EXPECT_EQ(still->physics_object->body->GetLinearDamping(), 0);
    EXPECT_EQ(Call("physics_set_density", {R(0), R(-3)}, inst).val, 0);

    // A chain whose points fall together.
    const int32_t chain = (int32_t)Call("physics_fixture_create", {}).val;
    Call("physics_fixture_set_chain_shape", {R(chain), R(0)});
    Call("physics_fixture_add_point", {R(chain), R(1), R(1)});
    // The same point twice counts as one vertex, too few for a chain.
    Call("physics_fixture_add_point", {R(chain), R(1), R(1)});
    EXPECT_EQ(Bind(chain, Place(0, 0, 0)), -1);
    EXPECT_TRUE(errors.Says("Too few vertices in chain shape fixture for thing"));
}

TEST_F(ShapesTheEngineRefuses, AnOpenChainHoldsUpABox) {
    LoadPhysicsObjects({Obj("box", -100, {On(4, 1, 0)}), Obj("ground", -100, {On(4, 0, 1)})});
    MakeWorld();
    const int32_t chain = (int32_t)Call("physics_fixture_create", {}).val;
    Call("physics_fixture_set_chain_shape", {R(chain), R(0)});
    // The chain is a line at the instance's y of 200 with no thickness, so the box rests at 200 -
    // 10 = 190. Its x of 50 lies over the segment from 0 to 100, well away from the open ends.
    for (double x : {-100.0, 0.0, 100.0, 200.0}) Call("physics_fixture_add_point", {R(chain), R(x), R(0)});
    Bind(chain, Place(1, 0, 200));
    CInstance* box = PlaceBox(0, 50, 150, 10, 1);
    Frames(120);
    EXPECT_NEAR(box->y, 190, 0.5);
}

}  // namespace
