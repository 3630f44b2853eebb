// Gamepads.
#pragma once

// Enters the group's built-ins into the registry.
void InitGamepadFunctions();

// Announces every connected gamepad again (after a restart).
void Gamepad_AnnounceConnected();

// Once a step, inside the input update: reads every connected gamepad.
void Gamepad_Update();
// Shut-down: releases the gamepad back ends.
void Gamepad_Shutdown();
