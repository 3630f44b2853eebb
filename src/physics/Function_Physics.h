// The physics built-ins: the room's world, fixture definitions and bodies.
#pragma once

// Enters the group's built-ins into the registry.
void InitPhysicsFunctions();
