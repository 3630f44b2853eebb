// The drag-and-drop actions: the action_* built-ins that the authoring tool's
// actions become. Most stand for another built-in and add the relative
// convention (argument_relative); the rest keep score, lives and health,
// draw them, and run a particle system of their own.
#pragma once
#include <cstdint>

// Number of particle type slots and of emitter slots the actions address.
constexpr int32_t ACTION_PARTICLE_SLOTS = 16;

// Forgets the action particle system and empties every slot for a new game.
void Action_PrepareForGame();
