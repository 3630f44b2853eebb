// Layer built-ins: finding, making, changing and destroying layers, their
// background, sprite, tilemap and tile elements, cell values, instances on
// layers, and the layer system's target room and forced depth.
#pragma once
