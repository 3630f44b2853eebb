// Property iteration: the own properties of an object (declared variable
// slots from 2, then elements, then named properties bucket by bucket), and
// optionally those of its prototypes that no nearer object shadows. It
// serves for-in loops, the Object routines that list names, JSON and the
// debugger's view of objects.
#pragma once
#include <cstdint>

#include "base/RValue.h"
#include "code/Variable_List.h"

class CInstance;
class ZZObjectBase;

struct JS_PropertyIterator {
    enum Stage : int32_t { SLOTS = 0, ELEMENTS = 1, NAMED = 2, DONE = 3 };

    // enumerableMask 1 lists only enumerable properties, 0 all of them.
    JS_PropertyIterator(ZZObjectBase* object, uint32_t enumerableMask);
    ~JS_PropertyIterator();
    JS_PropertyIterator(const JS_PropertyIterator&) = delete;
    JS_PropertyIterator& operator=(const JS_PropertyIterator&) = delete;

    // One step over the own properties: false once they are exhausted. A
    // step may give no name (a stage change) or a property the caller skips.
    bool Step(RValue& name, RValue& value);
    // The next listed name into name; false at the end.
    bool Next(RValue& name);

    ZZObjectBase* object;
    int32_t stage;
    int32_t index;
    uint32_t enumerableMask;
    bool walkPrototypes = false;
    bool includeInternalNames = false;
    ZZObjectBase* topObject = nullptr;  // where the walk began, for prototype iterators
    const CVariableList::Node* node = nullptr;  // the named-list cursor
    JS_PropertyIterator* prototypeIterator = nullptr;
};

// The for-in built-ins: make the iterator (undefined for undefined or
// null), give the next name (undefined at the end), free the iterator.
void F_JS_ForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
