/*
 * Simulates particles: types hold the settings, systems hold particles and emitters, and both live
 * in tables whose indices serve as handles. An update first ages particles and lets them spawn or
 * die, then moves them, then sets size, colour and alpha, and finally lets streaming emitters add
 * new ones. A particle stores only its type's index, so the type is looked up at every step and
 * may have been destroyed meanwhile. With layered game data a system is also tied to a room
 * element through g_ParticleHooks, which room start and room end attach and detach.
 */
#include "sprite/Particle_Main.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Console.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "base/Random.h"
#include "base/RunFlags.h"
#include "graphics/Graphics_Colour.h"

// Each hook is tested before it is called, so particles also work with none installed; systems
// then simply have no element.
ParticleHooks g_ParticleHooks;

namespace {

constexpr double kDegToRad = M_PI / 180.0;

// Empty slots are null; a new entry takes the first empty one, else one more.
std::vector<std::unique_ptr<CParticleType>> g_Types;
// Systems are held by pointer, so a reference to one stays valid while the table grows.
std::vector<std::unique_ptr<CParticleSystem>> g_Systems;

// A freed index is handed out again, so a handle kept after destruction may later name a different
// object.
template <typename T>
int32_t TakeSlot(std::vector<std::unique_ptr<T>>& table) {
    auto empty = std::find(table.begin(), table.end(), nullptr);
    if (empty == table.end()) {
        // Growing the table invalidates the iterator, so it is taken afresh.
        table.emplace_back();
        empty = table.end() - 1;
    }
    *empty = std::make_unique<T>();
    return int32_t(empty - table.begin());
}

// Answers null for a negative, too large or emptied index. The functions below build on this to
// ignore bad handles.
template <typename T>
T* Slot(const std::vector<std::unique_ptr<T>>& table, int32_t index) {
    if (index < 0 || size_t(index) >= table.size()) return nullptr;
    return table[size_t(index)].get();
}

// Accepts a null system, so callers can pass a lookup straight in. The pointer goes into the
// emitter array and lasts only until that array changes.
CParticleEmitter* AliveEmitter(CParticleSystem* s, int32_t emitter) {
    if (!s || emitter < 0 || size_t(emitter) >= s->emitters.size()) return nullptr;
    CParticleEmitter& e = s->emitters[size_t(emitter)];
    return e.alive ? &e : nullptr;
}

bool GameDataHasLayers() { return g_IsVersion2; }

// ---- Colour ----

uint32_t PackColour(int32_t red, int32_t green, int32_t blue) {
    // Red goes in the lowest byte: 255, 128, 0 gives 0x0080FF. Each channel keeps its low 8 bits,
    // so 256 wraps to 0.
    return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}

int32_t RoundedInRange(uint32_t min, uint32_t max) {
    return int32_t(std::lround(Particle_RandomInRange(float(min), float(max), PARTICLE_DISTR_LINEAR)));
}

// The colour is picked at age 0. After that, only the two- and three-colour modes compute it
// again, so in the other modes a colour set from outside lasts.
void UpdateColour(CParticle& p, const CParticleType& t) {
    const uint32_t* c = t.colour;
    if (p.age == 0 || p.life == 0) {
        switch (t.colourMode) {
            case PARTICLE_COLOUR_RGB: {
                // Separate declarations fix the order in which random numbers are drawn; as
                // arguments of one call they could be evaluated in any order.
                int32_t red = RoundedInRange(c[0], c[1]), green = RoundedInRange(c[2], c[3]);
                p.colour = PackColour(red, green, RoundedInRange(c[4], c[5]));
                break;
            }
            case PARTICLE_COLOUR_HSV: {
                int32_t hue = RoundedInRange(c[0], c[1]), saturation = RoundedInRange(c[2], c[3]);
                int32_t value = RoundedInRange(c[4], c[5]);
                p.colour = HSVToColor(HSVRecord_Make(uint8_t(hue), uint8_t(saturation), uint8_t(value)));
                break;
            }
            case PARTICLE_COLOUR_MIX: p.colour = GR_MergeColor(c[0], c[1], float(RandomReal(1.0))); break;
            // Takes in the single colour and also the gradients, which both start at their first
            // colour.
            default: p.colour = c[0]; break;
        }
        return;
    }
    if (p.life <= 0) return;
    const float age = float(p.age), life = float(p.life);
    if (t.colourMode == PARTICLE_COLOUR_TWO) {
        p.colour = GR_MergeColor(c[0], c[1], std::min(age / life, 1.0f));
    } else if (t.colourMode == PARTICLE_COLOUR_THREE) {
        // The first half of the life blends the first pair of colours, the second half the other
        // pair: age 30 of 40 gives 1.5, halfway from the second colour to the third.
        float f = std::min(2.0f * age / life, 2.0f);
        p.colour = f < 1.0f ? GR_MergeColor(c[0], c[1], f) : GR_MergeColor(c[1], c[2], f - 1.0f);
    }
}

// ---- Making particles ----

// Truncated; a float at the ends of the integer range stays inside it.
int32_t WholeSteps(float life) {
    // Written as a negated comparison so that a NaN ends here too instead of reaching the
    // conversion, which is undefined for it.
    if (!(life > -2147483648.0f)) return INT32_MIN;
    if (life >= 2147483647.0f) return INT32_MAX;
    return int32_t(life);
}

// Draws the starting values from the type's ranges. Later changes to those ranges leave living
// particles alone, while increments, wiggles and gravity are read from the type at each update.
void Setup(CParticle& p, float x, float y, int32_t typeIndex, const CParticleType& t) {
    p.alive = 1;
    p.type = typeIndex;
    p.x = p.xprevious = x;
    p.y = p.yprevious = y;
    p.speed = Particle_RandomInRange(t.speedMin, t.speedMax, PARTICLE_DISTR_LINEAR);
    p.direction = Particle_RandomInRange(t.directionMin, t.directionMax, PARTICLE_DISTR_LINEAR);
    p.angle = Particle_RandomInRange(t.orientationMin, t.orientationMax, PARTICLE_DISTR_LINEAR);
    p.life = WholeSteps(Particle_RandomInRange(float(t.lifeMin), float(t.lifeMax), PARTICLE_DISTR_LINEAR));
    // Age and life must be set before UpdateColour, which picks the starting colour because the
    // age is 0.
    p.age = 0;
    p.colour = 0xFFFFFF;
    UpdateColour(p, t);
    p.alpha = t.alphaStart;
    p.size = Particle_RandomInRange(t.sizeMin, t.sizeMax, PARTICLE_DISTR_LINEAR);
    // May exceed the sprite's frame count; the drawing wraps it for plain animation.
    p.frame = t.randomFrame ? int32_t(RandomInt(10000)) : 0;
    // A fixed personal offset that puts the particle's wiggles at their own point in the cycle.
    p.random = int32_t(RandomInt(100000));
}

// Makes the particles and answers where the new ones start, or -1 after a
// message when the system or type is missing.
int32_t MakeParticles(int32_t system, float x, float y, int32_t type, int32_t number) {
    CParticleSystem* s = ParticleSystem_Data(system);
    if (!s) {
        g_ReleaseConsole->Output("part_particles_create :: particle system does not exist!\n");
        return -1;
    }
    const CParticleType* t = ParticleType_Data(type);
    if (!t) {
        g_ReleaseConsole->Output("part_particles_create :: particle type does not exist!\n");
        return -1;
    }
    // New particles join the end, so this old size is the index of the first. A number of 0 or
    // less makes none and still answers it.
    const int32_t first = int32_t(s->particles.size());
    // The array grows geometrically: a large request makes no quadratic copying.
    for (int32_t i = 0; i < number; ++i) {
        s->particles.emplace_back();
        Setup(s->particles.back(), x, y, type, *t);
    }
    return first;
}

// n > 0 makes n, n < 0 one with a chance of 1 in |n|, 0 none (and asks
// nothing of the tables).
void Spawn(int32_t system, float x, float y, int32_t type, int32_t n) {
    // For n = -4 the product lies from 0 up to 4 and truncates to 0 a quarter of the time.
    // Negating as a double avoids overflow for the smallest integer.
    if (n < 0) n = int64_t(RandomReal(1.0) * -double(n)) == 0 ? 1 : 0;
    if (n > 0) ParticleSystem_CreateParticles(system, x, y, type, n);
}

// ---- The four phases ----

// Ages particle i and lets it die or spawn; the spawns join the end.
void LifeOf(int32_t system, CParticleSystem& s, size_t i) {
    // Spawning can move the particle array and leave this reference dangling, so position and type
    // are copied first and p is not touched after a Spawn.
    CParticle& p = s.particles[i];
    p.age += 1;
    const CParticleType* t = ParticleType_Data(p.type);
    const float x = p.x, y = p.y;
    const int32_t own = p.type;
    // The age has already been raised, so a particle with life 1 dies in its first update. One
    // whose type is gone still dies here, but spawns nothing.
    if (p.age >= p.life) {
        p.alive = 0;
        if (t) Spawn(system, x, y, t->deathType, t->deathNumber);
        return;
    }
    if (!t || t->stepNumber == 0) return;
    // Only step spawning refuses its own type; on death a particle may be replaced by one of the
    // same type.
    if (t->stepType == own) {
        ShowRuntimeError("Error: a particle cannot spawn another of the same type", false);
        return;
    }
    Spawn(system, x, y, t->stepType, t->stepNumber);
}

// The pass visits the particles it began with and the ones they make, but
// not what those make: a cycle of types (A makes B, B makes A) cannot grow
// without end inside one update.
void UpdateLife(int32_t system, CParticleSystem& s) {
    // Both ends are fixed before their loop because LifeOf appends to the array. Positions are
    // indices, since iterators would not survive the growth.
    const size_t firstEnd = s.particles.size();
    for (size_t i = 0; i < firstEnd; ++i) LifeOf(system, s, i);
    const size_t spawnEnd = s.particles.size();
    for (size_t i = firstEnd; i < spawnEnd; ++i) LifeOf(system, s, i);
    // The dead are removed only after both passes; removing them earlier would shift the indices
    // still to be visited.
    std::erase_if(s.particles, [](const CParticle& p) { return !p.alive; });
}

// Rises from -1 at t = 0 to 1 at t = 2 and falls back towards -1 at 4.
float Triangle(float t) { return (t > 2.0f ? 4.0f - t : t) - 1.0f; }

void MoveParticle(CParticle& p, const CParticleType& t) {
    p.xprevious = p.x;
    p.yprevious = p.y;
    // Slowing down stops at rest instead of turning into backward motion.
    p.speed = std::max(p.speed + t.speedIncrement, 0.0f);
    p.direction += t.directionIncrement;
    p.angle += t.orientationIncrement;
    // Gravity is added as a vector. Directions run anticlockwise but y grows downwards, hence the
    // minus signs. Speed 3 at 0 degrees with gravity 4 at 270 gives (3, 4), so the particle leaves
    // with speed 5 at about 307 degrees.
    if (t.gravityAmount != 0.0f) {
        const double d = p.direction * kDegToRad, g = t.gravityDirection * kDegToRad;
        const double vx = p.speed * std::cos(d) + t.gravityAmount * std::cos(g);
        const double vy = -p.speed * std::sin(d) - t.gravityAmount * std::sin(g);
        Particle_VectorToDirection(p, vx, vy);
    }
    // The wiggles only bend this step and are not stored in speed or direction, so they never
    // build up. Direction repeats every 24 updates and speed every 20, so the two drift against
    // each other.
    const float w24 = Triangle(float((int64_t(p.age) + 3 * p.random) % 24) / 6.0f);
    const float w20 = Triangle(float((int64_t(p.age) + 4 * p.random) % 20) / 5.0f);
    const float v = p.speed + w20 * t.speedWiggle;
    const double e = double(p.direction + w24 * t.directionWiggle) * kDegToRad;
    p.x += float(std::cos(e) * v);
    p.y -= float(std::sin(e) * v);
}

void UpdateMotion(CParticleSystem& s) {
    // A particle whose type was destroyed stays where it is but keeps ageing until its life ends.
    for (CParticle& p : s.particles)
        if (const CParticleType* t = ParticleType_Data(p.type)) MoveParticle(p, *t);
}

void UpdateAppearance(CParticleSystem& s) {
    for (CParticle& p : s.particles) {
        const CParticleType* t = ParticleType_Data(p.type);
        if (!t) continue;
        // A shrinking particle stops at size 0; a negative size would draw it mirrored.
        p.size = std::max(p.size + t->sizeIncrement, 0.0f);
        UpdateColour(p, *t);
        // Avoids dividing by a life of zero.
        if (p.life <= 0) {
            p.alpha = t->alphaMiddle;
            continue;
        }
        // Reaches 1 at half the life. Age 10 of 40 gives 0.5, an alpha midway between start and
        // middle; at age 30 it is midway between middle and end.
        const float f = 2.0f * float(p.age) / float(p.life);
        p.alpha = f < 1.0f ? (1.0f - f) * t->alphaStart + f * t->alphaMiddle
                           : (2.0f - f) * t->alphaMiddle + (f - 1.0f) * t->alphaEnd;
    }
}

// A burst adds particles but no emitters, so the emitter reference stays valid through the call.
void UpdateStreams(int32_t system, CParticleSystem& s) {
    for (size_t e = 0; e < s.emitters.size(); ++e) {
        const CParticleEmitter& emitter = s.emitters[e];
        if (emitter.alive && emitter.streamNumber != 0)
            ParticleEmitter_Burst(system, int32_t(e), emitter.streamType, emitter.streamNumber);
    }
}

// ---- Burst positions ----

struct Point {
    float xf, yf;
};

// Works in the unit square around (0.5, 0.5). The region stretches the point later, which turns
// the circle into an ellipse and the diamond to the region's proportions.
bool Accepts(int32_t shape, Point p) {
    const float dx = p.xf - 0.5f, dy = p.yf - 0.5f;
    if (shape == EMITTER_ELLIPSE) return dx * dx + dy * dy <= 0.25f;
    if (shape == EMITTER_DIAMOND) return std::fabs(dx) + std::fabs(dy) <= 0.5f;
    return true;
}

Point DrawPoint(const CParticleEmitter& e) {
    // Points outside the shape are thrown away and drawn again. Moving them to the edge instead
    // would crowd particles there.
    for (;;) {
        Point p;
        p.xf = Particle_RandomInRange(0, 1, e.distribution);
        p.yf = Particle_RandomInRange(0, 1, e.distribution);
        // This distribution favours both ends of each axis, which together would heap the points
        // in the corners. Making one axis uniform, chosen at random, spreads them along the sides.
        // A line uses a single coordinate and needs none of this.
        if (e.distribution == PARTICLE_DISTR_INVGAUSSIAN && e.shape != EMITTER_LINE) {
            if (RandomReal(1.0) < 0.5)
                p.xf = float(RandomReal(1.0));
            else
                p.yf = float(RandomReal(1.0));
        }
        if (Accepts(e.shape, p)) return p;
    }
}

// ---- Layer elements of newer game data ----

void RemoveElement(CParticleSystem& s) {
    // The id is forgotten even without a hook, so a second call has nothing left to remove.
    if (s.elementId != -1 && g_ParticleHooks.removeElement) g_ParticleHooks.removeElement(s.elementId);
    s.elementId = -1;
}

// The element's depth is a whole number: 10.7 is passed as 10. Without a hook the answer is -1,
// meaning no element.
int32_t AddAtDepth(int32_t system, float depth) {
    return g_ParticleHooks.addAtDepth ? g_ParticleHooks.addAtDepth(system, int32_t(depth)) : -1;
}

// A layer of the layer target room, when it exists there.
bool FindLayer(int32_t layerId, int32_t* depth, bool* inCurrentRoom) {
    *inCurrentRoom = false;
    // Both outputs hold defined values beforehand, so callers can read them even when nothing was
    // found.
    return g_ParticleHooks.findLayer && g_ParticleHooks.findLayer(nullptr, layerId, depth, inCurrentRoom) != -1;
}

// Puts the system's new element on its layer when the layer is in the
// current room, else at the system's depth.
void PlaceElement(int32_t system, CParticleSystem& s) {
    int32_t depth = 0;
    bool current = false;
    // The layer id is kept when the element ends up at a depth, so a later room that has the layer
    // can still take the system in.
    if (s.layerId != -1 && FindLayer(s.layerId, &depth, &current) && current && g_ParticleHooks.addToLayer) {
        s.elementId = g_ParticleHooks.addToLayer(system, s.layerId);
        if (s.elementId != -1) return;
    }
    s.elementId = AddAtDepth(system, s.depth);
}

}  // namespace

