// The realm: the prototypes of the standard objects, which every object the
// runtime makes inherits from. Each is set by its object's start-up (null
// before it) and lives for the run.
#pragma once

class ZZObjectBase;

struct JSRealm {
    ZZObjectBase* objectPrototype = nullptr;
    ZZObjectBase* functionPrototype = nullptr;
    ZZObjectBase* arrayPrototype = nullptr;
    ZZObjectBase* stringPrototype = nullptr;
    ZZObjectBase* booleanPrototype = nullptr;
    ZZObjectBase* numberPrototype = nullptr;
    ZZObjectBase* datePrototype = nullptr;
    ZZObjectBase* regExpPrototype = nullptr;
    // The seven error kinds, kept by the Error set-up.
    ZZObjectBase* errorPrototype = nullptr;
    ZZObjectBase* evalErrorPrototype = nullptr;
    ZZObjectBase* rangeErrorPrototype = nullptr;
    ZZObjectBase* referenceErrorPrototype = nullptr;
    ZZObjectBase* syntaxErrorPrototype = nullptr;
    ZZObjectBase* typeErrorPrototype = nullptr;
    ZZObjectBase* uriErrorPrototype = nullptr;
};
extern JSRealm g_JSRealm;
