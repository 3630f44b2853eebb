// Particle types, systems and emitters: two tables addressed by index, the
// per-step update and the drawing. Every routine ignores an index that is out
// of range or names an empty slot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;
constexpr float PARTICLE_NO_DEPTH = -1e9f;

enum ParticleColourMode : int32_t {
    PARTICLE_COLOUR_ONE = 0,
    PARTICLE_COLOUR_TWO = 1,
    PARTICLE_COLOUR_THREE = 2,
    PARTICLE_COLOUR_RGB = 3,
    PARTICLE_COLOUR_HSV = 4,
    PARTICLE_COLOUR_MIX = 5,
};

enum ParticleDistribution : int32_t { PARTICLE_DISTR_LINEAR = 0, PARTICLE_DISTR_GAUSSIAN = 1, PARTICLE_DISTR_INVGAUSSIAN = 2 };
enum EmitterShape : int32_t { EMITTER_RECTANGLE = 0, EMITTER_ELLIPSE = 1, EMITTER_DIAMOND = 2, EMITTER_LINE = 3 };

struct CParticleType {
    int32_t sprite = -1;
    uint8_t animate = 1, stretch = 0, randomFrame = 0;
    int32_t shape = 0;
    float sizeMin = 1, sizeMax = 1, sizeIncrement = 0, sizeWiggle = 0;
    float xscale = 1, yscale = 1;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0, speedMax = 0, speedIncrement = 0, speedWiggle = 0;
    float directionMin = 0, directionMax = 0, directionIncrement = 0, directionWiggle = 0;
    float gravityAmount = 0, gravityDirection = 270;
    float orientationMin = 0, orientationMax = 0, orientationIncrement = 0, orientationWiggle = 0;
    uint8_t orientationRelative = 0;
    int32_t colourMode = PARTICLE_COLOUR_ONE;
    uint32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alphaStart = 1, alphaMiddle = 1, alphaEnd = 1;
    uint8_t additive = 0;
};

struct CParticle {
    uint8_t alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y;
    float xprevious, yprevious;
    float speed;
    float direction;
    float angle;
    uint32_t colour;  // red in the low byte
    float alpha;
    float size;
    int32_t frame;
    int32_t random;  // 0..99999, phases the wiggles
};

struct CParticleEmitter {
    uint8_t alive = 1;
    int32_t streamNumber = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = PARTICLE_DISTR_LINEAR;
    int32_t shape = EMITTER_RECTANGLE;
    int32_t streamType = 0;
};

struct CParticleSystem {
    // Live particles in creation order (records kept by value: the update
    // walks them in a row).
    std::vector<CParticle> particles;
    std::vector<CParticleEmitter> emitters;
    uint8_t oldToNew = 1;
    float depth = 0, x = 0, y = 0;
    uint8_t automaticUpdate = 1, automaticDraw = 1;
    int32_t elementId = -1, layerId = -1;  // newer game data only
    uint8_t destroyAtRoomEnd = 0;
};

// What the particles ask of the rooms and layers above them; the application
// installs it. Layers are those of newer game data.
struct ParticleHooks {
    // A layer of the layer target room, by name (when given) or id: its id
    // and depth, and whether that room is the current one; -1 without one.
    int32_t (*findLayer)(const char* name, int32_t id, int32_t* depth, bool* inCurrentRoom) = nullptr;
    // A new element of the system on that layer (or at that depth, making a
    // layer there when needed) of the current room; its id or -1.
    int32_t (*addToLayer)(int32_t system, int32_t layerId) = nullptr;
    int32_t (*addAtDepth)(int32_t system, int32_t depth) = nullptr;
    // Takes the element out of the current room.
    void (*removeElement)(int32_t elementId) = nullptr;
};
extern ParticleHooks g_ParticleHooks;

// ---- Tables ----
CParticleType* ParticleType_Data(int32_t type);
CParticleSystem* ParticleSystem_Data(int32_t system);
// Slots in the system table, empty ones included.
int32_t ParticleSystem_TableSize();

// ---- Types ----
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
void ParticleType_Clear(int32_t type);
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool randomFrame);
void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t type, float xscale, float yscale);
void ParticleType_Life(int32_t type, int32_t min, int32_t max);
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType);
void ParticleType_Death(int32_t type, int32_t number, int32_t deathType);
void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Color1(int32_t type, uint32_t colour);
void ParticleType_Color2(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_Color3(int32_t type, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_ColorRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                           int32_t bmax);
void ParticleType_ColorHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                           int32_t vmax);
void ParticleType_ColorMix(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_Alpha1(int32_t type, float alpha);
void ParticleType_Alpha2(int32_t type, float start, float end);
void ParticleType_Alpha3(int32_t type, float start, float middle, float end);
void ParticleType_Blend(int32_t type, bool additive);

// ---- Systems ----
// layerId -1: no layer. Newer game data places the system on a layer element.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent);
void ParticleSystem_Destroy(int32_t system);
bool ParticleSystem_Exists(int32_t system);
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_DrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_Depth(int32_t system, float depth);
void ParticleSystem_Position(int32_t system, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t system, bool on);
void ParticleSystem_AutomaticDraw(int32_t system, bool on);
int32_t ParticleSystem_GetLayer(int32_t system);
void ParticleSystem_SetLayer(int32_t system, int32_t layerId);
void ParticleSystem_Update(int32_t system);
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number);
void ParticleSystem_CreateParticlesColor(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                         int32_t number);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_ParticleCount(int32_t system);

// ---- Emitters ----
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);

// ---- Helpers of the update ----
// A value in [min, max] by the distribution, from the game's generator.
float Particle_RandomInRange(float min, float max, int32_t distribution);
// Makes (vx, vy) the particle's direction and speed (y grows downward).
void Particle_VectorToDirection(CParticle& particle, double vx, double vy);

// ---- The module ----
// Start-up: every type and system goes (Particle_Reset).
void Particle_Init();
void Particle_Reset();
// Shut-down: frees everything and the shape textures.
void Particle_FreeAll();
// Room start and end of the particle systems' layer elements (newer data).
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();
// Advances every system whose automatic update is on by one step.
void ParticleSystem_UpdateAll();

// ---- Drawing (Particle_Draw.cpp) ----
// The 14 shape textures from the built-in images, each made when a particle
// of its shape is first drawn; after the device exists.
void Particle_CreateTextures();
void Particle_FreeTextures();
// Embedded images named after a shape replace it; after the EMBI chunk.
void Particle_FindShapeImages();
// The greatest depth among the particle systems that draw themselves, or the
// greatest below the given depth; -1e9 when there is none.
float ParticleSystem_MaxDepth();
float ParticleSystem_MaxDepthBelow(float depth);
// Draws the self-drawing particle systems at that depth.
void ParticleSystem_DrawAtDepth(float depth);
// Draws a system whatever its automatic-draw setting.
void ParticleSystem_Draw(int32_t system);
// Draws the system of a layer element when it draws itself.
void ParticleSystem_DrawElement(int32_t system);

// ---- Preset effects (Particle_Effect.cpp) ----
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Empties the two particle systems of the effect built-ins.
void Effect_Clear();
void Effect_ClearSystems();
float Effect_SpeedFactor();
// The types are made again on the next effect.
void Effect_ForgetTypes();
