#include "graphics/Device.h"

// No device exists yet, so no reset can be pending.
void GR_D3D_ApplyPendingReset() {}
