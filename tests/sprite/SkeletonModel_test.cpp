// The skeleton layer on a hand-made skeleton, against values worked out by
// hand: world transforms of the setup pose (y-down), the corners of a region
// and a mesh, keyed and eased values, a cross-fade between two animations,
// events across a loop, and the bounding polygon's tests against a
// reference that samples points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sprite/skeleton/Skeleton.h"
#include "support/SkeletonFixture.h"

namespace {

using namespace skel;

// Parses one small skeleton from in-memory atlas and JSON texts and compares what the runtime
// computes from it with fixed numbers. Load reads the atlas first, because the JSON reader takes a
// pointer to it, and Loaded owns both results. Posed builds a live skeleton on that data and
// computes its world transforms once; a test that changes a pose field afterwards has to call
// UpdateWorldTransform again before it reads world values. The polygon tests at the end need no
// skeleton and work on random shapes instead.
struct Loaded {
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
};

Loaded Load() {
    Loaded out;
    const std::string atlas = fixture::kSkeletonAtlas, json = fixture::kSkeletonJson;
    out.atlas = Atlas::FromText(atlas.data(), atlas.size(), {});
    std::string error;
    out.data = ReadSkeletonJson(json.data(), json.size(), out.atlas.get(), error);
    // An EXPECT, since the bare return inside an ASSERT does not compile in a function that
    // returns a value; the caller still gets the result and has to test data itself.
    EXPECT_EQ(error, "");
    return out;
}

// The skeleton at (100, 50), posed.
struct Posed {
    Loaded loaded = Load();
    // Member order matters: loaded is initialised before skeleton, which dereferences its data,
    // and is destroyed after it.
    Skeleton skeleton{*loaded.data};
    Posed() {
        skeleton.x = 100, skeleton.y = 50;
        skeleton.UpdateWorldTransform();
    }
};

// An absolute tolerance, because EXPECT_FLOAT_EQ allows only a few units in the last place and
// fails near zero, where the cosine of 90 degrees in floats comes out around 4e-8 instead of 0.
constexpr float kNear = 1e-4f;

TEST(SkeletonModel, ReadsTheFixture) {
    Loaded l = Load();
    ASSERT_TRUE(l.data);
    EXPECT_EQ(l.data->bones.size(), 2u);
    EXPECT_EQ(l.data->bones[0]->parent, nullptr);
    EXPECT_EQ(l.data->slots.size(), 3u);
    ASSERT_TRUE(l.data->defaultSkin);
    EXPECT_EQ(l.data->animations.size(), 2u);
    EXPECT_FLOAT_EQ(l.data->FindAnimation("walk")->duration, 1.0f);
    EXPECT_FLOAT_EQ(l.data->FindAnimation("wave")->duration, 0.99f);
    EXPECT_FLOAT_EQ(l.data->slots[1]->colour.a, 128 / 255.0f);
    const AtlasRegion* tri = l.atlas->FindRegion("tri");
    ASSERT_TRUE(tri);
    EXPECT_FLOAT_EQ(tri->u, 0.5f);
    EXPECT_FLOAT_EQ(tri->u2, 1.0f);
    EXPECT_FLOAT_EQ(tri->v2, 0.5f);
}

TEST(SkeletonModel, RefusesBrokenTextsWithAReason) {
    const std::string atlas = fixture::kSkeletonAtlas;
    auto pages = Atlas::FromText(atlas.data(), atlas.size(), {});
    // Each text breaks at a different link. "[1]" is well-formed JSON but no object, and gets the
    // same reason as the truncated "{". The mesh case names a region the atlas does have, so the
    // lookup passes and the index check is reached: one uv pair means one vertex, so indices 1 and
    // 2 are out of range.
    const struct {
        std::string json;
        std::string reason;
    } cases[] = {
        {"{", "Invalid skeleton JSON."},
        {"[1]", "Invalid skeleton JSON."},
        {R"({"bones": [{"name": "a", "parent": "nobody"}]})", "Parent bone not found: nobody"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})", "Slot bone not found: b"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": {"default": {"s": {"x": {"width": 4}}}}})",
         "Region not found: x"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": {"default": {"s": {"m": {"type": "mesh", "path": "tri", "uvs": [0, 0], "triangles": [0, 1, 2],
             "vertices": [0, 0]}}}}})",
         "Mesh triangle out of range: m"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a reason left by the previous text cannot satisfy this one.
        std::string error;
        EXPECT_FALSE(ReadSkeletonJson(c.json.data(), c.json.size(), pages.get(), error)) << c.json;
        EXPECT_EQ(error, c.reason) << c.json;
    }
}

