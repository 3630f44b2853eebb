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
