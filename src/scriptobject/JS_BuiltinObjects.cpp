#include "scriptobject/JS_BuiltinObjects.h"

#include "scriptobject/JS_ArrayObject.h"
#include "scriptobject/JS_FunctionObject.h"
#include "scriptobject/JS_ObjectObject.h"

void JS_InitBuiltinObjects() {
    // Function first: every later object's methods inherit from its prototype.
    JS_InitFunctionObject();
    JS_InitObjectObject();
    JS_InitArrayObject();
}
