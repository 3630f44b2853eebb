// What the instance collision routines ask of an instance's skeleton state.
#pragma once
#include <functional>

#include "sprite/SkeletonInstance.h"

class CInstance;

// The instance's frame (image_index truncated), position (rounded to whole
// pixels when asked), scales and angle.
CSkeletonInstance::Placement SkeletonPlacement(const CInstance* instance, bool rounded);
// Poses the skeleton where the instance stands and, when its bounds hold a
// polygon, makes their box the instance's bounding box.
void SkeletonRefresh(CInstance* instance);
// Runs the test on the instance's skeleton with the instance as the current
// one; false without a skeleton.
bool SkeletonTest(CInstance* instance, const std::function<bool(CSkeletonInstance&)>& test);
// a's skeleton against b's skeleton, or against b's collision sprite mask.
bool SkeletonAgainst(CInstance* a, CInstance* b);
