// The base of every script-visible object: instances and script objects.
#pragma once
#include <cstdint>

class ZZObjectBase {
public:
    virtual ~ZZObjectBase() = default;

    // Written by the value-to-text form so an object prints once per pass.
    uint32_t visitMark = 0;
};
