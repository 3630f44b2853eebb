/*
 * Rebuilds the standard objects at a start: references left from an earlier start are dropped,
 * then the set-ups run one after another, sharing their results through g_JSRealm,
 * g_JSBuiltinScope and g_pGlobalObject. The order matters, as later objects take their prototypes
 * from earlier ones.
 */
#include "code/scriptobject/JS_BuiltinObjects.h"

#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_Boolean.h"
#include "code/scriptobject/JS_Date.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_ErrorObject.h"
#include "code/scriptobject/JS_FunctionObject.h"
#include "code/scriptobject/JS_Global.h"
#include "code/scriptobject/JS_JSON.h"
#include "code/scriptobject/JS_Math.h"
#include "code/scriptobject/JS_Number.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_ObjectObject.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_StringObject.h"

void JS_InitBuiltinObjects() {
    JS_ForgetBuiltinObjects();
    // Function first: every later object's methods inherit from its prototype.
    JS_InitFunctionObject();
    JS_InitGlobalObject();
    JS_InitObjectObject();
    // Made before Object.prototype existed, these inherit from it now.
    if (g_pGlobalObject) g_pGlobalObject->prototype = g_JSRealm.objectPrototype;
    // This reference was cleared at the top, so a non-null scope here was made by one of the three
    // set-ups above.
    if (g_JSBuiltinScope) g_JSBuiltinScope->prototype = g_JSRealm.objectPrototype;
    JS_InitArrayObject();
    JS_InitStringObject();
    ZZObjectBase* global = g_pGlobalObject;
    // Without a global object the set-ups below are skipped, even RegExp's, which takes no global;
    // those above have already run.
    if (!global) return;
    JS_InitMathObject(global);
    JS_InitBooleanObject(global);
    JS_InitErrorObjects(global);
    JS_InitNumberObject(global);
    JS_InitDateObject(global);
    JS_InitRegExpObject();
    JS_InitJSONObject(global);
}

void JS_ForgetBuiltinObjects() {
    // A prototype reference added to the realm needs its address here too, or it keeps pointing at
    // an object of the earlier start until its own set-up runs.
    for (ZZObjectBase** reference :
         {&g_JSRealm.objectPrototype, &g_JSRealm.functionPrototype, &g_JSRealm.arrayPrototype, &g_JSRealm.booleanPrototype,
          &g_JSRealm.numberPrototype, &g_JSRealm.stringPrototype, &g_JSRealm.datePrototype, &g_JSRealm.regExpPrototype, &g_JSBuiltinScope,
          &g_JSRealm.errorPrototype,
          &g_JSRealm.evalErrorPrototype, &g_JSRealm.rangeErrorPrototype, &g_JSRealm.referenceErrorPrototype, &g_JSRealm.syntaxErrorPrototype,
          &g_JSRealm.typeErrorPrototype, &g_JSRealm.uriErrorPrototype})
        *reference = nullptr;
    g_JSObjectConstructor = RValue();
}