// ---- Random values ----

float Particle_RandomInRange(float min, float max, int32_t distribution) {
    // An empty or reversed range answers min and uses up no random number.
    if (max - min <= 0.0f) return min;
    double t;
    if (distribution == PARTICLE_DISTR_GAUSSIAN || distribution == PARTICLE_DISTR_INVGAUSSIAN) {
        double x;
        // Draws x evenly from -3 to 3 and keeps it with probability exp(-x * x / 2), which leaves
        // a bell curve cut off at three deviations.
        do {
            x = (RandomReal(1.0) - 0.5) * 6.0;
        } while (!(std::exp(-x * x / 2.0) > RandomReal(1.0)));
        if (distribution == PARTICLE_DISTR_GAUSSIAN) {
            t = (x + 3.0) / 6.0;
        } else {
            // Swaps the halves so that the peak lies at both ends: x = -1 gives 5/6 and x = 1
            // gives 1/6, while values near 0 land close to 0 or 1.
            if (x < 0) x += 6.0;
            t = x / 6.0;
        }
    } else {
        t = RandomReal(1.0);
    }
    return float(double(min) + t * double(max - min));
}

void Particle_VectorToDirection(CParticle& p, double vx, double vy) {
    // A zero vector has no direction, so the old one stays while the speed becomes 0.
    double direction = p.direction;
    if (vx != 0.0) {
        const double a = std::atan2(vy, vx) / kDegToRad;
        // The angle comes from coordinates with y downwards and is mirrored: (1, 1) measures 45
        // and becomes 315, down to the right.
        direction = a > 0 ? 360.0 - a : -a;
    } else if (vy > 0) {
        direction = 270.0;
    } else if (vy < 0) {
        direction = 90.0;
    }
    // Brings a kept direction such as -30 into the same circle, as 330.
    direction -= 360.0 * std::floor(direction / 360.0);
    p.direction = float(direction);
    p.speed = float(std::sqrt(vx * vx + vy * vy));
}