TEST(SkeletonModel, ConstraintsAndDeformAreSkipped) {
    const std::string json = R"({"bones": [{"name": "a"}], "ik": [{"name": "k"}],
        "animations": {"x": {"deform": {}}}})";
    std::string error;
    bool skipped = false;
    // A null atlas is enough here because the text names no attachments to look up.
    auto data = ReadSkeletonJson(json.data(), json.size(), nullptr, error, &skipped);
    ASSERT_TRUE(data);
    EXPECT_TRUE(skipped);
    // The animation is kept although the only thing in it was skipped, so a lookup by name still
    // finds it.
    EXPECT_EQ(data->animations.size(), 1u);
}

TEST(SkeletonModel, SetupPoseWorldTransformsAreYDown) {
    Posed p;
    const Bone& root = *p.skeleton.bones[0];
    const Bone& arm = *p.skeleton.bones[1];
    EXPECT_NEAR(root.worldX, 100, kNear);
    EXPECT_NEAR(root.worldY, 50, kNear);
    EXPECT_NEAR(root.d, -1, kNear);
    // The arm sits 10 along the root's x axis and is turned a quarter
    // counter-clockwise: its x axis points up the screen.
    EXPECT_NEAR(arm.worldX, 110, kNear);
    EXPECT_NEAR(arm.worldY, 50, kNear);
    // (a, c) is the bone's x axis in the world and (b, d) its y axis. A quarter turn gives (0, 1)
    // and (-1, 0) in y-up terms; negating the vertical part gives (0, -1) and (-1, 0).
    EXPECT_NEAR(arm.a, 0, kNear);
    EXPECT_NEAR(arm.c, -1, kNear);
    EXPECT_NEAR(arm.b, -1, kNear);
    EXPECT_NEAR(arm.d, 0, kNear);
    EXPECT_NEAR(arm.WorldRotationX(), -90, 1e-3);
}

TEST(SkeletonModel, RegionAndMeshCornersInTheWorld) {
    Posed p;
    const Slot& body = *p.skeleton.slots[0];
    // The type is asserted first because the static_cast below does no check of its own.
    ASSERT_TRUE(body.attachment && body.attachment->type == AttachmentType::Region);
    const auto& region = static_cast<const RegionAttachment&>(*body.attachment);
    float world[8];
    region.ComputeWorldVertices(*body.bone, world);
    // Bottom-left, top-left, top-right, bottom-right of the bone's y-up
    // space: the top-left lands at the screen's top-left with texture (0, 0).
    const float corners[8] = {84, 66, 84, 34, 116, 34, 116, 66};
    // Pairs in the same order as the corners. v grows down the page, so the two bottom corners
    // carry 0.5 and the two top ones 0.
    const float uvs[8] = {0, 0.5f, 0, 0, 0.5f, 0, 0.5f, 0.5f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(world[i], corners[i], kNear) << i;
        EXPECT_FLOAT_EQ(region.uvs[i], uvs[i]) << i;
    }
    const Slot& hand = *p.skeleton.slots[1];
    ASSERT_TRUE(hand.attachment && hand.attachment->type == AttachmentType::Mesh);
    const auto& mesh = static_cast<const MeshAttachment&>(*hand.attachment);
    float points[6];
    mesh.ComputeWorldVertices(p.skeleton, hand, points);
    // The arm stands at (110, 50) with x axis (0, -1) and y axis (-1, 0), so local (10, 0) lands
    // on (110, 40) and local (0, 10) on (100, 50).
    const float expected[6] = {110, 50, 110, 40, 100, 50};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(points[i], expected[i], kNear) << i;
    EXPECT_FLOAT_EQ(mesh.uvs[2], 1.0f);  // the second point is the tri region's right edge
}

TEST(SkeletonModel, AFlipInXMirrorsAboutTheSkeleton) {
    Posed p;
    p.skeleton.flipX = true;
    // The flag only takes effect when the transforms are recomputed: the arm's offset of +10
    // becomes -10, so it moves from 110 to 90.
    p.skeleton.UpdateWorldTransform();
    EXPECT_NEAR(p.skeleton.bones[1]->worldX, 90, kNear);
    EXPECT_EQ(p.skeleton.bones[0]->worldSignX, -1);
}

