// The application installs the hooks through which the lower layers call up.
#pragma once

// Fills the hook tables of the base layer and the script engine. Start-up
// calls it before anything registers or runs; test programs call it too.
void InstallLayerHooks();