// ---- Types ----

CParticleType* ParticleType_Data(int32_t type) { return Slot(g_Types, type); }

int32_t ParticleType_Create() { return TakeSlot(g_Types); }

void ParticleType_Destroy(int32_t type) {
    // The slot empties but the table keeps its length, so other types keep their indices. Living
    // particles still hold this index and would follow a new type that reuses it.
    if (ParticleType_Data(type)) g_Types[size_t(type)].reset();
}

bool ParticleType_Exists(int32_t type) { return ParticleType_Data(type) != nullptr; }

void ParticleType_Clear(int32_t type) {
    CParticleType* t = ParticleType_Data(type);
    if (!t) return;
    // The blend mode survives a clear; everything else returns to its default.
    const uint8_t additive = t->additive;
    *t = CParticleType{};
    t->additive = additive;
}

void ParticleType_Shape(int32_t type, int32_t shape) {
    if (CParticleType* t = ParticleType_Data(type)) {
        t->shape = shape;
        // Drawing prefers an existing sprite, so the shape would not show while one is set.
        t->sprite = -1;
    }
}

void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool randomFrame) {
    if (CParticleType* t = ParticleType_Data(type)) {
        // The shape is left alone and serves again if the sprite stops existing.
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomFrame = randomFrame;
    }
}

