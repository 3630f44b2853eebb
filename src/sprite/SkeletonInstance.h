// Skeletal animation state of an instance showing a skeleton sprite.
#pragma once

class CSkeletonInstance {
public:
    CSkeletonInstance() = default;
    // Instance copies take a copy of the state.
    CSkeletonInstance(const CSkeletonInstance&) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    virtual ~CSkeletonInstance() = default;
};
