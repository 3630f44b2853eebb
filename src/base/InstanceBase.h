// The part of every script-visible object that values need: its virtual
// destructor (a value that owns an object deletes it), its number (an
// argument read as a number) and the visit mark the value-to-text form
// writes. ZZObjectBase derives from it first and alone,
// so the object pointer a value holds is also its CInstanceBase.
#pragma once
#include <cstdint>

struct RValue;
class ZZObjectBase;

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* GetVarSlot(int slot) = 0;
    // The object's number by the script language's rules: its valueOf or
    // toString runs, so a conversion may run script.
    virtual double ToNumber() = 0;

    // Written by the value-to-text form so an object prints once per pass.
    uint32_t visitMark = 0;
};

inline CInstanceBase* InstanceBaseOf(ZZObjectBase* object) { return reinterpret_cast<CInstanceBase*>(object); }