void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle) {
    if (CParticleType* t = ParticleType_Data(type)) {
        t->sizeMin = min, t->sizeMax = max, t->sizeIncrement = increment, t->sizeWiggle = wiggle;
    }
}

void ParticleType_Scale(int32_t type, float xscale, float yscale) {
    if (CParticleType* t = ParticleType_Data(type)) t->xscale = xscale, t->yscale = yscale;
}

// Read only when a particle is made; living ones keep the life they drew.
void ParticleType_Life(int32_t type, int32_t min, int32_t max) {
    if (CParticleType* t = ParticleType_Data(type)) t->lifeMin = min, t->lifeMax = max;
}

// A negative number is a chance: -5 spawns one particle in about one update of five. Zero turns
// spawning off.
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType) {
    if (CParticleType* t = ParticleType_Data(type)) t->stepNumber = number, t->stepType = stepType;
}

void ParticleType_Death(int32_t type, int32_t number, int32_t deathType) {
    if (CParticleType* t = ParticleType_Data(type)) t->deathNumber = number, t->deathType = deathType;
}

// The increment and wiggle also act on particles already flying; the range only on new ones.
void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle) {
    if (CParticleType* t = ParticleType_Data(type)) {
        t->speedMin = min, t->speedMax = max, t->speedIncrement = increment, t->speedWiggle = wiggle;
    }
}

