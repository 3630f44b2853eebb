// Gamepads.
#pragma once

// Enters the group's built-ins into the registry.
void InitGamepadFunctions();

// Announces every connected gamepad again (after a restart).
void Gamepad_AnnounceConnected();
