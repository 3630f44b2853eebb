#include "sprite/Particle_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Particle_Init() {}
void Particle_CreateTextures() {}
void Particle_FreeAll() {}
void InitParticleFunctions() {}

// No particle systems exist yet, so there is nothing to empty or place.
void Effect_ClearSystems() {}
void ParticleSystem_RoomStart() {}
void ParticleSystem_RoomEnd() {}

// No particle system exists yet.
void ParticleSystem_UpdateAll() {}

float ParticleSystem_MaxDepth() { return -1e9f; }
float ParticleSystem_MaxDepthBelow(float) { return -1e9f; }
void ParticleSystem_DrawAtDepth(float) {}