void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle) {
    if (CParticleType* t = ParticleType_Data(type)) {
        t->directionMin = min, t->directionMax = max, t->directionIncrement = increment;
        t->directionWiggle = wiggle;
    }
}

void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle, bool relative) {
    if (CParticleType* t = ParticleType_Data(type)) {
        t->orientationMin = min, t->orientationMax = max, t->orientationIncrement = increment;
        t->orientationWiggle = wiggle, t->orientationRelative = relative;
    }
}

void ParticleType_Gravity(int32_t type, float amount, float direction) {
    if (CParticleType* t = ParticleType_Data(type)) t->gravityAmount = amount, t->gravityDirection = direction;
}

namespace {
// Entries beyond the given values keep their old contents, which is harmless as the mode decides
// how many are read.
void SetColours(int32_t type, int32_t mode, std::initializer_list<uint32_t> values) {
    CParticleType* t = ParticleType_Data(type);
    if (!t) return;
    t->colourMode = mode;
    std::copy(values.begin(), values.end(), t->colour);
}
}  // namespace

void ParticleType_Color1(int32_t type, uint32_t c) { SetColours(type, PARTICLE_COLOUR_ONE, {c}); }
void ParticleType_Color2(int32_t type, uint32_t c1, uint32_t c2) { SetColours(type, PARTICLE_COLOUR_TWO, {c1, c2}); }
void ParticleType_Color3(int32_t type, uint32_t c1, uint32_t c2, uint32_t c3) {
    SetColours(type, PARTICLE_COLOUR_THREE, {c1, c2, c3});
}
void ParticleType_ColorRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                           int32_t bmax) {
    // Stored as pairs of least and greatest per channel, the order in which UpdateColour reads
    // them.
    SetColours(type, PARTICLE_COLOUR_RGB,
               {uint32_t(rmin), uint32_t(rmax), uint32_t(gmin), uint32_t(gmax), uint32_t(bmin), uint32_t(bmax)});
}
void ParticleType_ColorHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                           int32_t vmax) {
    SetColours(type, PARTICLE_COLOUR_HSV,
               {uint32_t(hmin), uint32_t(hmax), uint32_t(smin), uint32_t(smax), uint32_t(vmin), uint32_t(vmax)});
}
void ParticleType_ColorMix(int32_t type, uint32_t c1, uint32_t c2) { SetColours(type, PARTICLE_COLOUR_MIX, {c1, c2}); }

