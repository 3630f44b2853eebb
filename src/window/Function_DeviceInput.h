// The platform group's input built-ins: device mice and virtual keys, each
// also under its older "Zizzle_" name.
#pragma once

void InitDeviceInputFunctions();
