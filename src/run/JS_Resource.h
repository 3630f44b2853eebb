// The "resource" object of the global object: every asset's name with its
// index, built once per game load in variable-list mode.
#pragma once

// Of two assets with one name, the later table's wins (objects, sprites,
// sounds, audio, backgrounds, paths, fonts, timelines, scripts, rooms,
// shaders).
void JS_InitResourceObject();
