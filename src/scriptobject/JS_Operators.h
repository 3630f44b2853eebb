// Hands the interpreter's script-object forms (operators, keyed reads,
// delete, value calls) the runtime's conversions and comparisons.
#pragma once

void JS_InstallScriptObjectOps();