void ParticleType_Alpha1(int32_t type, float a) { ParticleType_Alpha3(type, a, a, a); }
// The midpoint makes the two halves one straight fade: 0.6 to 0 passes through 0.3.
void ParticleType_Alpha2(int32_t type, float start, float end) {
    ParticleType_Alpha3(type, start, (start + end) / 2.0f, end);
}
void ParticleType_Alpha3(int32_t type, float start, float middle, float end) {
    if (CParticleType* t = ParticleType_Data(type)) t->alphaStart = start, t->alphaMiddle = middle, t->alphaEnd = end;
}

void ParticleType_Blend(int32_t type, bool additive) {
    if (CParticleType* t = ParticleType_Data(type)) t->additive = additive;
}

// ---- Systems ----

CParticleSystem* ParticleSystem_Data(int32_t system) { return Slot(g_Systems, system); }
int32_t ParticleSystem_TableSize() { return int32_t(g_Systems.size()); }

int32_t ParticleSystem_Create(int32_t layerId, bool persistent) {
    // Without layers neither the layer nor the persistence is recorded.
    if (!GameDataHasLayers()) {
        const int32_t index = TakeSlot(g_Systems);
        ParticleSystem_Clear(index);
        return index;
    }
    const int32_t index = TakeSlot(g_Systems);
    int32_t layerDepth = 0, elementId = -1;
    bool current = false;
    // A layer in the current room takes the element directly. One found in another room, or no
    // layer at all, gives an element at depth 0; an unknown layer gives none.
    const bool found = layerId != -1 && FindLayer(layerId, &layerDepth, &current);
    if (found && current && g_ParticleHooks.addToLayer)
        elementId = g_ParticleHooks.addToLayer(index, layerId);
    else if (layerId == -1 || (found && !current))
        elementId = AddAtDepth(index, 0);
    // Clearing comes before the id is stored; the other way round it would remove the element just
    // added.
    ParticleSystem_Clear(index);
    CParticleSystem& s = *g_Systems[size_t(index)];
    s.elementId = elementId;
    s.destroyAtRoomEnd = !persistent;
    if (layerId != -1) {
        s.layerId = layerId;
        s.depth = float(layerDepth);
    }
    return index;
}

