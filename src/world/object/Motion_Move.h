// Moving an instance against the others: to a random free place, up to
// contact, out of them, bouncing off them; and distances from its box.
// "Free" is the placement test of the mode: with all set, no instance may be
// met (place_empty); without, no solid one (place_free).
#pragma once
#include <cstdint>

class CInstance;

// Tries of move_random before it gives up.
constexpr int32_t MOVE_RANDOM_TRIES = 100;

// Tries up to `tries` random places that keep the box in the room, snapped
// down to the grid where a snap is positive; moves to the first free one
// (solid instances only), else stays put.
void MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries);
// Steps one pixel at a time in direction dir (degrees) while the next place
// is free, at most round(maxdist) steps (1000 when maxdist is not positive);
// nothing from a place that is not free.
void MoveContact(CInstance* self, float dir, float maxdist, bool all);
// From a place that is not free, steps in direction dir until a free place
// is reached or the steps run out. Returns whether the last place is free.
bool MoveOutside(CInstance* self, float dir, float maxdist, bool all);
// Turns the motion away from what blocks it: the simple form negates the
// blocked speed components, the advanced form searches the free directions
// either side in steps of 10 degrees.
void MoveBounce(CInstance* self, bool advanced, bool all);
// Whether x and y lie within 0.001 of the grid (axes with a positive snap).
bool PlaceSnapped(const CInstance* self, double hsnap, double vsnap);
// From the bounding box to the point; 0 inside or on the box.
double DistanceToPoint(CInstance* self, double x, double y);
// The least distance between the caller's box and that of a live instance
// of the target (-1 the caller, -2 other); 1000000 when there is none.
double DistanceToObject(CInstance* self, CInstance* other, int32_t target);
