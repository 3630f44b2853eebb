// Priority queues: the built-ins scripts call. Each reports that it is not
// built yet until the container behind it lands here.
#include "base/Function_DS_Routines.h"
#include "base/Function_Data_Structures.h"

DS_BUILTIN(F_DsPriorityCreate) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityDestroy) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityClear) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityCopy) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPrioritySize) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityEmpty) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityAdd) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityChangePriority) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityFindPriority) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityDeleteValue) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityDeleteMin) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityFindMin) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityDeleteMax) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityFindMax) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityWrite) { DsBuiltinNotAvailable(); }
DS_BUILTIN(F_DsPriorityRead) { DsBuiltinNotAvailable(); }
