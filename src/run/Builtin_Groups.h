// The registrars of the built-in groups whose blocks live on several floors:
// each enters its blocks in the group's order.
#pragma once

// The graphic group: the window's rows, drawing and colour (with draw_path),
// textures and text, sprite drawing (with draw_self), tiles, surfaces and
// skeletons, then vector anti-aliasing.
void InitGraphicFunctions();
// The misc group: events, external calls, debug output, window, program and
// clipboard rows, alarms and variables, dates and game speed.
void InitMiscFunctions();
