// Particle types and systems.
#pragma once

void Particle_Init();
void Particle_CreateTextures();
void Particle_FreeAll();
// Enters the group's built-ins into the registry.
void InitParticleFunctions();
// Empties the two particle systems of the effect built-ins.
void Effect_ClearSystems();
// Room start and end of the particle systems' layer elements (newer data).
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();

// Advances every particle system by one step.
void ParticleSystem_UpdateAll();

// The greatest depth among the particle systems that draw themselves, or the
// greatest below the given depth; -1e9 when there is none.
float ParticleSystem_MaxDepth();
float ParticleSystem_MaxDepthBelow(float depth);
// Draws the self-drawing particle systems at that depth.
void ParticleSystem_DrawAtDepth(float depth);
