// The twelve ready-made effects: two shared systems (one below everything,
// one above) and 35 types made once that each effect sets up before it makes
// its particles. Speeds and lifetimes follow the room's speed so an effect
// looks the same at any rate.
#include <cmath>

#include "base/GameSpeed.h"
#include "base/Random.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "graphics/RoomExtent.h"
#include "sprite/Particle_Main.h"

namespace {

enum EffectKind : int32_t {
    EF_EXPLOSION, EF_RING, EF_ELLIPSE, EF_FIREWORK, EF_SMOKE, EF_SMOKEUP,
    EF_STAR, EF_SPARK, EF_FLARE, EF_CLOUD, EF_RAIN, EF_SNOW, EF_KINDS
};
// Used as array indices; a size other than these counts as medium in BySize.
enum EffectSize : int32_t { SMALL = 0, MEDIUM = 1, LARGE = 2 };

enum ShapeIndex : int32_t { SHAPE_LINE = 3, SHAPE_STAR = 4, SHAPE_RING = 6, SHAPE_FLARE = 8, SHAPE_SPARK = 9,
                            SHAPE_EXPLOSION = 10, SHAPE_SNOW = 13 };

// Holds indices into the particle tables, not pointers, so it must be reset whenever those tables
// are emptied. An index of -1 means not made yet.
struct EffectState {
    int32_t below = -1, above = -1;
    bool typesMade = false;
    // Explosion fragments and smoke by size, then three per kind from ring
    // to cloud, then rain and snow.
    int32_t explosion[3][2] = {};
    int32_t perSize[EF_CLOUD - EF_RING + 1][3] = {};
    int32_t rain = -1, snow = -1;
};
EffectState g_Effects;

// The kind whose types come first in perSize; later kinds follow in enum order.
constexpr int32_t kFirstPerSize = EF_RING;

void CreateTypes() {
    g_Effects.typesMade = true;
    for (auto& pair : g_Effects.explosion)
        for (int32_t& type : pair) type = ParticleType_Create();
    for (auto& sizes : g_Effects.perSize)
        for (int32_t& type : sizes) type = ParticleType_Create();
    g_Effects.rain = ParticleType_Create();
    g_Effects.snow = ParticleType_Create();
}

// Makes the system again if it was destroyed since the last effect. It is created persistent, so
// the end of a room does not destroy it.
void EnsureSystem(int32_t& system, float depth) {
    if (ParticleSystem_Exists(system)) return;
    system = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(system, depth);
}

void EnsureSystems() {
    EnsureSystem(g_Effects.below, g_IsVersion2 ? 50.0f : 100000.0f);
    EnsureSystem(g_Effects.above, g_IsVersion2 ? -15000.0f : -100000.0f);
    // The types are made once and set up again by each effect, so repeated effects do not fill the
    // type table.
    if (!g_Effects.typesMade) CreateTypes();
}

// The current room's size; 0 by 0 without a room.
struct RoomArea {
    float width = 0, height = 0;
    RoomArea() { CurrentRoomSize(width, height); }
};

// One effect's settings: f scales speeds, increments and gravity, and
// divides lifetimes.
struct Effect {
    int32_t system;
    float x, y;
    int32_t size;
    uint32_t colour;
    float f;