void ParticleSystem_Destroy(int32_t system) {
    if (!ParticleSystem_Data(system)) return;
    // Clearing first takes the element out of the room, which dropping the system alone would not
    // do.
    ParticleSystem_Clear(system);
    g_Systems[size_t(system)].reset();
}

bool ParticleSystem_Exists(int32_t system) { return ParticleSystem_Data(system) != nullptr; }

// The system keeps its index but loses its layer and becomes one that ends with the room, so a
// creator wanting otherwise sets these afterwards.
void ParticleSystem_Clear(int32_t system) {
    CParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return;
    s->particles = {};
    s->emitters = {};
    s->oldToNew = 1;
    s->depth = s->x = s->y = 0;
    s->automaticUpdate = s->automaticDraw = 1;
    if (GameDataHasLayers()) {
        RemoveElement(*s);
        s->layerId = -1;
        s->destroyAtRoomEnd = 0;
    }
}

void ParticleSystem_DrawOrder(int32_t system, bool oldToNew) {
    if (CParticleSystem* s = ParticleSystem_Data(system)) s->oldToNew = oldToNew;
}

void ParticleSystem_Depth(int32_t system, float depth) {
    CParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return;
    s->depth = depth;
    if (!GameDataHasLayers()) return;
    // A depth and a layer exclude each other: the old element goes first, then one is added at the
    // depth and the layer is forgotten.
    RemoveElement(*s);
    s->elementId = AddAtDepth(system, depth);
    s->layerId = -1;
}

void ParticleSystem_Position(int32_t system, float x, float y) {
    if (CParticleSystem* s = ParticleSystem_Data(system)) s->x = x, s->y = y;
}

void ParticleSystem_AutomaticUpdate(int32_t system, bool on) {
    if (CParticleSystem* s = ParticleSystem_Data(system)) s->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t system, bool on) {
    if (CParticleSystem* s = ParticleSystem_Data(system)) s->automaticDraw = on;
}

int32_t ParticleSystem_GetLayer(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Data(system);
    return s ? s->layerId : -1;
}

void ParticleSystem_SetLayer(int32_t system, int32_t layerId) {
    CParticleSystem* s = ParticleSystem_Data(system);
    if (!s || !GameDataHasLayers()) return;
    RemoveElement(*s);
    // Stored before PlaceElement, which reads it. The system's own depth is unchanged and serves
    // as the fallback.
    s->layerId = layerId;
    PlaceElement(system, *s);
}

void ParticleSystem_Update(int32_t system) {
    CParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return;
    // Life runs first so that the dead are neither moved nor recoloured. Streams run last, so what
    // they emit stays at its starting point with age 0 until the next update.
    UpdateLife(system, *s);
    UpdateMotion(*s);
    UpdateAppearance(*s);
    UpdateStreams(system, *s);
}

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number) {
    MakeParticles(system, x, y, type, number);
}

void ParticleSystem_CreateParticlesColor(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                         int32_t number) {
    const int32_t first = MakeParticles(system, x, y, type, number);
    if (first < 0) return;
    CParticleSystem& s = *ParticleSystem_Data(system);
    // Overwrites the colour chosen by the type. Types with two or three colours compute theirs
    // again at the next update, so it lasts only in the other modes.
    for (size_t i = size_t(first); i < s.particles.size(); ++i) s.particles[i].colour = colour;
}

void ParticleSystem_ClearParticles(int32_t system) {
    // Emitters remain, so a running stream fills the system again.
    if (CParticleSystem* s = ParticleSystem_Data(system)) s->particles = {};
}

int32_t ParticleSystem_ParticleCount(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Data(system);
    return s ? int32_t(s->particles.size()) : 0;
}

// ---- Emitters ----

