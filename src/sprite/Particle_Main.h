// Particle types and systems.
#pragma once

void Particle_Init();
void Particle_CreateTextures();
void Particle_FreeAll();
// Enters the group's built-ins into the registry.
void InitParticleFunctions();

// Advances every particle system by one step.
void ParticleSystem_UpdateAll();
