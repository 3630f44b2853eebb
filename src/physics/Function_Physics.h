// The physics built-ins: the room's world, fixture definitions and bodies.
#pragma once
