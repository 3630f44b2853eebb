// The Error set-up: the seven error prototypes and constructors, and
// Error.prototype.toString, which every kind shares.
#pragma once

#include "base/Builtin.h"

class ZZObjectBase;

// A prototype (class "Error", "name", "message" "", "toString") whose
// prototype is parent, stored into *prototypeReference, and its constructor
// (construct is both its call and its construct routine).
ZZObjectBase* JS_MakeErrorType(const char* name, TRoutine construct, ZZObjectBase** prototypeReference,
                               ZZObjectBase* parent);
// Makes the seven kinds and defines their constructors on the global object.
void JS_InitErrorObjects(ZZObjectBase* global);

void JS_Error_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
