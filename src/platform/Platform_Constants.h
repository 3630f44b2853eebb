// The platform's named constants: operating systems, devices, browsers,
// achievements, asset and container kinds, log-in modes.
#pragma once

// Adds them to the constant table; the built-in registration calls it last.
void RegisterPlatformConstants();