int32_t ParticleEmitter_Create(int32_t system) {
    CParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return -1;
    // The slot of a destroyed emitter is reused with fresh settings, so its old index becomes
    // valid again for the new one.
    auto dead = std::find_if(s->emitters.begin(), s->emitters.end(), [](const CParticleEmitter& e) { return !e.alive; });
    if (dead == s->emitters.end()) {
        s->emitters.emplace_back();
        return int32_t(s->emitters.size() - 1);
    }
    *dead = CParticleEmitter{};
    return int32_t(dead - s->emitters.begin());
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
    // Only marked, since erasing it would shift the indices of the emitters behind it.
    if (CParticleEmitter* e = AliveEmitter(ParticleSystem_Data(system), emitter)) e->alive = 0;
}

void ParticleEmitter_DestroyAll(int32_t system) {
    if (CParticleSystem* s = ParticleSystem_Data(system)) s->emitters = {};
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
    return AliveEmitter(ParticleSystem_Data(system), emitter) != nullptr;
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
    // Resets region and stream alike while the index stays in use.
    if (CParticleEmitter* e = AliveEmitter(ParticleSystem_Data(system), emitter)) *e = CParticleEmitter{};
}

void ParticleEmitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution) {
    CParticleEmitter* e = AliveEmitter(ParticleSystem_Data(system), emitter);
    if (!e) return;
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    CParticleSystem* s = ParticleSystem_Data(system);
    const CParticleEmitter* alive = AliveEmitter(s, emitter);
    if (!alive) return;
    const CParticleEmitter e = *alive;  // the particle array may move below
    if (number < 0) number = RandomInt(number) == 0 ? 1 : 0;  // a chance of 1 in |number|
    for (int32_t i = 0; i < number; ++i) {
        const Point p = DrawPoint(e);
        const float x = e.xmin + (e.xmax - e.xmin) * p.xf;
        // A line takes both coordinates from one number, which puts points on the diagonal: 0.25
        // in a region 100 by 40 gives (25, 10).
        const float y = e.ymin + (e.ymax - e.ymin) * (e.shape == EMITTER_LINE ? p.xf : p.yf);
        ParticleSystem_CreateParticles(system, x, y, type, 1);
    }
}

void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    CParticleSystem* s = ParticleSystem_Data(system);
    if (!s) {
        g_ReleaseConsole->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    if (emitter < 0 || size_t(emitter) >= s->emitters.size()) {
        g_ReleaseConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    CParticleEmitter& e = s->emitters[size_t(emitter)];
    // Takes effect at the next update: zero stops the stream and a negative number is a chance per
    // update. A destroyed emitter stores the values too, but UpdateStreams passes it over.
    e.streamNumber = number;
    e.streamType = type;
}

// ---- The module ----

void ParticleSystem_UpdateAll() {
    ProfileScope section(PROFILE_PARTICLE_UPDATE_ALL);
    for (size_t i = 0; i < g_Systems.size(); ++i) {
        const CParticleSystem* s = g_Systems[i].get();
        if (s && s->automaticUpdate) ParticleSystem_Update(int32_t(i));
    }
}

void Particle_Reset() {
    // Destroyed one by one so that each element is removed through the hooks; clearing the table
    // alone would leave them in the room.
    for (size_t i = 0; i < g_Systems.size(); ++i) ParticleSystem_Destroy(int32_t(i));
    g_Types.clear();
    g_Systems.clear();
    // The effects keep indices into both tables, which now mean nothing.
    Effect_ForgetTypes();
}

void Particle_Init() { Particle_Reset(); }

// Drops the tables without calling the hooks, so room elements are not touched, and also releases
// the shape textures.
void Particle_FreeAll() {
    g_Types.clear();
    g_Systems.clear();
    Effect_ForgetTypes();
    Particle_FreeTextures();
}

void ParticleSystem_RoomStart() {
    for (size_t i = 0; i < g_Systems.size(); ++i) {
        CParticleSystem* s = g_Systems[i].get();
        // Systems that already have an element are passed over, or they would be drawn from two.
        if (s && s->elementId == -1) PlaceElement(int32_t(i), *s);
    }
}

void ParticleSystem_RoomEnd() {
    for (size_t i = 0; i < g_Systems.size(); ++i) {
        CParticleSystem* s = g_Systems[i].get();
        if (!s) continue;
        // Surviving systems keep their particles and layer id but lose the element, which marks
        // them for ParticleSystem_RoomStart to place in the next room.
        RemoveElement(*s);
        if (s->destroyAtRoomEnd) ParticleSystem_Destroy(int32_t(i));
    }
}
