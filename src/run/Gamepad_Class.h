// Gamepads.
#pragma once

// Enters the group's built-ins into the registry.
void InitGamepadFunctions();
