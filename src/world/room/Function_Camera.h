// Camera and view built-ins.
#pragma once

// Enters the group's built-ins into the registry.
void InitCameraFunctions();