    // Sizes other than small and large fall to medium.
    template <typename T>
    T BySize(T small, T medium, T large) const {
        return size == SMALL ? small : size == LARGE ? large : medium;
    }
    // At 60 frames per second f is 0.5, so 10 steps become 20 while a speed of 2 becomes 1: the
    // distance covered stays the same.
    int32_t Steps(double n) const { return int32_t(std::lround(n / f)); }
    void Life(int32_t type, double min, double max) const { ParticleType_Life(type, Steps(min), Steps(max)); }
    void Make(int32_t type, int32_t count) const { Make(type, x, y, count, colour); }
    // The colour given here replaces the one that the type picked for the new particles.
    void Make(int32_t type, float at, float down, int32_t count, uint32_t c) const {
        ParticleSystem_CreateParticlesColor(system, at, down, type, c, count);
    }
};

int32_t PerSize(int32_t kind, int32_t index) { return g_Effects.perSize[kind - kFirstPerSize][index]; }

// Twenty coloured fragments fly outwards, then one black, motionless puff grows faster behind the
// same shape. As in the other effects, the type is set up before Make, because speed, size and
// life are drawn from it when a particle is made.
void Explosion(const Effect& e, int32_t index) {
    const float f = e.f;
    const int32_t fragments = g_Effects.explosion[index][0], smoke = g_Effects.explosion[index][1];
    ParticleType_Shape(fragments, SHAPE_EXPLOSION);
    const float size = e.BySize(0.1f, 0.3f, 0.4f);
    ParticleType_Size(fragments, size, size, e.BySize(0.05f, 0.1f, 0.2f) * f, 0);
    ParticleType_Orientation(fragments, 0, 360, 0, 0, false);
    ParticleType_Direction(fragments, 0, 360, 0, 0);
    const float speed = e.BySize(2.0f, 4.0f, 7.0f) * f;
    ParticleType_Speed(fragments, speed, speed, e.BySize(-0.1f, -0.18f, -0.2f) * f, 0);
    ParticleType_Alpha2(fragments, 0.6f, 0);
    e.Life(fragments, e.BySize(10, 12, 15), e.BySize(15, 17, 20));
    e.Make(fragments, 20);

    ParticleType_Shape(smoke, SHAPE_EXPLOSION);
    ParticleType_Size(smoke, size, size, e.BySize(0.1f, 0.2f, 0.4f) * f, 0);
    ParticleType_Orientation(smoke, 0, 360, 0, 0, false);
    ParticleType_Alpha2(smoke, 0.8f, 0);
    const double life = e.BySize(15, 17, 20);
    e.Life(smoke, life, life);
    e.Make(smoke, e.x, e.y, 1, 0);
}

// The ring, and the ellipse as a ring squashed to half its height.
void Ring(const Effect& e, int32_t type, float increment, float yscale) {
    ParticleType_Shape(type, SHAPE_RING);
    ParticleType_Alpha2(type, 1, 0);
    ParticleType_Size(type, 0, 0, increment * e.f, 0);
    // Ring and ellipse have types of their own, so skipping this cannot leave a ring with the
    // ellipse's scale.
    if (yscale != 1.0f) ParticleType_Scale(type, 1, yscale);
    e.Life(type, e.BySize(10, 13, 18), e.BySize(12, 15, 20));
    e.Make(type, 1);
}

void Firework(const Effect& e) {
    // One type serves all three sizes. Gravity and alpha are read from it at each update, so a
    // later firework also changes sparks still in flight.
    const int32_t type = PerSize(EF_FIREWORK, MEDIUM);
    const float f = e.f;
    ParticleType_Shape(type, SHAPE_FLARE);
    ParticleType_Size(type, 0.1f, 0.2f, 0, 0);
    ParticleType_Speed(type, 0.5f * f, e.BySize(3.0f, 6.0f, 8.0f) * f, 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Alpha2(type, 1, 0.4f);
    e.Life(type, e.BySize(15, 20, 30), e.BySize(25, 30, 40));
    ParticleType_Gravity(type, e.BySize(0.1f, 0.15f, 0.17f) * f, 270);
    e.Make(type, e.BySize(75, 150, 250));
}

// Puffs are scattered over a square around the point. Only the rising kind is given a speed, and
// it has its own types, so plain smoke is never set moving here.
void Smoke(const Effect& e, int32_t type, bool rising) {
    const float f = e.f;
    ParticleType_Shape(type, SHAPE_EXPLOSION);
    ParticleType_Size(type, e.BySize(0.2f, 0.4f, 0.4f), e.BySize(0.4f, 0.7f, 1.0f), -0.01f * f, 0);
    ParticleType_Alpha2(type, 0.4f, 0);
    const double life = e.BySize(25, 30, 50);
    e.Life(type, life, life);
    if (rising) {
        ParticleType_Speed(type, e.BySize(3.0f, 5.0f, 6.0f) * f, e.BySize(4.0f, 6.0f, 7.0f) * f, 0, 0);
        ParticleType_Direction(type, 90, 90, 0, 0);
    }
    const int32_t spread = e.BySize(10, 30, 60);
    for (int32_t i = 0, n = e.BySize(6, 11, 16); i < n; ++i) {
        // The cast keeps the subtraction signed, so puffs fall on both sides of the point.
        const float dy = float(int32_t(RandomInt(spread)) - spread / 2);
        const float dx = float(int32_t(RandomInt(spread)) - spread / 2);
        e.Make(type, e.x + dx, e.y + dy, 1, e.colour);
    }
}

// Star, spark and flare: one shrinking, turned particle.
void Glint(const Effect& e, int32_t type, int32_t shape, float sizeMax) {
    ParticleType_Shape(type, shape);
    // A small star has minimum 0.4 above its maximum 0.3; the random range then answers the
    // minimum. Small glints shrink by 0.02 over 20 steps, from 0.4 to exactly nothing as they die,
    // and f cancels out between the two.
    ParticleType_Size(type, e.BySize(0.4f, 0.75f, 1.2f), sizeMax, e.BySize(-0.02f, -0.03f, -0.04f) * e.f, 0);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    const double life = e.BySize(20, 25, 30);
    e.Life(type, life, life);
    e.Make(type, 1);
}

void Cloud(const Effect& e, int32_t type) {
    ParticleType_Shape(type, SHAPE_EXPLOSION);
    const float size = e.BySize(2.0f, 4.0f, 8.0f);
    ParticleType_Size(type, size, size, 0, 0);
    ParticleType_Scale(type, 1, 0.5f);
    // Fades in to 0.3 at half its life and out again, so the cloud neither pops up nor vanishes
    // suddenly.
    ParticleType_Alpha3(type, 0, 0.3f, 0);
    e.Life(type, 100, 100);
    e.Make(type, 1);
}

void Rain(const Effect& e) {
    const int32_t type = g_Effects.rain;
    ParticleType_Shape(type, SHAPE_LINE);
    ParticleType_Size(type, 0.2f, 0.3f, 0, 0);
    // Relative orientation turns the line to point along its fall.
    ParticleType_Orientation(type, 0, 0, 0, 0, true);
    ParticleType_Speed(type, 7.0f * e.f, 7.0f * e.f, 0, 0);
    ParticleType_Direction(type, 260, 260, 0, 0);
    ParticleType_Alpha1(type, 0.4f);
    const RoomArea room;
    // Life follows the height so that drops cross the room: a height of 480 gives 96 steps at 7
    // pixels, or 672 along the path. Without a room the life is 0.
    const double life = room.height * 0.2;
    e.Life(type, life, life);
    for (int32_t i = 0, n = e.BySize(2, 5, 9); i < n; ++i) {
        const float y = float(RandomReal(20.0) - 30.0);
        // Drops lean left at 260 degrees, so they start over 1.2 times the width to reach the
        // right side too.
        const float x = float(RandomReal(1.0) * 1.2 * room.width);
        e.Make(type, x, y, 1, e.colour);
    }
}

void Snow(const Effect& e) {
    const int32_t type = g_Effects.snow;
    ParticleType_Shape(type, SHAPE_SNOW);
    ParticleType_Size(type, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(type, 0.6f);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Speed(type, 2.5f * e.f, 3.0f * e.f, 0, 0);
    // The wiggle of 20 degrees makes flakes sway as they drift down.
    ParticleType_Direction(type, 240, 300, 0, 20);
    const RoomArea room;
    // Flakes fall slower than rain and so live longer: a height of 480 gives 240 steps, at least
    // 600 pixels of path.
    const double life = room.height * 0.5;
    e.Life(type, life, life);
    for (int32_t i = 0, n = e.BySize(1, 3, 7); i < n; ++i) {
        // Starts up to 60 pixels left of the room, since flakes can drift either way.
        const float x = float(RandomReal(1.0) * 1.2 * room.width - 60.0);
        const float y = float(RandomReal(20.0) - 30.0);
        e.Make(type, x, y, 1, e.colour);
    }
}

void Run(const Effect& e, int32_t kind) {
    // Goes through BySize so that an odd size such as 7 becomes 1 and cannot index outside the
    // type arrays.
    const int32_t index = e.BySize(int32_t(SMALL), int32_t(MEDIUM), int32_t(LARGE));
    switch (kind) {
        case EF_EXPLOSION: Explosion(e, index); break;
        case EF_RING: Ring(e, PerSize(EF_RING, index), e.BySize(0.15f, 0.25f, 0.4f), 1.0f); break;
        case EF_ELLIPSE: Ring(e, PerSize(EF_ELLIPSE, index), e.BySize(0.2f, 0.35f, 0.6f), 0.5f); break;
        case EF_FIREWORK: Firework(e); break;
        case EF_SMOKE: Smoke(e, PerSize(EF_SMOKE, index), false); break;
        case EF_SMOKEUP: Smoke(e, PerSize(EF_SMOKEUP, index), true); break;
        case EF_STAR: Glint(e, PerSize(EF_STAR, index), SHAPE_STAR, e.BySize(0.3f, 0.75f, 1.2f)); break;
        case EF_SPARK: Glint(e, PerSize(EF_SPARK, index), SHAPE_SPARK, e.BySize(0.4f, 0.75f, 1.2f)); break;
        case EF_FLARE: Glint(e, PerSize(EF_FLARE, index), SHAPE_FLARE, e.BySize(0.4f, 0.75f, 1.2f)); break;
        case EF_CLOUD: Cloud(e, PerSize(EF_CLOUD, index)); break;
        case EF_RAIN: Rain(e); break;
        case EF_SNOW: Snow(e); break;
        default: break;
    }
}

}  // namespace

// Speeds are designed for 30 steps a second, and slower games get factor 1. With the game speed at
// 60 and 58 measured, the ratio is below 1.2 and the steady 30 / 60 is used; with 40 measured, the
// game lags and 30 / 40 keeps the effect's pace.
float Effect_SpeedFactor() {
    const double s = GameSpeed_FramesPerSecond(-1);
    const double p = g_FrameTiming.fps;
    if (s > 30 && p > 30) return float(s / p < 1.2 ? 30.0 / s : 30.0 / p);
    return 1.0f;
}

// An unknown kind draws nothing, though the shared systems and types are still made.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
    EnsureSystems();
    const Effect e{below ? g_Effects.below : g_Effects.above, x, y, size, colour, Effect_SpeedFactor()};
    Run(e, kind);
}

// Does nothing for a system not made yet, as -1 is no valid index.
void Effect_Clear() {
    ParticleSystem_ClearParticles(g_Effects.below);
    ParticleSystem_ClearParticles(g_Effects.above);
}

void Effect_ClearSystems() { Effect_Clear(); }

// Must follow any emptying of the tables; otherwise the kept indices could name somebody else's
// systems and types.
void Effect_ForgetTypes() { g_Effects = EffectState{}; }
