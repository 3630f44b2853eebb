#include "scriptobject/JS_Accessor.h"

#include "base/RValue.h"

// Script functions cannot run yet: a getter gives undefined, a setter does nothing.
void JS_CallGetter(ZZObjectBase* scope, RValue& result, RValue& accessor) { FreeAndClearRValue(result); }

void JS_CallSetter(ZZObjectBase* scope, const RValue& value, RValue& accessor) {}