TEST(SkeletonModel, KeyedValuesEaseLinearlyOrStep) {
    Posed p;
    const Animation& walk = *p.loaded.data->FindAnimation("walk");
    walk.Apply(p.skeleton, -1, 0.5f, true, nullptr, 1);
    EXPECT_FLOAT_EQ(p.skeleton.bones[1]->rotation, 135);  // 90 + half of 90
    EXPECT_FLOAT_EQ(p.skeleton.bones[1]->x, 10);          // stepped: the first key holds
    // Not looped, because 1.0 is the whole duration and a wrapped time would be back at the first
    // key. The stepped x jumps to 20 only on reaching its second key.
    walk.Apply(p.skeleton, -1, 1.0f, false, nullptr, 1);
    EXPECT_FLOAT_EQ(p.skeleton.bones[1]->x, 20);
}

TEST(SkeletonModel, BezierCurvesEaseBetweenTheirEnds) {
    // Control points (0.5, 0) and (1, 1). With curve parameter s, time is 1.5s - 0.5s^3 and value
    // 3s^2 - 2s^3, so time 0.5 falls at s of about 0.347 and gives roughly 0.28, well under the
    // linear 0.5.
    const Curve easeIn{Curve::Bezier, 0.5f, 0, 1, 1};
    EXPECT_NEAR(easeIn.Ease(0), 0, 1e-4);
    EXPECT_NEAR(easeIn.Ease(1), 1, 1e-4);
    EXPECT_LT(easeIn.Ease(0.5f), 0.5f);
    // Both control points lie on the diagonal, so the curve is the line y = x and each input
    // should come back unchanged.
    const Curve straight{Curve::Bezier, 0.25f, 0.25f, 0.75f, 0.75f};
    EXPECT_NEAR(straight.Ease(0.3f), 0.3f, 1e-4);
}

TEST(SkeletonModel, TracksCrossFadeOverTheMixTime) {
    Posed p;
    AnimationStateData mixes(*p.loaded.data);
    ASSERT_TRUE(mixes.SetMix("walk", "wave", 0.4f));
    EXPECT_FALSE(mixes.SetMix("walk", "nothing", 1));
    AnimationState state(mixes);
    state.SetAnimation(0, p.loaded.data->FindAnimation("walk"), true);
    state.Update(0.5f);
    state.Apply(p.skeleton);
    state.SetAnimation(0, p.loaded.data->FindAnimation("wave"), true);
    state.Update(0.2f);
    state.Apply(p.skeleton);
    // walk goes on underneath (0.7 s: 90 + 63 degrees); wave is half in:
    // the root's scale is halfway from 1 to wave's 1 + 0.2 / 0.99.
    EXPECT_NEAR(p.skeleton.bones[1]->rotation, 153, 1e-3);
    EXPECT_NEAR(p.skeleton.bones[0]->scaleX, 1 + 0.5f * (0.2f / 0.99f), 1e-5);
    // This brings wave to 0.5 s, past the 0.4 s mix, so walk is dropped and the scale is wave's
    // alone: 1 + 0.5 / 0.99, about 1.505.
    state.Update(0.3f);
    state.Apply(p.skeleton);
    EXPECT_EQ(state.Track(0)->mixingFrom, nullptr);
    EXPECT_NEAR(p.skeleton.bones[0]->scaleX, 1 + 0.5f / 0.99f, 1e-5);
    EXPECT_EQ(p.skeleton.slots[0]->attachment, nullptr);  // hidden from 0.5 s
}

TEST(SkeletonModel, EventsFireOncePerPassAndNotBackwards) {
    Posed p;
    AnimationStateData mixes(*p.loaded.data);
    AnimationState state(mixes);
    std::vector<std::string> heard;
    // Other kinds are ignored, and event is dereferenced only for EventKind::Event. An entry reads
    // name@track#int, as in "step@0#7".
    state.listener = [&](int32_t track, EventKind kind, const Event* event, int32_t loops) {
        if (kind == EventKind::Event)
            heard.push_back(event->data->name + "@" + std::to_string(track) + "#" + std::to_string(event->data->intValue));
        if (kind == EventKind::Complete) heard.push_back("complete " + std::to_string(loops));
    };
    state.SetAnimation(0, p.loaded.data->FindAnimation("walk"), true);
    // Track time runs 0, 0.5, 1.1, 1.6, 1.3 over a one-second loop. The step to 1.1 completes the
    // first pass but wraps only to 0.1, short of the event; 1.6 reaches it again; going back to
    // 1.3 fires nothing.
    const float steps[] = {0, 0.5f, 0.6f, 0.5f, -0.3f};
    const std::vector<std::vector<std::string>> expected = {
        {}, {"step@0#7"}, {"complete 1"}, {"step@0#7"}, {}};
    for (size_t i = 0; i < 5; ++i) {
        heard.clear();
        state.Update(steps[i]);
        state.Apply(p.skeleton);
        EXPECT_EQ(heard, expected[i]) << "step " << i;
    }
}

