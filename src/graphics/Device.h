// The graphics device.
#pragma once

// Before a modal dialog: shows a still hidden main window and, in full
// screen, leaves full screen and resets the device.
void GR_D3D_ApplyPendingReset();
