// Event, variable, alarm and game-speed built-ins.
#pragma once

// Enters the group's built-ins into the registry.
void InitMiscFunctions();