TEST(SkeletonModel, BoundsBoxAndTests) {
    Posed p;
    SkeletonBounds bounds;
    bounds.Update(p.skeleton, true);
    ASSERT_EQ(bounds.polygons.size(), 1u);
    EXPECT_EQ(bounds.polygons[0].box->name, "box");
    EXPECT_FLOAT_EQ(bounds.minX, 84);
    EXPECT_FLOAT_EQ(bounds.minY, 34);
    EXPECT_FLOAT_EQ(bounds.maxX, 116);
    EXPECT_FLOAT_EQ(bounds.maxY, 66);
    EXPECT_TRUE(bounds.ContainsPoint(100, 50));
    EXPECT_FALSE(bounds.ContainsPoint(120, 50));
    // Starts inside and leaves through the right edge at x = 116; it is the crossing of an edge
    // that counts.
    EXPECT_TRUE(bounds.IntersectsSegment(100, 50, 130, 50));
    EXPECT_FALSE(bounds.IntersectsSegment(90, 40, 110, 60));  // wholly inside
    // Update rebuilds the polygon list from what the slots hold now, so clearing the box's slot
    // leaves it empty.
    p.skeleton.slots[2]->attachment = nullptr;
    bounds.Update(p.skeleton, true);
    EXPECT_TRUE(bounds.polygons.empty());
}

// Random polygons and segments: a segment crosses an edge exactly when the
// inside-ness of points sampled densely along it changes, and the point
// test agrees with the winding number.
int Winding(const std::vector<float>& poly, float x, float y) {
    // Adds up the signed angle each edge spans as seen from the point: a full turn when the
    // polygon surrounds it, zero when it lies outside.
    double total = 0;
    const size_t n = poly.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double a = std::atan2(poly[i * 2 + 1] - y, poly[i * 2] - x);
        const double b = std::atan2(poly[j * 2 + 1] - y, poly[j * 2] - x);
        // The raw difference can jump by a whole turn where atan2 changes sign. From 170 to -170
        // degrees it is -340, which the loops below bring back to +20.
        double d = b - a;
        while (d > M_PI) d -= 2 * M_PI;
        while (d < -M_PI) d += 2 * M_PI;
        total += d;
    }
    // Rounded rather than truncated, since a sum of 0.9999999 turns has to count as 1.
    return (int)std::lround(total / (2 * M_PI));
}

TEST(SkeletonModel, PolygonTestsAgreeWithSampledReferences) {
    std::mt19937 rng(85);
    std::uniform_real_distribution<float> coordinate(0, 100);
    int crossings = 0;
    for (int round = 0; round < 300; ++round) {
        // A convex-ish star around a centre: points at rising angles.
        const float cx = 50, cy = 50;
        std::vector<float> poly;
        const int n = 3 + (int)(rng() % 6);
        for (int i = 0; i < n; ++i) {
            // Rising angles and radii from 10 to 40 keep the outline from crossing itself, so the
            // winding is 0 or 1 and an inside test has one right answer. The shape stays within 10
            // to 90 on both axes, which leaves room for random points on either side.
            const float angle = (float)i / (float)n * 6.2831853f, radius = 10 + coordinate(rng) * 0.3f;
            poly.push_back(cx + radius * std::cos(angle));
            poly.push_back(cy + radius * std::sin(angle));
        }
        const float x = coordinate(rng), y = coordinate(rng);
        EXPECT_EQ(PolygonContainsPoint(poly, x, y), Winding(poly, x, y) != 0) << x << "," << y;
        const float x1 = coordinate(rng), y1 = coordinate(rng), x2 = coordinate(rng), y2 = coordinate(rng);
        bool changes = false;
        bool inside = PolygonContainsPoint(poly, x1, y1);
        // The longest possible segment is about 141 units, so samples are at most about 0.035
        // apart.
        for (int k = 1; k <= 4000; ++k) {
            const float t = (float)k / 4000;
            const bool now = PolygonContainsPoint(poly, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
            // Remembers a change seen anywhere along the way; comparing only the two ends would
            // miss a segment that enters and leaves again.
            changes |= now != inside;
            inside = now;
        }
        crossings += changes;
        EXPECT_EQ(PolygonIntersectsSegment(poly, x1, y1, x2, y2), changes) << round;
    }
    // Counts rounds with a crossing, not single crossings. Without it, a routine that always
    // answered false could pass on a run of misses.
    EXPECT_GT(crossings, 50);
}

}  // namespace
